// The survey dialog's logic over a dossier made from the seed: the summary,
// the single-family rule, the insertion into UNITA and SOGGETTI, "Annulla",
// an error in the middle, the workbook, and the entry over real files.
#include "app/imports/survey_import_logic.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include "app/imports/survey_workbook.h"
#include "app/store/document_texts.h"
#include "survey_fixture.h"

namespace arv {
namespace {

// Builds survey pages, has the logic read them into memory tables of units and holders, and checks
// what Insert then writes to the dossier's UNITA and SOGGETTI. The fixture's Read must come before
// Insert, and each Read replaces the previous logic while the dossier tables stay open and shared.
// Message boxes collect in Services, so tests clear them when an earlier step has already shown
// one. A building row with an empty number is a merged row, which belongs to the numbered unit
// before it. The last test starts from files instead and passes a callback in place of the dialog.
SurveyBuildingRow Unit(const char* Number, const char* Sheet, const char* Parcel, const char* Sub = "") {
  return SurveyBuildingRow{Number, "", Sheet, Parcel, Sub, "", "A/2", "1", "5 vani", "Euro 500,00", ""};
}

// Units numbered 1..Units (sheet 10, parcels 100, 101, ...) and Merged
// merged rows after the last; then the holders.
QStringList Survey(int Units, int Merged, const QStringList& Holders = {}) {
  SurveyPdfBuilder pdf;
  pdf.Municipality(QStringLiteral("PISA (Codice G702)")).Heading(QStringLiteral("Catasto Fabbricati"));
  for (int i = 0; i < Units; ++i) {
    // Held in locals so that the pointers passed to Unit stay valid during the call. For i = 1 the
    // unit is number 2 on parcel 101.
    const QByteArray n = QByteArray::number(i + 1), parcel = QByteArray::number(100 + i);
    pdf.Building(Unit(n.constData(), "10", parcel.constData(), "1"));
  }
  for (int i = 0; i < Merged; ++i) {
    // Merged rows share parcel 199 and differ by sub, counting from 2, so each can be recognised
    // in the result.
    const QByteArray sub = QByteArray::number(2 + i);
    pdf.Building(Unit("", "10", "199", sub.constData()));
  }
  // Holders come as pairs of description and tax code; a last entry without its partner is left
  // out.
  for (int i = 0; i + 1 < Holders.size(); i += 2) pdf.Holder(Holders[i], Holders[i + 1]);
  return pdf.Pages();
}

class SurveyImportLogicTest : public SurveyTest {
 protected:
  // Appends Count units to the dossier's UNITA.
  void ExistingUnits(int Count) {
    corvane::TCorvaneTable& units = Dossier("UNITA");
    for (int i = 0; i < Count; ++i) {
      units.Append();
      // The insertion test relies on this prefix to tell these rows from imported ones.
      units.FieldByName("DESCRIZIONE")->SetAsString("Esistente " + std::to_string(i + 1));
      units.Post();
    }
  }
};

TEST_F(SurveyImportLogicTest, SummaryCountsUnitsWithoutMergedRows) {
  const QStringList two = {"ROSSI Mario nato a PISA il 01/01/1970", "RSSMRA70A01G702X",
                           "BIANCHI Anna nata a PISA il 02/02/1972", "BNCNNA72B42G702Y"};
  // Three units with one merged row are reported as 3, and a single unit or holder gets the
  // singular wording. Silent suppresses the summary but not the "no data" message. Holders without
  // units produce that message too, although the reading still succeeds.
  const struct {
    int Units, Merged;
    QStringList Holders;
    bool Silent;
    const char* Message;  // empty: none
  } cases[] = {
      {3, 1, two, false, "Operazione terminata. Sono state importate 3 unità immobiliari e 2 soggetti."},
      {1, 1, {}, false, "Operazione terminata. E' stata importata un'unità immobiliare."},
      {1, 0, QStringList(two.mid(0, 2)), false,
       "Operazione terminata. E' stata importata un'unità immobiliare e un soggetto."},
      {2, 0, {}, false, "Operazione terminata. Sono state importate 2 unità immobiliari."},
      {2, 1, two, true, ""},
      {0, 0, two, false, "Nessun dato disponibile nel file selezionato."},
      {0, 0, two, true, "Nessun dato disponibile nel file selezionato."},
      {0, 0, {}, false, "Nessun dato disponibile nel file selezionato."},
  };
  for (const auto& c : cases) {
    // Drops the previous case's messages, since the comparison below is with the whole list.
    Services.ClearCalls();
    Read(Survey(c.Units, c.Merged, c.Holders), 1, c.Silent);
    const QString message = QString::fromUtf8(c.Message);
    EXPECT_EQ(Messages(), message.isEmpty() ? QStringList() : QStringList{message}) << c.Message;
    // Holders alone still open the dialog; nothing at all does not.
    EXPECT_EQ(result_, c.Units > 0 || !c.Holders.isEmpty()) << c.Message;
  }
}

TEST_F(SurveyImportLogicTest, SingleFamilyRuleAsATable) {
  // Types 2 and 3 allow one unit in all, while 1 and 4 have no limit. The second case differs from
  // the accepted first one only by a merged row, so that row counts as a further unit. An existing
  // unit plus a new one is refused as well, but an existing unit is no obstacle when nothing is
  // ticked.
  const struct {
    int Tipologia, Existing, Units, Merged;
    bool Inserts;
  } cases[] = {
      {2, 0, 1, 0, true},  {2, 0, 1, 1, false}, {3, 0, 2, 0, false}, {2, 1, 1, 0, false},
      {3, 1, 0, 0, true},  {1, 2, 2, 1, true},  {4, 5, 3, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.Tipologia << " existing " << c.Existing << " units " << c.Units
                                    << " merged " << c.Merged);
    TearDown();
    dossier_.clear();
    logic_.reset();
    SetUp();
    ExistingUnits(c.Existing);
    // The survey has at least one unit, because an empty one would take the "no data" path. The
    // zero-unit case is made by unticking everything afterwards.
    SurveyImportLogic& logic = Read(Survey(std::max(c.Units, 1), c.Merged), c.Tipologia);
    if (c.Units == 0) logic.SelectAll(0, false);
    // Reading has already shown its summary; only the messages from Insert matter below.
    Services.ClearCalls();
    const int before = Dossier("UNITA").RecordCount();
    const bool closes = logic.Insert();
    EXPECT_EQ(closes, c.Inserts);
    if (c.Inserts) {
      // Merged rows add no rows of their own: two units and one merged row raise the count by 2.
      EXPECT_EQ(Dossier("UNITA").RecordCount(), before + c.Units);
      EXPECT_TRUE(Messages().isEmpty());
    } else {
      EXPECT_EQ(Dossier("UNITA").RecordCount(), before);
      // The constant has no final full stop; the message shown does.
      EXPECT_EQ(Messages(), (QStringList{QString::fromUtf8(kSurveySingleUnitRule) + u'.'}));
    }
  }
}

// Numbering continues from the units already there: after five existing ones the new ones become 6
// and 7. Both merged rows follow the second unit in the survey, so only unit 7 receives them.
TEST_F(SurveyImportLogicTest, InsertionCopiesFourFieldsNumbersUnitsAndMergesParcels) {
  ExistingUnits(5);
  SurveyImportLogic& logic = Read(Survey(2, 2), 1);
  ASSERT_TRUE(logic.Insert());
  corvane::TCorvaneTable& units = Dossier("UNITA");
  EXPECT_EQ(units.RecordCount(), 7);
  QStringList added;
  for (units.First(); !units.Eof(); units.Next()) {
    if (Value(units, "DESCRIZIONE").startsWith(QLatin1String("Esistente"))) continue;
    // GRAFFATI holds one line per merged parcel, with sheet, parcel and sub separated by tabs and
    // lines separated by CR LF. The line break becomes "/" here so that the expected text fits on
    // one line.
    added << QStringList{Value(units, "DESCRIZIONE"), Value(units, "FOGLIO"), Value(units, "MAPPALE"),
                         Value(units, "SUB"),         Value(units, "CATEGORIA"), Value(units, "RISCALDATA"),
                         Value(units, "GRAFFATI").replace(QStringLiteral("\r\n"), QStringLiteral("/"))}
                 .join(u'|');
    // Each new row takes its own unique number as its order.
    EXPECT_EQ(Value(units, "ORDINE"), Value(units, "IDUNICO"));
    EXPECT_EQ(Value(units, "GRAFFATITESTO"), DescribeGraffati(Value(units, "GRAFFATI")));
  }
  EXPECT_EQ(added, (QStringList{QString::fromUtf8("Unità immobiliare n. 6|10|100|1|A/2|True|"),
                                QString::fromUtf8("Unità immobiliare n. 7|10|101|1|A/2|True|10\t199\t2/10\t199\t3")}));
  EXPECT_EQ(Services.BusyDepth(), 0);
}

TEST_F(SurveyImportLogicTest, MergedRowOfAnUntickedUnitJoinsTheDossiersLastUnit) {
  ExistingUnits(2);
  SurveyImportLogic& logic = Read(Survey(1, 1), 1);
  logic.Units().First();
  logic.Units().Edit();
  // Unticks only the first row, the unit itself; its merged row keeps its tick and is still
  // carried over.
  logic.Units().FieldByName("IMPORT")->SetAsBoolean(false);
  logic.Units().Post();
  ASSERT_TRUE(logic.Insert());
  corvane::TCorvaneTable& units = Dossier("UNITA");
  // No unit is added, so the last one in the dossier is "Esistente 2", and the merged parcel is
  // written there.
  EXPECT_EQ(units.RecordCount(), 2);
  units.Last();
  EXPECT_EQ(Value(units, "DESCRIZIONE"), QStringLiteral("Esistente 2"));
  EXPECT_EQ(Value(units, "GRAFFATI"), QStringLiteral("10\t199\t2"));
}

TEST_F(SurveyImportLogicTest, HoldersAlreadyKnownOrRepeatedAreSkipped) {
  corvane::TCorvaneTable& subjects = Dossier("SOGGETTI");
  subjects.Append();
  subjects.FieldByName("COGNOME-RAGSOC")->SetAsString("ROSSI");
  subjects.FieldByName("CODFIS")->SetAsString("RSSMRA70A01G702X");
  subjects.Post();
  const int before = subjects.RecordCount();
  SurveyImportLogic& logic =
      Read(Survey(1, 0, {"ROSSI Mario nato a PISA il 01/01/1970", "RSSMRA70A01G702X",
                         "BIANCHI Anna nata a PISA il 02/02/1972", "BNCNNA72B42G702Y",
                         "BIANCHI Anna nata a PISA il 02/02/1972", "BNCNNA72B42G702Y"}),
           2);
  // The repeated BIANCHI is dropped while reading, so three holders give two rows. ROSSI is still
  // listed at this point and is skipped only by Insert, which finds the code in the dossier.
  ASSERT_EQ(logic.Holders()->RecordCount(), 2);
  ASSERT_TRUE(logic.Insert());
  EXPECT_EQ(subjects.RecordCount(), before + 1);
  // Also moves the table to the new row, which the checks below read.
  ASSERT_TRUE(subjects.Locate("CODFIS", corvane::TVariant(std::string("BNCNNA72B42G702Y")), {}));
  EXPECT_EQ(Value(subjects, "COGNOME-RAGSOC"), QStringLiteral("BIANCHI"));
  EXPECT_EQ(Value(subjects, "NOME"), QStringLiteral("ANNA"));
  // In the code's 72B42, 72 is the year, B is February, and 42 is day 2 plus the 40 added for
  // women.
  EXPECT_EQ(Value(subjects, "SESSO"), QStringLiteral("FEMMINILE"));
  EXPECT_EQ(Value(subjects, "DDINAS"), QStringLiteral("02/02/1972"));  // from the code
  EXPECT_EQ(Value(subjects, "CALCCODICE"), QStringLiteral("False"));
  EXPECT_EQ(Value(subjects, "NAZIONEDIRES"), QStringLiteral("italiana"));
}

TEST_F(SurveyImportLogicTest, SelectAllWorksOnTheCurrentTabAndKeepsTheRow) {
  SurveyImportLogic& logic = Read(Survey(3, 0, {"ROSSI Mario nato a PISA", "RSSMRA70A01G702X"}), 1);
  logic.Units().First();
  logic.Units().Next();
  // The first argument picks the tab, 0 for units and 1 for holders; the second is the tick to
  // set.
  logic.SelectAll(0, false);
  // Checked before Rows is called, because Rows moves the table back to its first row.
  EXPECT_EQ(Value(logic.Units(), "PROG"), QStringLiteral("2"));
  EXPECT_EQ(Rows(logic.Units(), {"IMPORT"}), (QStringList{"False", "False", "False"}));
  EXPECT_EQ(Rows(*logic.Holders(), {"IMPORT"}), (QStringList{"True"}));
  logic.SelectAll(1, false);
  logic.SelectAll(0, true);
  EXPECT_EQ(Rows(logic.Units(), {"IMPORT"}), (QStringList{"True", "True", "True"}));
  EXPECT_EQ(Rows(*logic.Holders(), {"IMPORT"}), (QStringList{"False"}));
  ASSERT_TRUE(logic.Insert());
  EXPECT_EQ(Dossier("UNITA").RecordCount(), 3);
}

TEST_F(SurveyImportLogicTest, AnErrorMidInsertionKeepsEarlierPostsAndRestoresTheDossier) {
  corvane::TCorvaneTable& units = Dossier("UNITA");
  int posts = 0;
  // Each unit is posted twice, once when appended and once for its order. The third post is
  // therefore the second unit's append, and the third unit is never reached.
  units.BeforePost = [&posts](corvane::TDataSet*) {
    if (++posts == 3) throw std::runtime_error("Scrittura rifiutata");
  };
  SurveyImportLogic& logic = Read(Survey(3, 0), 1);
  EXPECT_TRUE(logic.Insert());  // the dialog closes
  // The hook refers to a local counter, while the table lives on in the fixture, so it is removed
  // before the test body ends.
  units.BeforePost = nullptr;
  // The summary from reading is already in the list, so the error is looked for at its end.
  EXPECT_EQ(Messages().last(), QStringLiteral("Scrittura rifiutata."));
  // The refused row must not stay pending, and the table's controls must be enabled again even
  // though the insertion stopped halfway.
  EXPECT_EQ(units.State(), corvane::dsBrowse);
  EXPECT_FALSE(units.ControlsDisabled());
  EXPECT_EQ(Services.BusyDepth(), 0);
  // The first unit was posted twice (append, order), the second failed.
  EXPECT_EQ(units.RecordCount(), 1);
  units.First();
  EXPECT_EQ(Value(units, "MAPPALE"), QStringLiteral("100"));
}

TEST_F(SurveyImportLogicTest, WorkbookSheetsBlocksAndAmounts) {
  SurveyPdfBuilder pdf;
  pdf.Municipality(QStringLiteral("PISA (Codice G702)")).Heading(QStringLiteral("Catasto Fabbricati"));
  pdf.Building({"1", "", "12", "345", "3", "1", "A/2", "3", "5,5 vani", "Euro 2.071,35", "VIA ROMA 5;"});
  // No number, so this parcel 346 is merged into unit 1 on parcel 345.
  pdf.Building({"", "", "12", "346", "", "", "", "", "", "", ""});
  pdf.Municipality(QStringLiteral("LUCCA (Codice E715)")).Heading(QStringLiteral("Catasto Terreni"));
  pdf.Land({"5", "118", "", "", "SEMINATIVO", "1", "2", "3", "Euro 10,50", "Euro 3,20"});
  SurveyImportLogic& logic = Read(pdf.Pages(), 1, false, true);
  ASSERT_TRUE(result_);
  const QString path = Context.TempPath + QStringLiteral("/Visure.XLSX");
  // The fixture's Opener records the path instead of launching a viewer, and must have been called
  // exactly once.
  EXPECT_EQ(opened_, (QStringList{path}));
  EXPECT_TRUE(QFile::exists(path));
  if (const QString grabs = qEnvironmentVariable("ARV_GRAB_DIR"); !grabs.isEmpty())
    QFile::copy(path, grabs + QStringLiteral("/Visure.XLSX"));
  // Builds the workbook again from the same rows so that cells can be checked in memory, without
  // parsing the saved file.
  const TSpreadsheet book = SurveyWorkbook(logic.Units());
  ASSERT_EQ(book.SheetCount(), 2);
  // The checks need a sheet they can address as non-const, hence a copy of the const book.
  TSpreadsheet copy = book;
  TSheet& cf = copy.Sheet(0);
  TSheet& ct = copy.Sheet(1);
  EXPECT_EQ(cf.Name, QStringLiteral("Catasto Fabbricati"));
  EXPECT_EQ(ct.Name, QStringLiteral("Catasto Terreni"));
  EXPECT_EQ(cf.Cell(0, 0).Text, QStringLiteral("COMUNE DI PISA"));
  EXPECT_EQ(cf.Cell(0, 0).FontStyle, kFontBold);
  EXPECT_EQ(cf.Cell(0, 0).BackColor.value_or(0), kColorSilver);
  EXPECT_EQ(cf.Cell(0, 0).FontName, QStringLiteral("Arial"));
  EXPECT_EQ(cf.Cell(0, 0).FontSize, 8);
  ASSERT_EQ(cf.Merges.size(), 1u);
  // The title spans the whole table: 12 columns for buildings, and 10 for land below.
  EXPECT_EQ(cf.Merges[0].LastColumn - cf.Merges[0].FirstColumn + 1, 12);
  ASSERT_EQ(ct.Merges.size(), 1u);
  EXPECT_EQ(ct.Merges[0].LastColumn - ct.Merges[0].FirstColumn + 1, 10);
  EXPECT_EQ(ct.Cell(0, 0).Text, QStringLiteral("COMUNE DI LUCCA"));
  EXPECT_EQ(cf.Cell(2, 0).Text, QStringLiteral("Prog."));
  EXPECT_EQ(cf.Cell(2, 11).Text, QStringLiteral("Graffati"));
  // Row 0 is the title, row 2 the headings and row 3 the first data row. The word "Euro" becomes
  // the currency sign and the Italian number format is kept.
  EXPECT_EQ(cf.Cell(3, 9).Text, QString::fromUtf8("€ 2.071,35"));
  EXPECT_EQ(cf.Cell(3, 8).Text, QStringLiteral("5,5 vani"));
  EXPECT_EQ(cf.Cell(3, 0).Align, TCellAlign::Center);
  EXPECT_EQ(cf.Cell(3, 10).Align, TCellAlign::Left);
  EXPECT_EQ(cf.Cell(3, 9).Align, TCellAlign::Right);
  // The merged row names the parcel of the unit it belongs to, 345, not its own 346. The unit's
  // own cell in that column stays empty.
  EXPECT_EQ(cf.Cell(4, 11).Text, QStringLiteral("Graffato al mappale num. 345"));
  EXPECT_EQ(cf.Cell(3, 11).Text, QString());
  EXPECT_EQ(cf.Cell(4, 3).Borders.Top, 1);
  EXPECT_EQ(ct.Cell(2, 8).Text, QStringLiteral("Ral"));
  EXPECT_EQ(ct.Cell(3, 7).Text, QString::fromUtf8("€ 10,50"));
  // The three area figures 1, 2 and 3 become one text, the first padded to three digits and the
  // others to two.
  EXPECT_EQ(ct.Cell(3, 6).Text, QStringLiteral("001.02.03"));
  EXPECT_EQ(cf.ColumnPixels[10], 380);
  // The dialog sees every row again, in PROG order.
  EXPECT_EQ(Rows(logic.Units(), {"PROG"}), (QStringList{"1", "2", "3"}));
}

// The entry over real files: what the reader finds decides the dialog.
TEST_F(SurveyImportLogicTest, EntryOpensTheDialogOnlyWhenSomethingWasRead) {
  QTemporaryDir dir;
  SurveyPdfBuilder good;
  good.Municipality(QStringLiteral("PISA (Codice G702)")).Heading(QStringLiteral("Catasto Fabbricati"));
  good.Building(Unit("1", "12", "345"));
  const QString goodPath = dir.filePath(QStringLiteral("visura.pdf"));
  ASSERT_TRUE(good.Save(goodPath));
  const QString cut = dir.filePath(QStringLiteral("cut.pdf"));
  {
    QFile f(cut);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The first 200 bytes keep the start of a real PDF but not its end, unlike the next file,
    // which is plain text under a PDF name.
    f.write(good.Pdf().left(200));
  }
  const QString text = dir.filePath(QStringLiteral("testo.pdf"));
  {
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Visura catastale\n");
  }
  const QString locked = dir.filePath(QStringLiteral("locked.pdf"));
  // Makes a copy that needs a password to open. The test requires the qpdf program: if it cannot
  // be started, execute returns a negative value and the test stops here.
  ASSERT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--encrypt"), QStringLiteral("u"),
                                                       QStringLiteral("o"), QStringLiteral("256"),
                                                       QStringLiteral("--"), goodPath, locked}),
            0);
  // The unreadable files all end the same way: no dialog, a false result and the "no data"
  // message, which appears for the locked file even in silent mode.
  const struct {
    QString Path;
    bool Silent;
    bool Result;
    int Dialogs;
    const char* Message;
  } cases[] = {
      {goodPath, false, true, 1, "Operazione terminata. E' stata importata un'unità immobiliare."},
      {goodPath, true, true, 1, ""},
      {cut, false, false, 0, "Nessun dato disponibile nel file selezionato."},
      {text, false, false, 0, "Nessun dato disponibile nel file selezionato."},
      {locked, true, false, 0, "Nessun dato disponibile nel file selezionato."},
  };
  for (const auto& c : cases) {
    Services.ClearCalls();
    int dialogs = 0;
    // Starts at -1 so that a callback that never ran cannot be mistaken for one that saw zero
    // units.
    int unitsAfter = -1;
    const bool result =
        ImportCadastralSurvey(Context, Services, c.Path, &Dossier("UNITA"), &Dossier("SOGGETTI"), false, 1, c.Silent,
                              [&](SurveyImportLogic& Logic) {
                                ++dialogs;
                                unitsAfter = Logic.Units().RecordCount();  // "Annulla": nothing inserted
                              });
    EXPECT_EQ(result, c.Result) << c.Path.toStdString();
    EXPECT_EQ(dialogs, c.Dialogs) << c.Path.toStdString();
    const QString message = QString::fromUtf8(c.Message);
    EXPECT_EQ(Messages(), message.isEmpty() ? QStringList() : QStringList{message}) << c.Path.toStdString();
    if (c.Dialogs > 0) {
      EXPECT_EQ(unitsAfter, 1);
    }
  }
  // The callback only counts and never calls Insert, so the runs above must leave the dossier
  // empty.
  EXPECT_EQ(Dossier("UNITA").RecordCount(), 0);
  // Without a units table the dialog never shows.
  int dialogs = 0;
  // The reading itself succeeds, so the result is true even though there is no table to insert
  // into.
  EXPECT_TRUE(ImportCadastralSurvey(Context, Services, goodPath, nullptr, nullptr, false, 1, true,
                                    [&](SurveyImportLogic&) { ++dialogs; }));
  EXPECT_EQ(dialogs, 0);
}

}  // namespace
}  // namespace arv
