/*
 * Checks the conversions between the engine's numeric codes and the dataset layer's types: field
 * definitions, field sizes, statement types and rights words. The larger conversions run as
 * parameterised tests, where a case struct pairs an input with its expected result and one test
 * body serves the whole table. The smaller ones are plain tests with literal numbers. The tests
 * share no state, so a new code needs just a new row in its table.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/dataset/field_types.h"
#include "engine/storage/engine_error.h"

namespace corvane {
namespace {

struct UnpackCase {
  uint8_t DataType, SubType;
  uint16_t Length;
  uint8_t Decimals;
  TFieldType Expected;
  uint16_t ExpectedSize;
};

class UnpackFieldDefinitionTest : public testing::TestWithParam<UnpackCase> {};

TEST_P(UnpackFieldDefinitionTest, MapsTypeSubtypeAndSize) {
  const UnpackCase& c = GetParam();
  TFieldDefinition d;
  d.FieldNum = 4;
  // The text goes in as single bytes, with 0xE0 for à, while the expected strings below are UTF-8,
  // so unpacking has to convert both the name and the description.
  d.FieldName = "Citt\xE0";
  d.Description = "Localit\xE0";
  d.DataType = c.DataType;
  d.SubType = c.SubType;
  d.Length = c.Length;
  d.Decimals = c.Decimals;
  d.Required = true;
  d.Default = "Pisa";
  d.CharCase = 2;
  TUnpackedFieldDefinition u = UnpackFieldDefinition(d);
  EXPECT_EQ(u.DataType, c.Expected);
  EXPECT_EQ(u.Size, c.ExpectedSize);
  EXPECT_EQ(u.FieldNo, 4);
  EXPECT_EQ(u.Name, "Città");
  EXPECT_EQ(u.Description, "Località");
  EXPECT_TRUE(u.Required);
  EXPECT_EQ(u.Default, "Pisa");
  EXPECT_EQ(u.CharCase, 2);
}

// The subtype refines the type: code 1 gives ftString with subtype 0, ftFixedChar with 31 and
// ftGuid with 50. For ftBCD the size is the number of decimals, so length 20 with 2 decimals
// unpacks to size 2. A code without a mapping gives ftUnknown, not an error.
INSTANTIATE_TEST_SUITE_P(
    EngineTypes, UnpackFieldDefinitionTest,
    testing::Values(UnpackCase{1, 0, 40, 0, ftString, 40}, UnpackCase{1, 31, 10, 0, ftFixedChar, 10},
                    UnpackCase{1, 50, 38, 0, ftGuid, 38}, UnpackCase{9, 31, 8, 0, ftFixedChar, 8},
                    UnpackCase{15, 0, 16, 0, ftVarBytes, 16}, UnpackCase{3, 22, 0, 0, ftMemo, 0},
                    UnpackCase{3, 26, 0, 0, ftGraphic, 0}, UnpackCase{3, 33, 0, 0, ftMemo, 0},
                    UnpackCase{3, 36, 0, 0, ftBlob, 0}, UnpackCase{3, 40, 0, 0, ftBlob, 0},
                    UnpackCase{6, 29, 0, 0, ftAutoInc, 0}, UnpackCase{6, 0, 0, 0, ftInteger, 0},
                    UnpackCase{7, 21, 0, 0, ftCurrency, 0}, UnpackCase{8, 0, 20, 2, ftBCD, 2},
                    UnpackCase{12, 0, 0, 0, ftWord, 0}, UnpackCase{13, 0, 0, 0, ftInteger, 0},
                    UnpackCase{18, 0, 0, 0, ftLargeint, 0}, UnpackCase{23, 0, 0, 0, ftDataSet, 0},
                    UnpackCase{14, 0, 0, 0, ftUnknown, 0}, UnpackCase{24, 0, 0, 0, ftUnknown, 0},
                    UnpackCase{30, 0, 0, 0, ftUnknown, 0}));

// The values follow from the order of the enumerators: one inserted before ftBlob would shift all
// five.
TEST(FieldTypes, KeepThePlatformOrder) {
  EXPECT_EQ(ftBlob, 15);
  EXPECT_EQ(ftFixedChar, 23);
  EXPECT_EQ(ftWideString, 24);
  EXPECT_EQ(ftGuid, 32);
  EXPECT_EQ(ftTimeStamp, 33);
}

struct SizeCase {
  TFieldType Type;
  uint16_t Size;
  bool Valid;
};

class CheckFieldSizeTest : public testing::TestWithParam<SizeCase> {};

TEST_P(CheckFieldSizeTest, AcceptsOnlyTheSizesOfTheType) {
  const SizeCase& c = GetParam();
  if (c.Valid) {
    EXPECT_NO_THROW(CheckFieldSize(c.Type, c.Size));
    return;
  }
  // FAIL returns from the test body, and an exception of another type passes this handler and
  // fails the test as well.
  try {
    CheckFieldSize(c.Type, c.Size);
    FAIL() << "size " << c.Size << " accepted";
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Invalid field size");
  }
}

// The limits are tested from both sides: 512 passes and 513 fails for ftString, 32 passes and 33
// fails for ftBCD. ftCurrency and ftInteger refuse even a plausible byte width.
INSTANTIATE_TEST_SUITE_P(
    Sizes, CheckFieldSizeTest,
    testing::Values(SizeCase{ftString, 0, false}, SizeCase{ftString, 1, true},
                    SizeCase{ftString, 512, true}, SizeCase{ftString, 513, false},
                    SizeCase{ftWideString, 600, false}, SizeCase{ftBytes, 0, false},
                    SizeCase{ftVarBytes, 512, true}, SizeCase{ftGuid, 38, true},
                    SizeCase{ftCurrency, 8, false}, SizeCase{ftInteger, 4, false},
                    SizeCase{ftMemo, 0, true}, SizeCase{ftBCD, 0, true}, SizeCase{ftBCD, 31, true},
                    SizeCase{ftBCD, 32, true}, SizeCase{ftBCD, 33, false}));

TEST(FieldTypes, StatementCodesOfTheEngine) {
  const std::pair<uint8_t, TSQLStatementType> cases[] = {
      {0, stUnknown},       {1, stSelect},          {5, stCreateTable},     {6, stAlterTable},
      {13, stUpgradeTable}, {14, stDropTable},      {15, stRenameTable},    {16, stCreateIndex},
      {17, stDropIndex},    {18, stStartTransaction}, {20, stCommitTransaction}, {22, stRestore},
      {23, stUnknown},      {255, stUnknown}};
  // Without the cast a uint8_t would be streamed as a character, not as a number.
  for (const auto& [code, expected] : cases)
    EXPECT_EQ(StatementTypeFromEngine(code), expected) << int(code);
}

TEST(FieldTypes, RightsWordsBitForBit) {
  // A set is the sum of its rights' bits: 520 is 512 + 8, and 1025 is 1024 + 1.
  EXPECT_EQ(RightsToEngine({drDelete, drBackup}), 520);
  EXPECT_EQ(RightsToEngine({drRead, drRestore}), 1025);
  EXPECT_EQ(RightsToEngine({}), 0);
  EXPECT_TRUE(RightsFromEngine(6) == (TDatabaseRights{drInsert, drUpdate}));
  // Sixteen bits are set but eleven rights come back: bits that stand for no right are dropped
  // without an error.
  EXPECT_TRUE(RightsFromEngine(0xFFFF) ==
              (TDatabaseRights{drRead, drInsert, drUpdate, drDelete, drCreate, drAlter, drDrop,
                               drRename, drMaintain, drBackup, drRestore}));
  EXPECT_EQ(ProcedureRightsToEngine({prExecute}), 1);
  EXPECT_TRUE(ProcedureRightsFromEngine(3).Contains(prExecute));
  EXPECT_TRUE(ProcedureRightsFromEngine(2).Empty());
}

}  // namespace
}  // namespace corvane
