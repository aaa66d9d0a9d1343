// An empty BLOB value is not NULL: it is stored as a non-NULL slot with a
// chain of length 0, and every copy of a table keeps it apart from NULL.
#include <gtest/gtest.h>

#include <functional>

#include "engine/cursor/stream_image.h"
#include "table_maintenance_support.h"

namespace corvane {
namespace {

// Lets a list of strings show NULL apart from "". MakeNotes compares it by address, the expected
// lists by text.
constexpr const char* kNull = "<null>";

// NewCursor is made public because the copy cases below are lambdas outside the class and could
// not reach a protected member.
class BlobEmptyValue : public TableMaintenanceTest {
 public:
  using TableMaintenanceTest::NewCursor;

 protected:
  // Docs with the memos NULL, empty and "flat roof", in that order.
  void MakeNotes() {
    MakeDocs({});
    auto cursor = OpenDocs();
    const char* notes[] = {kNull, "", "flat roof"};
    for (int i = 0; i < 3; ++i) {
      std::vector<uint8_t> record(cursor->RecordSize());
      cursor->InitRecord(record.data());
      const std::string name = "Doc" + std::to_string(i + 1);
      cursor->PutField(kName, record.data(), name.c_str());
      // A NULL memo comes from not writing at all. The empty one does go through WriteBlobValue
      // with length 0, and that call alone makes the first two records differ.
      if (notes[i] != kNull) {
        const std::string text = notes[i];
        cursor->WriteBlobValue(kNotes, record.data(), text.data(), uint32_t(text.size()), false);
      }
      cursor->AppendRecord(record.data());
    }
  }
  // The memo of each record in physical order, kNull for NULL.
  std::vector<std::string> Notes(const std::string& Table) {
    auto cursor = NewCursor(Table);
    cursor->SetExclusive(true);
    cursor->OpenCursor();
    // Physical order returns the records as they were appended, so the result can be compared with
    // a fixed list.
    cursor->SelectIndex(kPhysicalOrderPos);
    std::vector<std::string> notes;
    std::vector<uint8_t> record(cursor->RecordSize());
    cursor->SetToBegin();
    while (cursor->GetNextRecord(record.data()) == 0) {
      bool blank = false;
      // Only the NULL flag is wanted, so no value buffer is passed. It is read before the BLOB is
      // opened, to have something to compare with while it is open.
      cursor->GetField(kNotes, record.data(), nullptr, blank);
      std::string text;
      int32_t size = 0;
      cursor->OpenBlob(kNotes, record.data(), bomRead, false, false, size);
      text.resize(size_t(size));
      uint32_t got = 0;
      if (size > 0) cursor->GetBlob(kNotes, record.data(), 0, text.data(), uint32_t(size), got, false);
      // An open empty value keeps the record's flag.
      bool blank_while_open = false;
      cursor->GetField(kNotes, record.data(), nullptr, blank_while_open);
      EXPECT_EQ(blank_while_open, blank) << text;
      cursor->FreeBlob(kNotes, record.data(), false, false);
      // The flag decides and not the text: NULL and empty both have size 0, so the length cannot
      // tell them apart.
      notes.push_back(blank ? kNull : text);
    }
    return notes;
  }
};

// One way for a table to come about. Make may change Docs in place or fill a second table, and the
// name it returns is the table to be checked.
struct TCopyCase {
  const char* Name;
  // Makes a table from Docs and returns its name.
  std::function<std::string(BlobEmptyValue&)> Make;
  // GoogleTest finds this friend by argument lookup and prints the case's name instead of its raw
  // bytes.
  friend void PrintTo(const TCopyCase& c, std::ostream* os) { *os << c.Name; }
};

// AsWritten copies nothing and serves as the baseline: if it fails too, the fault lies in writing
// or reading the memos and not in a copy path.
const TCopyCase kCopyCases[] = {
    {"AsWritten", [](BlobEmptyValue&) { return std::string("Docs"); }},
    {"CopyTable",
     [](BlobEmptyValue& t) {
       t.OpenDocs()->CopyTable("", "Copy", true, false, true);
       return std::string("Copy");
     }},
    {"OptimizeTable",
     [](BlobEmptyValue& t) {
       // The cursor is made exclusive but not opened before OptimizeTable is called.
       auto cursor = t.NewCursor("Docs");
       cursor->SetExclusive(true);
       cursor->OptimizeTable("", true, false);
       return std::string("Docs");
     }},
    {"StreamImage",
     [](BlobEmptyValue& t) {
       auto docs = t.OpenDocs();
       // This copy supplies the table but no records. Were it to bring records along, the load
       // would add three more and the check for exactly three memos would fail.
       docs->CopyTable("", "Loaded", true, false, false);
       std::vector<uint8_t> image;
       uint32_t size = 0;
       docs->SaveToStream(image, size, smPlain, false);
       auto loaded = t.NewCursor("Loaded");
       loaded->SetExclusive(true);
       loaded->OpenCursor();
       loaded->LoadFromStream(image.data(), size, smPlain, false, false);
       return std::string("Loaded");
     }},
    {"RepairTable",
     [](BlobEmptyValue& t) {
       // Both runs must report a valid table, so a non-NULL memo of length 0 may not count as
       // damage.
       EXPECT_TRUE(t.RunRepair(true).Valid);
       EXPECT_TRUE(t.RunRepair(false).Valid);
       return std::string("Docs");
     }},
    {"ModifyAfterARead",
     [](BlobEmptyValue& t) {
       auto cursor = t.OpenDocs();
       cursor->SelectIndex(kPhysicalOrderPos);
       std::vector<uint8_t> record(cursor->RecordSize());
       cursor->SetToBegin();
       while (cursor->GetNextRecord(record.data()) == 0) {
         EXPECT_EQ(cursor->GetCurrentRecord(record.data(), true), 0);
         int32_t size = 0;
         // The memo is opened and left open while a different field changes. ModifyRecord then has
         // to write the record back without turning the open empty value into NULL.
         cursor->OpenBlob(BlobEmptyValue::kNotes, record.data(), bomRead, false, false, size);
         const int32_t amount = 7;
         cursor->PutField(BlobEmptyValue::kAmount, record.data(), &amount);
         cursor->ModifyRecord(record.data());
       }
       return std::string("Docs");
     }},
};

// Joins the fixture with the parameter, so the test can pass itself to Make as the BlobEmptyValue
// the lambdas expect.
class BlobEmptyValueCopies : public BlobEmptyValue, public testing::WithParamInterface<TCopyCase> {};

TEST_P(BlobEmptyValueCopies, KeepEmptyApartFromNull) {
  MakeNotes();
  const std::string table = GetParam().Make(*this);
  EXPECT_EQ(Notes(table), (std::vector<std::string>{kNull, "", "flat roof"}));
}

// GoogleTest builds the test names from these strings, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Paths, BlobEmptyValueCopies, testing::ValuesIn(kCopyCases),
                         [](const testing::TestParamInfo<TCopyCase>& info) { return info.param.Name; });

TEST_F(BlobEmptyValue, WritingNothingLeavesANullNullAndTruncatingToNothingMakesNull) {
  MakeNotes();
  auto cursor = OpenDocs();
  cursor->SelectIndex(kPhysicalOrderPos);
  std::vector<uint8_t> record(cursor->RecordSize());
  cursor->SetToBegin();
  // The limit of 3 ends the loop even if modifying a record should bring it up again in the walk.
  for (int i = 0; i < 3 && cursor->GetNextRecord(record.data()) == 0; ++i) {
    ASSERT_EQ(cursor->GetCurrentRecord(record.data(), true), 0);
    int32_t size = 0;
    cursor->OpenBlob(kNotes, record.data(), bomReadWrite, false, false, size);
    // The NULL and the empty value take 0 bytes and stay as they are; the
    // text is truncated to nothing, which makes it NULL.
    if (i < 2) cursor->PutBlob(kNotes, record.data(), 0, "", 0, false);
    else cursor->TruncateBlob(kNotes, record.data(), 0, false);
    cursor->ModifyRecord(record.data());
  }
  // Lets go of this cursor before Notes opens the same table exclusively.
  cursor.reset();
  // The second and third memo both end with length 0, yet only the truncated one is NULL: what
  // counts is how the value became empty.
  EXPECT_EQ(Notes("Docs"), (std::vector<std::string>{kNull, "", kNull}));
}

}  // namespace
}  // namespace corvane
