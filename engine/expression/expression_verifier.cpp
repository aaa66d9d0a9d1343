// The walk of TExpressionVerifier, its error raisers, the boolean transform,
// date and time literals and declared-type sizes.
#include "engine/expression/expression_verifier.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/expression/exp_token_tree.h"
#include "engine/storage/ansi_literals.h"
#include "engine/storage/field_definition.h"
#include "engine/storage/field_value.h"
#include "engine/storage/sql_text.h"

namespace corvane {
namespace {


// Joins names with ", "; from MinForOr names on, the last is preceded by "or ".
std::string JoinWithOr(const std::vector<std::string>& names, size_t MinForOr) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) text += ", ";
    // With MinForOr 3, two names give "NULL, Date" and three give "NULL, Date, or Time".
    if (i && i + 1 == names.size() && names.size() >= MinForOr) text += "or ";
    text += names[i];
  }
  return text;
}

// Integers count as truth values here, which lets TransformBoolean wrap an integer column used as
// a condition.
bool IsBooleanClass(uint8_t t) {
  return t == dtBoolean || t == dtSmallInt || t == dtInteger || t == dtWord || t == dtLargeInt;
}

int32_t ResultSizeOfType(uint8_t type, int32_t left_size, int32_t right_size) {
  switch (type) {
    case dtString: return std::max(left_size, right_size);
    case dtDate: case dtInteger: case dtTime: return 4;
    case dtBlob: case dtFloat: case dtTimeStamp: case dtLargeInt: return 8;
    case dtBoolean: case dtSmallInt: case dtWord: return 2;
    case dtBCD: return 34;
    // Types without a case, the unknown type among them, get size 0.
    default: return 0;
  }
}

}  // namespace

TExpressionVerifier::TExpressionVerifier(void* Owner) : FOwner(Owner) {}

// Both flags hold for the whole walk and are replaced on the next call. A null expression does
// nothing. An error ends the walk midway, and nodes visited before it keep their new types and
// rewrites.
void TExpressionVerifier::VerifyExpression(TExpToken* Expression, bool TransformBooleans,
                                           bool AllowUnknownTypes) {
  if (!Expression) return;
  FTransformBooleans = TransformBooleans;
  FAllowUnknownTypes = AllowUnknownTypes;
  VerifyToken(Expression, nullptr);
}

void TExpressionVerifier::VerifyToken(TExpToken* t, TExpToken* parent) {
  // The parent link must be set before anything else, since TransformBoolean reads it to decide
  // whether the node stands alone as a condition.
  t->SetUpperExpToken(parent);
  switch (t->TokenType()) {
    case etUNARY:
      VerifyUnary(t);
      break;
    case etBINARY:
      VerifyBinary(t);
      break;
    case etEXTBINARY:
      VerifyExtBinary(t);
      break;
    case etFIELD:
      // A "*" names no single column and is not bound. Without a callback, fields keep whatever
      // type they already carry and are not rewritten.
      if (t->FieldName() != "*" && FFieldCallback) {
        if (!FFieldCallback(FFieldClientData, t)) ExpectedTokenTypesError(t, {etFIELD});
        // Must follow the callback, which supplies the data type that this test depends on.
        TransformBoolean(t);
      }
      break;
    case etCONST:
      TransformBoolean(t);
      break;
    case etFUNC:
      VerifyFunction(t);
      break;
    default:
      break;
  }
}

void TExpressionVerifier::VerifyUnary(TExpToken* t) {
  TExpToken* operand = t->LeftExpToken();
  if (!operand) ExpectedExpressionError(t, "expression");
  // Runs before the type check because it may turn the operand into a comparison. With the boolean
  // transform on, NOT Qty over an integer column becomes NOT (Qty = TRUE) and passes; with it off,
  // the check refuses the integer. The operand pointer stays valid, as the rewrite happens in the
  // same node.
  VerifyToken(operand, t);
  CheckUnaryTypes(t, FAllowUnknownTypes);
  if (t->TokenOperator() == eoNOT) {
    t->SetDataType(dtBoolean);
    t->SetSubType(stNone);
  } else {
    t->SetDataType(operand->DataType());
    t->SetSubType(operand->SubType());
  }
  t->SetDataSize(operand->DataSize());
  t->SetDataDecimals(operand->DataDecimals());
}

// The string constant may stand on either side. At most one of the two changes: once one call has
// converted a constant, the other finds no string constant left to convert.
void TExpressionVerifier::ConvertLiteralsBothWays(TExpToken* a, TExpToken* b) const {
  VerifyDateTimeLiteral(a, b);
  VerifyDateTimeLiteral(b, a);
}

// The order matters: operands first, because their types feed everything else, then literal
// conversion, then the type check, and last the result type, size and decimals.
void TExpressionVerifier::VerifyBinary(TExpToken* t) {
  TExpToken* left = t->LeftExpToken();
  TExpToken* right = t->RightExpToken();
  if (!left || !right) ExpectedExpressionError(t, "expression");
  VerifyToken(left, t);
  VerifyToken(right, t);
  // The operands may have been rewritten in place; read the links again.
  left = t->LeftExpToken();
  right = t->RightExpToken();
  // Has to come before CheckBinaryTypes, which accepts only dates and timestamps beside a date and
  // would refuse a date column compared with a string constant.
  ConvertLiteralsBothWays(left, right);
  const TExpOperator op = t->TokenOperator();
  CheckBinaryTypes(op, left, right, FAllowUnknownTypes);
  // Can be the unknown type when unknown operands are allowed; the size then becomes 0.
  const uint8_t type = BinaryResultType(op, left->DataType(), right->DataType());
  t->SetDataType(type);
  t->SetSubType(BinaryResultSubType(op, *left, *right));
  t->SetDataDecimals(0);
  const bool joined_text = op == eoADD && (left->DataType() == dtString || left->DataType() == dtBlob) &&
                           (right->DataType() == dtString || right->DataType() == dtBlob);
  if (joined_text) {
    // A string size counts one byte beyond its characters, and the joined text needs that byte
    // once: sizes 11 and 6 hold 10 and 5 characters, and 11 + 6 - 1 = 16 holds all 15.
    t->SetDataSize(left->DataSize() + right->DataSize() - 1);
  } else {
    t->SetDataSize(ResultSizeOfType(type, left->DataSize(), right->DataSize()));
  }
  // Operands with 2 and 4 decimals give 4; the other result types keep the 0 set above.
  if (type == dtBCD) t->SetDataDecimals(std::max(left->DataDecimals(), right->DataDecimals()));
}

// Argument 0 is the tested value and the rest are what it is tested against. Missing arguments are
// refused before any is walked, so the code below can use the pointers without further tests.
void TExpressionVerifier::VerifyExtBinary(TExpToken* t) {
  const TExpOperator op = t->TokenOperator();
  const int32_t count = t->ArgumentCount();
  for (int32_t i = 0; i < count; ++i)
    if (!t->GetArgumentExpToken(i)) ExpectedExpressionError(t, "expression");
  if (count < 2) ExpectedExpressionError(t, "expression");
  switch (op) {
    case eoLIKE:
    case eoNOTLIKE:
      // Arguments beyond the third are not walked. String constants are not turned into dates
      // here, since every operand has to be text.
      for (int32_t i = 0; i < count && i < 3; ++i) {
        VerifyToken(t->GetArgumentExpToken(i), t);
        CheckStringTypes(t->GetArgumentExpToken(i), FAllowUnknownTypes);
      }
      break;
    case eoSUBIN:
    case eoNOTSUBIN: {
      VerifyToken(t->GetArgumentExpToken(0), t);
      VerifyToken(t->GetArgumentExpToken(1), t);
      ConvertLiteralsBothWays(t->GetArgumentExpToken(0), t->GetArgumentExpToken(1));
      // The operator passed is eoEQ because each pair must be comparable as if by =; eoSUBIN
      // itself has no rule in CheckBinaryTypes and would return unchecked.
      CheckBinaryTypes(eoEQ, t->GetArgumentExpToken(0), t->GetArgumentExpToken(1), FAllowUnknownTypes);
      break;
    }
    default:  // IN, NOT IN, BETWEEN, NOT BETWEEN
      VerifyToken(t->GetArgumentExpToken(0), t);
      // Each item is compared with argument 0 and not with its neighbours, so for BETWEEN both
      // bounds are checked against the tested value.
      for (int32_t i = 1; i < count; ++i) {
        VerifyToken(t->GetArgumentExpToken(i), t);
        ConvertLiteralsBothWays(t->GetArgumentExpToken(0), t->GetArgumentExpToken(i));
        CheckBinaryTypes(eoEQ, t->GetArgumentExpToken(0), t->GetArgumentExpToken(i), FAllowUnknownTypes);
      }
      break;
  }
  t->SetDataType(dtBoolean);
  t->SetSubType(stNone);
  t->SetDataSize(2);
}

// Rewrites a bare truth value into a comparison with TRUE. In Active AND Qty > 5, Active becomes
// Active = TRUE, while Qty has > as its parent and stays. The node itself turns into the =, so the
// parent's pointer to it remains right. Its new children are not walked again, which keeps the
// added TRUE from being wrapped in turn.
void TExpressionVerifier::TransformBoolean(TExpToken* t) {
  if (!FTransformBooleans || !IsBooleanClass(t->DataType())) return;
  // A null parent means the node is the root, which counts as a condition like an operand of NOT,
  // AND or OR.
  const TExpToken* parent = t->UpperExpToken();
  if (parent && parent->TokenOperator() != eoNOT && parent->TokenOperator() != eoAND &&
      parent->TokenOperator() != eoOR)
    return;
  TExpTokenTreePtr truth(new TExpToken);
  truth->SetTokenType(etCONST);
  truth->SetTokenLiteral("TRUE");
  truth->SetDataType(dtBoolean);
  truth->SetBooleanValue(true);
  // The added constant takes the operand's position, so an error that points at it leads to text
  // the user wrote.
  truth->SetLine(t->Line());
  truth->SetColumn(t->Column());
  truth->SetSourceObject(t->SourceObject());
  truth->SetUpperExpToken(t);
  TExpToken* copy = new TExpToken;  // takes over t's children
  copy->Copy(*t);
  copy->SetLine(t->Line());
  copy->SetColumn(t->Column());
  copy->SetFunctionDefinition(t->FunctionDefinition());
  copy->SetUpperExpToken(t);
  // The children still name t as their parent, and t is about to become the = node, so their links
  // must move to the copy.
  for (TExpToken* child : {copy->LeftExpToken(), copy->RightExpToken()})
    if (child) child->SetUpperExpToken(copy);
  for (TExpToken* argument : copy->ArgumentExpTokens())
    if (argument) argument->SetUpperExpToken(copy);
  // The arguments now hang under the copy; if t kept its list, they would be reachable from two
  // nodes.
  t->ArgumentExpTokens().clear();
  t->SetTokenType(etBINARY);
  t->SetTokenOperator(eoEQ);
  t->SetTokenLiteral("=");
  // From here on the traces of the old operand are cleared, so that the = node does not look like
  // a bound column or a function call.
  t->SetFieldName("");
  t->SetSourceAlias("");
  t->SetFieldNumber(0);
  t->SetDataSource(nullptr);
  t->SetFunctionDefinition(nullptr);
  // The operand may have been a NULL constant, and the comparison must not inherit that mark.
  t->SetIsNull(false);
  t->SetDataType(dtBoolean);
  t->SetSubType(stNone);
  t->SetDataSize(2);
  t->SetDataDecimals(0);
  t->SetLeftExpToken(copy);
  // The smart pointer gives up the constant only now; until this line an exception would still
  // free it.
  t->SetRightExpToken(truth.release());
}

void TExpressionVerifier::VerifyDateTimeLiteral(const TExpToken* left, TExpToken* right) const {
  const uint8_t type = left->DataType();
  if (type != dtDate && type != dtTime && type != dtTimeStamp) return;
  // Columns and computed strings are left alone; only a constant can be converted once and for all
  // during verification.
  if (right->TokenType() != etCONST || right->DataType() != dtString) return;
  // Takes the larger of the left side's size and the size of the type, so a left node with a size
  // that is too small cannot shrink the value.
  const int32_t size = std::max(left->DataSize(), int32_t(DataTypeValueSize(type, stNone)));
  if (!right->IsNull()) {
    const std::string text = right->StringValue();
    TExpToken converted;  // keeps the constant's text for the message if it fails
    converted.SetStringValue(text);
    // Converting into a separate token leaves the right node as it was when the text is not a
    // valid date or time.
    if (!ConvertDateTimeLiteral(reinterpret_cast<char*>(converted.Value()), type))
      ExpectedTypesError(right, {dtDate, dtTime, dtTimeStamp}, {stNone});
    right->SetDataSize(size);
    // Dates and times take 4 bytes, timestamps 8.
    std::memcpy(right->Value(), converted.Value(), size_t(type == dtTimeStamp ? 8 : 4));
  } else {
    right->SetDataSize(size);  // '' is NULL: nothing to convert
  }
  right->SetDataType(type);
  right->SetSubType(stNone);
  right->SetDataDecimals(left->DataDecimals());
}

// Values are stored as raw bytes, so each type is read at its own width through memcpy, which
// avoids alignment trouble, and then widened: a dtSmallInt of -5 returns -5. A NULL constant gives
// 0, which the length checks in VerifyDataTypeToken refuse.
int64_t TExpressionVerifier::ConstantInteger(const TExpToken* t) {
  if (t->TokenType() != etCONST || t->IsNull()) return 0;
  const uint8_t* v = t->Value();
  switch (t->DataType()) {
    case dtSmallInt: { int16_t x; std::memcpy(&x, v, 2); return x; }
    case dtWord: { uint16_t x; std::memcpy(&x, v, 2); return x; }
    case dtInteger: { int32_t x; std::memcpy(&x, v, 4); return x; }
    case dtLargeInt: { int64_t x; std::memcpy(&x, v, 8); return x; }
    default: return 0;
  }
}

// Argument 0 is the value being cast, 1 the length and 2 the scale; any of them may be null. The
// node's data type and subtype must already be set, because they select the rule.
void TExpressionVerifier::VerifyDataTypeToken(TExpToken* t) const {
  const TExpToken* source = t->GetArgumentExpToken(0);
  const TExpToken* length = t->GetArgumentExpToken(1);
  const TExpToken* scale = t->GetArgumentExpToken(2);
  for (const TExpToken* size_part : {length, scale}) {
    if (!size_part) continue;
    // Unknown types are refused here even if the walk allows them: the size is fixed now, so
    // length and scale must be integer constants.
    CheckIntegerTypes(size_part, false);
    CheckConstantTokenType(size_part);
  }
  const std::string length_error = "Length argument must be greater than 0 and less than or equal to 512";
  t->SetDataDecimals(0);
  switch (t->DataType()) {
    case dtString: {
      if (t->SubType() == stGUID) {
        // The size of a GUID is fixed; a length argument has no effect on it.
        t->SetDataSize(39);
      } else if (length) {
        const int64_t n = ConstantInteger(length);
        // The limit counts two per wide character: a length of 256 gives 512 and passes, 257 gives
        // 514 and raises. Zero and negative lengths fail the lower bound.
        const int64_t units = t->SubType() == stWideChar ? 2 * n : n;
        if (units < 1 || units > 512) GeneralError(length_error, length);
        // One more than the characters, the convention that VerifyBinary relies on when it adds
        // string sizes: a length of 20 gives 21.
        t->SetDataSize(int32_t(n + 1));
      } else {
        t->SetDataSize(source ? source->DataSize() : 10);
      }
      break;
    }
    case dtBytes:
    case dtVarBytes: {
      // Byte types get no extra byte. The range test also covers a size taken from the source, so
      // casting a 600-byte value without a length raises an error, placed at the type node as
      // there is no length to point at.
      const int64_t n = length ? ConstantInteger(length) : source ? source->DataSize() : 10;
      if (n < 1 || n > 512) GeneralError(length_error, length ? length : t);
      t->SetDataSize(int32_t(n));
      break;
    }
    case dtBCD:
      t->SetDataSize(34);
      // The scale counts when a length is given as well; otherwise the decimals stay 0.
      if (length && scale) {
        const int64_t s = ConstantInteger(scale);
        if (s < 0 || s > 4)
          GeneralError("Scale argument must be an integer less than or equal to 4 but greater than or equal to 0",
                       scale);
        t->SetDataDecimals(uint8_t(s));
      }
      break;
    case dtBlob:
      t->SetDataSize(source ? source->DataSize() : 8);
      break;
    default:
      t->SetDataSize(int32_t(DataTypeValueSize(t->DataType(), t->SubType())));
      break;
  }
}

bool TExpressionVerifier::IsCaseFoldToken(const TExpToken* t) {
  return t && t->TokenType() == etFUNC && (t->TokenOperator() == eoUPPER || t->TokenOperator() == eoLOWER);
}

// Matches UPPER or LOWER applied directly to a column. UPPER(Name) qualifies, but UPPER(A + B)
// does not, since its argument is not a field.
bool TExpressionVerifier::IsCaseFoldedFieldToken(const TExpToken* t) {
  return IsCaseFoldToken(t) && t->ArgumentCount() == 1 && t->GetArgumentExpToken(0) &&
         t->GetArgumentExpToken(0)->TokenType() == etFIELD;
}

bool TExpressionVerifier::IsTextSearchToken(const TExpToken* t) {
  return t && t->TokenType() == etFUNC && t->TokenOperator() == eoTEXTSEARCH;
}

void TExpressionVerifier::CheckFieldTokenType(const TExpToken* t) const {
  if (t->TokenType() != etFIELD) ExpectedTokenTypesError(t, {etFIELD});
}

void TExpressionVerifier::CheckConstantTokenType(const TExpToken* t) const {
  if (t->TokenType() != etCONST) ExpectedTokenTypesError(t, {etCONST});
}

void TExpressionVerifier::CheckFieldConstantTokenType(const TExpToken* t) const {
  if (t->TokenType() != etFIELD && t->TokenType() != etCONST) ExpectedTokenTypesError(t, {etFIELD, etCONST});
}

void TExpressionVerifier::ExpectedTypesError(const TExpToken* t, const TDataTypeSet& types,
                                             const TSubTypeSet& subtypes) const {
  struct TName {
    uint8_t Type;
    int16_t SubType;  // -1: any subtype
    const char* Name;
  };
  static const TName kNames[] = {
      {dtString, stFixedChar, "FixedChar"}, {dtString, stGUID, "GUID"}, {dtString, stNone, "String"},
      {dtBytes, -1, "Bytes"},                 {dtVarBytes, -1, "VarBytes"}, {dtBoolean, -1, "Boolean"},
      {dtSmallInt, -1, "SmallInt"},           {dtWord, -1, "Word"},         {dtInteger, stAutoInc, "AutoInc"},
      {dtInteger, stNone, "Integer"},       {dtLargeInt, -1, "LargeInt"}, {dtFloat, stMoney, "Currency"},
      {dtFloat, stNone, "Float"},           {dtBCD, -1, "BCD"},           {dtDate, -1, "Date"},
      {dtTime, -1, "Time"},                   {dtTimeStamp, -1, "Timestamp"}, {dtBlob, stMemo, "Memo"},
      {dtBlob, stGraphic, "Graphic"},       {dtBlob, stNone, "BLOB"},
  };
  // NULL heads the list whatever was asked for, so with empty type sets the message reads
  // "Expected NULL expression".
  std::vector<std::string> names = {"NULL"};
  // A type can appear under several names, one for each accepted subtype: dtString with stNone,
  // stFixedChar and stGUID gives "NULL, FixedChar, GUID, or String".
  for (const TName& n : kNames)
    if (types.Contains(n.Type) && (n.SubType < 0 || subtypes.Contains(uint8_t(n.SubType))))
      names.push_back(n.Name);
  RaiseAt(t->Line(), t->Column(),
          "Expected " + JoinWithOr(names, 3) + " expression but instead found " + t->TokenLiteral() + " in " +
              FErrorContext);
}

void TExpressionVerifier::ExpectedTokenTypesError(const TExpToken* t, TExpTokenTypeSet kinds) const {
  static const std::pair<TExpTokenType, const char*> kPhrases[] = {
      {etUNARY, "unary operator"}, {etBINARY, "binary operator"},   {etCOMPARE, "compare operator"},
      {etEXTBINARY, "extended binary operator"}, {etFIELD, "column name"}, {etCONST, "constant value"},
      {etFUNC, "function name"},
  };
  std::vector<std::string> phrases;
  for (const auto& [kind, phrase] : kPhrases)
    if (kinds.Contains(kind)) phrases.push_back(phrase);
  RaiseAt(t->Line(), t->Column(),
          "Expected " + JoinWithOr(phrases, 2) + " but instead found " + t->TokenLiteral() + " in " + FErrorContext);
}

void TExpressionVerifier::ExpectedExpressionError(const TExpToken* t, const std::string& phrase) const {
  RaiseAt(t->Line(), t->Column(),
          "Expected " + phrase + " but instead found " + t->TokenLiteral() + " in " + FErrorContext);
}

void TExpressionVerifier::GeneralError(const std::string& message, int32_t line, int32_t column) const {
  RaiseAt(line, column, message + " in " + FErrorContext);
}

// The position comes from NodePosition and can be that of an operand, unlike the other raisers,
// which use the node's own line and column.
void TExpressionVerifier::GeneralError(const std::string& message, const TExpToken* t) const {
  const auto [line, column] = NodePosition(t);
  GeneralError(message, line, column);
}

// For operators, descends to the operand that lies furthest on in the text. A null node gives 0,
// 0, and functions, fields and constants give their own position.
std::pair<int32_t, int32_t> TExpressionVerifier::NodePosition(const TExpToken* t) {
  if (!t) return {0, 0};
  switch (t->TokenType()) {
    case etUNARY:
      return t->LeftExpToken() ? NodePosition(t->LeftExpToken()) : std::pair{t->Line(), t->Column()};
    case etBINARY:
    case etCOMPARE: {
      if (!t->LeftExpToken() || !t->RightExpToken()) return {t->Line(), t->Column()};
      const auto l = NodePosition(t->LeftExpToken());
      const auto r = NodePosition(t->RightExpToken());
      // Pairs compare by line first and column second: (2, 1) wins over (1, 30), and (1, 9) over
      // (1, 5).
      return l > r ? l : r;
    }
    default:
      return {t->Line(), t->Column()};
  }
}

}  // namespace corvane
