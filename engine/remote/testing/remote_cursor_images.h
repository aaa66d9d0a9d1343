// Images of a remote table's description and cursor information for the
// tests of every layer with a remote cursor: a two-field table laid out by
// the engine's own header and definition writers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/data_header.h"
#include "engine/storage/field_definition.h"
#include "engine/storage/index_header.h"
#include "engine/storage/record_image.h"
#include "engine/storage/error_catalogue.h"
#include "test_peer.h"

namespace corvane::testpeer {

constexpr uint16_t kRecordSize = 48;

// Codice INTEGER after the record prefix, Nome CHAR(10) behind it.
inline std::vector<TFieldDefinition> TableFields() {
  TFieldDefinition codice, nome;
  codice.FieldNum = 1;
  codice.FieldName = "Codice";
  codice.DataType = dtInteger;
  codice.DataSize = 4;
  codice.Offset = kRecordPrefixSize;
  nome.FieldNum = 2;
  nome.FieldName = "Nome";
  nome.DataType = dtString;
  nome.Length = 9;
  nome.DataSize = 10;
  nome.Offset = kRecordPrefixSize + 5;
  return {codice, nome};
}

// Codice INTEGER, then Note, a memo BLOB (its 9-byte slot behind Codice).
inline std::vector<TFieldDefinition> NoteFields() {
  std::vector<TFieldDefinition> fields = TableFields();
  TFieldDefinition& note = fields[1];
  note.FieldName = "Note";
  note.DataType = dtBlob;
  note.SubType = stMemo;
  note.Length = 0;
  note.DataSize = 8;
  return fields;
}
inline constexpr uint16_t kNoteOffset = kRecordPrefixSize + 5;

// The static table information of the open: flags, the three headers and
// the definitions, laid out by the engine's own image writers.
inline std::vector<TBytes> StaticInfo(bool marked_read_only, const std::vector<TFieldDefinition>& fields) {
  TDataHeader data;
  data.RecordLength = kRecordSize;
  data.FieldCount = uint16_t(fields.size());
  data.RecordCount = 3;
  data.IndexPageSize = 4096;
  TBytes data_image(kDataHeaderSize);
  WriteDataHeader(data, data_image.data());
  std::vector<TBytes> values = {{0}, {uint8_t(marked_read_only)}, data_image, Bytes("")};
  for (const TFieldDefinition& f : fields) {
    TBytes image(kFieldDefinitionSize);
    WriteFieldDefinition(f, image.data(), TFieldImageKind::fiRemote);
    values.push_back(image);
  }
  TIndexHeader index;
  TBytes index_image(kIndexHeaderSize);
  WriteIndexHeader(index, index_image.data());
  values.push_back(index_image);
  for (const char* name : {"Primaria", kTextIndexName}) {
    TIndexDefinition d;
    d.IndexName = name;
    TBytes image(kIndexDefinitionSize);
    WriteIndexDefinition(d, image.data());
    values.push_back(image);
  }
  values.push_back(TBytes(kDataHeaderSize, 0));
  return values;
}

struct TInfo {
  uint32_t Sequence = 0, Record = 0, Count = 3;
  TBytes Bookmark = LE32(0);
  bool BOF = false, EOF_ = false;
};

inline std::vector<TBytes> CursorInfo(const TInfo& i) {
  return {LE32(i.Sequence), LE32(i.Record), LE32(i.Count), LE32(3), LE32(0), Double(700000.0), LE32(3),
          i.Bookmark, {uint8_t(i.BOF)}, {uint8_t(i.EOF_)}};
}

inline std::vector<TBytes> Join(std::vector<std::vector<TBytes>> parts) {
  std::vector<TBytes> all;
  for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

inline TBytes TableRecord(uint8_t codice, const std::string& nome) {
  TBytes r(kRecordSize, 0);
  r[kRecordPrefixSize] = 1;
  r[kRecordPrefixSize + 1] = codice;
  r[kRecordPrefixSize + 5] = 1;
  std::copy(nome.begin(), nome.end(), r.begin() + kRecordPrefixSize + 6);
  return r;
}

// A peer's table of rows for a remote cursor on TableFields(): it serves
// the open, the moves, the reads and the edits of one cursor, with the
// position as bookmark (0 before the first row, the row count + 1 after
// the last).
class TPeerTable {
 public:
  explicit TPeerTable(std::vector<TBytes> Rows) : FRows(std::move(Rows)) {}
  // A table of NoteFields(): row i's Note slot names block 100 + i, and
  // the peer opens it as handle 500 + i and sends Notes[i].
  TPeerTable(std::vector<TBytes> Rows, std::vector<std::string> Notes)
      : FRows(std::move(Rows)), FNotes(std::move(Notes)), FWithNotes(true) {
    for (size_t i = 0; i < FRows.size(); ++i) StoreSlot(i);
  }
  const std::vector<TBytes>& Rows() const { return FRows; }
  const std::vector<std::string>& Notes() const { return FNotes; }

  // The reply to a cursor request, or an empty frame for any other.
  TBytes Answer(const TBytes& frame) {
    const std::vector<TBytes> v = RequestValues(frame);
    switch (FrameCode(frame)) {
      case REQUEST_CREATECURSOR: return ValuesReply({LE32(21)});
      case REQUEST_OPENCURSOR:
        FPos = 0;
        return ValuesReply(Join({StaticInfo(false, FWithNotes ? NoteFields() : TableFields()), Info(), {{0}}}));
      case REQUEST_OPENBLOB: {
        TBytes image = v.at(2);
        const int32_t block = int32_t(ReadLE32(image, kNoteOffset + 1));
        const size_t row = block >= 100 && size_t(block - 100) < FNotes.size() ? size_t(block - 100) : FNotes.size();
        PutLE32Into(image, kNoteOffset + 1, uint32_t(-int32_t(500 + row)));
        const std::string note = row < FNotes.size() ? FNotes[row] : "";
        std::vector<TBytes> values = {image, LE32(uint32_t(note.size()))};
        if (!note.empty()) values.push_back(Bytes(note));
        return ValuesReply(values);
      }
      case REQUEST_FREEBLOB: return ValuesReply({});
      case REQUEST_SETTOBEGIN: FPos = 0; return ValuesReply(Info());
      case REQUEST_SETTOEND: FPos = End(); return ValuesReply(Info());
      case REQUEST_SETTOBOOKMARK:
        FPos = std::min(ReadLE32(v.at(1), 0), End());
        return ValuesReply(Join({{{1}}, Info()}));
      case REQUEST_SETTORECNO: FPos = std::min(ReadLE32(v.at(1), 0), End()); return ValuesReply(Info());
      case REQUEST_GETNEXTRECORD:
        Place(v);
        if (FPos < End()) ++FPos;
        return Read();
      case REQUEST_GETPRIORRECORD:
        Place(v);
        if (FPos > 0) --FPos;
        return Read();
      case REQUEST_GETCURRECORD: Place(v); return Read();
      case REQUEST_APPENDRECORD:
        FRows.push_back(v.at(4));
        FPos = uint32_t(FRows.size());
        if (FWithNotes) TakeNote(FPos - 1, v, 6);
        return ValuesReply(Info());
      case REQUEST_MODIFYRECORD:
        Place(v);
        if (Inside()) FRows[FPos - 1] = v.at(4);
        if (FWithNotes && Inside()) TakeNote(FPos - 1, v, 7);
        return ValuesReply(Info());
      case REQUEST_DELETERECORD:
        Place(v);
        if (Inside()) FRows.erase(FRows.begin() + (FPos - 1));
        FPos = std::min(FPos, End());
        return ValuesReply(Info());
      case REQUEST_REFRESH: Place(v); return ValuesReply(Info());
      default: return {};
    }
  }

 private:
  static void PutLE32Into(TBytes& bytes, size_t at, uint32_t value) {
    const TBytes le = LE32(value);
    std::copy(le.begin(), le.end(), bytes.begin() + long(at));
  }
  // Row's Note slot: its block number, NULL without a note.
  void StoreSlot(size_t row) {
    PutLE32Into(FRows[row], kNoteOffset + 1, uint32_t(100 + row));
    FRows[row][kNoteOffset] = row < FNotes.size() && !FNotes[row].empty() ? 1 : 0;
  }
  // A posted record's changed BLOBs from value at on: count, then handle,
  // engine flag, size and content.
  void TakeNote(size_t row, const std::vector<TBytes>& v, size_t at) {
    if (FNotes.size() <= row) FNotes.resize(row + 1);
    const uint32_t count = ReadLE32(v.at(at++), 0);
    for (uint32_t i = 0; i < count; ++i) {
      at += 2;  // the handle and the engine flag
      const uint32_t size = ReadLE32(v.at(at++), 0);
      FNotes[row] = size > 0 ? std::string(v.at(at).begin(), v.at(at).end()) : std::string();
      if (size > 0) ++at;
    }
    StoreSlot(row);
  }
  uint32_t End() const { return uint32_t(FRows.size()) + 1; }
  bool Inside() const { return FPos >= 1 && FPos <= FRows.size(); }
  // The position a request carries: bookmark, BOF, EOF after the handle.
  void Place(const std::vector<TBytes>& v) {
    FPos = v.at(2)[0] ? 0 : v.at(3)[0] ? End() : std::min(ReadLE32(v.at(1), 0), End());
  }
  std::vector<TBytes> Info() const {
    TInfo i{.Sequence = Inside() ? FPos : 0, .Record = Inside() ? FPos : 0, .Count = uint32_t(FRows.size()),
            .Bookmark = LE32(FPos), .BOF = FPos == 0, .EOF_ = FPos >= End()};
    return CursorInfo(i);
  }
  // The result, the position and the row there (zeros off the rows).
  TBytes Read() const {
    if (Inside()) return ValuesReply(Join({{LE16(0)}, Info(), {FRows[FPos - 1]}}));
    const uint16_t code = FPos == 0 ? CORVANE_BOF : CORVANE_EOF;
    return ValuesReply(Join({{LE16(code)}, Info(), {TBytes(kRecordSize, 0)}}));
  }
  std::vector<TBytes> FRows;
  std::vector<std::string> FNotes;
  bool FWithNotes = false;
  uint32_t FPos = 0;
};

}  // namespace corvane::testpeer
