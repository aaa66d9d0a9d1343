// TCorvaneFunctions: the custom SQL functions the engine component declares
// (name, result type, parameter types). The engine reads the declarations
// when it is switched on (BuildFunctionDefinitions, through the engine
// events' get-functions adapter) and calls back to evaluate them.
//
// A function item resolves to the first item of its collection that bears
// its name (FunctionRef); Name and ResultType read and write that item.
// Every change of a declaration while the engine is active raises "Cannot
// perform this operation when the engine is active"; writing the value a
// property already holds passes at any time.
//
// Threads: the thread that drives the engine.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/dataset/collection.h"
#include "engine/dataset/field_types.h"
#include "engine/storage/engine_hooks.h"

namespace corvane {

class TComponent;
class TCorvaneFunction;

inline constexpr const char* SFunctionNotFound = "Function '%s' not found";
inline constexpr const char* SNoFunctionResultType = "No function result type for function '%s'";
inline constexpr const char* SNoFunctionParamType = "Function parameter data type missing for function '%s'";
inline constexpr const char* STooManyFunctionParams = "Too many parameters for function '%s' (at most 64)";
inline constexpr const char* STooManyFunctions = "Too many functions (at most 1024)";

// The parameters a definition record has room for.
inline constexpr int kMaxFunctionParams = 64;

class TCorvaneFunctionParam : public TCollectionItem {
 public:
  explicit TCorvaneFunctionParam(TCollection* ACollection) : TCollectionItem(ACollection) {}
  TFieldType DataType() const { return FDataType; }
  void SetDataType(TFieldType Value);
  void Assign(const TCorvaneFunctionParam& Source);

 private:
  TFieldType FDataType = ftUnknown;
};

class TCorvaneFunctionParams : public TCollection {
 public:
  explicit TCorvaneFunctionParams(TCorvaneFunction* Owner) : FOwner(Owner) {}
  TCorvaneFunction* Owner() const { return FOwner; }
  TCorvaneFunctionParam* Items(int Index) const { return static_cast<TCorvaneFunctionParam*>(Item(Index)); }
  // Refused past kMaxFunctionParams.
  TCorvaneFunctionParam* CreateFunctionParam(TFieldType DataType);
  // Same count and pairwise the same data type.
  bool IsEqual(const TCorvaneFunctionParams& Value) const;
  void Assign(const TCorvaneFunctionParams& Source);
  void AssignTo(TCorvaneFunctionParams& Dest) const { Dest.Assign(*this); }

 private:
  TCorvaneFunction* FOwner;
};

class TCorvaneFunctions;

class TCorvaneFunction : public TCollectionItem {
 public:
  explicit TCorvaneFunction(TCollection* ACollection);
  ~TCorvaneFunction() override;

  // The item holding the declaration (itself unless an earlier item bears
  // its name).
  TCorvaneFunction& FunctionRef() const;
  const std::string& Name() const { return FunctionRef().FName; }
  void SetName(const std::string& Value);
  TFieldType ResultType() const { return FunctionRef().FResultType; }
  void SetResultType(TFieldType Value);
  TCorvaneFunctionParams& Params() const { return *FFunctionParams; }
  void SetParams(const TCorvaneFunctionParams& Value);
  // Result type, name and parameters of Source.
  void Assign(const TCorvaneFunction& Source);
  std::string DisplayName() const override { return FName; }

 private:
  friend class TCorvaneFunctions;
  std::string FName;
  TFieldType FResultType = ftUnknown;
  std::unique_ptr<TCorvaneFunctionParams> FFunctionParams;
};

class TCorvaneFunctions : public TCollection {
 public:
  explicit TCorvaneFunctions(TComponent* Owner = nullptr) : FOwner(Owner) {}
  TComponent* Owner() const { return FOwner; }
  TCorvaneFunction* Items(int Index) const { return static_cast<TCorvaneFunction*>(Item(Index)); }
  // Refused past kMaxCustomFunctions.
  TCorvaneFunction* CreateFunction(TFieldType ResultType, const std::string& FunctionName);
  // The first item whose name equals Value without regard to case, or nullptr.
  TCorvaneFunction* FindFunction(const std::string& Value) const;
  // Raises "Function '<name>' not found".
  TCorvaneFunction* FunctionByName(const std::string& Value) const;
  // Same count and pairwise the same name (case-sensitive) and result type.
  bool IsEqual(const TCorvaneFunctions& Value) const;
  void Assign(const TCorvaneFunctions& Source);
  void AssignTo(TCorvaneFunctions& Dest) const { Dest.Assign(*this); }

  // One definition record per function in collection order (Windows-1252
  // names cut to 128 characters). Raises "No function result type for
  // function '<name>'" or "Function parameter data type missing for
  // function '<name>'" for a type the engine has no form of, and refuses
  // more declarations or parameters than the records hold.
  std::vector<TFunctionDefinition> BuildFunctionDefinitions() const;

 private:
  TComponent* FOwner;
};

// The engine data type and subtype a declaration of Type is handed as:
// every BLOB field type gives engine type 3.
TEngineFieldType FunctionFieldTypeToEngine(TFieldType Type);

}  // namespace corvane
