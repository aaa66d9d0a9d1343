// A small table for the optimize, verify and repair tests: ID
// auto-increment, Name (unique index "ByName"), Amount (index "ByAmount"),
// Notes memo and Code (no index); records appended through the cursor,
// damage made through the shared table's caches and flushed to disk, and
// the log and stepped progress of a repair collected.
#pragma once

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cursor_table_support.h"
#include "engine/storage/blob_file.h"
#include "engine/storage/block.h"
#include "engine/storage/le_bytes.h"

namespace corvane {

// Options of a repair run besides verify-only, logging and progress.
struct TRepairFlags {
  bool FixBlobSignatures = false;
  bool ForceIndexRebuild = false;
  bool RecoverDeletedRecords = false;
};

// A test calls MakeDocs first; the damage, lookup and repair helpers then work on "Docs" through
// exclusive cursors of their own. A cursor from OpenDocs should therefore be gone before one of
// them is called.
class TableMaintenanceTest : public CursorTableTest {
 public:
  // These numbers and the index positions below must match the field list and the order of the
  // AddSecondaryIndex calls in MakeDocs.
  static constexpr uint16_t kID = 1, kName = 2, kAmount = 3, kNotes = 4, kCode = 5;
  static constexpr uint8_t kByName = 1, kByAmount = 2;

  // The ID is left out because the table assigns it. Empty Notes means that no blob is written for
  // the record.
  struct TDoc {
    std::string Name;
    int32_t Amount;
    std::string Notes;
  };

  TableMaintenanceTest() {
    std::filesystem::create_directory(Folder / "work");
    Session->SetPrivateDirectory(Folder / "work");
  }

  // Creates "Docs" with its two secondary indexes (and, with TextIndex, a
  // full-text index over Notes and Name) and the given records.
  void MakeDocs(const std::vector<TDoc>& Docs, bool TextIndex = false) {
    auto creator = NewCursor("Docs");
    creator->SetExclusive(true);
    auto fields = Layout({Field(kID, "ID", dtInteger, 0, stAutoInc), Field(kName, "Name", dtString, 20),
                          Field(kAmount, "Amount", dtInteger), Field(kNotes, "Notes", dtBlob, 0, stMemo),
                          Field(kCode, "Code", dtInteger)});
    TIndexDefinitions indexes{};
    creator->CreateTable(0, 1, 0, false, "", "", 1024, 128, 0, nullptr, {}, {}, true, fields, 0, indexes, true);
    TIndexDefinition by_name = On(kName, true, "ByName");
    TIndexDefinition by_amount = On(kAmount, false, "ByAmount");
    creator->AddSecondaryIndex(by_name, false, false, false);
    creator->AddSecondaryIndex(by_amount, false, false, false);
    // The definition is changed while the table is still empty, so there are no records whose text
    // would have to be indexed again.
    if (TextIndex) {
      TIndexDefinition text = creator->GetIndexDefinition(kTextIndexPos);
      text.KeyFieldCount = 2;
      text.KeyFields[0] = kNotes;
      text.KeyFields[1] = kName;
      creator->DataTable()->SetIndexDefinition(kTextIndexPos, text);
    }
    for (const TDoc& doc : Docs) AddDoc(*creator, doc);
    creator->CloseCursor(false);
  }
  static TIndexDefinition On(uint16_t FieldNum, bool Unique, const char* Name) {
    TIndexDefinition d;
    d.IndexName = Name;
    d.KeyUnique = Unique;
    d.KeyFields[0] = FieldNum;
    return d;
  }
  // Amounts run 4, 8, 1, 5 and so on, out of step with the record order, and repeat from the
  // twelfth record, as ByAmount allows. Names differ because ByName is unique. Only odd records
  // have notes: the first holds "word1 " and 301 times 'b', 307 characters in all.
  static std::vector<TDoc> SomeDocs(int Count) {
    std::vector<TDoc> docs;
    for (int i = 1; i <= Count; ++i)
      docs.push_back({"Doc" + std::to_string(i), (i * 37) % 11,
                      i % 2 == 1 ? "word" + std::to_string(i) + " " + std::string(300 + i, char('a' + i)) : ""});
    return docs;
  }
  void AddDoc(TDataCursor& Cursor, const TDoc& Doc) {
    std::vector<uint8_t> record(Cursor.RecordSize());
    Cursor.InitRecord(record.data());
    Cursor.PutField(kName, record.data(), Doc.Name.c_str());
    Cursor.PutField(kAmount, record.data(), &Doc.Amount);
    // Derived from Amount, so an Amount of 4 gives 1004 and a test can work out the expected Code
    // without storing it.
    const int32_t code = 1000 + Doc.Amount;
    Cursor.PutField(kCode, record.data(), &code);
    if (!Doc.Notes.empty()) {
      int32_t size = 0;
      // The blob is opened and filled in the record buffer before the append, so that the record
      // goes in together with its notes.
      Cursor.OpenBlob(kNotes, record.data(), bomReadWrite, false, false, size);
      Cursor.PutBlob(kNotes, record.data(), 0, Doc.Notes.data(), uint32_t(Doc.Notes.size()), false);
    }
    Cursor.AppendRecord(record.data());
  }
  std::unique_ptr<TDataCursor> OpenDocs() {
    auto cursor = NewCursor("Docs");
    cursor->SetExclusive(true);
    cursor->OpenCursor();
    return cursor;
  }

  // --- Damage, written to disk ---
  // Change gets the cached record image of physical record Number.
  template <typename F>
  void DamageRecord(uint32_t Number, F&& Change) {
    // The record taken from the cache is marked dirty before it is put back, and the flush then
    // writes it out. The stored hash is not touched, so a Change that wants it to match calls
    // Rehash as its last step.
    auto cursor = OpenDocs();
    TDataTable& table = *cursor->DataTable();
    TRecord* record = nullptr;
    ASSERT_TRUE(table.GetRecord(nullptr, int32_t(Number), false, rdNone, record));
    Change(*cursor, record->Data());
    record->SetDirty(true);
    table.PutRecord(record);
    table.FlushBuffers(true, true, true, true, false);
  }
  // The same steps for one block of the blob file. Number can come from FirstBlockOf, called
  // beforehand and not inside Change, since both open the table exclusively.
  template <typename F>
  void DamageBlock(int32_t Number, F&& Change) {
    auto cursor = OpenDocs();
    TDataTable& table = *cursor->DataTable();
    TBuffer* buffer = nullptr;
    ASSERT_TRUE(table.BlobFile().GetBuffer(nullptr, 0, Number, false, rdNone, buffer));
    Change(*static_cast<TBlock*>(buffer));
    buffer->SetDirty(true);
    table.BlobFile().PutBuffer(buffer);
    table.FlushBuffers(true, true, true, true, false);
  }
  // Change gets the open table itself and has to put back any buffer it takes, because the flush
  // follows directly.
  template <typename F>
  void DamageTable(F&& Change) {
    auto cursor = OpenDocs();
    Change(*cursor->DataTable());
    cursor->DataTable()->FlushBuffers(true, true, true, true, false);
  }
  // The record's hash made to fit its (changed) contents.
  static void Rehash(TDataCursor& Cursor, uint8_t* Data) {
    TMD5Digest digest;
    Cursor.CalcRecordHash(Data, digest);
    TCursorFields::PutRecordHash(Data, digest);
  }
  static int32_t FirstBlock(TDataCursor& Cursor, const uint8_t* Data) {
    // The block number is a little-endian integer behind the one byte that precedes the field's
    // data.
    return GetLEInt32(Data + Cursor.GetPhysicalFieldDefinitionByNumber(kNotes)->Offset + 1);
  }
  int32_t FirstBlockOf(uint32_t Number) {
    auto cursor = OpenDocs();
    TRecord* record = nullptr;
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that has a result. The block number is copied out before the record is put back.
    EXPECT_TRUE(cursor->DataTable()->GetRecord(nullptr, int32_t(Number), false, rdNone, record));
    const int32_t first = FirstBlock(*cursor, record->Data());
    cursor->DataTable()->PutRecord(record);
    return first;
  }

  // --- Running a repair ---
  struct TRun {
    bool Valid = false;
    std::vector<std::string> Lines;  // without the start and completion lines
    std::vector<std::string> AllLines;
    std::map<std::string, std::vector<uint16_t>> Progress;
  };
  // The cursor is set to exclusive but not opened before RepairTable. Both callbacks write into
  // the local result, which is declared before the cursor and so outlives it. Progress is kept
  // separately for each step name.
  TRun RunRepair(bool VerifyOnly, TRepairFlags Flags = TRepairFlags()) {
    TRun run;
    auto cursor = NewCursor("Docs");
    cursor->SetExclusive(true);
    cursor->SetLogCallback(&run, [](void* data, const std::string& line) {
      static_cast<TRun*>(data)->AllLines.push_back(line);
    });
    cursor->SetSteppedProgressCallback(&run, [](void* data, const std::string& step, uint16_t percent) {
      static_cast<TRun*>(data)->Progress[step].push_back(percent);
    });
    run.Valid = cursor->RepairTable(VerifyOnly, Flags.FixBlobSignatures, true, true, Flags.ForceIndexRebuild,
                                    Flags.RecoverDeletedRecords);
    // Drops the first and last line, so four logged lines leave two. Adding to i, and not
    // subtracting from size(), keeps an empty log from wrapping round to a huge count.
    for (size_t i = 1; i + 1 < run.AllLines.size(); ++i) run.Lines.push_back(run.AllLines[i]);
    return run;
  }

  // --- Files ---
  static std::string ReadFile(const std::string& Path) {
    // A file that cannot be opened reads as an empty string, so use Exists to tell a missing file
    // from an empty one.
    std::ifstream in(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Taken before and after a run, the two results compare equal only if the data, index and blob
  // files are unchanged byte for byte.
  std::vector<std::string> DocsFiles() const {
    return {ReadFile(Folder / "Docs.dat"), ReadFile(Folder / "Docs.idx"), ReadFile(Folder / "Docs.blb")};
  }
  bool Exists(const std::string& Name) const { return std::filesystem::exists(Folder / Name); }

  // --- Reading back ---
  struct TRow {
    int32_t RecordID;
    std::string Name;
    int32_t Amount;
    std::string Notes;
  };
  // The visible records of the cursor in its active order.
  static std::vector<TRow> Rows(TDataCursor& Cursor) {
    std::vector<TRow> rows;
    std::vector<uint8_t> record(Cursor.RecordSize());
    Cursor.SetToBegin();
    while (Cursor.GetNextRecord(record.data()) == 0) {
      TRow row{GetRecordID(record.data()), "", 0, ""};
      char name[64] = {};
      bool blank = false;
      Cursor.GetField(kName, record.data(), name, blank);
      row.Name = name;
      Cursor.GetField(kAmount, record.data(), &row.Amount, blank);
      // No buffer is passed, as only the null flag is wanted here; the notes themselves are read
      // through the blob calls.
      Cursor.GetField(kNotes, record.data(), nullptr, blank);
      if (!blank) {
        int32_t size = 0;
        Cursor.OpenBlob(kNotes, record.data(), bomRead, false, false, size);
        row.Notes.resize(size_t(size));
        uint32_t got = 0;
        // An empty blob is not null but has nothing to read, so the call is skipped and Notes
        // stays empty.
        if (size > 0) Cursor.GetBlob(kNotes, record.data(), 0, row.Notes.data(), uint32_t(size), got, false);
        // Freed before the next GetNextRecord reuses the same record buffer.
        Cursor.FreeBlob(kNotes, record.data(), false, false);
      }
      rows.push_back(row);
    }
    return rows;
  }
};

}  // namespace corvane
