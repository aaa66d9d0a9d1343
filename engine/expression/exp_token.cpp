/*
 * Holds an expression node's value bytes and converts the node to and from its pack record. Typed
 * setters go through SetDataSize, which sizes the buffer before the bytes are written. A pack
 * record is a fixed sequence of items, each with a 4-byte length prefix, written by CopyToBuffer
 * and read back by CopyFromBuffer in the same order. Child links are not part of the record: it
 * carries offsets and an argument count, from which the tree code restores them.
 */
#include "engine/expression/exp_token.h"

#include <algorithm>
#include <cstring>

#include "engine/storage/field_definition.h"
#include "engine/storage/field_value.h"
#include "engine/storage/locale_compare.h"

namespace corvane {
namespace {

// Names compare as the engine's locale 0 does: bytes after upper-casing.
bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CompareLocaleText(0, a, b, true) == 0;
}

// Writes one length-prefixed item of a pack record.
class TPackWriter {
 public:
  TPackWriter(std::vector<uint8_t>& buffer, int32_t pos) : FBuffer(buffer), FPos(size_t(pos)) {}

  void Item(const void* data, uint32_t length) {
    // The buffer grows only when the item does not fit, and bytes already behind it stay, which
    // lets a parent record be written after its children.
    const size_t need = FPos + 4 + length;
    if (FBuffer.size() < need) FBuffer.resize(need, 0);
    // Lengths go out low byte first whatever the host's byte order: 300 becomes 2C 01 00 00.
    const uint8_t len[4] = {uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16),
                            uint8_t(length >> 24)};
    std::memcpy(FBuffer.data() + FPos, len, 4);
    // An empty item may come with a null pointer, which memcpy must not be given.
    if (length) std::memcpy(FBuffer.data() + FPos + 4, data, length);
    FPos = need;
  }
  void Text(const std::string& s) { Item(s.data(), uint32_t(s.size())); }
  void U8(uint8_t v) { Item(&v, 1); }
  void U16(uint16_t v) {
    const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    Item(b, 2);
  }
  void I32(int32_t v) {
    const uint32_t u = uint32_t(v);
    const uint8_t b[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
    Item(b, 4);
  }
  int32_t Pos() const { return int32_t(FPos); }

 private:
  std::vector<uint8_t>& FBuffer;
  size_t FPos;
};

// Reads the items of a pack record; every read checks the bounds and the width.
class TPackReader {
 public:
  // A negative position becomes SIZE_MAX, which lies beyond any buffer, so the first read fails
  // instead of pointing before the start.
  TPackReader(const uint8_t* buffer, int32_t size, int32_t pos)
      : FBuffer(buffer), FSize(size < 0 ? 0 : size_t(size)), FPos(pos < 0 ? SIZE_MAX : size_t(pos)) {}

  // The next item's bytes, or nullptr when it does not fit the buffer.
  const uint8_t* Item(uint32_t& length) {
    // A failure is permanent: once FOk is false every later read fails too. Testing FPos > FSize
    // first keeps the subtraction from wrapping.
    if (!FOk || FPos > FSize || FSize - FPos < 4) return Fail();
    const uint8_t* p = FBuffer + FPos;
    length = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    // The length is compared with the bytes left rather than added to the position, so a huge
    // value cannot overflow past the check.
    if (FSize - FPos - 4 < length) return Fail();
    FPos += 4 + length;
    return p + 4;
  }
  const uint8_t* Fixed(uint32_t width) {
    uint32_t length = 0;
    const uint8_t* p = Item(length);
    // An item of the wrong width fails even if it fits the buffer, so the fixed-width readers can
    // index their bytes freely.
    if (p && length != width) return Fail();
    return p;
  }
  bool Text(std::string& s) {
    uint32_t length = 0;
    const uint8_t* p = Item(length);
    if (p) s.assign(reinterpret_cast<const char*>(p), length);
    return p != nullptr;
  }
  bool U8(uint8_t& v) {
    const uint8_t* p = Fixed(1);
    if (p) v = p[0];
    return p != nullptr;
  }
  bool Bool(bool& v) {
    uint8_t b = 0;
    if (!U8(b)) return false;
    v = b != 0;
    return true;
  }
  bool U16(uint16_t& v) {
    const uint8_t* p = Fixed(2);
    if (p) v = uint16_t(p[0] | p[1] << 8);
    return p != nullptr;
  }
  bool I32(int32_t& v) {
    const uint8_t* p = Fixed(4);
    if (p)
      v = int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                  uint32_t(p[3]) << 24);
    return p != nullptr;
  }
  size_t Remaining() const { return FOk && FPos <= FSize ? FSize - FPos : 0; }
  bool Ok() const { return FOk; }
  int32_t Pos() const { return int32_t(FPos); }

 private:
  const uint8_t* Fail() {
    FOk = false;
    return nullptr;
  }
  const uint8_t* FBuffer;
  size_t FSize;
  size_t FPos;
  bool FOk = true;
};

// Smallest record: 19 empty-length prefixes plus the fixed-width items.
constexpr int32_t kMinPackRecord = 19 * 4 + 1 + 1 + 1 + 2 + 4 + 1 + 4 + 1 + 1 + 1 + 1 + 1 + 16;

}  // namespace

TExpToken::TExpToken() : FValue(kMinValueBufferSize, 0) {}

// Three cases: zero or less frees the buffer, sizes up to the minimum give exactly the minimum,
// and larger sizes grow the buffer but do not shrink it. Bytes within the kept range survive and
// new ones are zero, so the buffer can be longer than the value and FDataSize tells how much
// counts.
void TExpToken::ResizeValueBuffer(int32_t n) {
  if (n <= 0) {
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    std::vector<uint8_t>().swap(FValue);
  } else if (n <= kMinValueBufferSize) {
    if (FValue.size() > size_t(kMinValueBufferSize)) {
      std::vector<uint8_t>(FValue.begin(), FValue.begin() + kMinValueBufferSize).swap(FValue);
    } else {
      FValue.resize(kMinValueBufferSize, 0);
    }
  } else if (FValue.size() < size_t(n)) {
    FValue.resize(size_t(n), 0);
  }
}

void TExpToken::SetDataSize(int32_t v) {
  if (v < 0) v = 0;
  // An unchanged size leaves the buffer alone, including its contents.
  if (v == FDataSize) return;
  ResizeValueBuffer(v);
  FDataSize = v;
}

void TExpToken::Copy(const TExpToken& s) {
  if (&s == this) return;
  FTokenLiteral = s.FTokenLiteral;
  FTokenType = s.FTokenType;
  FTokenOperator = s.FTokenOperator;
  FOptimizeLevel = s.FOptimizeLevel;
  FOptimizeCount = s.FOptimizeCount;
  FOptimizeCost = s.FOptimizeCost;
  FLevel = s.FLevel;
  FFieldName = s.FFieldName;
  FFieldNumber = s.FFieldNumber;
  FSourceAlias = s.FSourceAlias;
  FDataSource = s.FDataSource;
  FSourceObject = s.FSourceObject;
  // Takes over the value together with its type, size, decimals and NULL flag.
  CopyValue(s);
  FPartialLength = s.FPartialLength;
  FCaseInsensitive = s.FCaseInsensitive;
  FDescending = s.FDescending;
  FUpperExpToken = s.FUpperExpToken;
  // The links are copied as pointers, not cloned, so both nodes then refer to the same children.
  // Pack offsets are not copied.
  FLeftExpToken = s.FLeftExpToken;
  FRightExpToken = s.FRightExpToken;
  FArgumentExpTokens = s.FArgumentExpTokens;
}

void TExpToken::CopyValue(const TExpToken& s) {
  if (&s == this) return;
  // Sized from the source's buffer rather than its data size. The result is at least that long, so
  // the copy below fits, though a destination that was larger may keep extra bytes at the end.
  ResizeValueBuffer(int32_t(s.FValue.size()));
  if (!s.FValue.empty()) std::memcpy(FValue.data(), s.FValue.data(), s.FValue.size());
  FIsNull = s.FIsNull;
  FInvalidValue = s.FInvalidValue;
  FDataType = s.FDataType;
  FSubType = s.FSubType;
  FDataSize = s.FDataSize;
  FDataDecimals = s.FDataDecimals;
}

// Compares this node alone: children, the literal and the source object are not looked at, so
// comparing whole trees is up to the caller.
bool TExpToken::Compare(const TExpToken& o) const {
  if (FTokenType != o.FTokenType || FTokenOperator != o.FTokenOperator ||
      !SameTextIgnoringCase(FFieldName, o.FFieldName) ||
      !SameTextIgnoringCase(FSourceAlias, o.FSourceAlias) || FPartialLength != o.FPartialLength ||
      FCaseInsensitive != o.FCaseInsensitive || FDescending != o.FDescending ||
      FDataType != o.FDataType || FSubType != o.FSubType || FDataSize != o.FDataSize ||
      FDataDecimals != o.FDataDecimals)
    return false;
  // Only constants are told apart by their value; in other nodes the buffer holds a computed
  // result that says nothing about identity.
  if (FTokenType != etCONST) return true;
  if (FIsNull != o.FIsNull) return false;
  const size_t count = std::min({size_t(uint16_t(FDataSize)), FValue.size(), o.FValue.size()});
  return count == 0 || std::memcmp(FValue.data(), o.FValue.data(), count) == 0;
}

TExpToken* TExpToken::GetArgumentExpToken(int32_t Index) const {
  // An index out of range gives nullptr, the same answer as an empty slot.
  if (Index < 0 || Index >= int32_t(FArgumentExpTokens.size())) return nullptr;
  return FArgumentExpTokens[size_t(Index)];
}

void TExpToken::SetArgumentExpToken(int32_t Index, TExpToken* Value) {
  if (Index < 0) return;
  // Grows the list as needed and fills the gap with null: setting index 3 in an empty list creates
  // four slots, the first three empty.
  if (size_t(Index) >= FArgumentExpTokens.size()) FArgumentExpTokens.resize(size_t(Index) + 1, nullptr);
  FArgumentExpTokens[size_t(Index)] = Value;
}

int32_t TExpToken::GetTotalPackSize() const {
  // The constant covers 19 * 4 = 76 bytes of prefixes and 35 of fixed items, 111 together. A
  // 5-byte literal, no field name and a data size of 20 make 136. A new item in CopyToBuffer must
  // be counted here and in the constant, or child records will be misplaced.
  return kMinPackRecord + int32_t(FTokenLiteral.size()) + int32_t(FFieldName.size()) + FDataSize;
}

// The order and widths of these items are the format, so any change has to be made in
// CopyFromBuffer as well.
int32_t TExpToken::CopyToBuffer(std::vector<uint8_t>& DestBuffer, int32_t DestBufferPos) const {
  TPackWriter w(DestBuffer, DestBufferPos);
  w.Text(FTokenLiteral);
  w.U8(FTokenType);
  w.U8(FTokenOperator);
  w.U8(FOptimizeLevel);
  w.Text(FFieldName);
  w.U16(FFieldNumber);
  w.I32(FDataSize);
  // Limited to the bytes the buffer really has, so the write cannot read past its end.
  w.Item(FValue.data(), uint32_t(std::min<size_t>(size_t(FDataSize), FValue.size())));
  w.U8(FIsNull);
  w.I32(FPartialLength);
  w.U8(FCaseInsensitive);
  w.U8(FDescending);
  w.U8(FDataType);
  w.U8(FSubType);
  w.U8(FDataDecimals);
  w.I32(FLeftPackOffset);
  w.I32(FRightPackOffset);
  // Only the number of arguments is stored; their records follow elsewhere in the buffer.
  w.I32(int32_t(FArgumentExpTokens.size()));
  w.I32(FArgumentsPackOffset);
  return w.Pos();
}

// Returns the position after the record, or -1 on failure. Fields are filled as they are read, so
// after -1 the node is partly overwritten and should be discarded.
int32_t TExpToken::CopyFromBuffer(const uint8_t* SourceBuffer, int32_t SourceBufferSize,
                                  int32_t SourceBufferPos) {
  TPackReader r(SourceBuffer, SourceBufferSize, SourceBufferPos);
  uint8_t type = 0, op = 0, level = 0;
  if (!r.Text(FTokenLiteral) || !r.U8(type) || !r.U8(op) || !r.U8(level)) return -1;
  // The range checks must come before the casts, so that no value outside the enumerations gets
  // into the node.
  if (type > etFUNC || op > eoLIST || level > olFull) return -1;
  FTokenType = TExpTokenType(type);
  FTokenOperator = TExpOperator(op);
  FOptimizeLevel = TOptimizeLevel(level);
  int32_t size = 0;
  if (!r.Text(FFieldName) || !r.U16(FFieldNumber) || !r.I32(size) || size < 0) return -1;
  uint32_t value_length = 0;
  const uint8_t* value = r.Item(value_length);
  // The stated size must match the value item, whose bytes are known to lie in the buffer. This
  // also bounds the allocation below by the size of the input.
  if (!value || value_length != uint32_t(size)) return -1;
  ResizeValueBuffer(size);
  FDataSize = size;
  if (size) std::memcpy(FValue.data(), value, size_t(size));
  int32_t arg_count = 0;
  if (!r.Bool(FIsNull) || !r.I32(FPartialLength) || !r.Bool(FCaseInsensitive) ||
      !r.Bool(FDescending) || !r.U8(FDataType) || !r.U8(FSubType) || !r.U8(FDataDecimals) ||
      !r.I32(FLeftPackOffset) || !r.I32(FRightPackOffset) || !r.I32(arg_count) ||
      !r.I32(FArgumentsPackOffset))
    return -1;
  // Every argument is a record of its own further on in the buffer.
  if (arg_count < 0 || size_t(arg_count) > r.Remaining() / size_t(kMinPackRecord)) return -1;
  FArgumentExpTokens.assign(size_t(arg_count), nullptr);
  return r.Pos();
}

uint8_t TExpToken::ParamDataType() const {
  // The size includes the terminator, so 512 characters still travel as a string and 513 become a
  // blob. ParamSubType repeats this test and must keep the same limit.
  if (FDataType == dtString && FDataSize > 513) return dtBlob;
  return FDataType;
}

uint8_t TExpToken::ParamSubType() const {
  if (FDataType == dtString && FDataSize > 513) return stMemo;
  return FSubType;
}

int32_t TExpToken::ParamDataSize() const {
  // A blob parameter takes the size of a reference here, not that of its data.
  if (ParamDataType() == dtBlob) return kParamBlobRefSize;
  return FDataSize;
}

// Dest must have room for ParamDataSize() bytes.
void TExpToken::CopyParamValue(uint8_t* Dest) const {
  if (ParamDataType() != dtBlob) {
    std::memcpy(Dest, FValue.data(), std::min<size_t>(size_t(FDataSize), FValue.size()));
    return;
  }
  const int32_t length = FSubType == stMemo ? FDataSize - 1 : FDataSize;
  const uint8_t* address = FValue.data();
  std::memcpy(Dest, &length, 4);
  // Dest receives the address of the value, not its bytes, so this node must stay alive and its
  // buffer must not be resized while the parameter is in use.
  std::memcpy(Dest + 4, &address, sizeof(address));
}

// Like the other typed setters below, this changes only the size and the bytes; data type and NULL
// flag are left to the caller.
void TExpToken::SetStringValue(const std::string& Text) {
  const std::string text(Text.c_str());  // up to an embedded terminator
  SetDataSize(int32_t(text.size()) + 1);
  std::memcpy(FValue.data(), text.c_str(), text.size() + 1);
}

std::string TExpToken::StringValue() const {
  // The search for the terminator stops at the data size or the buffer's end, whichever comes
  // first, so a value without a terminator is still read within bounds.
  const size_t limit = std::min<size_t>(size_t(FDataSize), FValue.size());
  const auto* p = reinterpret_cast<const char*>(FValue.data());
  return std::string(p, strnlen(p, limit));
}

void TExpToken::SetBooleanValue(bool v) {
  // Booleans take two bytes, holding 0 or 1 as a 16-bit number.
  SetDataSize(2);
  const uint16_t w = v ? 1 : 0;
  std::memcpy(FValue.data(), &w, 2);
}

void TExpToken::SetInt32Value(int32_t v) {
  SetDataSize(4);
  std::memcpy(FValue.data(), &v, 4);
}

void TExpToken::SetInt64Value(int64_t v) {
  // Eight bytes in the host's byte order, copied with memcpy because the buffer is a plain byte
  // array.
  SetDataSize(8);
  std::memcpy(FValue.data(), &v, 8);
}

void TExpToken::SetFloatValue(double v) {
  SetDataSize(8);
  std::memcpy(FValue.data(), &v, 8);
}

}  // namespace corvane
