// A table with BLOB fields for the BLOB and full-text tests, records
// posted through the cursor's BLOB entry point and the shared table, and
// the same table with a full-text index on its memo and string field.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "cursor_table_support.h"
#include "engine/cursor/btree_index.h"
#include "engine/cursor/btree_pages.h"
#include "engine/cursor/text_index_words.h"
#include "engine/storage/blob_file.h"
#include "engine/storage/block.h"
#include "engine/storage/le_bytes.h"

namespace corvane {

class BlobTableTest : public CursorTableTest {
 protected:
  // ID auto-increment, Notes memo, Name string of 20, Pic BLOB compressed at 6.
  static constexpr uint16_t kNotes = 2, kName = 3, kPic = 4;

  void SetUp() override {
    TDataTableCreateParams params;
    params.NewIndexPageSize = 1024;
    auto fields = Layout({Field(1, "ID", dtInteger, 0, stAutoInc), Field(kNotes, "Notes", dtBlob, 0, stMemo),
                          Field(kName, "Name", dtString, 20), Field(kPic, "Pic", dtBlob)});
    fields[3].Compression = 6;
    params.FieldDefinitions = fields;
    MakeTable("Docs", params);
    A = NewCursor("Docs");
    A->OpenCursor();
  }

  std::vector<uint8_t> NewRecord(TDataCursor& cursor) {
    std::vector<uint8_t> record(cursor.RecordSize());
    cursor.InitRecord(record.data());
    cursor.SetRecordID(record.data(), false);
    return record;
  }
  // Opens the field read-write and makes content its value.
  static void SetBlob(TDataCursor& cursor, std::vector<uint8_t>& record, uint16_t field, const std::string& content) {
    int32_t size = 0;
    cursor.OpenBlob(field, record.data(), bomReadWrite, false, false, size);
    cursor.TruncateBlob(field, record.data(), 0, false);
    cursor.PutBlob(field, record.data(), 0, content.data(), uint32_t(content.size()), false);
  }
  // Writes the record (its open BLOBs first) into slot number, or a new
  // slot when number is 0; the physical number.
  int32_t Post(TDataCursor& cursor, std::vector<uint8_t>& record, int32_t number = 0) {
    TDataTable& table = *cursor.DataTable();
    TReleaseGuard unlock([&] { table.WriteUnlockTable(); });
    table.WriteLockTable();
    const bool fresh = number == 0;
    if (fresh) number = table.PhysicalRecordsUsed() + 1;
    TCursorFields::PutRecordNo(record.data(), uint32_t(number));
    cursor.WriteRecordBlobs(record.data(), false);
    cursor.FreeAllBlobs(true);
    TRecord* slot = nullptr;
    EXPECT_TRUE(table.GetRecord(nullptr, number, false, rdNone, slot));
    std::memcpy(slot->Data(), record.data(), record.size());
    slot->SetStatus(rsInUse);
    slot->SetOriginalNumber(uint32_t(number));
    table.PutRecord(slot);
    if (fresh) {
      cursor.SetRecordID(record.data(), true);
      table.IncRecordCount();
    }
    table.FlushBuffers(true, true, false, true, false);
    unlock.Release();
    return number;
  }
  std::vector<uint8_t> Stored(TDataCursor& cursor, int32_t number) {
    TDataTable& table = *cursor.DataTable();
    TRecord* slot = nullptr;
    EXPECT_TRUE(table.GetRecord(nullptr, number, false, rdNone, slot));
    std::vector<uint8_t> record(slot->Data(), slot->Data() + cursor.RecordSize());
    table.PutRecord(slot);
    return record;
  }
  // The whole value of the field, opened for reading and freed again.
  static std::string ReadBlob(TDataCursor& cursor, std::vector<uint8_t> record, uint16_t field) {
    int32_t size = 0;
    cursor.OpenBlob(field, record.data(), bomRead, false, false, size);
    std::string content(size_t(size), '\0');
    uint32_t got = 0;
    cursor.GetBlob(field, record.data(), 0, content.data(), uint32_t(size), got, false);
    cursor.FreeBlob(field, record.data(), false, false);
    content.resize(got);
    return content;
  }
  int32_t SlotBlock(TDataCursor& cursor, const std::vector<uint8_t>& record, uint16_t field) {
    return GetLEInt32(record.data() + cursor.GetFieldDefinition(field)->Offset + 1);
  }
  // Changes a cached block of the BLOB file in place.
  template <typename F>
  void DamageBlock(int32_t number, F&& change) {
    TBlobFile& file = A->DataTable()->BlobFile();
    TBlock* block = nullptr;
    ASSERT_TRUE(file.GetBlock(nullptr, number, false, rdNone, block));
    change(*block);
    block->SetDirty(true);
    file.PutBuffer(block);
  }

  std::unique_ptr<TDataCursor> A;
};

class TextTableTest : public BlobTableTest {
 protected:
  void SetUp() override {
    BlobTableTest::SetUp();
    TIndexDefinition text = A->GetIndexDefinition(kTextIndexPos);
    text.KeyFieldCount = 2;
    text.KeyFields[0] = kNotes;
    text.KeyFields[1] = kName;
    A->DataTable()->SetIndexDefinition(kTextIndexPos, text);
  }
  // The full-text index holds the word of the field for the record.
  bool HasKey(uint16_t field, const std::string& word, const std::vector<uint8_t>& record) {
    TIndexFilePages pages(A->DataTable()->IndexFile());
    const TTextKeyOrder order(0);
    TBTreeIndex tree(pages, order, {kTextIndexPos, kTextIndexKeySize, false, true, kTextIndexName});
    const TTextIndexKey key = TextIndexKey(0, field, word, TCursorFields::GetRecordID(record.data()));
    return tree.FindKeyExact(key.data());
  }
};

}  // namespace corvane
