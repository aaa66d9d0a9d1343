// TExpToken is one node of a parsed expression tree, shared by filters and
// SQL. The parser builds trees of them, the verifier types them, the
// optimiser rates them and the evaluator computes their values.
//
// A node owns its value buffer and its argument list, never the nodes it
// links to: a whole tree is freed with FreeExpTokenTree (exp_token_tree.h).
// A node (and a tree) is used by one thread at a time; nothing here locks.
//
// Value buffer rule, applied on creation, on SetDataSize, on Copy and on
// unpack (resizing to n bytes): 1..1024 gives exactly 1024 bytes; above 1024
// the buffer grows to n and never shrinks; 0 frees it. Growth keeps the old
// bytes and zero-fills the new ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/expression/exp_token_types.h"

namespace corvane {

struct TFunctionDefinition;  // a custom function registered with the engine

struct TExpToken {
 public:
  static constexpr int32_t kMinValueBufferSize = 1024;
  // Bytes of the value that a custom function receives for a BLOB argument:
  // a 32-bit length followed by the address of the value buffer.
  static constexpr int32_t kParamBlobRefSize = int32_t(4 + sizeof(void*));

  TExpToken();
  ~TExpToken() = default;
  TExpToken(const TExpToken&) = delete;
  TExpToken& operator=(const TExpToken&) = delete;

  // Shallow copy of one node: links and argument entries are the same nodes.
  // Line, column, parameter link, pack offsets and function definition are
  // not copied.
  void Copy(const TExpToken& ExpTokenToCopy);
  // Copies the value buffer, null and invalid flags, type, subtype, size, decimals.
  void CopyValue(const TExpToken& ExpTokenToCopy);
  // Node equality without children (field name and alias ignore case).
  bool Compare(const TExpToken& ExpTokenToCompare) const;

  // Pack record of this node (19 length-prefixed items).
  int32_t GetTotalPackSize() const;
  // Writes the record at DestBufferPos, growing DestBuffer (zero-filled) as
  // needed; returns the position just after the record.
  int32_t CopyToBuffer(std::vector<uint8_t>& DestBuffer, int32_t DestBufferPos) const;
  // Reads a record at SourceBufferPos; returns the position just after it, or
  // -1 when the record is truncated or an item's length is not the width of
  // its field (the node is then left with whatever items were read).
  int32_t CopyFromBuffer(const uint8_t* SourceBuffer, int32_t SourceBufferSize,
                         int32_t SourceBufferPos);

  // View of the value handed to a custom function: a string longer than 512
  // characters is shown as a memo BLOB.
  uint8_t ParamDataType() const;
  uint8_t ParamSubType() const;
  int32_t ParamDataSize() const;
  // REQUIRES: Dest has room for ParamDataSize() bytes.
  void CopyParamValue(uint8_t* Dest) const;

  // Properties.
  const std::string& TokenLiteral() const { return FTokenLiteral; }
  void SetTokenLiteral(const std::string& v) { FTokenLiteral = v; }
  TExpTokenType TokenType() const { return FTokenType; }
  void SetTokenType(TExpTokenType v) { FTokenType = v; }
  TExpOperator TokenOperator() const { return FTokenOperator; }
  void SetTokenOperator(TExpOperator v) { FTokenOperator = v; }
  TOptimizeLevel OptimizeLevel() const { return FOptimizeLevel; }
  void SetOptimizeLevel(TOptimizeLevel v) { FOptimizeLevel = v; }
  int32_t OptimizeCount() const { return FOptimizeCount; }
  void SetOptimizeCount(int32_t v) { FOptimizeCount = v; }
  int64_t OptimizeCost() const { return FOptimizeCost; }
  void SetOptimizeCost(int64_t v) { FOptimizeCost = v; }
  int32_t Level() const { return FLevel; }
  void SetLevel(int32_t v) { FLevel = v; }
  const std::string& FieldName() const { return FFieldName; }
  void SetFieldName(const std::string& v) { FFieldName = v; }
  uint16_t FieldNumber() const { return FFieldNumber; }
  void SetFieldNumber(uint16_t v) { FFieldNumber = v; }
  const std::string& SourceAlias() const { return FSourceAlias; }
  void SetSourceAlias(const std::string& v) { FSourceAlias = v; }
  // The bound source (a query's source table, a cursor or a query); not owned.
  void* DataSource() const { return FDataSource; }
  void SetDataSource(void* v) { FDataSource = v; }
  // The query in whose context the node was parsed; for a sub-select
  // reference, the sub-query. Not owned.
  void* SourceObject() const { return FSourceObject; }
  void SetSourceObject(void* v) { FSourceObject = v; }
  uint8_t* Value() { return FValue.data(); }
  const uint8_t* Value() const { return FValue.data(); }
  int32_t ValueBufferSize() const { return int32_t(FValue.size()); }
  bool IsNull() const { return FIsNull; }
  void SetIsNull(bool v) { FIsNull = v; }
  bool InvalidValue() const { return FInvalidValue; }
  void SetInvalidValue(bool v) { FInvalidValue = v; }
  int32_t PartialLength() const { return FPartialLength; }
  void SetPartialLength(int32_t v) { FPartialLength = v; }
  bool CaseInsensitive() const { return FCaseInsensitive; }
  void SetCaseInsensitive(bool v) { FCaseInsensitive = v; }
  bool Descending() const { return FDescending; }
  void SetDescending(bool v) { FDescending = v; }
  uint8_t DataType() const { return FDataType; }
  void SetDataType(uint8_t v) { FDataType = v; }
  uint8_t SubType() const { return FSubType; }
  void SetSubType(uint8_t v) { FSubType = v; }
  int32_t DataSize() const { return FDataSize; }
  // Resizes the value buffer by the buffer rule first; a no-op when the size
  // is unchanged. A negative size counts as 0.
  void SetDataSize(int32_t v);
  uint8_t DataDecimals() const { return FDataDecimals; }
  void SetDataDecimals(uint8_t v) { FDataDecimals = v; }
  int32_t Line() const { return FLine; }
  void SetLine(int32_t v) { FLine = v; }
  int32_t Column() const { return FColumn; }
  void SetColumn(int32_t v) { FColumn = v; }
  TExpToken* UpperExpToken() const { return FUpperExpToken; }
  void SetUpperExpToken(TExpToken* v) { FUpperExpToken = v; }
  TExpToken* LeftExpToken() const { return FLeftExpToken; }
  void SetLeftExpToken(TExpToken* v) { FLeftExpToken = v; }
  TExpToken* RightExpToken() const { return FRightExpToken; }
  void SetRightExpToken(TExpToken* v) { FRightExpToken = v; }
  TExpToken* ParamExpToken() const { return FParamExpToken; }
  void SetParamExpToken(TExpToken* v) { FParamExpToken = v; }
  std::vector<TExpToken*>& ArgumentExpTokens() { return FArgumentExpTokens; }
  const std::vector<TExpToken*>& ArgumentExpTokens() const { return FArgumentExpTokens; }
  int32_t ArgumentCount() const { return int32_t(FArgumentExpTokens.size()); }
  // The argument at Index, or nullptr past the end.
  TExpToken* GetArgumentExpToken(int32_t Index) const;
  // Grows the list with empty entries up to Index + 1, then stores Value.
  void SetArgumentExpToken(int32_t Index, TExpToken* Value);
  int32_t LeftPackOffset() const { return FLeftPackOffset; }
  void SetLeftPackOffset(int32_t v) { FLeftPackOffset = v; }
  int32_t RightPackOffset() const { return FRightPackOffset; }
  void SetRightPackOffset(int32_t v) { FRightPackOffset = v; }
  int32_t ExtraPackOffset() const { return FExtraPackOffset; }
  void SetExtraPackOffset(int32_t v) { FExtraPackOffset = v; }
  int32_t ArgumentsPackOffset() const { return FArgumentsPackOffset; }
  void SetArgumentsPackOffset(int32_t v) { FArgumentsPackOffset = v; }
  int32_t PackPos() const { return FPackPos; }
  void SetPackPos(int32_t v) { FPackPos = v; }
  int32_t UnpackPos() const { return FUnpackPos; }
  void SetUnpackPos(int32_t v) { FUnpackPos = v; }
  const TFunctionDefinition* FunctionDefinition() const { return FFunctionDefinition; }
  void SetFunctionDefinition(const TFunctionDefinition* v) { FFunctionDefinition = v; }

  // Convenience for values in the record representation.
  void SetStringValue(const std::string& Text);  // sets DataSize = length + 1
  std::string StringValue() const;               // up to the terminator
  void SetBooleanValue(bool v);                  // 16-bit word 0 or 1
  void SetInt32Value(int32_t v);
  void SetInt64Value(int64_t v);
  void SetFloatValue(double v);

 private:
  void ResizeValueBuffer(int32_t n);

  std::string FTokenLiteral;
  TExpTokenType FTokenType = etNULL;
  TExpOperator FTokenOperator = eoNOTDEFINED;
  TOptimizeLevel FOptimizeLevel = olNone;
  int32_t FOptimizeCount = 0;
  int64_t FOptimizeCost = 0;
  int32_t FLevel = 0;
  std::string FFieldName;
  uint16_t FFieldNumber = 0;
  std::string FSourceAlias;
  void* FDataSource = nullptr;
  void* FSourceObject = nullptr;
  std::vector<uint8_t> FValue;  // its size is the buffer size
  bool FIsNull = false;
  bool FInvalidValue = false;
  int32_t FPartialLength = 0;
  bool FCaseInsensitive = false;
  bool FDescending = false;
  uint8_t FDataType = 0;
  uint8_t FSubType = 0;
  int32_t FDataSize = 0;
  uint8_t FDataDecimals = 0;
  int32_t FLine = 0;
  int32_t FColumn = 0;
  TExpToken* FUpperExpToken = nullptr;
  TExpToken* FLeftExpToken = nullptr;
  TExpToken* FRightExpToken = nullptr;
  TExpToken* FParamExpToken = nullptr;
  std::vector<TExpToken*> FArgumentExpTokens;
  int32_t FLeftPackOffset = 0;
  int32_t FRightPackOffset = 0;
  int32_t FExtraPackOffset = 0;
  int32_t FArgumentsPackOffset = 0;
  int32_t FPackPos = 0;
  int32_t FUnpackPos = 0;
  const TFunctionDefinition* FFunctionDefinition = nullptr;
};

}  // namespace corvane
