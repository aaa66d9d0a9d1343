/*
 * Holds the declarations of custom SQL functions and flattens them into the fixed-size records the
 * engine reads. Items are created through the collections or copied by Assign, and
 * BuildFunctionDefinitions walks them, translating field types and checking limits. Setters
 * compare first, then call CheckEngineInactive, then write and report the change, so a refused
 * write alters nothing. Functions with equal names share the first one's name and result type,
 * while each keeps its own parameter list.
 */
#include "engine/dataset/corvane_functions.h"

#include <cstring>

#include "engine/dataset/dataset_messages.h"
#include "engine/storage/corvane_engine_instance.h"
#include "engine/storage/win1252.h"

namespace corvane {
namespace {

constexpr uint8_t kEngineBlob = 3;

void CheckEngineInactive() { GetEngineInstance().CheckInactive(); }

}  // namespace

TEngineFieldType FunctionFieldTypeToEngine(TFieldType Type) {
  TEngineFieldType engine = FieldTypeToEngine(Type);
  // The range test relies on the BLOB types lying together in the enumeration between these two.
  // Only DataType is overwritten; SubType stays as FieldTypeToEngine gave it.
  if (Type >= ftBlob && Type <= ftTypedBinary) engine.DataType = kEngineBlob;
  return engine;
}

// ---- TCorvaneFunctionParam

void TCorvaneFunctionParam::SetDataType(TFieldType Value) {
  if (Value == FDataType) return;
  CheckEngineInactive();
  FDataType = Value;
  Changed(false);
}

// There is no shortcut for an equal type here, so this is refused while the engine is active even
// when nothing would change.
void TCorvaneFunctionParam::Assign(const TCorvaneFunctionParam& Source) {
  CheckEngineInactive();
  FDataType = Source.FDataType;
  Changed(false);
}

// ---- TCorvaneFunctionParams

TCorvaneFunctionParam* TCorvaneFunctionParams::CreateFunctionParam(TFieldType DataType) {
  CheckEngineInactive();
  // The limit is tested before the item is built, so a refused call adds nothing.
  if (Count() >= kMaxFunctionParams)
    DatabaseErrorFmt(STooManyFunctionParams, FOwner != nullptr ? FOwner->Name() : std::string());
  auto* param = new TCorvaneFunctionParam(this);
  param->SetDataType(DataType);
  return param;
}

bool TCorvaneFunctionParams::IsEqual(const TCorvaneFunctionParams& Value) const {
  if (Count() != Value.Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->DataType() != Value.Items(i)->DataType()) return false;
  return true;
}

// The self test must come before Clear, which would otherwise empty the source as well.
void TCorvaneFunctionParams::Assign(const TCorvaneFunctionParams& Source) {
  if (&Source == this) return;
  CheckEngineInactive();
  TUpdateBracket bracket(this);
  Clear();
  for (int i = 0; i < Source.Count(); ++i) (new TCorvaneFunctionParam(this))->Assign(*Source.Items(i));
}

// ---- TCorvaneFunction

TCorvaneFunction::TCorvaneFunction(TCollection* ACollection)
    : TCollectionItem(ACollection), FFunctionParams(std::make_unique<TCorvaneFunctionParams>(this)) {}

TCorvaneFunction::~TCorvaneFunction() = default;

// The lookup runs anew on each call, so renaming or removing an item can change which one holds
// the declaration. An item without a name or a collection stands for itself.
TCorvaneFunction& TCorvaneFunction::FunctionRef() const {
  auto* functions = static_cast<TCorvaneFunctions*>(Collection());
  TCorvaneFunction* first = functions != nullptr && !FName.empty() ? functions->FindFunction(FName) : nullptr;
  return first != nullptr ? *first : const_cast<TCorvaneFunction&>(*this);
}

// The holder is looked up before any name changes. When it is another item, both get the new name,
// so this one still resolves to it: with "Foo" and "foo", renaming the second to "Bar" renames
// both. The comparison is exact, so a change of case counts as a change.
void TCorvaneFunction::SetName(const std::string& Value) {
  TCorvaneFunction& ref = FunctionRef();
  if (Value == ref.FName) return;
  CheckEngineInactive();
  ref.FName = Value;
  if (&ref != this) FName = Value;
  Changed(true);
}

void TCorvaneFunction::SetResultType(TFieldType Value) {
  TCorvaneFunction& ref = FunctionRef();
  if (Value == ref.FResultType) return;
  CheckEngineInactive();
  ref.FResultType = Value;
  Changed(false);
}

void TCorvaneFunction::SetParams(const TCorvaneFunctionParams& Value) {
  // Comparing first lets an equal list be written back while the engine is active, since Assign
  // itself refuses then.
  if (FFunctionParams->IsEqual(Value)) return;
  FFunctionParams->Assign(Value);
}

void TCorvaneFunction::Assign(const TCorvaneFunction& Source) {
  if (&Source == this) return;
  CheckEngineInactive();
  // Result type and name are read through the source's holder, the parameters from the source item
  // itself.
  FResultType = Source.ResultType();
  FName = Source.Name();
  FFunctionParams->Assign(Source.Params());
  Changed(true);
}

// ---- TCorvaneFunctions

TCorvaneFunction* TCorvaneFunctions::CreateFunction(TFieldType ResultType, const std::string& FunctionName) {
  CheckEngineInactive();
  if (Count() >= int(kMaxCustomFunctions)) DatabaseError(STooManyFunctions);
  auto* function = new TCorvaneFunction(this);
  // The fields are set directly because SetName and SetResultType would write to an earlier item
  // of the same name.
  function->FName = FunctionName;
  function->FResultType = ResultType;
  Changed();
  return function;
}

TCorvaneFunction* TCorvaneFunctions::FindFunction(const std::string& Value) const {
  // The raw FName is compared, not Name(), which would call FunctionRef and come back here without
  // end.
  for (int i = 0; i < Count(); ++i)
    if (SameText(Items(i)->FName, Value)) return Items(i);
  return nullptr;
}

TCorvaneFunction* TCorvaneFunctions::FunctionByName(const std::string& Value) const {
  TCorvaneFunction* function = FindFunction(Value);
  if (function == nullptr) DatabaseErrorFmt(SFunctionNotFound, Value);
  return function;
}

bool TCorvaneFunctions::IsEqual(const TCorvaneFunctions& Value) const {
  if (Count() != Value.Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->Name() != Value.Items(i)->Name() || Items(i)->ResultType() != Value.Items(i)->ResultType())
      return false;
  return true;
}

void TCorvaneFunctions::Assign(const TCorvaneFunctions& Source) {
  if (&Source == this) return;
  CheckEngineInactive();
  TUpdateBracket bracket(this);
  Clear();
  for (int i = 0; i < Source.Count(); ++i) (new TCorvaneFunction(this))->Assign(*Source.Items(i));
}

std::vector<TFunctionDefinition> TCorvaneFunctions::BuildFunctionDefinitions() const {
  // Checked again because items can also join the collection through their constructor, as Assign
  // does, without passing CreateFunction.
  if (Count() > int(kMaxCustomFunctions)) DatabaseError(STooManyFunctions);
  std::vector<TFunctionDefinition> definitions(static_cast<size_t>(Count()));
  for (int i = 0; i < Count(); ++i) {
    const TCorvaneFunction& function = *Items(i);
    TFunctionDefinition& d = definitions[size_t(i)];
    std::memset(&d, 0, sizeof(d));
    // The name is cut after conversion, when each character is one byte, so no character is split.
    // Leaving out the last byte of the zeroed field keeps a closing zero.
    const std::string name = Utf8ToWin1252(function.Name()).substr(0, sizeof(d.FunctionName) - 1);
    std::memcpy(d.FunctionName, name.data(), name.size());
    const TEngineFieldType result = FunctionFieldTypeToEngine(function.ResultType());
    // An engine type of 0 means there is no engine form for the declared type, ftUnknown being the
    // default of a new item.
    if (result.DataType == 0) DatabaseErrorFmt(SNoFunctionResultType, function.Name());
    d.ResultType = result.DataType;
    d.ResultSubType = result.SubType;
    const TCorvaneFunctionParams& params = function.Params();
    if (params.Count() > kMaxFunctionParams) DatabaseErrorFmt(STooManyFunctionParams, function.Name());
    d.ParamCount = uint8_t(params.Count());
    for (int p = 0; p < params.Count(); ++p) {
      const TEngineFieldType type = FunctionFieldTypeToEngine(params.Items(p)->DataType());
      if (type.DataType == 0) DatabaseErrorFmt(SNoFunctionParamType, function.Name());
      // Each parameter takes two neighbouring bytes, type then subtype: parameter 1 fills entries
      // 2 and 3.
      d.ParamDefinitions[2 * p] = type.DataType;
      d.ParamDefinitions[2 * p + 1] = type.SubType;
    }
  }
  return definitions;
}

}  // namespace corvane
