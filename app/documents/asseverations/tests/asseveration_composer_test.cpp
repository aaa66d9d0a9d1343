/*
 * Composes sworn statements from a real dossier folder and small RTF templates, then compares the
 * control's text, the names of the part files saved and the files left in the temporary folder.
 * The fixture's hook records each saved part, and a test can use the same hook to disturb a run
 * midway. Template texts begin with P1, P2 or P3, so the result shows which parts were used and in
 * what order. The later fixture runs the whole print and checks what a failed run leaves behind.
 */
#include "app/documents/asseverations/asseveration_composer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>

#include "app/documents/asseverations/asseveration_placeholders.h"
#include "app/documents/print/report_routines.h"
#include "asseveration_fixture.h"
#include "child_lock.h"
#include "engine/storage/os_file.h"

namespace arv {
namespace {

// The filler of an amount that is zero or has no value, as AmountFormat defines it.
constexpr const char* kSpaces13 = "             ";

class ComposerTest : public AsseverationTest {
 protected:
  // The base comes first because it builds the dossier that SetProfessional edits. The hook keeps
  // only the file name, so expectations do not depend on where the temporary folder is.
  void SetUp() override {
    AsseverationTest::SetUp();
    SetAsseverationPartSaved([this](const QString& File) {
      Saved << QFileInfo(File).fileName();
      if (OnSaved) OnSaved(File);
    });
    SetProfessional({{"COGNOME-RAGSOC", "VERDI"}, {"NOME", "LUCA"}, {"SESSO", "MASCHILE"}});
  }
  // The hook holds a pointer to this fixture, so it is removed before the fixture goes away.
  void TearDown() override {
    SetAsseverationPartSaved({});
    AsseverationTest::TearDown();
  }
  // Three templates of Annex made of the texts given.
  void Templates(int Annex, const QString& General, const QString& Unit, const QString& Closing) {
    WriteTemplate(Annex, 1, PlainRtf(QStringLiteral("P1 ") + General));
    WriteTemplate(Annex, 2, PlainRtf(QStringLiteral("P2 ") + Unit));
    WriteTemplate(Annex, 3, PlainRtf(QStringLiteral("P3 ") + Closing));
  }
  // Kind's sworn statement composed into the form's control; its text.
  QString Compose(int Kind) {
    // The second argument is the S.A.L. number: kind 10 gives 3 (final), 12 gives 1 and 13 gives
    // 2. Tests of kind 10 write the templates of annex 1, those of 12 and 13 the templates of
    // annex 2.
    PrintFormLogic& form = Show(Kind);
    ComposeAsseveration(form, Kind == 10 ? 3 : Kind - 11);
    return form.Toc1.Text();
  }
  // A condominium of three units; their ids.
  std::vector<int64_t> Condominium() {
    // The braces evaluate their elements from left to right, so the units get ORDINE 1, 2 and 3
    // and the ids come back in that order.
    SetDati({{"TIPOLOGIA", int32_t(1)}});
    return {AddUnit({{"FOGLIO", "11"}, {"MAPPALE", "101"}, {"SUB", "1"}}),
            AddUnit({{"FOGLIO", "22"}, {"MAPPALE", "202"}, {"SUB", "2"}}),
            AddUnit({{"FOGLIO", "33"}, {"MAPPALE", "303"}, {"SUB", "3"}})};
  }
  QStringList RunFiles() const {
    QStringList out;
    for (const QString& f : TempFiles())
      if (f.startsWith(QLatin1String("TEMP"))) out << f;
    return out;
  }

  // Grows over all the Compose calls of a test; nothing clears it between two runs.
  QStringList Saved;
  // Called after the name is recorded, so a part whose hook causes a later failure still appears
  // in Saved.
  std::function<void(const QString&)> OnSaved;
};

// The second unit has no intervention and gets no part, and the common work with unit 0 adds none.
// The second unit part is named "TEMP2 (1).RTF" because the first is still in the folder while the
// run goes on; at the end both are gone.
TEST_F(ComposerTest, UnitPartsFollowTheUnitsWithInterventions) {
  const std::vector<int64_t> units = Condominium();
  AddWork("TRAINATI1", units[0]);
  AddWork("TRAINATI6", units[2]);
  AddWork("TRAINATICOMUNI1", 0);
  Templates(2, QStringLiteral("inizio"), QStringLiteral("$UNITA.FOGLIO$/$UNITA.MAPPALE$"), QStringLiteral("fine"));
  const QString text = Compose(12);
  EXPECT_EQ(Saved, QStringList({"TEMP1.RTF", "TEMP2.RTF", "TEMP2 (1).RTF", "TEMP3.RTF"}));
  EXPECT_EQ(text, QStringLiteral("P1 inizio\nP2 11/101\nP2 33/303\nP3 fine\n"));
  EXPECT_EQ(RunFiles(), QStringList());
}

// The only work belongs to unit 0, the common parts, so the unit template is not used even though
// three units exist.
TEST_F(ComposerTest, NoUnitWithInterventionsGivesOpeningAndClosingOnly) {
  Condominium();
  AddWork("ECOBONUS1", 0);
  Templates(1, QStringLiteral("inizio"), QStringLiteral("unita"), QStringLiteral("fine"));
  EXPECT_EQ(Compose(10), QStringLiteral("P1 inizio\nP3 fine\n"));
  EXPECT_EQ(Saved, QStringList({"TEMP1.RTF", "TEMP3.RTF"}));
}

TEST_F(ComposerTest, SingleFamilyGivesOneCommonPartFromDati) {
  SetDati({{"TIPOLOGIA", int32_t(2)},
           {"TRAINATIINFISSI", "Finestre in PVC"},
           {"TRAINATIRISPARMIOINFISSI", 1500.0},
           {"TRAINATIBUILDING2", true},
           {"FOTOVOLTAICOKW", 4.5}});
  AddUnit({{"FOGLIO", "9"}, {"MAPPALE", "77"}, {"SUB", "4"}, {"INFISSI", "non letto"}});
  Templates(2, QStringLiteral("inizio"),
            QStringLiteral("[$UNITA.FOGLIO$][$UNITA.MAPPALE$][$UNITA.SUB$][$UNITA-SOGGETTIBENEFICIARI$] "
                           "$TRAINATI-INFISSI$ $TRAINATI-RISPARMIOINFISSI$ $TRAINATI-FOTOVOLTAICOKW$ $CHECKUNITA1$$CHECKUNITA2$"
                           "$CHECKUNITA4$$CHECKUNITA16$$CHECKUNITA17$"),
            QStringLiteral("fine"));
  const QString text = Compose(13);
  EXPECT_EQ(Saved, QStringList({"TEMP1.RTF", "TEMP2.RTF", "TEMP3.RTF"}));
  EXPECT_EQ(text, QStringLiteral("P1 inizio\nP2 [][][][] Finestre in PVC 1.500,00 4,50 "
                                 "\uF06F \uF0FE \uF0FE \uF0FE \uF06F \nP3 fine\n"));
}

TEST_F(ComposerTest, UnitPartReadsTheUnitsWorksAndSwornRow) {
  const std::vector<int64_t> units = Condominium();
  const int64_t a = AddSubject("ROSSI", "MARIO", "RSSMRA70A01A794X"), b = AddSubject("NERI", "ADA", "NREDAA80A41A794Z");
  {
    corvane::TCorvaneTable table(nullptr);
    OpenDossierTable(table, Doc->CorvaneSessionPRATICA, Work(), "UNITA", "", false);
    ASSERT_TRUE(table.Locate("IDUNICO", corvane::TVariant(int32_t(units[1])), {}));
    Edit(table, {{"IDSOGGETTIBENEFICIARI", std::to_string(a) + "<50>;" + std::to_string(b) + "<50>"},
                 {"INFISSI", "Serramenti"}, {"BUILDING3", true}, {"ACCUMULOKW", 2.0}});
  }
  // Net 1000 plus VAT 100 is the 1.100,00 expected for TRAINATI8-SALFINALE.
  AddWork("TRAINATI8", units[1], {{"SALFINALEIMPONIBILE", 1000.0}, {"SALFINALEIVA", 100.0}});
  AddWork("TRAINATI11", units[1]);
  AddWork("TRAINATI8", units[2]);
  // The 50 for TRAINATI2 must come out blank, because the unit has no TRAINATI2 intervention; 2200
  // is printed because TRAINATI8 is there.
  AddSworn(3, units[1], {{"TRAINATI8-IMPORTOLAVORIIVATO", 2200.0}, {"TRAINATI2-IMPORTOLAVORIIVATO", 50.0},
                         {"TRAINATI-SAL", 700.0}});
  // A row of S.A.L. 2, which the final statement must ignore; its 9 would show up if the
  // restriction on IDSAL were lost.
  AddSworn(2, units[2], {{"TRAINATI8-IMPORTOLAVORIIVATO", 9.0}});
  Templates(1, QStringLiteral("inizio"),
            QStringLiteral("[$UNITA-SOGGETTIBENEFICIARI$][$TRAINATI-INFISSI$][$TRAINATI8-IMPORTOLAVORIIVATO$]"
                           "[$TRAINATI2-IMPORTOLAVORIIVATO$][$TRAINATI8-SALFINALE$][$TRAINATI-SALFINALE$]"
                           "[$TRAINATI-POTENZAANTE$][$TRAINATI-ACCUMULOKW$]"
                           "$CHECKUNITA1$$CHECKUNITA4$$CHECKUNITA4bis$$CHECKUNITA14$$CHECKUNITA17$$CHECKUNITA20$$CHECKUNITA21$"),
            QStringLiteral("fine"));
  const QString blank = QString::fromLatin1(kSpaces13);
  // Unit 3 has no sworn row of the final S.A.L.: its amounts are blanks.
  EXPECT_EQ(Compose(10),
            QStringLiteral("P1 inizio\nP2 [RSSMRA70A01A794X - NREDAA80A41A794Z][Serramenti][2.200,00][") + blank +
                QStringLiteral("][1.100,00][700,00][") + blank +
                QStringLiteral("][2,00]\uF0FE \uF0FE \uF0FE \uF0FE \uF0FE \uF0FE \uF0FE \nP2 [") +
                QString(30, QLatin1Char(' ')) + QStringLiteral("][][") + blank + QStringLiteral("][") + blank +
                QStringLiteral("][") + blank + QStringLiteral("][") + blank + QStringLiteral("][") + blank +
                QStringLiteral("][") + blank +
                QStringLiteral("]\uF0FE \uF06F \uF06F \uF06F \uF06F \uF06F \uF06F \nP3 fine\n"));
}

// Common and private amounts are added and printed as private: 1000 + 250 = 1.250,00 and 400 + 100
// = 500,00, with blanks for the common ones. The 99999 stands in the row of S.A.L. 1 and must not
// reach this statement of S.A.L. 2. No emission date is set, so the blank date pattern is printed.
TEST_F(ComposerTest, SingleFamilyReportsCommonAmountsAsPrivate) {
  SetDati({{"TIPOLOGIA", int32_t(3)}});
  AddUnit({{"FOGLIO", "9"}, {"MAPPALE", "77"}, {"SUB", "4"}});
  AddSworn(2, 0, {{"PARTICOMUNI-TOTALEIVATO", 1000.0}, {"PARTICOMUNI-SAL", 400.0},
                  {"PARTIPRIVATE-TOTALEIVATO", 250.0}, {"PARTIPRIVATE-SAL", 100.0}});
  AddSworn(1, 0, {{"PARTICOMUNI-SAL", 99999.0}});
  const QString line = QStringLiteral(
      "[$PARTICOMUNI.TOTALEIVATO$][$PARTIPRIVATE.TOTALEIVATO$][$PARTICOMUNI.SAL$][$PARTIPRIVATE.SAL$]"
      "[$ASSEVERAZIONE.SAL$][$PARTIPRIVATE.SAL2$][$SAL-DATA$][$SAL-NUMERO$]");
  Templates(2, line + QStringLiteral("\n$DATI-CATASTALI-ENEA-UNI$|$DATI-CATASTALI-ENEA-COND$"), QStringLiteral("u"),
            QStringLiteral("fine"));
  // The expected text comes from the resolver itself. The two assertions keep the comparison
  // meaningful: an empty result or an unresolved placeholder would otherwise match a composition
  // that did nothing. CR LF becomes LF because the control's text separates paragraphs with LF.
  QString expectedUnits = PlaceholderResolver().ResolvePlaceholder(*Doc, QStringLiteral("$DATI-CATASTALI-ENEA-UNI$"));
  ASSERT_FALSE(expectedUnits.isEmpty());
  expectedUnits.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  ASSERT_NE(expectedUnits, QStringLiteral("$DATI-CATASTALI-ENEA-UNI$"));
  const QString text = Compose(13);
  const QString blank = QString::fromLatin1(kSpaces13);
  EXPECT_TRUE(text.startsWith(QStringLiteral("P1 [") + blank + QStringLiteral("][1.250,00][") + blank +
                              QStringLiteral("][500,00][500,00][500,00][    /   /    ][2]\n") + expectedUnits +
                              QStringLiteral("|\n")))
      << text.toStdString();
}

// Here the common 400 stays common and only the overall amount adds the private 100, giving
// 500,00. TRAINATICOMUNI3 has no work and prints blanks, while a dispersing surface of 0 still
// prints 0,00. The single units' cadastral data are removed, leaving empty brackets.
TEST_F(ComposerTest, CondominiumKeepsCommonAmountsAndDeletesTheSingleUnitData) {
  const std::vector<int64_t> units = Condominium();
  AddWork("TRAINATICOMUNI2", 0);
  AddWork("ECOBONUS2", 0);
  AddSworn(1, 0, {{"PARTICOMUNI-TOTALEIVATO", 1000.0}, {"PARTICOMUNI-SAL", 400.0}, {"PARTIPRIVATE-SAL", 100.0},
                  {"TRAINATICOMUNI2-IMPORTOLAVORIIVATO", 321.0}, {"ECOBONUS2-SAL", 55.0}});
  // Day 45000 of the date count is 15/03/2023, the text expected for SAL-DATA.
  SetDati({{"DATAEMISSIONESAL1", corvane::TVariant::FromDateTime(45000)}, {"CLASSEANTE", "B"},
           {"SUPLORDADISPERDENTE", 0.0}, {"ECOBONUS2RISPARMIOIMPIANTI", 12.0}});
  Templates(2,
            QStringLiteral("[$PARTICOMUNI.SAL$][$ASSEVERAZIONE.SAL1$][$TRAINATICOMUNI2-IMPORTOLAVORIIVATO$]"
                           "[$TRAINATICOMUNI3-IMPORTOLAVORIIVATO$][$ECOBONUS2-SAL$][$ECOBONUS2-RISPARMIOIMPIANTI$]"
                           "[$ECOBONUS1-RISPARMIO$][$DATI.CLASSEANTE$][$DATI.SUPLORDADISPERDENTE$][$SAL-DATA$]"
                           "[$DATI-CATASTALI-ENEA-UNI$]$CHECKCOMUNI2$$CHECKCOMUNI3$$CHECK7$$CHECK1$$CHECK3$"),
            QStringLiteral("u"), QStringLiteral("fine"));
  const QString text = Compose(12);
  const QString blank = QString::fromLatin1(kSpaces13);
  EXPECT_TRUE(text.startsWith(QStringLiteral("P1 [400,00][500,00][321,00][") + blank + QStringLiteral("][55,00][12,00][") +
                              blank + QStringLiteral("][classe B][0,00][15/03/2023][]\uF0FE \uF06F \uF0FE \uF0FE \uF06F \n")))
      << text.toStdString();
}

// When the professional drew up both certificates one sentence covers them; as soon as one author
// differs, each certificate gets its own line.
TEST_F(ComposerTest, CertificateAuthors) {
  SetDati({{"TIPOLOGIA", int32_t(2)}});
  Templates(1, QStringLiteral("APE $APE-ANTE-POST-INTERVENTI$"), QStringLiteral("u"), QStringLiteral("fine"));
  SetMember("REDATTORE APE ANTE INTERVENTO", {{"TECNICOREDATTORE", true}});
  SetMember("REDATTORE APE POST INTERVENTO", {{"TECNICOREDATTORE", true}});
  EXPECT_TRUE(Compose(10).startsWith(QStringLiteral("P1 APE redatti da me medesimo\n")));

  SetMember("REDATTORE APE POST INTERVENTO",
            {{"TECNICOREDATTORE", false}, {"TITOLOPROFESSIONALE", "Ing."}, {"NOMINATIVO", "Carla Neri"}});
  EXPECT_TRUE(Compose(10).startsWith(QStringLiteral("P1 APE redatti da:\nAPE ante intervento: da me medesimo\n"
                                                    "APE post intervento: Ing. Carla Neri\n")));
}

// The empty line between the two uses takes no number, so B2 is second, and without a second
// column it has no amount. The missing PEC becomes 15 spaces and the ceiling of 0 becomes the 13
// of an amount.
TEST_F(ComposerTest, PolicyUsesAndPaddedProfessionalData) {
  SetDati({{"TIPOLOGIA", int32_t(2)}});
  SetProfessional({{"ASSICURAZIONESBUTILIZZO", "A1\t500000\r\n\r\nB2"}, {"ASSICURAZIONESBGIAUSED", true},
                   {"ASSICURAZIONESBMASSIMALE", 0.0}});
  Templates(2, QStringLiteral("$PROFESSIONISTA.ASSICURAZIONESBUTILIZZO$|$PROFESSIONISTA.PEC$|"
                              "$PROFESSIONISTA.ASSICURAZIONESBMASSIMALE$|$CHECKPOLIZZAUSED$"),
            QStringLiteral("u"), QStringLiteral("fine"));
  EXPECT_TRUE(Compose(13).startsWith(QStringLiteral("P1 1) Cod. A1, importo assicurato: 500.000,00 euro;\n2) Cod. B2|") +
                                     QString(15, QLatin1Char(' ')) + QLatin1Char('|') + QString::fromLatin1(kSpaces13) +
                                     QStringLiteral("|\uF0FE \n")));
}

// A file that was already there makes the run take "TEMP1 (1).RTF". Afterwards only the run's own
// files are deleted, and the old one keeps its content.
TEST_F(ComposerTest, ExistingTemporaryFileIsNeitherUsedNorDeleted) {
  SetDati({{"TIPOLOGIA", int32_t(2)}});
  Templates(2, QStringLiteral("inizio"), QStringLiteral("u"), QStringLiteral("fine"));
  const QString existing = QString::fromStdString(Temp()) + QStringLiteral("/TEMP1.RTF");
  {
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("non toccare");
  }
  EXPECT_EQ(Compose(13), QStringLiteral("P1 inizio\nP2 u\nP3 fine\n"));
  EXPECT_EQ(Saved, QStringList({"TEMP1 (1).RTF", "TEMP2.RTF", "TEMP3.RTF"}));
  EXPECT_EQ(RunFiles(), QStringList({"TEMP1.RTF"}));
  QFile file(existing);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("non toccare"));
}

// The row asks for a frontispiece and its own print settings, yet the result must keep the
// templates' page. Their width of 12240 differs from the helper's default of 11906, so a page
// taken from elsewhere would be noticed.
TEST_F(ComposerTest, ResultHasTheTemplatesLayoutWithoutTheFrontispiece) {
  SetDati({{"TIPOLOGIA", int32_t(2)}});
  SetRow(13, {{"FRONTESPIZIO", "true"}, {"TIPOSTAMPA", "2"}, {"ALLINEAMENTOSTAMPA", "2"}});
  WriteFrontispiece(PlainRtf(QStringLiteral("FRONTESPIZIO DELLA PRATICA")));
  WriteTemplate(2, 1, PlainRtf(QStringLiteral("P1"), 12240));
  WriteTemplate(2, 2, PlainRtf(QStringLiteral("P2"), 12240));
  WriteTemplate(2, 3, PlainRtf(QStringLiteral("P3"), 12240));
  RegisterAsseverationReports();
  PrintFormLogic& form = Show(13);
  ASSERT_TRUE(form.Print()) << Messages().join(u'|').toStdString();
  EXPECT_EQ(form.Toc1.Text(), QStringLiteral("P1\nP2\nP3\n"));
  ASSERT_EQ(form.Toc1.Document().Sections.size(), 1u);
  EXPECT_EQ(form.Toc1.Document().Sections[0].Page.PaperWidth, 12240);
  EXPECT_FALSE(form.Toc1.Document().Sections[0].Page.Landscape);
  EXPECT_EQ(WorkFiles(QStringLiteral("*.RTF")).size(), 1);
  EXPECT_EQ(RunFiles(), QStringList());
  // The routines are registered outside the fixture, so they are emptied here to keep them from
  // reaching later tests.
  for (int code : {4, 10, 12, 13}) RegisterReportRoutine(code, {});
}

// A run that stops: the error is shown, no output and no temporary file.
class StoppedRunTest : public ComposerTest {
 protected:
  // Named is the file name the user must find in the message. Exactly one message is expected, so
  // an error reported twice fails as well.
  void ExpectStopped(const QString& Named) {
    RegisterAsseverationReports();
    SetRow(13, {{"TIPOSTAMPA", "1"}});
    PrintFormLogic& form = Show(13);
    EXPECT_FALSE(form.Print());
    const QStringList messages = Messages();
    ASSERT_EQ(messages.size(), 1) << messages.join(u'|').toStdString();
    EXPECT_TRUE(messages[0].contains(Named)) << messages[0].toStdString();
    EXPECT_EQ(WorkFiles(QStringLiteral("*.PDF")), QStringList());
    EXPECT_EQ(RunFiles(), QStringList());
    // The run's private tables are closed: another process may take them.
    for (const char* table : {"INTERVENTI", "ORGANIGRAMMA", "ASSEVERAZIONI"}) {
      const std::string file = corvane::ResolveOSFileName(Work() + "/" + table + ".DAT");
      EXPECT_TRUE(ChildLocksExclusively(file)) << table;
    }
    for (int code : {4, 10, 12, 13}) RegisterReportRoutine(code, {});
  }
};

// The opening is composed and saved before the second template is read, which is why TEMP1.RTF is
// recorded although the run stops.
TEST_F(StoppedRunTest, MissingTemplateNamesTheFile) {
  SetDati({{"TIPOLOGIA", int32_t(2)}});
  ASSERT_TRUE(QFile::remove(QString::fromStdString(System()) +
                            QStringLiteral("/ASSEVERAZIONI/ASSEVERAZIONE_110_ALLEGATO2_2.rtf")));
  ExpectStopped(QStringLiteral("ASSEVERAZIONE_110_ALLEGATO2_2.rtf"));
  EXPECT_EQ(Saved, QStringList({"TEMP1.RTF"}));
}

// A condominium without units or works goes straight from the opening to the closing, so the
// damaged third template is the second one read.
TEST_F(StoppedRunTest, DamagedTemplateNamesTheFile) {
  SetDati({{"TIPOLOGIA", int32_t(1)}});
  WriteTemplate(2, 3, QByteArray("questo non è un documento"));
  ExpectStopped(QStringLiteral("ASSEVERAZIONE_110_ALLEGATO2_3.rtf"));
  EXPECT_EQ(Saved, QStringList({"TEMP1.RTF"}));
}

TEST_F(StoppedRunTest, PartThatCannotBeSavedNamesTheFile) {
  SetDati({{"TIPOLOGIA", int32_t(2)}});
  const std::string temp = Temp();
  // Once the first part is saved the folder accepts no new files, so saving the second part is the
  // step that fails.
  OnSaved = [temp](const QString&) { ::chmod(temp.c_str(), 0500); };
  ExpectStopped(QStringLiteral("TEMP2.RTF"));
  ::chmod(temp.c_str(), 0700);
  EXPECT_EQ(Saved, QStringList({"TEMP1.RTF"}));
}

TEST_F(ComposerTest, FreeFileNamesCount) {
  const QString folder = QString::fromStdString(Temp());
  EXPECT_EQ(FreeFileName(folder, QStringLiteral("TEMP2"), QStringLiteral("RTF")), folder + QStringLiteral("/TEMP2.RTF"));
  // Each QFile is a temporary that closes at the end of the statement, leaving an empty file; with
  // the plain name and "(1)" taken, the next free name is "(2)".
  for (const char* name : {"TEMP2.RTF", "TEMP2 (1).RTF"}) QFile(folder + QLatin1Char('/') + QLatin1String(name)).open(QIODevice::WriteOnly);
  EXPECT_EQ(FreeFileName(folder, QStringLiteral("TEMP2"), QStringLiteral("RTF")), folder + QStringLiteral("/TEMP2 (2).RTF"));
}

}  // namespace
}  // namespace arv
