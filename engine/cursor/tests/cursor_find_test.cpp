/*
 * Searches a six-row People table through Find, ExactFind, CompareFind and Locate, and checks the
 * answer and where the cursor stands afterwards. The fixture creates the table with three
 * secondary indexes and appends the rows, which get RecordIDs 1 to 6 in list order. A test then
 * picks an order, builds a search record with only some fields filled, and runs the search. No two
 * of these rows share an amount, so the expectations use it to identify a record. Index, position,
 * filter and range are state of the one cursor, so a case sets again what it depends on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "cursor_table_support.h"
#include "engine/cursor/filter_list.h"

namespace corvane {
namespace {

// People: ID auto-increment, Name and City strings of 10, Amount integer.
std::vector<TFieldDefinition> PeopleFields() {
  return Layout({Field(1, "ID", dtInteger, 0, stAutoInc), Field(2, "Name", dtString, 10),
                 Field(3, "City", dtString, 10), Field(4, "Amount", dtInteger)});
}

constexpr uint16_t kName = 2, kCity = 3, kAmount = 4;

TIndexDefinition Index(const char* name, std::vector<uint16_t> fields, bool unique, bool case_insensitive) {
  TIndexDefinition d;
  d.IndexName = name;
  d.KeyUnique = unique;
  d.KeyCaseInsensitive = case_insensitive;
  d.KeyFieldCount = uint8_t(fields.size());
  for (size_t i = 0; i < fields.size(); ++i) d.KeyFields[i] = fields[i];
  static const std::vector<TFieldDefinition> all = PeopleFields();
  // Computed last, from a definition whose uniqueness and fields are already set. The lambda turns
  // a field number into its definition, so kAmount, 4, reads all[3]; a number outside 1 to 4 would
  // read outside the vector.
  d.KeySize = uint16_t(ComputeIndexKeySize(d, [](uint16_t n) { return &all[n - 1u]; }));
  return d;
}

// The index a search runs on and the values of its record.
struct TSearch {
  const char* Index;
  // An empty string here, or an empty Amount, means the field is not put at all and stays as
  // InitRecord left it.
  std::string Name, City;
  std::optional<int32_t> Amount;
};

struct TPerson {
  std::string Name, City;
  int32_t Amount;
};

// In RecordID order; ByNameCity order is Ann, Bob Milan, Bob Rome (30),
// Bob Rome (35), Carl, dave (bytes: capitals first).
const std::vector<TPerson> kPeople = {{"Ann", "Rome", 10},   {"Bob", "Milan", 20}, {"Bob", "Rome", 30},
                                      {"Carl", "Turin", 40}, {"Bob", "Rome", 35},  {"dave", "Genoa", 50}};

class CursorFind : public CursorTableTest {
 protected:
  // Indexes: 1 ByNameCity (non-unique), 2 ByNameCI (case-insensitive),
  // 3 ByAmount (unique).
  void SetUp() override {
    TDataTableCreateParams p;
    p.FieldDefinitions = PeopleFields();
    // The list order fixes the index positions. The automatic primary index comes first, at
    // position 0, where the Locate tests expect the cursor to be by default.
    p.IndexDefinitions = {AutoPrimaryIndexDefinition(), Index("ByNameCity", {kName, kCity}, false, false),
                          Index("ByNameCI", {kName}, false, true), Index("ByAmount", {kAmount}, true, false)};
    MakeTable("People", p);
    Cursor = NewCursor("People");
    Cursor->OpenCursor();
    for (const TPerson& person : kPeople) {
      std::vector<uint8_t> r = Rec(person.Name, person.City, person.Amount);
      Cursor->AppendRecord(r.data());
    }
  }
  std::vector<uint8_t> Rec(const std::string& name, const std::string& city, std::optional<int32_t> amount) {
    std::vector<uint8_t> r(Cursor->RecordSize());
    Cursor->InitRecord(r.data());
    if (!name.empty()) Cursor->PutField(kName, r.data(), name.c_str());
    if (!city.empty()) Cursor->PutField(kCity, r.data(), city.c_str());
    if (amount) Cursor->PutField(kAmount, r.data(), &*amount);
    return r;
  }
  // Selects the search's index and gives its record.
  std::vector<uint8_t> Prepare(const TSearch& search) {
    Cursor->SetIndexName(search.Index);
    return Rec(search.Name, search.City, search.Amount);
  }
  static std::string Trace(const TSearch& search) {
    return std::string(search.Index) + " " + search.Name + "/" + search.City + "/" +
           std::to_string(search.Amount.value_or(-1));
  }
  int32_t AmountOf(const std::vector<uint8_t>& r) {
    int32_t v = 0;
    bool blank = false;
    Cursor->GetField(kAmount, r.data(), &v, blank);
    return blank ? -1 : v;
  }
  // The amount of the record the cursor stands on.
  int32_t CurrentAmount() {
    const uint8_t* current = Cursor->GetCurrentRecordBuffer();
    return AmountOf({current, current + Cursor->RecordSize()});
  }
  // Records fetched from the table so far (cache hits and misses).
  int32_t RecordReads() { return Cursor->DataTable()->DataCacheHits() + Cursor->DataTable()->DataCacheMisses(); }

  std::unique_ptr<TDataCursor> Cursor;
};

struct TFindCase {
  TSearch Search;
  // How many leading index fields to compare. 0 with no partial length compares the whole key, so
  // Bob in Rome finds the first such row either way.
  int32_t SearchFieldCount;
  // With a field count of 0 this is the number of characters of the first field to compare: "Bo"
  // with 2 finds Bob in Milan.
  uint16_t PartialLength;
  bool Soft;
  bool Found;
  int32_t StandsOn;  // amount of the record the cursor stands on; 0: not checked
};

// On a miss the non-unique index leaves the cursor on the next key even without a soft search:
// Naples sorts between Milan and Rome, so Bob in Naples stands on Bob in Rome, 30. In the unique
// index this is asked only of a soft search, so 36 stands on 40. Past the last key, as with zed or
// 99, a soft search falls back to the last record, 50, and not to the end state.
TEST_F(CursorFind, FindMatchesWholeAndPartialKeysAndSoftSeeksStopAtTheLastRecord) {
  const TFindCase cases[] = {
      // Non-unique: every field given matches whatever the RecordID.
      {{"ByNameCity", "Bob", "Rome", {}}, 0, 0, false, true, 30},
      {{"ByNameCity", "Bob", "Rome", {}}, 2, 0, false, true, 30},
      {{"ByNameCity", "Bob", "", {}}, 1, 0, false, true, 20},
      {{"ByNameCity", "Bo", "", {}}, 0, 2, false, true, 20},
      {{"ByNameCity", "Bob", "Naples", {}}, 2, 0, false, false, 30},
      {{"ByNameCity", "Dave", "Genoa", {}}, 0, 0, false, false, 50},
      {{"ByNameCity", "zed", "", {}}, 1, 0, true, false, 50},
      {{"ByNameCity", "zed", "zed", {}}, 0, 0, true, false, 50},
      {{"ByNameCI", "DAVE", "", {}}, 0, 0, false, true, 50},
      // Unique: the full key, nearest only when soft.
      {{"ByAmount", "", "", 35}, 0, 0, false, true, 35},
      {{"ByAmount", "", "", 36}, 0, 0, false, false, 0},
      {{"ByAmount", "", "", 36}, 0, 0, true, false, 40},
      {{"ByAmount", "", "", 10}, 0, 0, true, true, 10},
      {{"ByAmount", "", "", 99}, 0, 0, true, false, 50},
  };
  for (const TFindCase& c : cases) {
    SCOPED_TRACE(Trace(c.Search));
    std::vector<uint8_t> search = Prepare(c.Search);
    Cursor->SetToBegin();
    std::vector<uint8_t> found(Cursor->RecordSize(), 0xEE);
    EXPECT_EQ(Cursor->Find(false, search.data(), c.SearchFieldCount, c.Soft, c.PartialLength, found.data()), c.Found);
    // Checked on a miss too: the record handed out has to be the one the cursor ends on.
    EXPECT_EQ(AmountOf(found), CurrentAmount());
    if (c.StandsOn != 0) {
      EXPECT_EQ(CurrentAmount(), c.StandsOn);
      EXPECT_FALSE(Cursor->IsEOF());
      EXPECT_FALSE(Cursor->IsBOF());
    }
  }
  EXPECT_FALSE(Cursor->Find(false, nullptr, 0, false, 0, nullptr));
}

TEST_F(CursorFind, FindTakesAKeyImageAndTheLastRecordAfterASoftSeekPastTheEnd) {
  Cursor->SetIndexName("ByAmount");
  std::vector<uint8_t> key(Cursor->KeySize());
  std::vector<uint8_t> r = Rec("", "", 40);
  // GetKeyValues builds the key for the active index, so ByAmount is selected first. The true
  // passed to Find says that the buffer is such a key and not a record.
  Cursor->GetKeyValues(r.data(), key.data());
  EXPECT_TRUE(Cursor->Find(true, key.data(), 0, false, 0, nullptr));
  EXPECT_EQ(CurrentAmount(), 40);

  r = Rec("", "", 1000);
  EXPECT_FALSE(Cursor->Find(false, r.data(), 0, true, 0, nullptr));
  // 1000 lies above every amount, so the cursor rests on the sixth and last record, 50. The step
  // back then gives 40; a cursor standing behind the last record would give 50.
  EXPECT_EQ(Cursor->RecordNumber(), 6);
  // The cursor works on from there.
  std::vector<uint8_t> prior(Cursor->RecordSize());
  EXPECT_EQ(Cursor->GetPriorRecord(prior.data()), 0);
  EXPECT_EQ(AmountOf(prior), 40);
}

// The search has to step over a key whose record the filter rejects. For Bob in Rome the first
// match, 30, is hidden and the second, 35, is found; in the unique ByAmount there is no second
// match for 30, so the search fails.
TEST_F(CursorFind, FindHonoursTheFilter) {
  const int32_t h = Cursor->AddFilter(nullptr, "Amount <> 30", nullptr, false, nullptr, false, true, false, false);
  Cursor->ActivateFilter(h);
  Cursor->SetIndexName("ByNameCity");
  std::vector<uint8_t> r = Rec("Bob", "Rome", {});
  EXPECT_TRUE(Cursor->Find(false, r.data(), 2, false, 0, nullptr));
  EXPECT_EQ(CurrentAmount(), 35);
  Cursor->SetIndexName("ByAmount");
  r = Rec("", "", 30);
  EXPECT_FALSE(Cursor->Find(false, r.data(), 0, false, 0, nullptr));
}

// The RecordID in a non-unique key plays no part here, so one search can fit several rows. The
// test accepts whichever comes back: for Bob in Rome both 30 and 35 pass.
TEST_F(CursorFind, ExactFindComparesFieldValuesOnly) {
  struct {
    TSearch Search;
    std::vector<int32_t> Matches;  // amounts of the records with those values
  } cases[] = {
      {{"ByNameCity", "Bob", "Rome", {}}, {30, 35}},
      {{"ByNameCity", "Bob", "Napoli", {}}, {}},
      {{"ByNameCI", "BOB", "", {}}, {20, 30, 35}},
      {{"ByNameCI", "Dave", "", {}}, {50}},
      {{"ByAmount", "", "", 40}, {40}},
      {{"ByAmount", "", "", 41}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Trace(c.Search));
    std::vector<uint8_t> r = Prepare(c.Search);
    std::vector<uint8_t> found(Cursor->RecordSize(), 0);
    EXPECT_EQ(Cursor->ExactFind(r.data(), found.data()), !c.Matches.empty());
    if (c.Matches.empty()) continue;
    EXPECT_NE(std::find(c.Matches.begin(), c.Matches.end(), AmountOf(found)), c.Matches.end()) << AmountOf(found);
    EXPECT_EQ(CurrentAmount(), AmountOf(found));
  }
  EXPECT_FALSE(Cursor->ExactFind(nullptr, nullptr));
}

// CompareFind answers whether the key exists and leaves the cursor where it is or would go. Bz
// sorts after the three Bobs, so the cursor stands on Carl, record 5 in this order though the
// fourth row appended; zz lies past dave and gives the last record, 6, not 7; 31 falls between 30
// and 40 and gives 4.
TEST_F(CursorFind, CompareFindTellsWhereARecordWouldGo) {
  struct {
    TSearch Search;
    int32_t SearchFieldCount;
    bool Result;
    int32_t RecordNumber;
  } cases[] = {
      {{"ByNameCity", "Bob", "", {}}, 1, true, 2},
      {{"ByNameCity", "Bz", "", {}}, 1, false, 5},
      {{"ByNameCity", "zz", "", {}}, 1, false, 6},
      // A full key of a non-unique index never exists (its RecordID is new);
      // the cursor stands where it would go.
      {{"ByNameCity", "Bob", "Rome", {}}, 0, false, 3},
      {{"ByAmount", "", "", 30}, 0, true, 3},
      {{"ByAmount", "", "", 31}, 0, false, 4},
      {{"ByAmount", "", "", 1}, 0, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Trace(c.Search));
    std::vector<uint8_t> r = Prepare(c.Search);
    EXPECT_EQ(Cursor->CompareFind(r.data(), c.SearchFieldCount), c.Result);
    EXPECT_EQ(Cursor->RecordNumber(), c.RecordNumber);
  }
}

TEST_F(CursorFind, KeySearchesInPhysicalOrderAnswerFalseWithoutMoving) {
  Cursor->SetIndexPos(kPhysicalOrderPos);
  Cursor->SetToRecordNumber(3);
  std::vector<uint8_t> r = Rec("Bob", "Rome", 30);
  // Even a soft search has no key order in which to look for a neighbour, so it must not move the
  // cursor either.
  EXPECT_FALSE(Cursor->Find(false, r.data(), 0, true, 0, nullptr));
  EXPECT_FALSE(Cursor->ExactFind(r.data(), nullptr));
  EXPECT_FALSE(Cursor->CompareFind(r.data(), 0));
  EXPECT_EQ(Cursor->RecordNumber(), 3);
}

struct TLocateCase {
  std::vector<uint16_t> Fields;
  std::string Name, City;
  std::optional<int32_t> Amount;
  bool CaseInsensitive;
  // How many characters of the last listed field to compare; 0 compares it whole. Ro with 2
  // matches Rome.
  uint16_t LastPartialLength;
  bool ByIndex;
  bool Found;
  int32_t StandsOn;  // after a failed scan: the old record (20)
};

// Locate searches by index only if one begins with the listed fields and fits the case rule;
// otherwise it scans in the active order, here by RecordID. Amount with City is a scan because
// ByAmount holds Amount alone, while Name by itself can use ByNameCity, whose first field it is. A
// StandsOn of 0 leaves the position after a failed index search unchecked.
TEST_F(CursorFind, LocateByScanOrThroughAMatchingIndex) {
  const TLocateCase cases[] = {
      // No index begins with City: a scan, case-insensitive and partial.
      {{kCity}, "", "rome", {}, true, 0, false, true, 10},
      {{kCity}, "", "rome", {}, false, 0, false, false, 20},
      {{kCity}, "", "tu", {}, true, 2, false, true, 40},
      {{kCity}, "", "Tx", {}, true, 2, false, false, 20},
      {{kAmount, kCity}, "", "ROME", 35, true, 0, false, true, 35},
      // ByNameCity is case-sensitive, ByNameCI holds Name alone.
      {{kName, kCity}, "bob", "ROME", {}, true, 0, false, true, 30},
      // Indexes that begin with exactly these fields.
      {{kName, kCity}, "Bob", "Rome", {}, false, 0, true, true, 30},
      {{kName, kCity}, "Bob", "Ro", {}, false, 2, true, true, 30},
      {{kName}, "DAVE", "", {}, true, 0, true, true, 50},
      {{kName}, "BO", "", {}, true, 2, true, true, 20},
      {{kName}, "Zed", "", {}, false, 0, true, false, 0},
      {{kAmount}, "", "", 40, false, 0, true, true, 40},
      {{kAmount}, "", "", 41, false, 0, true, false, 0},
  };
  for (const TLocateCase& c : cases) {
    SCOPED_TRACE(c.Name + "/" + c.City + "/" + std::to_string(c.Amount.value_or(-1)) + " fields " +
                 std::to_string(c.Fields.size()));
    // Starts on Bob in Milan. Ann comes before him, so finding 10 for rome shows that a scan also
    // covers the records before the starting place.
    Cursor->SetToRecordNumber(2);
    ASSERT_EQ(CurrentAmount(), 20);
    std::vector<uint8_t> r = Rec(c.Name, c.City, c.Amount);
    std::vector<uint8_t> found(Cursor->RecordSize(), 0);
    const int32_t reads = RecordReads();
    EXPECT_EQ(Cursor->Locate(uint16_t(c.Fields.size()), c.Fields.data(), r.data(), c.CaseInsensitive,
                             c.LastPartialLength, found.data()),
              c.Found);
    // Through an index only the found record is read (once more when it is
    // sought again in the active index).
    if (c.ByIndex) {
      EXPECT_LE(RecordReads() - reads, 2);
    }
    if (c.Found) {
      EXPECT_EQ(AmountOf(found), c.StandsOn);
    }
    if (c.StandsOn != 0) {
      EXPECT_EQ(CurrentAmount(), c.StandsOn);
    }
    if (!c.Found && !c.ByIndex) {
      EXPECT_EQ(Cursor->RecordNumber(), 2);
    }
    // The filter a scan sets up for itself must be gone when Locate returns, and a search through
    // another index must return to the primary one.
    EXPECT_FALSE(Cursor->FilterActive());
    EXPECT_EQ(Cursor->IndexPos(), 0);
  }
}

TEST_F(CursorFind, LocateThroughTheActiveIndexReadsOnlyTheFoundRecord) {
  for (int32_t amount = 100; amount < 160; ++amount) {
    std::vector<uint8_t> r = Rec("Many", "Town", amount);
    Cursor->AppendRecord(r.data());
  }
  Cursor->SetIndexName("ByAmount");
  Cursor->SetToBegin();
  const uint16_t fields[] = {kAmount};
  std::vector<uint8_t> r = Rec("", "", 133);
  const int32_t reads = RecordReads();
  EXPECT_TRUE(Cursor->Locate(1, fields, r.data(), false, 0, nullptr));
  // Exactly one read, against up to two in the test above, because the index searched is already
  // the active one.
  EXPECT_EQ(RecordReads() - reads, 1);
  EXPECT_EQ(CurrentAmount(), 133);
  // Without an index on City the scan reads every record.
  const uint16_t city[] = {kCity};
  r = Rec("", "Town", {});
  const int32_t before_scan = RecordReads();
  EXPECT_TRUE(Cursor->Locate(1, city, r.data(), false, 0, nullptr));
  // The scan does not stop at its first match: all 6 + 60 records are read before Locate returns.
  EXPECT_GE(RecordReads() - before_scan, 66);
  EXPECT_EQ(CurrentAmount(), 100);
}

TEST_F(CursorFind, LocateFromTheBeginningRestoresItAndARangeForcesAScan) {
  const uint16_t fields[] = {kName, kCity};
  Cursor->SetToBegin();
  std::vector<uint8_t> r = Rec("Zoe", "Oslo", {});
  // No index fits Name and City without regard to case, so this scans. The miss must bring back
  // the state before the first record and not the first record itself, or the next read would give
  // 20 instead of 10.
  EXPECT_FALSE(Cursor->Locate(2, fields, r.data(), true, 0, nullptr));
  EXPECT_TRUE(Cursor->IsBOF());
  std::vector<uint8_t> next(Cursor->RecordSize());
  EXPECT_EQ(Cursor->GetNextRecord(next.data()), 0);
  EXPECT_EQ(AmountOf(next), 10);

  // RecordIDs 1 and 2 only: Bob in Rome lies outside the range, although
  // ByNameCity would find him.
  std::vector<uint8_t> low = Rec("", "", {}), high = Rec("", "", {});
  TCursorFields::PutRecordID(low.data(), 1);
  TCursorFields::PutRecordID(high.data(), 2);
  Cursor->SetRange(false, low.data(), 0, high.data(), 0);
  r = Rec("Bob", "Rome", {});
  EXPECT_FALSE(Cursor->Locate(2, fields, r.data(), false, 0, nullptr));
  r = Rec("Bob", "Milan", {});
  EXPECT_TRUE(Cursor->Locate(2, fields, r.data(), false, 0, nullptr));
  EXPECT_EQ(CurrentAmount(), 20);
}

TEST_F(CursorFind, LocateChecksItsFieldList) {
  std::vector<uint8_t> r = Rec("Bob", "", {});
  const uint16_t unknown[] = {kName, 77};
  EXPECT_EQ(RaisedCode([&] { Cursor->Locate(2, unknown, r.data(), false, 0, nullptr); }), CORVANE_OUTOFRANGE);
  std::vector<uint16_t> many(TDataCursor::kMaxLocateFields + 1, kName);
  EXPECT_EQ(RaisedCode([&] { Cursor->Locate(uint16_t(many.size()), many.data(), r.data(), false, 0, nullptr); }),
            CORVANE_FLDLIMIT);
  EXPECT_FALSE(Cursor->Locate(0, unknown, r.data(), false, 0, nullptr));
  EXPECT_FALSE(Cursor->Locate(1, unknown, nullptr, false, 0, nullptr));
  // A scan needs a filter of its own; the condition is freed when the list
  // is full.
  for (uint32_t i = 0; i < TFilterList::kMaxFilters; ++i)
    Cursor->AddFilter(nullptr, "Amount > 0", nullptr, false, nullptr, false, false, false, false);
  const uint16_t city[] = {kCity};
  // City leads no index, so Locate has to scan and finds no room for its filter.
  EXPECT_EQ(RaisedCode([&] { Cursor->Locate(1, city, r.data(), false, 0, nullptr); }), CORVANE_INTERNALLIMIT);
}

TEST_F(CursorFind, LocateMatchesNullFieldsAndPhysicalOrder) {
  std::vector<uint8_t> r = Rec("Eve", "", 60);
  Cursor->AppendRecord(r.data());
  Cursor->SetIndexPos(kPhysicalOrderPos);
  Cursor->SetToBegin();
  const uint16_t city[] = {kCity};
  const uint16_t name_city[] = {kName, kCity};
  // With nothing put, City is NULL in the search record, and NULL matches NULL: Eve is found.
  r = Rec("", "", {});
  EXPECT_TRUE(Cursor->Locate(1, city, r.data(), false, 0, nullptr));
  EXPECT_EQ(CurrentAmount(), 60);
  Cursor->SetToBegin();
  r = Rec("Bob", "Rome", {});
  EXPECT_TRUE(Cursor->Locate(2, name_city, r.data(), false, 0, nullptr));
  EXPECT_EQ(CurrentAmount(), 30);
  // Name and City fit ByNameCity, yet the cursor must be in physical order afterwards, where Bob
  // in Rome is the third record.
  EXPECT_EQ(Cursor->IndexPos(), kPhysicalOrderPos);
  EXPECT_EQ(Cursor->RecordNumber(), 3);
}

}  // namespace
}  // namespace corvane
