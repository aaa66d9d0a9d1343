/*
 * Runs the logic of the text import wizard without its window, from a small file or a replaced
 * clipboard into a real table of a dossier copied from the seed. FormShow comes first and loads
 * the lines. A case then fills Settings and walks the pages; each Next or Back call returns the
 * page to show, 1, 2, 4 for delimited text and 1, 3, 4 for fixed width. Split() holds the cut rows
 * and FieldMap() one record per column. SetDestination ties columns to fields, and Finish adds the
 * records and returns how many.
 */
#include "app/imports/text_import_logic.h"

#include <gtest/gtest.h>

#include "engine/dataset/corvane_table.h"
#include "register_fixture.h"
#include "upgraded_dossier.h"

namespace arv {
namespace {

using corvane::TCorvaneTable;

class TextImportLogicTest : public RegisterTest {
 protected:
  // The dossier's table Name, in a new dossier made from the seed.
  TCorvaneTable& Dossier(const char* Name) {
    // The dossier is copied once per case; a later call finds the folder and opens a table in it.
    // Each call also replaces table_, so a reference from an earlier call is no longer valid.
    const std::string folder = Temp() + "/dossier";
    if (!std::filesystem::exists(folder)) CopyUpgradedDossier(folder, System(), Temp());
    table_ = std::make_unique<TCorvaneTable>(nullptr);
    table_->SetDatabaseName(folder);
    table_->SetTableName(Name);
    table_->Open();
    return *table_;
  }
  // A logic over the text file holding Bytes, shown.
  TextImportLogic& FromFile(const std::string& Bytes, TCorvaneTable& Destination, const char* Table) {
    // The file name is fixed, so a second call in one case overwrites the text of the first.
    const QString path = Context.TempPath + QStringLiteral("/import.txt");
    WriteFile(path, Bytes);
    logic_ = std::make_unique<TextImportLogic>(Context, Services, path, Destination, QString::fromLatin1(Table));
    logic_->FormShow();
    return *logic_;
  }
  // The names keep the table's field order, so a comparison also checks the order of the columns.
  static QStringList FieldNames(TCorvaneTable& Table) {
    QStringList out;
    for (int i = 0; i < Table.FieldCount(); ++i) out << QString::fromStdString(Table.Fields()[i]->FieldName());
    return out;
  }
  // Field of each record whose COGNOME-RAGSOC is one of Names, in that order.
  static QStringList ValuesOf(TCorvaneTable& Table, const QStringList& Names, const char* Field) {
    QStringList out;
    for (const QString& name : Names) {
      QString value = QStringLiteral("<none>");
      for (Table.First(); !Table.Eof(); Table.Next())
        if (QString::fromStdString(Table.FieldByName("COGNOME-RAGSOC")->AsString()) == name)
          value = QString::fromStdString(Table.FieldByName(Field)->AsString());
      out << value;
    }
    return out;
  }

  // Declared before logic_, so destroyed after it: the logic was given this table by reference.
  std::unique_ptr<TCorvaneTable> table_;
  std::unique_ptr<TextImportLogic> logic_;
};

// FirstRow counts from 1, so 2 skips "titolo" and the row a to f fixes six columns. The next row
// has eight pieces and loses "7" and "8"; the last has four and is filled up with two empty ones.
TEST_F(TextImportLogicTest, DelimitedColumnsComeFromTheFirstImportedRow) {
  TextImportLogic& logic =
      FromFile("titolo\na;b;c;d;e;f\n1;2;3;4;5;6;7;8\nw;x;y;z\n", Dossier("UNITA"), "UNITA");
  logic.Settings.FirstRow = 2;
  logic.Settings.Delimiter = TextDelimiter::Semicolon;
  EXPECT_EQ(logic.NextFromPage1(), 2);
  EXPECT_EQ(FieldNames(logic.Split()), (QStringList{"CAMPO0", "CAMPO1", "CAMPO2", "CAMPO3", "CAMPO4", "CAMPO5"}));
  const std::vector<QStringList> rows = logic.SplitRows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1], (QStringList{"1", "2", "3", "4", "5", "6"}));
  EXPECT_EQ(rows[2], (QStringList{"w", "x", "y", "z", "", ""}));
  // Delimited text has no page 3, so Back from page 4 goes to page 2. With fixed width it goes to
  // page 3.
  EXPECT_EQ(logic.BackFrom(4), 2);
  EXPECT_EQ(logic.BackFrom(2), 1);
}

TEST_F(TextImportLogicTest, NextRebuildsOnlyWhenTypeFirstRowOrColumnsChanged) {
  TextImportLogic& logic = FromFile("a;b\nc;d\n", Dossier("UNITA"), "UNITA");
  logic.Settings.Delimiter = TextDelimiter::Semicolon;
  logic.NextFromPage1();
  logic.Split().First();
  // The deleted row serves as a marker. The file has two lines, so a count of 1 after the next
  // call shows that the split was kept, and 2 would show that it was rebuilt.
  logic.Split().Delete();
  logic.Settings.Delimiter = TextDelimiter::Comma;  // page 2's setting: Next keeps the split
  logic.NextFromPage1();
  EXPECT_EQ(logic.Split().RecordCount(), 1);
  // A changed first row does force a rebuild, and that one uses the comma set before: "c;d" has no
  // comma and stays one piece.
  logic.Settings.FirstRow = 2;
  logic.NextFromPage1();
  EXPECT_EQ(logic.SplitRows(), (std::vector<QStringList>{{"c;d"}}));
}

TEST_F(TextImportLogicTest, OtherDelimiterSplitsOnceItsTextIsTyped) {
  TextImportLogic& logic = FromFile("a|b|c\n", Dossier("UNITA"), "UNITA");
  logic.Settings.Delimiter = TextDelimiter::Semicolon;
  logic.NextFromPage1();
  logic.Settings.Delimiter = TextDelimiter::Other;
  // DelimiterChanged cuts the lines again at once, with no page change. While the other delimiter
  // has no text, a line stays in one piece.
  logic.DelimiterChanged();
  EXPECT_EQ(logic.SplitRows(), (std::vector<QStringList>{{"a|b|c"}}));
  logic.OtherDelimiter = QStringLiteral("|");
  logic.DelimiterChanged();
  EXPECT_EQ(logic.SplitRows(), (std::vector<QStringList>{{"a", "b", "c"}}));
}

// Widths arrive as the text the user types, for columns counted from 0. With 8 and 4, "Rossi   RM"
// is cut into "Rossi   " and "RM", and the blanks at the end are then trimmed.
TEST_F(TextImportLogicTest, FixedWidthCutsEveryLineAndChecksItsWidths) {
  TextImportLogic& logic = FromFile("Rossi   RM\nBianchi MI\n", Dossier("UNITA"), "UNITA");
  logic.Settings.Type = TextImportType::FixedWidth;
  logic.Settings.Columns = 2;
  logic.Settings.FirstRow = 2;  // fixed width reads every line
  EXPECT_EQ(logic.NextFromPage1(), 3);
  EXPECT_EQ(logic.FieldMap().RecordCount(), 2);
  logic.SetColumnWidth(0, QStringLiteral("8"));
  logic.SetColumnWidth(1, QStringLiteral("4"));
  EXPECT_EQ(logic.SplitRows(), (std::vector<QStringList>{{"Rossi", "RM"}, {"Bianchi", "MI"}}));
  // Fixed-width columns are named from CAMPO1 on, delimited ones from CAMPO0.
  EXPECT_EQ(FieldNames(logic.Split()), (QStringList{"CAMPO1", "CAMPO2"}));
  // A width of 0 is stored as 1, so the second column takes just the "R" of "RM".
  logic.SetColumnWidth(1, QStringLiteral("0"));
  logic.FieldMap().Last();
  EXPECT_EQ(logic.FieldMap().FieldByName("DIMENSIONE")->AsInteger(), 1);
  EXPECT_EQ(logic.SplitRows()[0], (QStringList{"Rossi", "R"}));
  // Text that is no number raises. The checks after it show that the old width 8 is kept and that
  // the map is not left in an edit state.
  EXPECT_ANY_THROW(logic.SetColumnWidth(0, QStringLiteral("a")));
  logic.FieldMap().First();
  EXPECT_EQ(logic.FieldMap().FieldByName("DIMENSIONE")->AsInteger(), 8);
  EXPECT_EQ(logic.FieldMap().State(), corvane::dsBrowse);
  // Going on to page 4 puts a sample from the first row into CAMPOORIGINE.
  EXPECT_EQ(logic.NextFromPage3(), 4);
  logic.FieldMap().First();
  EXPECT_EQ(logic.FieldMap().FieldByName("CAMPOORIGINE")->AsString(), "Rossi");
  EXPECT_EQ(logic.BackFrom(4), 3);
}

// The empty first entry lets a column stay unmapped. IDUNICO is missing because the table numbers
// it by itself, so the list has one entry more and one fewer than the fields, which is what the
// two "- 1" of the last check balance.
TEST_F(TextImportLogicTest, DestinationChoicesStartEmptyWithoutAutoIncrementFields) {
  TCorvaneTable& unita = Dossier("UNITA");
  TextImportLogic& logic = FromFile("x\n", unita, "UNITA");
  const QStringList choices = logic.DestinationChoices();
  ASSERT_FALSE(choices.isEmpty());
  EXPECT_EQ(choices.first(), "");
  EXPECT_FALSE(choices.contains("IDUNICO"));
  EXPECT_TRUE(choices.contains("DESCRIZIONE"));
  EXPECT_EQ(choices.size() - 1, unita.FieldCount() - 1);
}

TEST_F(TextImportLogicTest, SubjectsJoinColumnsAndTakeTheirDefaults) {
  TCorvaneTable& soggetti = Dossier("SOGGETTI");
  // The seed may already hold subjects, so the check is on the growth and not on the total.
  const int before = soggetti.RecordCount();
  TextImportLogic& logic = FromFile(
      "Rossi;Mario;RSSMRA80A07H501Z;RM\n"
      "Bianchi;Anna;BNCNNA80A52H501Z;EE\n"
      "Verdi;Lia;VRDLIA80ARNH501Z;MI\n",
      soggetti, "SOGGETTI");
  logic.Settings.Delimiter = TextDelimiter::Semicolon;
  logic.Settings.Qualifier = TextQualifier::DoubleQuote;
  logic.NextFromPage1();
  EXPECT_EQ(logic.NextFromPage2(), 4);
  // Two columns sent to one field are joined in column order with a blank: "Rossi" and "Mario"
  // give "Rossi Mario".
  logic.SetDestination(0, QStringLiteral("COGNOME-RAGSOC"));
  logic.SetDestination(1, QStringLiteral("COGNOME-RAGSOC"));
  logic.SetDestination(2, QStringLiteral("CODFIS"));
  logic.SetDestination(3, QStringLiteral("PDINAS"));
  EXPECT_EQ(logic.Finish(), 3);
  EXPECT_EQ(soggetti.RecordCount(), before + 3);
  const QStringList names{"Rossi Mario", "Bianchi Anna", "Verdi Lia"};
  // No column supplies SESSO; it comes from characters 10 and 11 of the fiscal code: "07" is male,
  // "52" female, and "RN" stands for 52.
  EXPECT_EQ(ValuesOf(soggetti, names, "SESSO"), (QStringList{"MASCHILE", "FEMMINILE", "FEMMINILE"}));
  EXPECT_EQ(ValuesOf(soggetti, names, "NATURA"), (QStringList{"PERSONA FISICA", "PERSONA FISICA", "PERSONA FISICA"}));
  EXPECT_EQ(ValuesOf(soggetti, names, "CALCCODICE"), (QStringList{"True", "True", "True"}));
  // The nationality defaults to "italiana" except where the province of birth is "EE".
  EXPECT_EQ(ValuesOf(soggetti, names, "NAZIONEDIRES"), (QStringList{"italiana", "", "italiana"}));
  EXPECT_EQ(ValuesOf(soggetti, names, "PDINAS"), (QStringList{"RM", "EE", "MI"}));
  // Finish has to end each busy state that it began.
  EXPECT_EQ(Services.BusyDepth(), 0);

  // The settings came back from the definition file (the memory tables are
  // the program's: one wizard at a time).
  logic_.reset();
  TextImportLogic again(Context, Services, Context.TempPath + QStringLiteral("/import.txt"), soggetti,
                        QStringLiteral("SOGGETTI"));
  again.FormShow();
  EXPECT_EQ(again.Settings.Delimiter, TextDelimiter::Semicolon);
  // The list is saved per column, so the repeated field stays twice and the later ones keep their
  // place.
  EXPECT_EQ(again.Settings.Fields, (QStringList{"COGNOME-RAGSOC", "COGNOME-RAGSOC", "CODFIS", "PDINAS"}));
  again.NextFromPage1();
  again.NextFromPage2();
  again.FieldMap().Last();
  EXPECT_EQ(again.FieldMap().FieldByName("CAMPODESTINAZIONE")->AsString(), "PDINAS");
}

TEST_F(TextImportLogicTest, UnitsAreHeatedAndOrderedByTheirId) {
  TCorvaneTable& unita = Dossier("UNITA");
  TextImportLogic& logic = FromFile("Alloggio 1\n\nAlloggio 2\n", unita, "UNITA");
  logic.NextFromPage1();
  logic.NextFromPage2();
  logic.SetDestination(0, QStringLiteral("DESCRIZIONE"));
  // Empty lines of a file are rows too.
  EXPECT_EQ(logic.Finish(), 3);
  // The loop covers each record of the table, not just the three imported ones.
  for (unita.First(); !unita.Eof(); unita.Next()) {
    EXPECT_TRUE(unita.FieldByName("RISCALDATA")->AsBoolean());
    EXPECT_EQ(unita.FieldByName("ORDINE")->AsInteger(), unita.FieldByName("IDUNICO")->AsInteger());
  }
}

// ClipboardText is a replaceable function, so the case does not touch the system clipboard; it has
// to be set before FormShow, which reads it. A missing file likewise raises in FormShow, not in
// the constructor.
TEST_F(TextImportLogicTest, ClipboardDropsEmptyLinesAndAnUnreadableFileRaises) {
  TCorvaneTable& unita = Dossier("UNITA");
  TextImportLogic clipboard(Context, Services, QString::fromLatin1(kClipboardSource), unita, QStringLiteral("UNITA"));
  clipboard.ClipboardText = [] { return QStringLiteral("a;b\r\n\r\nc;d"); };
  clipboard.FormShow();
  EXPECT_EQ(clipboard.Lines().RecordCount(), 2);
  TextImportLogic missing(Context, Services, Context.TempPath + QStringLiteral("/none.txt"), unita,
                          QStringLiteral("UNITA"));
  EXPECT_THROW(missing.FormShow(), std::runtime_error);
}

}  // namespace
}  // namespace arv
