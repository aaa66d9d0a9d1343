// TExpressionVerifier walks a parsed TExpToken tree bottom-up, checks that
// every operator and function gets operands of acceptable data types, and
// writes each node's result type, subtype, size and decimals for the
// evaluator. It turns string constants into date, time or timestamp
// constants where they meet such values and, on request, rewrites bare
// boolean-valued operands of AND, OR and NOT (and a bare root) into
// comparisons with TRUE.
//
// Columns are bound through the field callback the caller supplies (query
// preparation for SQL, the cursor for filters): it must find the column an
// etFIELD token names, set DataSource and FieldNumber and the token's
// DataType, SubType, DataSize and DataDecimals, and answer false for an
// unknown name.
//
// Every failure raises the engine error ErrorCode (default 11949) with the
// line and column of the node concerned. One thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "engine/expression/custom_function_info.h"
#include "engine/expression/exp_token.h"
#include "engine/expression/expression_error_context.h"
#include "engine/expression/type_code_set.h"

namespace corvane {

using pVerifyFieldCallback = bool (*)(void* ClientData, TExpToken* FieldToken);
// Called for LASTAUTOINC and IDENT_CURRENT nodes without a data source: the
// caller (a query) adds a source table named TableName to its extra tables
// and returns it; it becomes the node's DataSource.
using pVerifySourceTableCallback = void* (*)(void* ClientData, TExpToken* Token,
                                              const std::string& TableName);

class TExpressionVerifier : public TExpressionErrorContext {
 public:
  // Longest value a verified REPEAT may announce; longer raises an error
  // instead of sizing a value buffer from an arbitrary count.
  static constexpr int64_t kMaxRepeatResultSize = 1 << 20;

  explicit TExpressionVerifier(void* Owner = nullptr);

  void SetFieldCallback(void* ClientData, pVerifyFieldCallback FieldCallback) {
    FFieldClientData = ClientData;
    FFieldCallback = FieldCallback;
  }
  void SetCustomFunctionLookup(void* ClientData, pCustomFunctionLookup Lookup) {
    FFunctionClientData = ClientData;
    FFunctionLookup = Lookup;
  }
  void SetSourceTableCallback(void* ClientData, pVerifySourceTableCallback Callback) {
    FSourceClientData = ClientData;
    FSourceCallback = Callback;
  }

  // REQUIRES: Expression is the root of a tree (it may be rewritten in place).
  void VerifyExpression(TExpToken* Expression, bool TransformBooleans, bool AllowUnknownTypes);

  void CheckTypes(const TExpToken* ExpToken, const TDataTypeSet& ValidDataTypes,
                  const TSubTypeSet& ValidSubTypes, bool AllowUnknownTypes) const;
  void CheckStringTypes(const TExpToken* ExpToken, bool AllowUnknownTypes) const;
  void CheckBlobTypes(const TExpToken* ExpToken, bool AllowUnknownTypes) const;
  void CheckStringNumericDateTimeTypes(const TExpToken* ExpToken, bool AllowUnknownTypes) const;
  void CheckBooleanTypes(const TExpToken* ExpToken, bool AllowUnknownTypes) const;
  void CheckNumericTypes(const TExpToken* ExpToken, bool AllowUnknownTypes) const;
  void CheckNumericDateTimeTypes(const TExpToken* ExpToken, bool AllowUnknownTypes) const;
  void CheckIntegerTypes(const TExpToken* ExpToken, bool AllowUnknownTypes) const;
  void CheckDateTimeTypes(const TExpToken* ExpToken, bool AllowUnknownTypes) const;

  void CheckUnaryTypes(const TExpToken* ExpToken, bool AllowUnknownTypes) const;
  void CheckBinaryTypes(TExpOperator Operator, const TExpToken* Left, const TExpToken* Right,
                        bool AllowUnknownTypes) const;
  void CheckArgumentTypes(const TExpToken* Left, const TExpToken* Right, bool AllowUnknownTypes) const;
  void CheckCastTypes(const TExpToken* Source, const TExpToken* Target, bool AllowUnknownTypes) const;

  void CheckFieldTokenType(const TExpToken* ExpToken) const;
  void CheckConstantTokenType(const TExpToken* ExpToken) const;
  void CheckFieldConstantTokenType(const TExpToken* ExpToken) const;

  // Sizes a node carrying a declared type (CAST targets, column definitions).
  void VerifyDataTypeToken(TExpToken* ExpToken) const;
  // A string constant Right meeting a date, time or timestamp Left becomes
  // a constant of Left's type.
  void VerifyDateTimeLiteral(const TExpToken* LeftToken, TExpToken* RightToken) const;

  static bool IsCaseFoldToken(const TExpToken* ExpToken);
  static bool IsCaseFoldedFieldToken(const TExpToken* ExpToken);
  static bool IsTextSearchToken(const TExpToken* ExpToken);
  // The value of an integer constant; 0 for any other node.
  static int64_t ConstantInteger(const TExpToken* Token);

  [[noreturn]] void ExpectedTypesError(const TExpToken* ExpToken, const TDataTypeSet& DataTypes,
                                       const TSubTypeSet& SubTypes) const;
  [[noreturn]] void ExpectedTokenTypesError(const TExpToken* ExpToken, TExpTokenTypeSet Kinds) const;
  [[noreturn]] void ExpectedExpressionError(const TExpToken* ExpToken, const std::string& Phrase) const;
  [[noreturn]] void GeneralError(const std::string& Message, int32_t Line, int32_t Column) const;
  [[noreturn]] void GeneralError(const std::string& Message, const TExpToken* ExpToken) const;

  void* Owner() const { return FOwner; }

 private:
  void VerifyToken(TExpToken* Token, TExpToken* Parent);
  void VerifyUnary(TExpToken* Token);
  void VerifyBinary(TExpToken* Token);
  void VerifyExtBinary(TExpToken* Token);
  void VerifyFunction(TExpToken* Token);
  void VerifyCustomFunction(TExpToken* Token);
  void VerifyExtractArgument(TExpToken* Argument) const;
  void VerifyAlternatives(TExpToken* Token, int32_t Start, const char* Name);
  void TransformBoolean(TExpToken* Token);
  void ConvertLiteralsBothWays(TExpToken* A, TExpToken* B) const;
  static std::pair<int32_t, int32_t> NodePosition(const TExpToken* Token);

  void* FOwner;
  void* FFieldClientData = nullptr;
  pVerifyFieldCallback FFieldCallback = nullptr;
  void* FFunctionClientData = nullptr;
  pCustomFunctionLookup FFunctionLookup = nullptr;
  void* FSourceClientData = nullptr;
  pVerifySourceTableCallback FSourceCallback = nullptr;
  bool FTransformBooleans = false;
  bool FAllowUnknownTypes = false;
};

// Result type of a binary operator over two operand types (0 when the pair
// has none), and the subtype rule of +, -, *, / and CONCAT.
uint8_t BinaryResultType(TExpOperator Operator, uint8_t Left, uint8_t Right);
uint8_t BinaryResultSubType(TExpOperator Operator, const TExpToken& Left, const TExpToken& Right);

}  // namespace corvane
