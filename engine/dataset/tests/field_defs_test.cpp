/*
 * Checks the engine's field and index definitions: default sizes and size limits, change notices,
 * creating a field from a definition, copying one definition to another, and choosing an index by
 * its fields. Tests add definitions to a collection, alter them through setters and read them
 * back, without opening a dataset. Several setters also change a related property, so the order of
 * calls matters: setting a type resets the size, and setting an expression empties the field list.
 * Refused calls are compared by message text.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/dataset/corvane_defs.h"
#include "raised_message.h"

namespace corvane {
namespace {

using testing_support::RaisedMessage;

struct TypeSizeCase {
  TFieldType DataType;
  int Size;
};

class DefaultSizeTest : public testing::TestWithParam<TypeSizeCase> {};

TEST_P(DefaultSizeTest, SettingTheTypeResetsTheSize) {
  TCorvaneFieldDefs defs(nullptr);
  TCorvaneFieldDef* def = defs.Add("F", ftString, 10);
  // The starting size of 10 differs from the string default of 20, so the ftString case also shows
  // that setting the same type again resets the size.
  def->SetDataType(GetParam().DataType);
  EXPECT_EQ(def->Size(), GetParam().Size);
}

INSTANTIATE_TEST_SUITE_P(FieldDef, DefaultSizeTest,
                         testing::Values(TypeSizeCase{ftBCD, 4}, TypeSizeCase{ftGuid, 38},
                                         TypeSizeCase{ftVarBytes, 16}, TypeSizeCase{ftBytes, 16},
                                         TypeSizeCase{ftString, 20}, TypeSizeCase{ftFixedChar, 20},
                                         TypeSizeCase{ftArray, 10}, TypeSizeCase{ftInteger, 0},
                                         TypeSizeCase{ftMemo, 0}));

// The size must be set after the type, because SetDataType puts the default back even when the
// type does not change: 100 falls to 20 here.
TEST(FieldDefTest, SizeAfterTheTypeIsKeptAndChecked) {
  TCorvaneFieldDefs defs(nullptr);
  TCorvaneFieldDef* def = defs.Add("F", ftString, 100);
  def->SetDataType(ftString);
  EXPECT_EQ(def->Size(), 20);
  def->SetSize(100);
  EXPECT_EQ(def->Size(), 100);
  def->SetDataType(ftFixedChar);
  EXPECT_EQ(RaisedMessage([&] { def->SetSize(1000); }), "Invalid field size");
  EXPECT_EQ(RaisedMessage([&] { def->SetSize(600); }), "Invalid field size");
  // The setter accepts 0, although Add refuses a string of size 0.
  EXPECT_EQ(RaisedMessage([&] { def->SetSize(0); }), "");
  EXPECT_EQ(def->Size(), 0);
}

TEST(FieldDefTest, CreateChecksTheSizeAndAddsNothingWhenRefused) {
  TCorvaneFieldDefs defs(nullptr);
  EXPECT_EQ(RaisedMessage([&] { defs.Add("NOME", ftString, 0); }), "Invalid field size");
  // 513 is refused, and the size is checked before the definition joins the collection, so Count
  // stays 0.
  EXPECT_EQ(RaisedMessage([&] { defs.Add("NOME", ftString, 513); }), "Invalid field size");
  EXPECT_EQ(defs.Count(), 0);
  TCorvaneFieldDef* def = defs.Add("NOME", ftString, 40, true, "'x'", "", "", "Nome", fcUpperCase, 0, 3);
  EXPECT_EQ(defs.Count(), 1);
  EXPECT_TRUE(def->Required());
  // The required flag given to Add also shows up as faRequired in the attribute set.
  EXPECT_TRUE(def->Attributes().Contains(faRequired));
  EXPECT_EQ(def->FieldNo(), 3);
  EXPECT_EQ(def->DefaultValue, "'x'");
  EXPECT_EQ(def->Description, "Nome");
  EXPECT_EQ(def->CharCase, fcUpperCase);
}

TEST(FieldDefsTest, AddWithoutANameFindAndOneNoticePerBracket) {
  TCorvaneFieldDefs defs(nullptr);
  int notices = 0;
  defs.OnChange = [&](TCollection*, TCollectionItem*) { ++notices; };
  // A refused Add leaves no definition behind and sends no notice.
  EXPECT_EQ(RaisedMessage([&] { defs.Add("", ftInteger); }), "Field name missing");
  EXPECT_EQ(defs.Count(), 0);
  EXPECT_EQ(notices, 0);
  // Notices are held back between BeginUpdate and EndUpdate, so three additions end in a single
  // OnChange.
  defs.BeginUpdate();
  defs.Add("A", ftInteger);
  defs.Add("B", ftString, 10);
  defs.Add("C", ftDate);
  EXPECT_EQ(notices, 0);
  defs.EndUpdate();
  EXPECT_EQ(notices, 1);
  // Find ignores case, and raises for an unknown name where a caller might expect null.
  EXPECT_EQ(defs.Find("b")->Name(), "B");
  EXPECT_EQ(RaisedMessage([&] { defs.Find("ZZ"); }), "Field 'ZZ' not found");
}

TEST(FieldDefTest, CreateFieldCarriesTheDefinition) {
  TCorvaneFieldDefs defs(nullptr);
  TCorvaneFieldDef* def = defs.Add("CODICE", ftFixedChar, 16, true);
  // Works on a copy of the set and writes it back, so faRequired survives when faReadonly is
  // added.
  TFieldAttributes a = def->Attributes();
  a.Include(faReadonly);
  def->SetAttributes(a);
  std::unique_ptr<TField> field(def->CreateField(nullptr));
  EXPECT_EQ(field->FieldName(), "CODICE");
  EXPECT_EQ(field->Size(), 16);
  EXPECT_TRUE(field->Required());
  EXPECT_TRUE(field->ReadOnly());
  // The cast relies on ftFixedChar producing a TStringField; the FixedChar flag is what tells it
  // from a plain string.
  EXPECT_TRUE(static_cast<TStringField*>(field.get())->FixedChar);
  TFieldDef* unknown = defs.AddFieldDef();
  unknown->SetName("X");
  // The definition accepts a type that has no field class; the error comes only when CreateField
  // is called.
  unknown->SetDataType(ftADT);
  EXPECT_EQ(RaisedMessage([&] { unknown->CreateField(nullptr); }), "Field 'X' is of an unknown type");
}

TEST(FieldDefTest, AssignTakesTheEngineValuesOnlyFromAnEngineDefinition) {
  TFieldDefs plain(nullptr);
  TFieldDef* source = plain.Add("CAP", ftString, 5, true);
  TCorvaneFieldDefs defs(nullptr);
  int notices = 0;
  defs.OnChange = [&](TCollection*, TCollectionItem*) { ++notices; };
  TCorvaneFieldDef* def = defs.Add("X", ftInteger, 0, false, "1", "0", "9", "Numero", fcUpperCase, 2);
  // Adding the definition above may already have counted, so the counter restarts to measure
  // Assign alone.
  notices = 0;
  def->Assign(*source);
  // Name, type, size and required all change, yet listeners hear of it once.
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(def->Name(), "CAP");
  EXPECT_EQ(def->DataType(), ftString);
  EXPECT_EQ(def->Size(), 5);
  EXPECT_TRUE(def->Required());
  // A plain definition has no description to give, so the target keeps its own.
  EXPECT_EQ(def->Description, "Numero");
  TCorvaneFieldDef* copy = defs.Add("Y", ftDate);
  copy->Assign(*def);
  EXPECT_EQ(copy->Name(), "CAP");
  EXPECT_EQ(copy->Description, "Numero");
  EXPECT_EQ(copy->CharCase, fcUpperCase);
  EXPECT_EQ(copy->Compression, 2);
  // The plain definition takes 900, but the engine definition applies its own limit when it copies
  // the size.
  source->SetSize(900);
  EXPECT_EQ(RaisedMessage([&] { copy->Assign(*source); }), "Invalid field size");
  // The failed Assign must still close its update bracket, or later changes to the collection
  // would send no notice.
  EXPECT_EQ(defs.UpdateCount(), 0);
}

TEST(IndexDefTest, FieldsDescFieldsOptionsAndDisplayName) {
  TCorvaneIndexDefs defs(nullptr);
  TCorvaneIndexDef* def = defs.Add("", "DATA;ORA", {ixPrimary});
  EXPECT_EQ(def->DisplayName(), "<Primary>");
  def->SetOptions({ixDescending});
  // With ixDescending set and no descending fields named, all the index fields count as
  // descending.
  EXPECT_EQ(def->DescFields(), "DATA;ORA");
  // Expression and field list exclude each other: setting one clears the other and switches
  // ixExpression to match.
  def->SetExpression("UPPER(NOME)");
  EXPECT_TRUE(def->Options().Contains(ixExpression));
  EXPECT_EQ(def->Fields(), "");
  def->SetFields("NOME");
  EXPECT_FALSE(def->Options().Contains(ixExpression));
  EXPECT_EQ(def->Fields(), "NOME");
  TCorvaneIndexDef* other = defs.Add("SECONDO", "A;B", {});
  // Naming descending fields switches ixDescending on.
  other->SetDescFields("B");
  EXPECT_TRUE(other->Options().Contains(ixDescending));
  other->SetOptions({});
  other->SetDescFields("");
  EXPECT_FALSE(other->Options().Contains(ixDescending));
  EXPECT_EQ(other->DisplayName(), "SECONDO");
}

TEST(IndexDefsTest, AddKeepsNamesUniqueAndSetsInOrder) {
  TCorvaneIndexDefs defs(nullptr);
  TCorvaneIndexDef* first = defs.Add("PRIMO", "A", {ixUnique}, "A", icFull, true);
  // The descending field list adds ixDescending to the options passed in, and ixUnique stays.
  EXPECT_TRUE(first->Options().Contains(ixDescending));
  EXPECT_TRUE(first->Options().Contains(ixUnique));
  EXPECT_EQ(first->Compression, icFull);
  EXPECT_TRUE(first->NoKeyStatistics);
  EXPECT_EQ(RaisedMessage([&] { defs.Add("PRIMO", "B", {}); }), "Duplicate index name 'PRIMO'");
  EXPECT_EQ(defs.Count(), 1);
  EXPECT_EQ(RaisedMessage([&] { defs.Find("NESSUNO"); }), "Index 'NESSUNO' not found");
}

struct LookupCase {
  const char* Name;
  std::vector<std::pair<const char*, TIndexOptions>> Indexes;  // fields, options ("=" prefix: expression)
  const char* Asked;
  bool CaseInsensitive;
  int Expected;  // index into Indexes, -1 for none
};

class GetIndexForFieldsTest : public testing::TestWithParam<LookupCase> {};

// Builds the listed indexes in order, so a found index's position can be compared with Expected.
TEST_P(GetIndexForFieldsTest, FindsExactThenLeadingFields) {
  const LookupCase& c = GetParam();
  TCorvaneIndexDefs defs(nullptr);
  int n = 0;
  for (const auto& [fields, options] : c.Indexes) {
    // The counter gives each index its own name, since Add refuses duplicates.
    TCorvaneIndexDef* def = defs.Add("I" + std::to_string(n++), "", options);
    if (fields[0] == '=') def->SetExpression(fields + 1);
    else def->SetFields(fields);
    // SetExpression has already put ixExpression in the set, so an expression index gets its
    // current options back; the others get the listed ones.
    def->SetOptions(options.Contains(ixExpression) ? def->Options() : options);
  }
  TIndexDef* found = defs.GetIndexForFields(c.Asked, c.CaseInsensitive);
  EXPECT_EQ(found == nullptr ? -1 : found->Index(), c.Expected);
}

// A leading match must end at a semicolon, so ORDINE skips ORDINEX and takes ORDINE;IDUNICO. Names
// always compare without case; the flag instead limits the search to indexes with
// ixCaseInsensitive, which is why codice passes over the exact CODICE for CODICE;DATA. An
// expression index has an empty field list and cannot match.
INSTANTIATE_TEST_SUITE_P(
    IndexDefs, GetIndexForFieldsTest,
    testing::Values(
        LookupCase{"LeadingAtAFieldBoundary", {{"ORDINEX", {}}, {"ORDINE;IDUNICO", {}}}, "ORDINE", false, 1},
        LookupCase{"ExactBeforeLeading", {{"ORDINE;IDUNICO", {}}, {"IDUNICO", {}}}, "IDUNICO", false, 1},
        LookupCase{"LeadingAlone", {{"IDUNICO;ORDINE", {}}}, "IDUNICO", false, 0},
        LookupCase{"CaseInsensitiveSkipsOthers",
                   {{"CODICE", {}}, {"CODICE;DATA", {ixCaseInsensitive}}}, "codice", true, 1},
        LookupCase{"IgnoresCase", {{"CODICE", {}}}, "codice", false, 0},
        LookupCase{"NotInsideAField", {{"A;BC", {}}}, "A;B", false, -1},
        LookupCase{"ShorterRequestMatchesMore", {{"A;B;C", {}}}, "A;B", false, 0},
        LookupCase{"ExpressionNever", {{"=NOME", {ixExpression}}}, "NOME", false, -1}),
    [](const testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.Name); });

TEST(IndexDefsTest, FindIndexForFieldsRaisesWhenNone) {
  TCorvaneIndexDefs defs(nullptr);
  defs.Add("X", "CODICE", {});
  EXPECT_EQ(defs.FindIndexForFields("codice")->Name(), "X");
  // Unlike GetIndexForFields, which returns null, this look-up raises when nothing matches.
  EXPECT_EQ(RaisedMessage([&] { defs.FindIndexForFields("NOME"); }), "No index for fields 'NOME'");
}

}  // namespace
}  // namespace corvane
