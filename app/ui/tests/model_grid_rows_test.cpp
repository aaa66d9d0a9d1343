// The grid rows of CILAS and check-list table rows, and their check groups.
#include "app/ui/model_grid_rows.h"

#include <gtest/gtest.h>

#include <optional>

#include "engine/dataset/tests/memory_dataset.h"

namespace arv {
namespace {

// One record of the CILAS table. Padre is the Id of the parent row, 0 at the top level. Tipo 1
// makes a section, 2 a field whose editor follows TipoCampo, and 3 a question with check boxes;
// other values make no grid row.
struct CilasRow {
  int Id, Padre, Tipo;
  const char* Descrizione;
  const char* NomeCampo;
  const char* TipoCampo;
  // Longest text a "C" field accepts; the other kinds pass 0.
  int DimMax;
  const char* Risposta;  // nullptr: Null
};

// Keeps an in-memory table and the grid built from it side by side, so a test can compare a record
// with its row and write the grid back into the same table.
class CilasRows : public testing::Test {
 protected:
  void SetUp() override {
    T.AddColumn("IDUNICO", corvane::ftInteger);
    T.AddColumn("PADRE", corvane::ftInteger);
    T.AddColumn("TIPO", corvane::ftInteger);
    T.AddColumn("DESCRIZIONE", corvane::ftString, 100);
    T.AddColumn("NOMECAMPO", corvane::ftString, 30);
    T.AddColumn("TIPOCAMPO", corvane::ftString, 1);
    T.AddColumn("DIMMAX", corvane::ftInteger);
    T.AddColumn("RISPOSTA", corvane::ftMemo);
    T.Open();
  }
  // Posts the record and converts it while it is still the table's current one. Returns the name
  // of the new grid row, or an empty string when the kind makes none.
  QString Add(const CilasRow& R) {
    T.Append();
    T.FieldByName("IDUNICO")->SetAsInteger(R.Id);
    T.FieldByName("PADRE")->SetAsInteger(R.Padre);
    T.FieldByName("TIPO")->SetAsInteger(R.Tipo);
    T.FieldByName("DESCRIZIONE")->SetAsString(R.Descrizione);
    T.FieldByName("NOMECAMPO")->SetAsString(R.NomeCampo);
    T.FieldByName("TIPOCAMPO")->SetAsString(R.TipoCampo);
    T.FieldByName("DIMMAX")->SetAsInteger(R.DimMax);
    // Skipping the assignment leaves the field Null, which is not the same as an empty answer:
    // write-back passes over rows whose value is null.
    if (R.Risposta) T.FieldByName("RISPOSTA")->SetAsString(R.Risposta);
    T.Post();
    return AddCilasGridRow(Grid, T);
  }
  corvane::TMemoryDataSet T;
  PropertyGridModel Grid;
};

TEST_F(CilasRows, EachTableRowBecomesOneGridRow) {
  const struct {
    CilasRow Row;
    const char* Name;
    const char* Parent;
    GridEditorKind Kind;
    // The number after the underscore in NomeCampo: TESTO_200 gives 200, and plain TESTO gives 0.
    int Tag;
    const char* Shown;
  } cases[] = {
      {{1, 0, 1, "Titolare", "", "", 0, nullptr}, "cxVerticalGridCILASCategoryRow1", "", GridEditorKind::Default, 0, ""},
      {{2, 1, 1, "Residenza", "", "", 0, nullptr}, "cxVerticalGridCILASCategoryRow2", "cxVerticalGridCILASCategoryRow1",
       GridEditorKind::Default, 0, ""},
      {{3, 1, 2, "Nome", "TESTO_200", "C", 8, "ROSSI"}, "cxVerticalGridCILASEditorRow3", "cxVerticalGridCILASCategoryRow1",
       GridEditorKind::Text, 200, "ROSSI"},
      {{4, 1, 3, "Condominio?", "CHECK_7", "", 0, "10"}, "cxVerticalGridCILASEditorRow4",
       "cxVerticalGridCILASCategoryRow1", GridEditorKind::CheckGroup, 7, "10"},
      // A field under a question: no section 4 exists.
      {{5, 4, 2, "Unità", "TESTO_12", "N", 0, "1234.5"}, "cxVerticalGridCILASEditorRow5", "cxVerticalGridCILASEditorRow4",
       GridEditorKind::Float, 12, "1.234,50"},
      {{6, 2, 2, "Nascita", "TESTO", "D", 0, "04/03/2021"}, "cxVerticalGridCILASEditorRow6",
       "cxVerticalGridCILASCategoryRow2", GridEditorKind::Date, 0, "04/03/2021"},
      {{7, 2, 2, "Note", "TESTO_3", "M", 0, "riga 1\nriga 2"}, "cxVerticalGridCILASEditorRow7",
       "cxVerticalGridCILASCategoryRow2", GridEditorKind::Memo, 3, "riga 1\nriga 2"},
      {{8, 0, 2, "Vuoto", "TESTO_9", "N", 0, nullptr}, "cxVerticalGridCILASEditorRow8", "", GridEditorKind::Float, 9, ""},
      {{9, 2, 2, "Altro", "TESTO_1", "X", 0, "x"}, "cxVerticalGridCILASEditorRow9", "cxVerticalGridCILASCategoryRow2",
       GridEditorKind::Default, 1, "x"},
  };
  // All cases share one grid, so their order matters: a parent is added before the rows that name
  // it. Row 6, for example, needs section 2 from the second case.
  for (const auto& c : cases) {
    const QString name = Add(c.Row);
    EXPECT_EQ(name, QString::fromUtf8(c.Name)) << c.Row.Id;
    EXPECT_EQ(Grid.ParentName(name), QString::fromUtf8(c.Parent)) << c.Row.Id;
    EXPECT_EQ(Grid.Caption(name), QString::fromUtf8(c.Row.Descrizione));
    EXPECT_EQ(Grid.IsCategoryRow(name), c.Row.Tipo == 1);
    // A section has no editor or value to compare.
    if (c.Row.Tipo == 1) continue;
    EXPECT_EQ(Grid.Editor(name).Kind, c.Kind) << c.Row.Id;
    EXPECT_EQ(Grid.Editor(name).Tag, c.Tag) << c.Row.Id;
    EXPECT_EQ(Grid.DisplayText(name), QString::fromUtf8(c.Shown)) << c.Row.Id;
  }
  // The empty display text alone would not tell a null value from an empty one.
  EXPECT_TRUE(Grid.Value("cxVerticalGridCILASEditorRow8").isNull());
  EXPECT_EQ(Grid.Editor("cxVerticalGridCILASEditorRow4").CheckCaptions, (QStringList{"SI", "NO"}));
  // "C" keeps DIMMAX upper-case characters.
  const QString code = "cxVerticalGridCILASEditorRow3";
  EXPECT_EQ(Grid.Editor(code).MaxLength, 8);
  // Column 1 holds the value, and EditRole is the role an editor commits with. The ten typed
  // letters are cut to eight and turned to upper case.
  ASSERT_TRUE(Grid.setData(Grid.IndexOf(code, 1), QStringLiteral("abcdefghij"), Qt::EditRole));
  EXPECT_EQ(Grid.Value(code).toString(), QStringLiteral("ABCDEFGH"));
}

TEST_F(CilasRows, AnotherKindAddsNoRow) {
  EXPECT_EQ(Add({1, 0, 4, "Quattro", "TESTO_1", "C", 5, nullptr}), QString());
  EXPECT_EQ(Add({2, 0, 0, "Zero", "", "", 0, nullptr}), QString());
  EXPECT_TRUE(Grid.RowNames().isEmpty());
}

TEST_F(CilasRows, WritingBackTakesNewCaptionsAndEveryValueThatIsNotNull) {
  const QString section = Add({1, 0, 1, "Titolare", "", "", 0, nullptr});
  const QString name = Add({2, 1, 2, "Nome", "TESTO_1", "C", 20, "ROSSI"});
  const QString empty = Add({3, 1, 2, "Note", "TESTO_2", "M", 0, nullptr});
  const QString amount = Add({4, 1, 2, "Importo", "TESTO_3", "N", 0, "10"});
  // Row 9 exists only in the grid. Write-back must neither fail on it nor add a record for it.
  ASSERT_TRUE(Grid.AddEditorRow(EditorRowName(kCilasRows, 9), "Senza riga", QStringLiteral("x"), {}, section));
  Grid.SetCaption(section, QStringLiteral("Committente"));
  Grid.SetCaption(empty, QStringLiteral("Annotazioni"));
  Grid.SetValue(name, QStringLiteral("BIANCHI"));
  Grid.SetValue(amount, 1234.5);
  QStringList asked;
  // The callback names the field that receives a row's value; the list shows which rows it was
  // asked about.
  WriteGridRows(Grid, T, kCilasRows, "DESCRIZIONE", [&](const QString& Row) {
    asked << Row;
    return "RISPOSTA";
  });
  // Finds a record by its Id and returns the field as text. The two markers keep a Null field
  // apart from a missing record. It moves the table's cursor, so it runs only after the
  // write-back.
  const auto field = [&](int Id, const char* Field) {
    for (T.First(); !T.Eof(); T.Next())
      if (T.FieldByName("IDUNICO")->AsInteger() == Id)
        return T.FieldByName(Field)->IsNull() ? std::string("<null>") : T.FieldByName(Field)->AsString();
    return std::string("<none>");
  };
  EXPECT_EQ(field(1, "DESCRIZIONE"), "Committente");
  EXPECT_EQ(field(2, "RISPOSTA"), "BIANCHI");
  EXPECT_EQ(field(3, "DESCRIZIONE"), "Annotazioni");  // renamed although it has no answer
  EXPECT_EQ(field(3, "RISPOSTA"), "<null>");
  // The number is stored with a decimal comma, without thousands separator or padding, unlike the
  // "1.234,50" form that the grid displays.
  EXPECT_EQ(field(4, "RISPOSTA"), "1234,5");
  // The section, the field without an answer and the row without a record never reach the
  // callback.
  EXPECT_EQ(asked, (QStringList{name, amount}));
  // Four records went in through Add, and the extra grid row has not become a fifth.
  EXPECT_EQ(T.RecordCount(), 4);
}

// Text after the underscore that is no number gives 0: for A_12_3 that text is "12_3". Surrounding
// blanks are ignored, and a decimal part after a comma is dropped, so "4,9" gives 4.
TEST(CilasFieldTag, IsTheNumberAfterTheFirstUnderscore) {
  const std::pair<const char*, int> cases[] = {{"TESTO_200", 200}, {"CHECK_7", 7},   {"TESTO", 0},
                                               {"", 0},            {"TESTO_", 0},    {"A_12_3", 0},
                                               {"TESTO_ 42 ", 42}, {"TESTO_4,9", 4}};
  for (const auto& [name, tag] : cases) EXPECT_EQ(CilasFieldTag(QString::fromUtf8(name)), tag) << name;
}

// The name must begin with a prefix of the given grid. A row name from the other grid, or an empty
// one, gives 0.
TEST(GridRowNames, TheIdFollowsEitherPrefix) {
  EXPECT_EQ(GridRowId(kCilasRows, QStringLiteral("cxVerticalGridCILASEditorRow12")), 12);
  EXPECT_EQ(GridRowId(kCilasRows, QStringLiteral("cxVerticalGridCILASCategoryRow3")), 3);
  EXPECT_EQ(GridRowId(kCilasRows, QStringLiteral("cxVerticalGridCHECKLISTEditorRow3")), 0);
  EXPECT_EQ(GridRowId(kChecklistRows, QStringLiteral("cxVerticalGridCHECKLISTEditorRow3")), 3);
  EXPECT_EQ(GridRowId(kChecklistRows, QString()), 0);
}

// Each character is one box, "1" for ticked. With 10 before and 11 now, the first box was already
// ticked, so it is cleared and 01 remains. If nothing was ticked before, 11 stays, since no box
// can give way. If both were, only the first is cleared. A shorter or empty earlier state is
// accepted.
TEST(ExclusiveCheckStates, TheBoxTickedBeforeGivesWay) {
  const struct {
    const char *Now, *Before, *After;
  } cases[] = {{"11", "10", "01"}, {"11", "01", "10"}, {"10", "00", "10"}, {"00", "10", "00"},
               {"11", "00", "11"}, {"11", "11", "01"}, {"110", "100", "010"}, {"1", "", "1"}};
  for (const auto& c : cases)
    EXPECT_EQ(ExclusiveCheckStates(QString::fromUtf8(c.Now), QString::fromUtf8(c.Before)), QString::fromUtf8(c.After))
        << c.Now << " " << c.Before;
}

TEST_F(CilasRows, EachQuestionRemembersItsOwnStates) {
  const QString a = Add({1, 0, 3, "A", "CHECK_1", "", 0, nullptr});
  const QString b = Add({2, 0, 3, "B", "CHECK_2", "", 0, "01"});
  // The handler receives the states just clicked and returns the ones the grid stores.
  Grid.OnCheckGroupChange = [&](const QString& Name, const QString& Now) { return YesNoGroupChange(Grid, Name, Now); };
  // A click hands over the states of the whole group and not just the box that changed, which is
  // why 11 can follow 10.
  const auto click = [&](const QString& Name, const char* States) {
    ASSERT_TRUE(Grid.setData(Grid.IndexOf(Name, 1), QString::fromUtf8(States), Qt::EditRole));
  };
  click(a, "10");  // SI
  click(a, "11");  // then NO
  EXPECT_EQ(Grid.Value(a).toString(), QStringLiteral("01"));
  click(a, "00");  // Delete
  EXPECT_EQ(Grid.Value(a).toString(), QStringLiteral("00"));
  click(a, "10");
  // B goes from NO to SI: judged against B's own states, not A's.
  click(b, "11");
  EXPECT_EQ(Grid.Value(b).toString(), QStringLiteral("10"));
  EXPECT_EQ(Grid.Value(a).toString(), QStringLiteral("10"));
}

// Check-list rows use other fields than CILAS rows: the caption is in ETICHETTA, the check
// captions come from the record, and there is no DIMMAX column, so the code length is fixed at 16.
TEST(ChecklistRows, FormulaEntriesAreReadOnlyAndCodesHaveSixteenCharacters) {
  corvane::TMemoryDataSet t;
  for (const char* f : {"IDUNICO", "PADRE", "TIPO", "IDFORMULA"}) t.AddColumn(f, corvane::ftInteger);
  for (const char* f : {"ETICHETTA", "TIPOCAMPO", "DOMANDACHECK1", "DOMANDACHECK2", "RISPOSTACHECK"})
    t.AddColumn(f, corvane::ftString, 50);
  t.AddColumn("RISPOSTA", corvane::ftMemo);
  t.AddColumn("FORMULA", corvane::ftMemo);
  t.Open();
  PropertyGridModel grid;
  // Fills one record and converts it while it is current. The answer goes to RISPOSTACHECK for a
  // question (Tipo 3) and to RISPOSTA otherwise, where an empty answer leaves the field Null.
  const auto add = [&](int Id, int Padre, int Tipo, const char* Kind, const char* Formula, const char* Answer) {
    t.Append();
    t.FieldByName("IDUNICO")->SetAsInteger(Id);
    t.FieldByName("PADRE")->SetAsInteger(Padre);
    t.FieldByName("TIPO")->SetAsInteger(Tipo);
    t.FieldByName("ETICHETTA")->SetAsString("Voce " + std::to_string(Id));
    t.FieldByName("TIPOCAMPO")->SetAsString(Kind);
    t.FieldByName("FORMULA")->SetAsString(Formula);
    t.FieldByName("DOMANDACHECK1")->SetAsString("Presente");
    t.FieldByName("DOMANDACHECK2")->SetAsString("Assente");
    if (Tipo == 3)
      t.FieldByName("RISPOSTACHECK")->SetAsString(Answer);
    else if (*Answer)
      t.FieldByName("RISPOSTA")->SetAsString(Answer);
    t.Post();
    return AddChecklistGridRow(grid, t);
  };
  EXPECT_EQ(add(1, 0, 1, "", "", ""), QStringLiteral("cxVerticalGridCHECKLISTCategoryRow1"));
  const QString code = add(2, 1, 2, "C", "", "");
  // The formula is not evaluated here: it only makes the row read-only, and the value 7 is the
  // stored answer.
  const QString sum = add(3, 1, 2, "N", "ID4+ID5", "7");
  const QString check = add(4, 1, 3, "", "", "10");
  // An unknown Tipo adds no row, just as in the CILAS grid.
  EXPECT_EQ(add(5, 1, 7, "", "", ""), QString());
  EXPECT_EQ(grid.ParentName(code), QStringLiteral("cxVerticalGridCHECKLISTCategoryRow1"));
  EXPECT_EQ(grid.Editor(code).MaxLength, 16);
  EXPECT_TRUE(grid.Editor(code).UpperCase);
  EXPECT_TRUE(grid.Editor(sum).ReadOnly);
  EXPECT_TRUE(grid.Editor(sum).ReadOnlyStyle);
  EXPECT_EQ(grid.Value(sum).toDouble(), 7);
  EXPECT_EQ(grid.Editor(check).CheckCaptions, (QStringList{"Presente", "Assente"}));
  EXPECT_EQ(grid.Value(check).toString(), QStringLiteral("10"));
}

}  // namespace
}  // namespace arv
