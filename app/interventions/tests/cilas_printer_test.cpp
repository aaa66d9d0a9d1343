// The CILAS print of a seeded dossier: its answer tables filled into the
// shipped forms, joined into the day's document, read back with qpdf.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>

#include "app/interventions/cilas_printer.h"
#include "app/store/app_context.h"
#include "app/store/cilas_subject_rows.h"
#include "app/testing/fake_app_services.h"
#include "cilas_fixture.h"
#include "cilas_forms_fixture.h"

namespace arv::interventions {
namespace {

// Prints a dossier's CILAS answers and reads the finished PDF back. CILASMODELLO fills the main
// form and the copies in CILASSOGGETTI fill the annex form; the filled forms are renumbered,
// joined, stored in the dossier folder under the day's date and opened through the services. The
// fake services fix the clock and record dialogs and opened files, so a test can change answers in
// the tables, print, and check both the document and what the user was told. The first two tests
// check value conversion and message text without a dossier.
TEST(CilasPrintedValueTest, EachKindOfRowWritesItsValue) {
  struct Case {
    int Tipo;
    const char* TipoCampo;
    const char* Risposta;
    const char* Printed;
  } cases[] = {
      {3, "", "10", "Yes"},
      {3, "", "01", "No"},
      {3, "", "", "No"},
      {3, "", "11", "No"},
      {2, "D", "07/11/2023", "07112023"},
      {2, "D", "", ""},
      {2, "M", "Via Roma 1\r\nsecondo piano", "Via Roma 1\r\nsecondo piano"},
      {2, "N", "1234,50", "1234,50"},
      {2, "C", " 22/100 ", " 22/100 "},
  };
  // For type 3 only 10 prints Yes; 01, the empty answer and the contradictory 11 print No. For
  // type 2 a D field loses its slashes, so 07/11/2023 becomes 07112023, while M, N and C pass
  // unchanged, with line breaks, outer spaces and the slash of 22/100 kept.
  for (const Case& c : cases)
    EXPECT_EQ(CilasPrintedValue(c.Tipo, QLatin1String(c.TipoCampo), QString::fromUtf8(c.Risposta)),
              QLatin1String(c.Printed))
        << c.Tipo << c.TipoCampo << " " << c.Risposta;
}

// A blank line follows the heading, then one dash line for each name with no line break after the
// last. The final period seen in the dialog tests is added when the text is shown.
TEST(CilasPrintedValueTest, TheMissingFieldsMessage) {
  EXPECT_EQ(CilasMissingFieldsText({QStringLiteral("TESTO_950"), QStringLiteral("CHECK_7")}),
            QStringLiteral("Campi non trovati:\r\n\r\n- TESTO_950\r\n- CHECK_7"));
}

class CilasPrinterTest : public CilasTest {
 protected:
  void SetUp() override {
    CilasTest::SetUp();
    // The document is named after this day, so a fixed clock makes the name 2023.11.07
    // predictable.
    Services.SetNow(QDateTime(QDate(2023, 11, 7), QTime(9, 30)));
    QSettings ini(AppContext::SystemIniPath(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("SOFTWARE/Zelcor/arvSuperbonus/PdfAuthor"), QStringLiteral("Studio Tecnico Rossi"));
    ini.setValue(QStringLiteral("SOFTWARE/Zelcor/arvSuperbonus/PdfProducer"), QStringLiteral("Rossi & Bianchi"));
    // Writes the settings to disk now, so that a reader opening the same ini file finds them.
    ini.sync();
    // DATI is set before Fill, which is how Como reaches TESTO_1, the first field of the main
    // form.
    SetDati({{"TIPOLOGIA", int32_t(1)}, {"COMUNE", std::string("Como")}});
    ASSERT_TRUE(Fill());
  }

  // Tabs counts the forms wanted: 1 is the main form alone, 2 adds annex copy 1, 3 adds copy 2 as
  // well. A new printer is made for each call, so two prints share only the tables, folders and
  // services.
  QString Print(int Tabs) {
    CilasPrinter printer({Doc->CorvaneSessionPRATICA, Dossier(), QString::fromStdString(System()),
                          QString::fromStdString(Temp()), Tabs},
                         Services);
    return printer.PrintCilas();
  }
  QString Expected() const { return QString::fromStdString(Dossier()) + QStringLiteral("/2023.11.07.CILA Superbonus.PDF"); }
  QString Form(const char* Name) const { return QString::fromStdString(System()) + QStringLiteral("/CILAS/") + QLatin1String(Name); }

  // RISPOSTA of the row of Field in copy Copy (0: CILASMODELLO).
  void SetAnswer(int Copy, const std::string& Field, const std::string& Value) {
    corvane::TCorvaneTable t(nullptr);
    // Declared after the table, so it is destroyed first and closes the table on the early return
    // as well as at the end.
    TableClosedAtEnd closed{t};
    OpenDossierTable(t, Doc->CorvaneSessionPRATICA, Dossier(), Copy == 0 ? "CILASMODELLO" : "CILASSOGGETTI", "", false);
    for (t.First(); !t.Eof(); t.Next()) {
      // The annex copies share one table and repeat the same field names, so IDMODELLO has to
      // match before NOMECAMPO is compared.
      if (Copy != 0 && t.FieldByName("IDMODELLO")->AsLargeInt() != Copy) continue;
      if (t.FieldByName("NOMECAMPO")->AsString() != Field) continue;
      t.Edit();
      t.FieldByName("RISPOSTA")->SetAsString(Value);
      t.Post();
      return;
    }
    // Reached only when no row matched. It fails the test but returns from this helper alone, so
    // the calling test runs on.
    FAIL() << "no row " << Field;
  }
  // Needed for copy 2 only: the tests set answers in copy 1 straight after SetUp.
  void AppendCopy(int Copy) {
    corvane::TCorvaneTable t(nullptr);
    TableClosedAtEnd closed{t};
    OpenDossierTable(t, Doc->CorvaneSessionPRATICA, Dossier(), "CILASSOGGETTI", "", false);
    AppendCilasSubjectRows(t, Copy, QString(), System());
  }
  QStringList Dialogs() const { return Services.DialogTexts(); }
  QStringList Opened() const {
    QStringList out;
    // Kept in the order of the calls and with repeats, so opening the same document twice gives
    // two entries.
    for (const FakeCall& c : Services.Calls())
      if (c.Name == QLatin1String("OpenFile")) out << c.Text;
    return out;
  }
  // What the print may leave: only the day's document in the working folder.
  void ExpectNothingIntermediate() {
    for (const QString& file : FilesUnder(QString::fromStdString(Root.Path()))) {
      EXPECT_FALSE(file.contains(QLatin1String("MODELLO_"))) << file.toStdString();
      EXPECT_FALSE(file.contains(QLatin1String("CILAS-"))) << file.toStdString();
      EXPECT_FALSE(file.endsWith(QLatin1String(".part"))) << file.toStdString();
    }
    // An empty CILAS-* folder holds no file for the loop above to find, so folders are looked for
    // separately.
    EXPECT_TRUE(QDir(QString::fromStdString(Temp())).entryList({QStringLiteral("CILAS-*")}, QDir::Dirs).isEmpty());
  }
  QStringList DossierPdfs() const {
    return QDir(QString::fromStdString(Dossier())).entryList({QStringLiteral("*.PDF"), QStringLiteral("*.pdf")}, QDir::Files);
  }

  FakeAppServices Services;
};

TEST_F(CilasPrinterTest, TwoAnnexCopiesFollowTheMainFormWithNamesRunningAcrossAll) {
  AppendCopy(2);
  SetAnswer(1, "TESTO_1", "PRIMA COPIA");
  SetAnswer(2, "TESTO_1", "SECONDA COPIA");
  ASSERT_EQ(Print(3), Expected());

  // The sizes are read from the forms themselves, so the test does not depend on how many fields
  // they have.
  const size_t main = ReadCilasFields(Form("MODELLO.PDF")).size(), annex = ReadCilasFields(Form("SOGGETTI.PDF")).size();
  ASSERT_GT(main, 0u);
  ASSERT_GT(annex, 0u);
  const std::vector<CilasPdfField> fields = ReadCilasFields(Expected());
  ASSERT_EQ(fields.size(), main + 2 * annex);
  QSet<QString> names;
  for (size_t i = 0; i < fields.size(); ++i) {
    // Numbers start at 1, fill seven digits and run on through the three forms for boxes and text
    // alike: the field at index 11 ends in 0000012.
    const QString expected =
        QStringLiteral("%1%2").arg(QLatin1String(fields[i].Check ? "CHECK_" : "TESTO_")).arg(int(i + 1), 7, 10, QLatin1Char('0'));
    EXPECT_EQ(fields[i].Name, expected);
    names.insert(fields[i].Name);
  }
  // A set drops duplicates, so equal sizes mean that no name occurs twice.
  EXPECT_EQ(size_t(names.size()), fields.size());
  // The main form first (its first field the municipality), then copy 1, then copy 2.
  EXPECT_EQ(fields[0].Value, QStringLiteral("Como"));
  // TESTO_1 is the third field of the annex form, hence the offset 2 past the main form and, for
  // copy 2, past one annex more.
  EXPECT_EQ(fields[main + 2].Value, QStringLiteral("PRIMA COPIA"));
  EXPECT_EQ(fields[main + annex + 2].Value, QStringLiteral("SECONDA COPIA"));

  EXPECT_EQ(Opened(), QStringList{Expected()});
  EXPECT_TRUE(Dialogs().isEmpty()) << Dialogs().join(QLatin1Char('|')).toStdString();
  ExpectNothingIntermediate();
}

TEST_F(CilasPrinterTest, AnswersAreWrittenAsTheirRowsSay) {
  SetAnswer(0, "CHECK_73", "10");
  SetAnswer(0, "CHECK_74", "01");
  SetAnswer(0, "CHECK_32", "");
  SetAnswer(0, "TESTO_3", "07/11/2023");
  SetAnswer(0, "TESTO_49", "Cappotto termico e sostituzione degli infissi, così come da progetto");
  ASSERT_EQ(Print(1), Expected());
  // The main form alone: its fields in the template's order, renumbered.
  const std::vector<CilasPdfField> form = ReadCilasFields(Form("MODELLO.PDF"));
  const std::vector<CilasPdfField> printed = ReadCilasFields(Expected());
  // Has to hold before a position in the template can be used as an index into the printed fields.
  ASSERT_EQ(printed.size(), form.size());
  // The printed fields have new names, so a field is looked up by its template name and taken from
  // the same position in the print. ADD_FAILURE is used because a fatal assertion cannot stand in
  // a lambda that returns a value.
  const auto value = [&](const char* Field) -> CilasPdfField {
    for (size_t i = 0; i < form.size(); ++i)
      if (form[i].Name == QLatin1String(Field)) return printed[i];
    ADD_FAILURE() << Field;
    return {};
  };
  struct Case {
    const char* Field;
    const char* Value;
    const char* State;
  } cases[] = {{"CHECK_73", "Yes", "Yes"},
               {"CHECK_74", "No", "Off"},
               {"CHECK_32", "No", "Off"},
               {"TESTO_3", "07112023", ""},
               {"TESTO_49", "Cappotto termico e sostituzione degli infissi, così come da progetto", ""},
               {"TESTO_1", "Como", ""}};
  // Text fields have no appearance state, so theirs is expected empty. TESTO_1 was not set here
  // and still holds the seeded municipality.
  for (const Case& c : cases) {
    const CilasPdfField f = value(c.Field);
    EXPECT_EQ(f.Value, QString::fromUtf8(c.Value)) << c.Field;
    EXPECT_EQ(f.State, QLatin1String(c.State)) << c.Field;
  }
}

TEST_F(CilasPrinterTest, TheDaysDocumentIsReplacedAndCarriesItsInformation) {
  ASSERT_EQ(Print(2), Expected());
  SetAnswer(0, "TESTO_1", "Lecco");
  // The same day gives the same file name, so the second print has to replace the first document
  // rather than add one.
  ASSERT_EQ(Print(2), Expected());
  EXPECT_EQ(DossierPdfs(), QStringList{QStringLiteral("2023.11.07.CILA Superbonus.PDF")});
  EXPECT_EQ(ReadCilasFields(Expected()).front().Value, QStringLiteral("Lecco"));
  EXPECT_EQ(Opened(), (QStringList{Expected(), Expected()}));
  ExpectNothingIntermediate();

  const QMap<QString, QString> info = ReadPdfInformation(Expected());
  EXPECT_EQ(info.value(QStringLiteral("Title")), QStringLiteral("CILA Superbonus"));
  EXPECT_EQ(info.value(QStringLiteral("Creator")), QStringLiteral("Arvenia Superbonus"));
  EXPECT_EQ(info.value(QStringLiteral("Author")), QStringLiteral("Studio Tecnico Rossi"));
  // The ampersand has to come through both the ini file and the PDF unchanged.
  EXPECT_EQ(info.value(QStringLiteral("Producer")), QStringLiteral("Rossi & Bianchi"));
  EXPECT_TRUE(ReadNeedAppearances(Expected()));
}

TEST_F(CilasPrinterTest, AFieldTheFormLacksIsToldAndEveryOtherValueIsFilled) {
  {
    // The inner block closes the table before the print needs it.
    corvane::TCorvaneTable t(nullptr);
    TableClosedAtEnd closed{t};
    OpenDossierTable(t, Doc->CorvaneSessionPRATICA, Dossier(), "CILASMODELLO", "", false);
    Append(t, {{"PADRE", int32_t(1)}, {"ORDINE", int32_t(99)}, {"TIPO", int32_t(2)}, {"DESCRIZIONE", std::string("Altro")},
               {"NOMECAMPO", std::string("TESTO_950")}, {"TIPOCAMPO", std::string("C")}, {"RISPOSTA", std::string("x")}});
  }
  SetAnswer(1, "TESTO_1", "COPIA");
  ASSERT_EQ(Print(2), Expected());
  EXPECT_EQ(Dialogs(), QStringList{QStringLiteral("Campi non trovati:\r\n\r\n- TESTO_950.")});
  const std::vector<CilasPdfField> fields = ReadCilasFields(Expected());
  const size_t main = ReadCilasFields(Form("MODELLO.PDF")).size();
  // Guards the index main + 2 and shows that the annex was joined despite the unknown field.
  ASSERT_GT(fields.size(), main + 2);
  EXPECT_EQ(fields[0].Value, QStringLiteral("Como"));
  EXPECT_EQ(fields[main + 2].Value, QStringLiteral("COPIA"));
}

TEST_F(CilasPrinterTest, AMissingAnnexFormLeavesTheMainFormAlone) {
  ASSERT_TRUE(QFile::remove(Form("SOGGETTI.PDF")));
  const size_t main = ReadCilasFields(Form("MODELLO.PDF")).size();
  // Two tabs ask for the annex too; the print still succeeds, with the main form only.
  ASSERT_EQ(Print(2), Expected());
  EXPECT_EQ(ReadCilasFields(Expected()).size(), main);
  // The user is told which form is missing, yet the document is opened all the same.
  EXPECT_EQ(Dialogs(), QStringList{QStringLiteral("Impossibile compilare il modulo SOGGETTI.PDF.")});
  EXPECT_EQ(Opened(), QStringList{Expected()});
  ExpectNothingIntermediate();
}

TEST_F(CilasPrinterTest, WithNeitherFormNothingIsMadeOrOpened) {
  ASSERT_TRUE(QFile::remove(Form("SOGGETTI.PDF")));
  ASSERT_TRUE(QFile::remove(Form("MODELLO.PDF")));
  // Three tabs ask for two annex copies, but the missing annex form is named only once in the
  // message.
  EXPECT_EQ(Print(3), QString());
  // Shown with the message boxes' final period.
  EXPECT_EQ(Dialogs(), QStringList{QStringLiteral("Impossibile compilare il modulo MODELLO.PDF\r\n"
                                                  "Impossibile compilare il modulo SOGGETTI.PDF\r\n\r\n"
                                                  "Il documento CILA Superbonus non è stato creato.")});
  EXPECT_TRUE(Opened().isEmpty());
  EXPECT_TRUE(DossierPdfs().isEmpty());
  ExpectNothingIntermediate();
}

TEST_F(CilasPrinterTest, WithoutATemporaryFolderNothingIsWritten) {
  // Built by hand because Print passes the fixture's temporary folder, and here that path has to
  // be empty.
  CilasPrinter printer({Doc->CorvaneSessionPRATICA, Dossier(), QString::fromStdString(System()), QString(), 2},
                       Services);
  EXPECT_EQ(printer.PrintCilas(), QString());
  EXPECT_EQ(Dialogs(), QStringList{QStringLiteral("Impossibile creare la cartella temporanea della stampa.")});
  EXPECT_TRUE(Opened().isEmpty());
  EXPECT_TRUE(DossierPdfs().isEmpty());
  // A path built on an empty folder name could end up in the current directory, so that is
  // searched as well.
  EXPECT_TRUE(QDir::current().entryList({QStringLiteral("CILAS-*"), QStringLiteral("MODELLO_*")}).isEmpty());
}

TEST_F(CilasPrinterTest, TwoPrintsDoNotShareTheirIntermediateFiles) {
  // A stale file of the old fixed name in the shared temporary folder is
  // neither used nor removed.
  const QString stale = QString::fromStdString(Temp()) + QStringLiteral("/MODELLO_0.PDF");
  QFile f(stale);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not a form");
  f.close();
  ASSERT_EQ(Print(1), Expected());
  // A proper value shows that the text file named MODELLO_0.PDF was not taken for a filled form.
  // The general check for leftovers is not used here, as it would object to this very file.
  EXPECT_EQ(ReadCilasFields(Expected()).front().Value, QStringLiteral("Como"));
  EXPECT_TRUE(QFile::exists(stale));
}

}  // namespace
}  // namespace arv::interventions
