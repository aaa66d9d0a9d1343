// TCorvaneParam and TCorvaneParams: values in the engine's record layout
// for statement execution.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/dataset/corvane_params.h"
#include "engine/dataset/corvane_query.h"
#include "engine/dataset/corvane_table.h"
#include "engine/dataset/dataset_messages.h"
#include "engine/dataset/engine_field_data.h"
#include "engine/dataset/field.h"
#include "engine/dataset/field_defs.h"
#include "engine/dataset/stream.h"
#include "engine/storage/date_time.h"
#include "engine/storage/field_definition.h"
#include "engine/storage/win1252.h"

namespace corvane {
namespace {

constexpr uint8_t kEngineString = 1, kEngineBlob = 3, kEngineBCD = 8;
constexpr uint8_t kFixedSubType = 31, kMemoSubType = 22;
// The limit counts converted bytes: 512 of them still travel as an engine string, 513 as a BLOB.
constexpr size_t kLongText = 512;

// This is a range test on the enumerators, so the BLOB kinds must stay contiguous between ftBlob
// and ftTypedBinary. The memo kinds belong inside that range, because EngineBytes tells them apart
// only after this test.
bool IsBlobType(TFieldType Type) { return Type >= ftBlob && Type <= ftTypedBinary; }
bool IsMemoType(TFieldType Type) { return Type == ftMemo || Type == ftFmtMemo; }
bool IsTextType(TFieldType Type) {
  return Type == ftString || Type == ftMemo || Type == ftFixedChar || Type == ftWideString || Type == ftGuid;
}

template <class T>
void Put(uint8_t* Buffer, T Value) {
  // Slots begin one byte after a flag byte, so Buffer is often unaligned for T. The byte copy
  // avoids a misaligned store.
  std::memcpy(Buffer, &Value, sizeof(T));
}

// The value as the engine takes it: text in its character set, the bytes
// of a binary BLOB as they are.
std::string EngineBytes(const TCorvaneParam& Param) {
  const TFieldType type = Param.DataType();
  if (IsBlobType(type) && !IsMemoType(type)) return Param.AsString();
  return Utf8ToWin1252(Param.AsString());
}

}  // namespace

// Returns the bytes the value part of a slot needs, without the flag byte. GetData takes no size
// and writes up to this many bytes, so a change to a case here must be made there as well.
int TCorvaneParam::GetDataSize() const {
  switch (DataType()) {
    case ftSmallint:
    case ftWord:
    case ftBoolean: return 2;
    case ftInteger:
    case ftDate:
    case ftTime:
    case ftAutoInc: return 4;
    case ftFloat:
    case ftCurrency:
    case ftDateTime:
    case ftLargeint: return 8;
    case ftBCD: return 34;
    case ftBytes:
    // A value that does not hold bytes counts as empty. GetData applies the same test, so the size
    // and the copy agree.
    case ftVarBytes: return Value().VarType() == varBytes ? int(Value().AsString().size()) : 0;
    case ftUnknown: DatabaseErrorFmt(SUnknownFieldType, Name());
    default: break;
  }
  // The BLOB test comes before the text test because ftMemo passes both, and a memo is sized
  // without a terminating zero.
  if (IsBlobType(DataType())) return int(EngineBytes(*this).size());
  // The extra byte is the terminating zero, so "abc" needs 4 bytes.
  if (IsTextType(DataType())) return int(EngineBytes(*this).size()) + 1;
  DatabaseErrorFmt(SUnsupportedFieldType, Name());
}

void TCorvaneParam::GetData(uint8_t* Buffer) const {
  switch (DataType()) {
    case ftSmallint:
    // Both types share the 16-bit pattern. A word of 40000 is written as -25536, the same two
    // bytes, and SetData reads it back as 40000 through uint16_t.
    case ftWord: Put(Buffer, int16_t(AsInteger())); return;
    case ftBoolean: Put(Buffer, int16_t(AsBoolean() ? 1 : 0)); return;
    case ftInteger:
    case ftAutoInc: Put(Buffer, AsInteger()); return;
    case ftFloat:
    case ftCurrency: Put(Buffer, AsFloat()); return;
    case ftLargeint: Put(Buffer, AsLargeInt()); return;
    case ftBCD: {
      TFieldDefinition bcd;
      bcd.DataType = kEngineBCD;
      bcd.Decimals = 4;
      bcd.DataSize = 34;
      // The scaled 64-bit integer is handed to the converter as eight raw bytes, along with a
      // made-up field definition of four decimals and 34 bytes. SetData builds the same definition
      // for the way back.
      const int64_t scaled = AsCurrency().Scaled;
      const std::vector<uint8_t> value =
          FieldDataToEngineValue(bcd, std::string(reinterpret_cast<const char*>(&scaled), sizeof(scaled)));
      std::memcpy(Buffer, value.data(), std::min<size_t>(value.size(), 34));
      return;
    }
    case ftDate: Put(Buffer, DateTimeToDayNumber(AsDateTime())); return;
    case ftTime: Put(Buffer, DateTimeToMSecs(AsDateTime())); return;
    case ftDateTime: Put(Buffer, DateTimeToTimeStamp(AsDateTime())); return;
    case ftBytes:
    case ftVarBytes: {
      const std::string bytes = Value().VarType() == varBytes ? Value().AsString() : std::string();
      std::memcpy(Buffer, bytes.data(), bytes.size());
      return;
    }
    default: break;
  }
  const int size = GetDataSize();  // raises for the types without a form
  const std::string text = EngineBytes(*this);
  std::memcpy(Buffer, text.data(), text.size());
  // Only the text types reserve a byte beyond their characters. For BLOB kinds size equals the
  // text length, and writing a zero here would run past the buffer.
  if (size > int(text.size())) Buffer[text.size()] = 0;
}

namespace {

// Length is measured after conversion, since one UTF-8 character may take several bytes. 300 times
// "é" is 600 bytes in UTF-8 but 300 in the engine's character set, so it stays a string.
bool IsLongText(const TCorvaneParam& Param) {
  const TFieldType type = Param.DataType();
  return (type == ftString || type == ftFixedChar || type == ftWideString) &&
         Utf8ToWin1252(Param.AsString()).size() > kLongText;
}

}  // namespace

uint8_t TCorvaneParam::EngineDataType() const {
  // A long string changes its engine type without changing DataType, so the engine type has to be
  // asked for here and not derived from DataType.
  if (IsBlobType(DataType()) || IsLongText(*this)) return kEngineBlob;
  return FieldTypeToEngine(DataType()).DataType;
}

uint8_t TCorvaneParam::EngineSubType() const {
  // Long text is sent as a memo, which keeps it marked as text although its data type is the BLOB
  // one.
  if (IsLongText(*this)) return kMemoSubType;
  return FieldTypeToEngine(DataType()).SubType;
}

// With 8-byte pointers a BLOB slot takes 4 + 8 = 12 bytes, however long the value is.
int TCorvaneParam::EngineDataSize() const {
  // A BLOB slot: the 32-bit length and the address of the bytes.
  if (EngineDataType() == kEngineBlob) return int(sizeof(int32_t) + sizeof(const uint8_t*));
  return GetDataSize();
}

// Lays all parameters out in one record, each as a flag byte followed by its value. The first pass
// adds up the sizes and the second fills the slots. Records must outlive every use of the record,
// because BLOB slots hold addresses into Records.Blobs.
void TCorvaneParams::BuildParamDefinitions(TParamRecords& Records) const {
  // Clearing comes first, so a type that raises during the sizing pass leaves Records empty and
  // not holding an earlier run's slots.
  Records.Definitions.clear();
  Records.Record.clear();
  Records.Blobs.clear();
  if (Count() == 0) return;
  size_t room = 0;
  for (int i = 0; i < Count(); ++i) room += 1 + size_t((*this)[i]->EngineDataSize());
  // The buffer gets its full size once and is zero-filled. Null slots and the ends of strings rely
  // on those zeros, as nothing writes them later.
  Records.Record.assign(room, 0);
  size_t offset = 0;
  for (int i = 0; i < Count(); ++i) {
    const TCorvaneParam& param = *(*this)[i];
    TFieldDefinition d;
    d.FieldNum = uint16_t(i + 1);
    // The cut follows the conversion, so the limit of 60 counts engine bytes and cannot split a
    // UTF-8 sequence.
    d.FieldName = Utf8ToWin1252(Items(i)->Name()).substr(0, 60);
    d.DataType = param.EngineDataType();
    d.SubType = param.EngineSubType();
    if (d.DataType == 0) DatabaseErrorFmt(SNoParameterType, Items(i)->Name());
    d.DataSize = uint16_t(param.EngineDataSize());
    d.DataDecimals = d.DataType == kEngineBCD ? 4 : 0;
    d.Offset = uint16_t(offset);
    uint8_t* at = Records.Record.data() + offset;
    bool has_value = !param.IsNull();
    if (d.DataType == kEngineBlob) {
      // Each string gets its own heap object because the slot stores its address. Growth of
      // Records.Blobs moves only the pointers. A string held by value could move its characters,
      // since short ones may live inside the string object.
      auto copy = std::make_unique<std::string>(EngineBytes(param));
      Put(at + 1, int32_t(copy->size()));
      Put(at + 1 + sizeof(int32_t), reinterpret_cast<const uint8_t*>(copy->data()));
      Records.Blobs.push_back(std::move(copy));
    } else if (d.DataType == kEngineString && has_value) {
      std::string text = Utf8ToWin1252(param.AsString());
      // Strings that are not fixed-length lose their trailing blanks, and one with nothing left is
      // sent as null. "ab  " keeps a DataSize of 5 but writes two characters, while "  " gets flag
      // 0.
      if (d.SubType != kFixedSubType) {
        while (!text.empty() && text.back() == ' ') text.pop_back();
        has_value = !text.empty();
      }
      // No terminator is copied. The slot has room for the untrimmed text plus one byte, and the
      // rest is already zero.
      std::memcpy(at + 1, text.data(), text.size());
    } else if (has_value) {
      param.GetData(at + 1);
    }
    at[0] = has_value ? 1 : 0;
    // The step is the flag byte plus the value. A string slot with DataSize 5 at offset 0 puts the
    // next parameter at offset 6.
    offset += 1 + d.DataSize;
    Records.Definitions.push_back(d);
  }
}

}  // namespace corvane

namespace corvane {
namespace {

template <class T>
T Get(const uint8_t* Buffer, size_t Size) {
  // The value starts as zero, so a buffer shorter than T fills only its first bytes and the others
  // stay zero.
  T value{};
  std::memcpy(&value, Buffer, std::min(sizeof(T), Size));
  return value;
}

// The zero-terminated text at Buffer, never past Size bytes.
std::string ZeroTerminated(const uint8_t* Buffer, size_t Size) {
  const auto* begin = reinterpret_cast<const char*>(Buffer);
  return std::string(begin, strnlen(begin, Size));
}

}  // namespace

// Reverses GetData for a single value. Size bounds the read, so a short buffer gives a partly zero
// number or a shorter text.
void TCorvaneParam::SetData(const uint8_t* Buffer, size_t Size) {
  const TFieldType type = DataType();
  switch (type) {
    case ftSmallint: SetAsSmallInt(Get<int16_t>(Buffer, Size)); return;
    case ftWord: SetAsWord(Get<uint16_t>(Buffer, Size)); return;
    // Any nonzero value counts as true, although GetData writes only 1 or 0.
    case ftBoolean: SetAsBoolean(Get<int16_t>(Buffer, Size) != 0); return;
    case ftInteger:
    case ftAutoInc: SetAsInteger(Get<int32_t>(Buffer, Size)); return;
    case ftFloat: SetAsFloat(Get<double>(Buffer, Size)); return;
    case ftCurrency: SetAsCurrency(TVariant(Get<double>(Buffer, Size)).AsCurrency()); return;
    case ftLargeint: SetAsLargeInt(Get<int64_t>(Buffer, Size)); return;
    case ftBCD: {
      TFieldDefinition bcd;
      bcd.DataType = kEngineBCD;
      bcd.Decimals = 4;
      bcd.DataSize = 34;
      uint8_t image[34] = {};
      std::memcpy(image, Buffer, std::min<size_t>(sizeof(image), Size));
      TCurrency value;
      try {
        value.Scaled = Get<int64_t>(reinterpret_cast<const uint8_t*>(EngineValueToFieldData(bcd, image).data()), 8);
      } catch (const std::exception&) {
        // An image the converter rejects becomes zero and raises nothing to the caller.
        value.Scaled = 0;
      }
      SetAsBCD(value);
      return;
    }
    case ftDate: SetAsDate(DayNumberToDateTime(Get<int32_t>(Buffer, Size))); return;
    case ftTime: SetAsTime(MSecsToDateTime(Get<int32_t>(Buffer, Size))); return;
    case ftDateTime: SetAsDateTime(TimeStampToDateTime(Get<double>(Buffer, Size))); return;
    case ftBytes:
    case ftVarBytes: return;
    case ftMemo: SetAsMemo(Win1252ToUtf8(ZeroTerminated(Buffer, Size))); return;
    case ftUnknown: DatabaseErrorFmt(SUnknownFieldType, Name());
    default: break;
  }
  if (IsBlobType(type)) {
    const std::string bytes = ZeroTerminated(Buffer, Size);
    SetBlobData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  } else if (IsTextType(type)) {
    Store(type, TVariant(Win1252ToUtf8(ZeroTerminated(Buffer, Size))));
  } else {
    DatabaseErrorFmt(SUnsupportedFieldType, Name());
  }
}

void TCorvaneParam::SetBlobData(const uint8_t* Buffer, size_t Size) {
  std::string bytes(reinterpret_cast<const char*>(Buffer), Size);
  // A parameter that already has a BLOB type keeps it, and any other type is replaced by ftBlob.
  const TFieldType type = IsBlobType(DataType()) ? DataType() : ftBlob;
  // Memo kinds hold text; the other BLOB kinds their bytes as they are.
  Store(type, TVariant(IsMemoType(type) ? Win1252ToUtf8(bytes) : std::move(bytes)));
}

void TCorvaneParam::AssignFieldValue(const TField& Field, const TVariant& Value) {
  TFieldType type = Field.DataType();
  const auto* text = dynamic_cast<const TStringField*>(&Field);
  if (text != nullptr && text->FixedChar) type = ftFixedChar;
  else if (type == ftMemo && Field.Size() > int(kLongText)) type = ftString;
  SetDataType(type);
  if (Value.IsNull()) Clear();
  else Store(type, Value);
  // The parameter now counts as set by the caller. BindParamsFromDataSource resets this after its
  // own assignment.
  SetBound(true);
}

void TCorvaneParam::AssignField(const TField& Field) {
  AssignFieldValue(Field, Field.Value());
  SetName(Field.FieldName());
}

void TCorvaneParam::AssignToField(TField& Field) const { Field.SetValue(IsNull() ? TVariant::Null() : Value()); }

void TCorvaneParam::LoadFromStream(TStream& Stream, TFieldType BlobType) {
  SetDataType(BlobType);
  // The whole stream is read wherever its position stands. LoadDataSetImage depends on this, as
  // its image has just been written.
  Stream.Seek(0, soBeginning);
  Store(BlobType, TVariant(Stream.ReadRest()));
}

void TCorvaneParam::SaveToStream(TStream& Stream) const {
  const std::string value = AsString();
  Stream.Seek(0, soBeginning);
  Stream.Write(value.data(), value.size());
}

void TCorvaneParam::LoadFromFile(const std::string& FileName, TFieldType BlobType) {
  std::ifstream in(FileName, std::ios::binary);
  if (!in) DatabaseErrorFmt(SFOpenError, FileName);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) DatabaseErrorFmt(SFOpenError, FileName);
  // The type changes only after the file has been read, so a failed open or read leaves the
  // parameter as it was.
  SetDataType(BlobType);
  Store(BlobType, TVariant(std::move(bytes)));
}

void TCorvaneParam::SaveToFile(const std::string& FileName) const {
  std::ofstream out(FileName, std::ios::binary | std::ios::trunc);
  if (!out) DatabaseErrorFmt(SFCreateError, FileName);
  const std::string value = AsString();
  out.write(value.data(), static_cast<std::streamsize>(value.size()));
  // Closing flushes the buffered bytes, so a write that fails late, on a full disk for example,
  // shows in the test that follows.
  out.close();
  if (!out) DatabaseErrorFmt(SFCreateError, FileName);
}

namespace {

// A template serves both dataset classes. The image passes through memory and ends up as an ftBlob
// value.
template <typename DataSet>
void LoadDataSetImage(TCorvaneParam& Param, DataSet& Source) {
  TMemoryStream image;
  Source.SaveToStream(image);
  Param.LoadFromStream(image, ftBlob);
}

template <typename DataSet>
void SaveImageToDataSet(const TCorvaneParam& Param, DataSet& Dest) {
  TMemoryStream image;
  Param.SaveToStream(image);
  Dest.LoadFromStream(image);
}

}  // namespace

void TCorvaneParam::AssignDataSet(TCorvaneTable& Source) { LoadDataSetImage(*this, Source); }
void TCorvaneParam::AssignDataSet(TCorvaneQuery& Source) { LoadDataSetImage(*this, Source); }
void TCorvaneParam::AssignToDataSet(TCorvaneTable& Dest) const { SaveImageToDataSet(*this, Dest); }
void TCorvaneParam::AssignToDataSet(TCorvaneQuery& Dest) const { SaveImageToDataSet(*this, Dest); }

// Rebuilds the list from a record laid out as BuildParamDefinitions writes it, replacing the
// parameters held before.
void TCorvaneParams::ReadParamDefinitions(int Count, const TFieldDefinition* Definitions, const uint8_t* Record,
                                          size_t RecordSize) {
  TUpdateBracket bracket(this);
  Clear();
  for (int i = 0; i < Count; ++i) {
    const TFieldDefinition& d = Definitions[i];
    TCorvaneParam* param = CreateParam(FieldTypeFromEngine(d.DataType, d.SubType), Win1252ToUtf8(d.FieldName));
    const bool blob = IsBlobType(param->DataType());
    // For a BLOB the slot size is fixed by the length and address read below, so the definition's
    // DataSize is not used.
    const size_t size = blob ? sizeof(int32_t) + sizeof(const uint8_t*) : d.DataSize;
    // The extra 1 is the flag byte: offset 6 with a size of 5 needs a record of at least 12 bytes.
    // The test precedes any read of the slot.
    if (size_t(d.Offset) + 1 + size > RecordSize) DatabaseErrorFmt(SUnsupportedFieldType, param->Name());
    const uint8_t* at = Record + d.Offset;
    if (at[0] == 0) {
      param->Clear();
    } else if (blob) {
      const int32_t length = Get<int32_t>(at + 1, sizeof(int32_t));
      const uint8_t* data = Get<const uint8_t*>(at + 1 + sizeof(int32_t), sizeof(const uint8_t*));
      // A length of zero or less, or a null address, gives an empty BLOB, not a null one. Null
      // comes only from the flag byte.
      param->SetBlobData(data, length > 0 && data != nullptr ? size_t(length) : 0);
    } else {
      param->SetData(at + 1, size);
    }
  }
}

}  // namespace corvane
