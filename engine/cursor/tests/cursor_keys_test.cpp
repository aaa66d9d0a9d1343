/*
 * Checks the byte images that serve as index keys and the operations on them: comparing, partial
 * compare lengths, padding to range bounds and choosing an index for a list of fields. A key of
 * integer and string fields holds a flag byte and the encoded value for each field, and a
 * non-unique key ends in a four-byte RecordID. Building, sizing and comparing keys all follow the
 * index loaded last, so a test loads one first and compares only keys made under it. Direction is
 * applied when keys are compared, which also decides how the bounds are padded.
 */
#include "engine/cursor/cursor_keys.h"

#include <gtest/gtest.h>

#include <cstring>

#include "cursor_fields_support.h"
#include "engine/storage/tests/raised_code.h"

namespace corvane {
namespace {

// KeySize is taken as given, so a test can also pass a wrong one. An integer takes 5 bytes (flag
// and 4), the string S takes 7 (flag and 6), and a non-unique key 4 more for the RecordID: 16 for
// N and S together.
TIndexDefinition Index(std::vector<uint16_t> fields, bool unique, uint32_t key_size,
                       std::vector<bool> descending = {}, bool case_insensitive = false) {
  TIndexDefinition d;
  d.IndexName = "ByFields";
  d.KeyUnique = unique;
  d.KeyCaseInsensitive = case_insensitive;
  d.KeyFieldCount = uint8_t(fields.size());
  for (size_t i = 0; i < fields.size(); ++i) d.KeyFields[i] = fields[i];
  for (size_t i = 0; i < descending.size(); ++i) d.KeyDescendingFields[i] = descending[i];
  d.KeySize = uint16_t(key_size);
  return d;
}

std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> b;
  for (int v : values) b.push_back(uint8_t(v));
  return b;
}

class CursorKeys : public testing::Test {
 protected:
  // Integer "N", string "S" of 5 characters.
  CursorKeys() : c({Field(1, "N", dtInteger), Field(2, "S", dtString, 5)}) {}

  std::vector<uint8_t> Key(std::vector<uint8_t>& record) {
    std::vector<uint8_t> key(c.KeySize());
    c.GetKeyValues(record.data(), key.data());
    return key;
  }
  std::vector<uint8_t> Record(int32_t id, const int32_t* n, const char* s) {
    std::vector<uint8_t> r = c.NewRecord();
    SetRecordID(r.data(), id);
    if (n) c.Put<int32_t>(1, r, *n);
    if (s) c.PutText(2, r, s);
    return r;
  }
  void Select(const TIndexDefinition& d) { c.LoadIndexState(1, d, LocaleMap(0)); }
  // An identity map: characters appear in keys as their own bytes. The argument is not used, and
  // the folding of case does not come from here.
  static const TLocaleCharMap& LocaleMap(int32_t) {
    static TLocaleCharMap m = [] {
      TLocaleCharMap x{};
      for (int i = 0; i < 256; ++i) x[size_t(i)] = uint8_t(i);
      return x;
    }();
    return m;
  }

  TTestCursorFields c;
};

// The integer is stored high byte first with its sign bit flipped, so byte order equals number
// order: 1 becomes 80 00 00 01 and -1 becomes 7F FF FF FF. The RecordID at the end is encoded the
// same way.
TEST_F(CursorKeys, NonUniqueIntegerKeyCarriesTheRecordIDTail) {
  Select(Index({1}, false, 9));
  const int32_t one = 1;
  std::vector<uint8_t> r = Record(2, &one, nullptr);
  EXPECT_EQ(Key(r), Bytes({0x01, 0x80, 0x00, 0x00, 0x01, 0x80, 0x00, 0x00, 0x02}));
  // NULL: flag 0, encoding bytes zero.
  std::vector<uint8_t> n = Record(-1, nullptr, nullptr);
  EXPECT_EQ(Key(n), Bytes({0x00, 0, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF}));
}

TEST_F(CursorKeys, UniqueKeyHasNoTailAndTheAutomaticPrimaryIndexUsesTheRecordID) {
  Select(Index({2, 1}, true, 7 + 5));
  const int32_t n = -1;
  std::vector<uint8_t> r = Record(3, &n, "ab");
  EXPECT_EQ(Key(r), Bytes({1, 'a', 'b', 0, 0, 0, 0, 1, 0x7F, 0xFF, 0xFF, 0xFF}));
  // The same record now gives only a flag and RecordID 3; its field values play no part.
  c.LoadIndexState(0, AutoPrimaryIndexDefinition(), LocaleMap(0));
  EXPECT_EQ(Key(r), Bytes({1, 0x80, 0, 0, 3}));
}

TEST_F(CursorKeys, CaseInsensitiveKeysOfAbcAndABCAreEqual) {
  Select(Index({2}, true, 7, {}, true));
  std::vector<uint8_t> a = Record(1, nullptr, "abc"), b = Record(2, nullptr, "ABC");
  EXPECT_EQ(Key(a), Key(b));
  Select(Index({2}, true, 7));
  EXPECT_NE(Key(a), Key(b));
  // Capital A (0x41) lies below small a (0x61), so ABC sorts first once case counts.
  EXPECT_EQ(c.CompareKeys(Key(b).data(), Key(a).data(), c.KeySize()), -1);
}

// The direction turns the order of the field, NULL included, but not that of the RecordID tail:
// the two records with 5 stay in RecordID order either way.
TEST_F(CursorKeys, NullSortsFirstAscendingAndLastDescendingAndRecordIDsBreakTies) {
  const int32_t five = 5, six = 6;
  std::vector<uint8_t> null1 = Record(1, nullptr, nullptr), five1 = Record(1, &five, nullptr),
                       five2 = Record(2, &five, nullptr), six1 = Record(1, &six, nullptr);
  struct TOrderCase {
    bool Descending;
    std::vector<uint8_t>*A, *B;
    int Expected;
  } cases[] = {{false, &null1, &five1, -1}, {true, &null1, &five1, 1},  {false, &five1, &six1, -1},
               {true, &five1, &six1, 1},    {false, &five1, &five2, -1}, {true, &five1, &five2, -1},
               {false, &five2, &five2, 0}};
  for (const TOrderCase& t : cases) {
    Select(Index({1}, false, 9, {t.Descending}));
    EXPECT_EQ(c.CompareKeys(Key(*t.A).data(), Key(*t.B).data(), c.KeySize()), t.Expected)
        << "descending " << t.Descending;
  }
}

TEST_F(CursorKeys, ACompareLengthInsideAStringComparesOnlyThatManyCharacters) {
  for (int32_t locale : {0, 0x0409}) {
    TTestCursorFields lc({Field(1, "S", dtString, 8)}, locale);
    lc.LoadIndexState(1, Index({1}, false, 14), LocaleMap(0));
    auto key = [&](const char* s) {
      std::vector<uint8_t> r = lc.NewRecord(), k(lc.KeySize());
      lc.PutText(1, r, s);
      lc.GetKeyValues(r.data(), k.data());
      return k;
    };
    std::vector<uint8_t> search = key("abc"), longer = key("abcdef"), other = key("abd");
    // No whole field and three characters: 1 flag byte + 3 = 4.
    const uint32_t partial = lc.KeyCompareLength(0, 3);
    EXPECT_EQ(partial, 4u);
    EXPECT_EQ(lc.CompareKeys(search.data(), longer.data(), partial), 0) << locale;
    EXPECT_EQ(lc.CompareKeys(search.data(), longer.data(), lc.KeySize()), -1) << locale;
    EXPECT_EQ(lc.CompareKeys(search.data(), other.data(), partial), -1) << locale;
    // A null first key compares as the greater one.
    EXPECT_EQ(lc.CompareKeys(nullptr, other.data(), partial), 1);
  }
}

// One field is the 5 bytes of N; two characters of S add its flag and 2 more, which makes 8. Both
// fields give 12 in the non-unique index too, since the RecordID tail is left out, and a partial
// length after the last field changes nothing.
TEST_F(CursorKeys, KeyCompareLengths) {
  Select(Index({1, 2}, true, 12));
  EXPECT_EQ(c.KeyCompareLength(1), 5u);
  EXPECT_EQ(c.KeyCompareLength(1, 2), 8u);
  EXPECT_EQ(c.KeyCompareLength(2), 12u);
  Select(Index({1, 2}, false, 16));
  EXPECT_EQ(c.KeyCompareLength(2), 12u);
  EXPECT_EQ(c.KeyCompareLength(2, 3), 12u);
}

TEST_F(CursorKeys, LowAndHighPaddingFillEachRegionInItsDirection) {
  // Integer region 0-4, string region 5-11 (flag and 6 bytes), tail 12-15.
  const std::vector<uint8_t> head = Bytes({1, 0x80, 0, 0, 7});
  auto key = [&](std::vector<uint8_t> middle, int fill, int count, int tail) {
    std::vector<uint8_t> k = head;
    k.insert(k.end(), middle.begin(), middle.end());
    k.insert(k.end(), size_t(count), uint8_t(fill));
    k.insert(k.end(), 4, uint8_t(tail));
    return k;
  };
  struct TPadCase {
    bool StringDescending;
    uint32_t Length;
    std::vector<uint8_t> Low, High;
  } cases[] = {
      // After the integer region: the string region whole, then the tail.
      {false, 5, key({}, 0x00, 7, 0x00), key({}, 0xFF, 7, 0xFF)},
      // Inside the string, after its flag and one character.
      {false, 7, key({1, 'x'}, 0x00, 5, 0x00), key({1, 'x'}, 0xFF, 5, 0xFF)},
      // A descending string takes the other end of the character map.
      {true, 5, key({}, 0xFF, 7, 0x00), key({}, 0x00, 7, 0xFF)},
  };
  const int32_t seven = 7;
  for (const TPadCase& t : cases) {
    Select(Index({1, 2}, false, 16, {false, t.StringDescending}));
    std::vector<uint8_t> r = Record(9, &seven, "xyz");
    // Both bounds start as the full key, and the calls overwrite it from Length on. A descending
    // region is compared in reverse, so its lowest filling is 0xFF, while the RecordID tail stays
    // ascending.
    std::vector<uint8_t> low = Key(r), high = Key(r);
    c.SetKeyLowValues(low.data(), t.Length);
    c.SetKeyHighValues(high.data(), t.Length);
    EXPECT_EQ(low, t.Low) << t.Length;
    EXPECT_EQ(high, t.High) << t.Length;
    // The padded bounds enclose the key.
    EXPECT_LE(c.CompareKeys(low.data(), Key(r).data(), c.KeySize()), 0);
    EXPECT_GE(c.CompareKeys(high.data(), Key(r).data(), c.KeySize()), 0);
  }
}

TEST_F(CursorKeys, FullTextKeysIgnoreTheCompareLength) {
  TIndexDefinition text = NewTextIndexDefinition();
  c.LoadIndexState(kTextIndexPos, text, LocaleMap(0));
  EXPECT_EQ(c.KeySize(), 68);
  std::vector<uint8_t> a(68, 0), b(68, 0);
  std::memcpy(a.data() + 3, "house", 5);
  std::memcpy(b.data() + 3, "housf", 5);
  // Honouring the length of 1 would make the two equal; the words differ only at byte 7, e against
  // f.
  EXPECT_EQ(c.CompareKeys(a.data(), b.data(), 1), -1);
  std::memcpy(b.data() + 3, "house", 5);
  b[67] = 1;
  EXPECT_EQ(c.CompareKeys(a.data(), b.data(), 4), -1);
  std::vector<uint8_t> high = a;
  // Length 3 keeps h and o in bytes 3 and 4 and fills the rest, the four bytes after the word
  // included.
  c.SetKeyHighValues(high.data(), 3);  // the word from byte 5 on
  EXPECT_EQ(high[4], 'o');
  EXPECT_EQ(high[5], 0xFF);
  EXPECT_EQ(high[63], 0xFF);
  EXPECT_EQ(high[64], 0xFF);
}

TEST_F(CursorKeys, ADefinitionThatDoesNotMatchItsFieldsIsCorrupt) {
  // The first definition is one byte short, 8 where 5 + 4 are needed; the second names a field
  // that does not exist.
  EXPECT_EQ(RaisedCode([&] { Select(Index({1}, false, 8)); }), CORVANE_INDEXCORRUPT);
  EXPECT_EQ(RaisedCode([&] { Select(Index({9}, false, 9)); }), CORVANE_INDEXCORRUPT);
  // A failed load leaves no index in use, so the cursor is in physical order and has no key.
  EXPECT_TRUE(c.IsPhysicalNavigation());
  EXPECT_EQ(c.KeySize(), 0);
}

TEST_F(CursorKeys, IndexAvailableForFieldsTakesTheFirstMatchingSlot) {
  std::array<TIndexDefinition, kIndexPositions> defs{};
  defs[0] = AutoPrimaryIndexDefinition();
  defs[1] = Index({2, 1}, false, 16);                        // case-sensitive on the string
  defs[2] = Index({2}, false, 11, {}, true);                 // case-insensitive
  defs[3] = Index({1, 2}, false, 16, {true, false});         // N descending
  struct TMatchCase {
    std::vector<uint16_t> Fields;
    bool CaseInsensitive, MatchDescending, Found;
    uint8_t Pos;
  } cases[] = {
      {{2}, false, false, true, 1},      // (S) finds (S, N)
      {{2}, true, false, true, 2},       // skips the case-sensitive index
      {{1}, true, false, true, 3},       // numeric: case does not matter
      {{1}, false, true, false, 0},      // the only (N...) index is descending
      {{kRecordIDFieldNum}, false, false, true, 0},
      {{1, 2, 1}, false, false, false, 0},
  };
  for (const TMatchCase& t : cases) {
    uint8_t pos = 99;
    // The 3 is the last position searched and not a count, since slot 3 itself is found. The 99
    // set before lies outside the slots used here, so a position that was never written would
    // show.
    EXPECT_EQ(c.IndexAvailableForFields(defs, 3, uint8_t(t.Fields.size()), t.Fields.data(),
                                        t.CaseInsensitive, t.MatchDescending, pos),
              t.Found);
    if (t.Found) {
      EXPECT_EQ(pos, t.Pos);
    }
  }
  EXPECT_FALSE(c.CompareIndexDefinitions(defs[1], defs[2], false, false));
  EXPECT_TRUE(c.CompareIndexDefinitions(defs[3], defs[3], false, true));
}

}  // namespace
}  // namespace corvane
