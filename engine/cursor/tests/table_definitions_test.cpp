/*
 * Runs the checks that accept or refuse table, field and index definitions, and compares the
 * values those checks fill in with worked numbers. One group of cases starts from a valid
 * definition, lets a small function change it and compares the raised code, where 0 stands for
 * acceptance. Two further groups look at duplicate field names and numbers, and at which field the
 * error reports. The remaining tests read the definitions back after the call, since the checks
 * rewrite the fields and indexes passed to them.
 */
#include "engine/cursor/table_definitions.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "engine/storage/locale_compare.h"
#include "engine/storage/tests/raised_code.h"
#include "engine/storage/tests/table_fields.h"

namespace corvane {
namespace {

// One change to an otherwise valid definition, with the code it must raise. Change edits the
// settings, fields and indexes in place before the check runs; a Code of 0 means the definition
// must still pass.
struct TDefinitionCase {
  const char* Name;
  std::function<void(TTableDefinitionSettings&, std::vector<TFieldDefinition>&, TIndexDefinitions&)> Change;
  uint16_t Code;
};

// The cases reach these fields by position but keys name them by number, so f[0] is field 1 and
// f[3] is field 4. Field 4 is in no index here; the Key337 and Key338 cases change its length and
// put it in the primary index to reach the key size limit.
std::vector<TFieldDefinition> BaseFields() {
  return {Field(1, "Name", dtString, 20), Field(2, "Amount", dtInteger), Field(3, "Notes", dtBlob, 0, stMemo),
          Field(4, "Code", dtString, 300)};
}

// Numbers fill KeyFields from the front and entries not listed keep their default. A zero may be
// passed on purpose: {2, 0, 0} is a key on one field, while {2, 0, 1} leaves a gap before a used
// entry and must be refused. The caller keeps the list within the array.
TIndexDefinition KeyOn(std::initializer_list<uint16_t> Numbers, bool Unique = true, const char* Name = "") {
  TIndexDefinition d;
  d.IndexName = Name;
  d.KeyUnique = Unique;
  size_t i = 0;
  for (uint16_t n : Numbers) d.KeyFields[i++] = n;
  return d;
}

// Limits come in pairs, the last accepted value next to the first refused one, such as 512 and 513
// for a string but 256 and 257 once it is wide. The change to i[0] replaces the primary index, the
// one to i[31] the full-text index, and those to i[1] and i[2] the secondary indexes that the test
// sets up first.
const TDefinitionCase kCases[] = {
    {"Valid", [](auto&, auto&, auto&) {}, 0},
    {"ReservedRecordID", [](auto&, auto& f, auto&) { f[0].FieldName = "rEcOrDiD"; }, CORVANE_INVALIDFIELDNAME},
    {"ReservedRecordHash", [](auto&, auto& f, auto&) { f[0].FieldName = "RECORDHASH"; }, CORVANE_INVALIDFIELDNAME},
    {"DuplicateName", [](auto&, auto& f, auto&) { f[1].FieldName = " name "; }, CORVANE_INVALIDFIELDNAME},
    {"BadNameStart", [](auto&, auto& f, auto&) { f[1].FieldName = "1x"; }, CORVANE_INVALIDFIELDNAME},
    {"DuplicateNumber", [](auto&, auto& f, auto&) { f[1].FieldNum = 1; }, CORVANE_INVALIDFLDTYPE},
    {"NoType", [](auto&, auto& f, auto&) { f[1].DataType = 0; }, CORVANE_INVALIDFLDTYPE},
    {"String512", [](auto&, auto& f, auto&) { f[0].Length = 512; }, 0},
    {"String513", [](auto&, auto& f, auto&) { f[0].Length = 513; }, CORVANE_INVALIDFLDTYPE},
    {"Wide256", [](auto&, auto& f, auto&) { f[0].SubType = stWideChar, f[0].Length = 256; }, 0},
    {"Wide257", [](auto&, auto& f, auto&) { f[0].SubType = stWideChar, f[0].Length = 257; }, CORVANE_INVALIDFLDTYPE},
    {"BadDefault", [](auto&, auto& f, auto&) { f[1].Default = "abc"; }, CORVANE_INVALIDVCHKSTRUCT},
    {"Compression9OnBlob", [](auto&, auto& f, auto&) { f[2].Compression = 9; }, 0},
    {"Compression10OnBlob", [](auto&, auto& f, auto&) { f[2].Compression = 10; }, CORVANE_INVALIDFLDTYPE},
    {"CompressionOnString", [](auto&, auto& f, auto&) { f[0].Compression = 1; }, CORVANE_INVALIDFLDTYPE},
    {"ExpressionField", [](auto&, auto& f, auto&) { f[1].ExpressionField = true; }, CORVANE_INVALIDFLDTYPE},
    {"KeyGap", [](auto&, auto&, auto& i) { i[1] = KeyOn({2, 0, 1}, false, "ByAmount"); }, CORVANE_INVALIDIDXDESC},
    {"KeyUnknownField", [](auto&, auto&, auto& i) { i[1] = KeyOn({9}, false, "X"); }, CORVANE_INVALIDIDXDESC},
    {"KeyOnBlob", [](auto&, auto&, auto& i) { i[1] = KeyOn({3}, false, "X"); }, CORVANE_SEARCHCOLREQD},
    {"IndexNameEmpty", [](auto&, auto&, auto& i) { i[1] = KeyOn({2}); }, CORVANE_INVALIDINDEXNAME},
    {"IndexNameTwice",
     [](auto&, auto&, auto& i) {
       // The second name differs by case and a leading blank, so the clash shows only if names are
       // trimmed and compared without case.
       i[1] = KeyOn({2}, false, "A");
       i[2] = KeyOn({1}, false, " a");
     },
     CORVANE_INDEXEXISTS},
    {"TextOnInteger", [](auto&, auto&, auto& i) { i[31].KeyFields[0] = 2; }, CORVANE_SEARCHCOLREQD},
    {"TextOnMemo", [](auto&, auto&, auto& i) { i[31].KeyFields[0] = 3; }, 0},
    // Page 1,024 holds keys of up to 337 bytes: a string of 335 is 336 + 1.
    {"Key337", [](auto& s, auto& f, auto& i) { s.IndexPageSize = 1024, f[3].Length = 335, i[0] = KeyOn({4}); }, 0},
    {"Key338", [](auto& s, auto& f, auto& i) { s.IndexPageSize = 1024, f[3].Length = 336, i[0] = KeyOn({4}); },
     CORVANE_INVALIDKEY},
    {"PageTooSmall", [](auto& s, auto&, auto&) { s.IndexPageSize = 1016; }, CORVANE_INDEXLIMIT},
    {"PageTooLarge", [](auto& s, auto&, auto&) { s.IndexPageSize = 16392; }, CORVANE_INDEXLIMIT},
    {"BlockTooSmall", [](auto& s, auto&, auto&) { s.BlobBlockSize = 56; }, CORVANE_BLOBLIMIT},
    {"NoPassword", [](auto& s, auto&, auto&) { s.Encrypted = true, s.Password = "  "; }, CORVANE_INVALIDPASSWORD},
    {"Password128", [](auto& s, auto&, auto&) { s.Encrypted = true, s.Password = std::string(128, 'p'); }, 0},
    {"Password129",
     [](auto& s, auto&, auto&) { s.Encrypted = true, s.Password = std::string(129, 'p'); }, CORVANE_INVALIDPASSWORD},
    {"UnknownLocale", [](auto& s, auto&, auto&) { s.LocaleID = 77; }, CORVANE_CANNOTLOADLDDRV},
    {"NoFields", [](auto&, auto& f, auto&) { f.clear(); }, CORVANE_FLDLIMIT},
};

class DefinitionChecks : public testing::TestWithParam<TDefinitionCase> {};

TEST_P(DefinitionChecks, RaiseTheRuleThatFails) {
  TTableDefinitionSettings settings;
  std::vector<TFieldDefinition> fields = BaseFields();
  TIndexDefinitions indexes{};
  // Number of secondary indexes, which sit in slots 1 and 2; a case that alters another slot
  // leaves this as it is.
  const uint8_t count = 2;
  indexes[1] = KeyOn({2}, false, "ByAmount");
  indexes[2] = KeyOn({1}, true, "ByName");
  GetParam().Change(settings, fields, indexes);
  // The callback turns down whatever locale number it is asked about. The cases that leave
  // LocaleID alone must still pass, so only a changed locale such as 77 may fail because of it.
  const uint16_t code = RaisedCode([&] {
    CheckTableDefinition(settings, fields, count, indexes, [](int32_t) { return false; }, {.TableName = "T"});
  });
  EXPECT_EQ(code, GetParam().Code);
}

INSTANTIATE_TEST_SUITE_P(Cases, DefinitionChecks, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Nothing here is refused; the point is what the check writes back. A name of 61 characters is cut
// to 60, and the length and decimals given to an integer field return to 0.
TEST(DefinitionNormalising, LengthsOffsetsNamesAndTheAutomaticPrimaryIndex) {
  std::vector<TFieldDefinition> fields = {Field(1, std::string(61, 'N'), dtString, 20), Field(2, "Amount", dtInteger)};
  fields[1].Length = 20;
  fields[1].Decimals = 3;
  TIndexDefinitions indexes{};
  indexes[1] = KeyOn({2, 0, 0}, false, "  ByAmount  ");
  CheckTableDefinition({}, fields, 1, indexes, {}, {});
  EXPECT_EQ(fields[0].FieldName, std::string(60, 'N'));
  EXPECT_EQ(fields[1].Length, 0);
  EXPECT_EQ(fields[1].Decimals, 0);
  EXPECT_EQ(fields[0].Offset, 25);
  // Each field has one byte in front of its data, so the next offset is the previous one plus
  // DataSize plus 1.
  EXPECT_EQ(fields[1].Offset, 25 + fields[0].DataSize + 1);
  // Slot 0 was left empty and becomes a unique key on the record ID: 4 bytes plus 1 gives 5.
  EXPECT_EQ(indexes[0].KeyFields[0], kRecordIDFieldNum);
  EXPECT_EQ(indexes[0].KeySize, 5);
  EXPECT_TRUE(indexes[0].KeyUnique);
  EXPECT_EQ(indexes[1].IndexName, "ByAmount");
  EXPECT_EQ(indexes[1].KeyFieldCount, 1);
  // An integer takes 4 bytes plus 1, and an index that is not unique adds the 4-byte record ID,
  // which makes 9.
  EXPECT_EQ(indexes[1].KeySize, 4 + 1 + 4);
  EXPECT_EQ(indexes[31].IndexName, "Sys Text");
  EXPECT_EQ(indexes[31].KeySize, 68);
  EXPECT_EQ(indexes[31].KeyCompressionType, kcFull);
  EXPECT_TRUE(indexes[31].NoKeyStatistics);
}

// Duplicate field names under the user's locale (case ignored, accents
// count): the error names the first field, in definition order, that has a
// namesake anywhere in the list.
struct TDuplicateCase {
  const char* What;
  int32_t UserLocale;
  // Letters above 0x7F are written as single bytes, as in the Windows Latin code page, where E0
  // and C0 are the two cases of one letter and C1 is another letter.
  std::vector<std::string> Names;
  const char* Reported;  // nullptr: no duplicate
};

// With " Z" added it has 61 characters; the cut to 60 leaves 59 letters and a blank, which only
// another trim removes. It must stay defined above the table, which copies it and keeps a pointer
// into it.
const std::string kLong59(59, 'N');

// In B, X, x, b the pair of X is complete first, yet B is reported because it stands earlier in
// the list. Some literals are split after a hex escape, since a following letter such as e or a
// would otherwise be read as another hex digit.
const TDuplicateCase kDuplicateCases[] = {
    {"case only", 0x0409, {"Importo", "Note", "IMPORTO"}, "Importo"},
    {"first and last", 0x0409, {"Alfa", "Beta", "Gamma", "Delta", "aLFA"}, "Alfa"},
    {"spaces trimmed", 0x0409, {"Beta", " beta\t"}, "Beta"},
    {"accents count", 0x0409, {"Citta", "Citt\xE0", "CITT\xC1"}, nullptr},
    {"accented case pair", 0x0409, {"Citta", "Citt\xE0", "CITT\xC0"}, "Citt\xE0"},
    {"sharp s against ss", 0x0409, {"Note", "Stra\xDF" "e", "STRASSE"}, nullptr},
    {"several: earliest member", 0x0409, {"C", "B", "X", "b", "x"}, "B"},
    {"several: first group wins", 0x0409, {"B", "X", "x", "b"}, "B"},
    {"German locale", 0x0407, {"Gr\xF6\xDF" "e", "GR\xD6\xDF" "E"}, "Gr\xF6\xDF" "e"},
    {"byte order locale", 0, {"\x9A" "ala", "Sala", "\x8A" "ALA"}, "\x9A" "ala"},
    {"byte order keeps accents", 0, {"Citta", "Citt\xE0"}, nullptr},
    // A name cut to its length may end in a space that only a second trim
    // removes; the check sees earlier names trimmed twice, later ones once.
    {"cut name before its namesake", 0x0409, {kLong59 + " Z", kLong59}, kLong59.c_str()},
    {"cut name after its namesake", 0x0409, {kLong59, kLong59 + " Z"}, nullptr},
    {"no duplicates", 0x0409, {"Uno", "Due", "Tre", "Quattro"}, nullptr},
};

class DuplicateFieldNames : public testing::TestWithParam<TDuplicateCase> {};

TEST_P(DuplicateFieldNames, ReportTheFirstFieldWithANamesake) {
  const TDuplicateCase& c = GetParam();
  std::vector<TFieldDefinition> fields;
  // Numbers run from 1 without repeats and the type is a plain integer, so a name is the only
  // thing that can be refused.
  for (const std::string& name : c.Names) fields.push_back(Field(uint16_t(fields.size() + 1), name, dtInteger));
  const int32_t restore = UserLocaleID();
  SetUserLocaleID(c.UserLocale);
  uint16_t code = 0;
  std::string reported;
  try {
    CheckFieldDefinitions(true, fields, false, {.TableName = "T"});
  } catch (const ECorvaneEngineError& e) {
    code = e.ErrorCode;
    reported = e.ErrorFieldName;
  }
  // The locale outlives this test, so it is put back before the results are compared.
  SetUserLocaleID(restore);
  if (c.Reported == nullptr) {
    EXPECT_EQ(code, 0) << reported;
  } else {
    EXPECT_EQ(code, CORVANE_INVALIDFIELDNAME);
    EXPECT_EQ(reported, c.Reported);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DuplicateFieldNames, testing::ValuesIn(kDuplicateCases), [](const auto& info) {
  // Test names may hold only letters, digits and underscores, so "case only" becomes "case_only".
  // The cast keeps isalnum from getting a negative value, which is undefined.
  std::string name = info.param.What;
  for (char& ch : name)
    if (!isalnum(uint8_t(ch))) ch = '_';
  return name;
});

TEST(DuplicateFieldNumbers, ReportTheFirstFieldWhoseNumberRecurs) {
  struct {
    std::vector<uint16_t> Numbers;
    const char* Reported;  // nullptr: no duplicate
  } const cases[] = {
      {{1, 2, 3, 2}, "F1"}, {{5, 1, 2, 3, 5}, "F0"}, {{1, 2, 3, 4}, nullptr}, {{4, 3, 3, 4}, "F0"}};
  for (const auto& c : cases) {
    std::vector<TFieldDefinition> fields;
    // The name comes from the position before the field is added, so "F0" is the first field
    // whatever its number. In {4, 3, 3, 4} the adjacent 3s must not win over F0.
    for (uint16_t n : c.Numbers) fields.push_back(Field(n, "F" + std::to_string(fields.size()), dtInteger));
    uint16_t code = 0;
    std::string reported;
    try {
      CheckFieldDefinitions(true, fields, false, {});
    } catch (const ECorvaneEngineError& e) {
      code = e.ErrorCode;
      reported = e.ErrorFieldName;
    }
    EXPECT_EQ(code, c.Reported ? CORVANE_INVALIDFLDTYPE : 0) << c.Numbers.size();
    EXPECT_EQ(reported, c.Reported ? c.Reported : "");
  }
}

// The expected page size steps up when the largest key passes 256 and then 512 bytes. A string
// counts its length plus 1, the key adds 1 more, and an index that is not unique adds 4, so 250
// characters already reach 256 there.
TEST(MaxPageSize, FollowsTheLargestKey) {
  struct {
    uint16_t Length;
    bool Unique;
    int32_t Expected;
  } const cases[] = {
      {254, true, 4096},   // 255 + 1 = 256
      {255, true, 8192},   // 257
      {250, false, 4096},  // 251 + 1 + 4 = 256
      {510, true, 8192},   // 512
      {511, true, 16384},  // 513
  };
  for (const auto& c : cases) {
    std::vector<TFieldDefinition> fields = {Field(1, "S", dtString, c.Length)};
    TIndexDefinitions indexes{};
    indexes[1] = KeyOn({1}, c.Unique, "S");
    EXPECT_EQ(GetMaxPageSize(fields, 1, indexes), c.Expected) << c.Length;
    // The size calculation also fills in the empty primary index, just as the full check does.
    EXPECT_EQ(indexes[0].KeyFields[0], kRecordIDFieldNum);
  }
}

}  // namespace
}  // namespace corvane
