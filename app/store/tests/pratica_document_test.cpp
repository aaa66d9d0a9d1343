/*
 * Drives the document behind a dossier window without a real window: the document reports to a
 * recorder, and the tests read back what it was told. Most tables are built with SQL in a test
 * folder and opened straight into the document's own components, so a test can post, delete, close
 * or destroy without a full initialisation. Handlers and the stage runner are set by hand where a
 * test needs them. The identity-document tests need neither engine nor document, only an in-memory
 * dataset with the text handler attached.
 */
#include "app/store/pratica_document.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

#include "app/store/record_helpers.h"
#include "app/testing/fake_app_services.h"
#include "app/testing/recording_pratica_window.h"
#include "dossier_engine_fixture.h"
#include "engine/dataset/corvane_session.h"
#include "engine/dataset/data_source.h"
#include "engine/dataset/tests/memory_dataset.h"

namespace arv {
namespace {

using corvane::TVariant;

class PraticaDocumentTest : public DossierEngineTest {
 protected:
  // Opens one of the document's own tables through the fixture's session instead of
  // CorvaneSessionPRATICA, so a test needs no OpenSession call.
  void OpenOwn(corvane::TCorvaneTable* Table, const std::string& Name) {
    OpenDossierTable(*Table, Session.get(), Folder.Path(), Name, "", false);
  }

  RecordingPraticaWindow Window;
};

TEST_F(PraticaDocumentTest, FormShowGivesEightEmptySlotsAndTheSessionIsNamedAfterTheWindow) {
  PraticaDocument doc(Window);
  // The slots exist only after FormShow, so anything that indexes aTbPos has to come later.
  EXPECT_TRUE(doc.aTbPos.empty());
  doc.FormShow();
  EXPECT_EQ(doc.aTbPos, std::vector<corvane::TBookmark>(8));
  doc.OpenSession(QStringLiteral("PraticaForm2"), QString::fromStdString(Folder.Path()));
  EXPECT_EQ(doc.CorvaneSessionPRATICA->SessionName(), "Session_PraticaForm2");
  EXPECT_TRUE(doc.CorvaneSessionPRATICA->Active());
  EXPECT_EQ(doc.DataSourceDATI->DataSet(), doc.CorvaneTableDATI);
  EXPECT_EQ(doc.CorvaneTableDATI->Owner(), &doc.Components());
}

TEST_F(PraticaDocumentTest, APostOrDeleteMarksTheDossierAndTheDetailGroupFollowsTheSubjects) {
  Run("CREATE TABLE SOGGETTI (IDUNICO AUTOINC, NOME VARCHAR(20), PRIMARY KEY (IDUNICO))");
  Run("CREATE TABLE DATI (IDUNICO AUTOINC, NOME VARCHAR(20), PRIMARY KEY (IDUNICO))");
  PraticaDocument doc(Window);
  OpenOwn(doc.CorvaneTableSOGGETTI, "SOGGETTI");
  OpenOwn(doc.CorvaneTableDATI, "DATI");
  // Both tables get the same handlers, so only the dataset passed to them can tell a subject
  // change from one in DATI.
  for (corvane::TCorvaneTable* t : {doc.CorvaneTableSOGGETTI, doc.CorvaneTableDATI}) {
    t->AfterPost = [&doc](corvane::TDataSet* d) { doc.SetDossierModified(d); };
    t->AfterDelete = [&doc](corvane::TDataSet* d) { doc.SetDossierModifiedAfterDelete(d); };
  }

  doc.CorvaneTableDATI->AppendRecord({TVariant(), TVariant("dati")});
  EXPECT_TRUE(doc.lPraticaModificata);
  // A post in DATI sends no visibility at all, not even false.
  EXPECT_TRUE(Window.GroupVisible.isEmpty());

  // Cleared by hand before each step, otherwise the true left by the previous one would satisfy
  // the check.
  doc.lPraticaModificata = false;
  doc.CorvaneTableSOGGETTI->AppendRecord({TVariant(), TVariant("Rossi")});
  EXPECT_TRUE(doc.lPraticaModificata);
  EXPECT_EQ(Window.GroupVisible.value(kGroupDettaglioSoggetti), true);

  doc.lPraticaModificata = false;
  // Deletes the only subject, so the table is empty and the group, shown a moment ago, has to go.
  doc.CorvaneTableSOGGETTI->Delete();
  EXPECT_TRUE(doc.lPraticaModificata);
  EXPECT_EQ(Window.GroupVisible.value(kGroupDettaglioSoggetti), false);
}

TEST_F(PraticaDocumentTest, PostAllTablesPostsTheDocumentsTables) {
  Run("CREATE TABLE SOGGETTI (IDUNICO AUTOINC, NOME VARCHAR(20), PRIMARY KEY (IDUNICO))");
  PraticaDocument doc(Window);
  OpenOwn(doc.CorvaneTableSOGGETTI, "SOGGETTI");
  // Append alone stores nothing: the row counts only once PostAllTables, which reaches the table
  // through the component list, has posted it.
  doc.CorvaneTableSOGGETTI->Append();
  doc.CorvaneTableSOGGETTI->FieldByName("NOME")->SetAsString("Verdi");
  PostAllTables(doc.Components());
  EXPECT_EQ(doc.CorvaneTableSOGGETTI->State(), corvane::dsBrowse);
  EXPECT_EQ(doc.CorvaneTableSOGGETTI->RecordCount(), 1);
}

TEST_F(PraticaDocumentTest, ClosingWithChangesAsksToSave) {
  struct Case {
    bool Modified;
    ModalResult Answer;
    bool Closes, Saved, Asked;
  };
  // In the last row a Cancel is queued although no question is due: had the document asked,
  // CloseQuery would return false instead of true.
  const Case cases[] = {{true, ModalResult::Yes, true, true, true},
                        {true, ModalResult::No, true, false, true},
                        {true, ModalResult::Cancel, false, false, true},
                        {false, ModalResult::Cancel, true, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.Answer));
    // New services for each case, so neither the unused answer nor the recorded dialogs of one
    // case reach the next.
    FakeAppServices services;
    services.QueueAnswer(c.Answer);
    PraticaDocument doc(Window);
    // The question drops the folder and the last extension only: Condominio Rossi.v2.KQ5 is shown
    // as Condominio Rossi.v2.
    doc.cNomeFilePraticaKQ = QStringLiteral("/home/utente/Pratiche/Condominio Rossi.v2.KQ5");
    doc.lPraticaModificata = c.Modified;
    bool saved = false;
    EXPECT_EQ(doc.CloseQuery(services, [&saved] { saved = true; }), c.Closes);
    EXPECT_EQ(saved, c.Saved);
    const auto dialogs = services.Dialogs();
    ASSERT_EQ(dialogs.size(), c.Asked ? 1u : 0u);
    if (c.Asked) { EXPECT_EQ(dialogs[0].Text, QStringLiteral("Salvare le modifiche a Condominio Rossi.v2?")); }
  }
}

TEST_F(PraticaDocumentTest, FormDestroyClosesEverythingAndDeletesOnlyAWorkingFolderInsideTempPath) {
  Run("CREATE TABLE DATI (IDUNICO AUTOINC, PRIMARY KEY (IDUNICO))");
  const QString temp = QString::fromStdString(Folder.Path()) + QStringLiteral("/temp");
  const QString work = temp + QStringLiteral("/pratica1");
  ASSERT_TRUE(QDir().mkpath(work));
  QFile(work + QStringLiteral("/DATI.DAT")).open(QIODevice::WriteOnly);
  {
    PraticaDocument doc(Window);
    // DATI lies in the test folder, not in the working folder, so it survives the deletion and can
    // be probed at the end.
    OpenOwn(doc.CorvaneTableDATI, "DATI");
    doc.cArchivioPath = work;
    doc.FormDestroy(temp);
    EXPECT_FALSE(doc.CorvaneTableDATI->Active());
    EXPECT_FALSE(QFileInfo::exists(work));
  }
  {
    PraticaDocument doc(Window);
    // This folder is the parent of temp, so it lies outside it and must survive; a deletion here
    // would take DATI with it.
    doc.cArchivioPath = QString::fromStdString(Folder.Path());
    doc.FormDestroy(temp);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(Folder.Path())));
  }
  // Succeeds only if no document still holds the table open.
  EXPECT_TRUE(OpensExclusively("DATI"));
}

// Holds the pairs (1,5), (1,6) and (2,6). The pair (2,5) is missing although both of its numbers
// occur, so a search on one column alone would find a wrong row.
class SalUnitRecordTest : public PraticaDocumentTest {
 protected:
  void SetUp() override {
    PraticaDocumentTest::SetUp();
    Run("CREATE TABLE ASSEVERAZIONI (IDUNICO AUTOINC, IDSAL INTEGER, IDUNITA INTEGER, NOTE VARCHAR(20), "
        "PRIMARY KEY (IDUNICO))");
    Run("INSERT INTO ASSEVERAZIONI (IDSAL, IDUNITA, NOTE) VALUES (1, 5, 'a')");
    Run("INSERT INTO ASSEVERAZIONI (IDSAL, IDUNITA, NOTE) VALUES (1, 6, 'b')");
    Run("INSERT INTO ASSEVERAZIONI (IDSAL, IDUNITA, NOTE) VALUES (2, 6, 'c')");
    Table = &Opened("ASSEVERAZIONI");
  }
  // Reads the current record, so the checks also tell where EnsureSalUnitRecord left the cursor.
  int Field(const char* Name) { return Table->FieldByName(Name)->AsInteger(); }
  corvane::TCorvaneTable* Table = nullptr;
};

TEST_F(SalUnitRecordTest, AnExistingRowIsPutInEdit) {
  // Starts on (2,6), so the search has to move back to (1,5).
  Table->Last();
  EnsureSalUnitRecord(*Table, 1, 5);
  EXPECT_EQ(Table->State(), corvane::dsEdit);
  EXPECT_EQ(Field("IDSAL"), 1);
  EXPECT_EQ(Field("IDUNITA"), 5);
  EXPECT_EQ(Table->FieldByName("NOTE")->AsString(), "a");
}

TEST_F(SalUnitRecordTest, AMissingRowIsAppendedAndLeftInInsert) {
  EnsureSalUnitRecord(*Table, 2, 5);
  EXPECT_EQ(Table->State(), corvane::dsInsert);
  EXPECT_EQ(Field("IDSAL"), 2);
  EXPECT_EQ(Field("IDUNITA"), 5);
  Table->Post();
  EXPECT_EQ(Table->RecordCount(), 4);
}

TEST_F(SalUnitRecordTest, APendingEditIsPostedFirst) {
  Table->First();
  Table->Edit();
  Table->FieldByName("NOTE")->SetAsString("cambiata");
  EnsureSalUnitRecord(*Table, 2, 6);
  // Drops the edit opened on (2,6), so what is read next on the first row can only be the value
  // already posted.
  Table->Cancel();
  Table->First();
  EXPECT_EQ(Table->FieldByName("NOTE")->AsString(), "cambiata");
}

// The share is the work done over the estimate, each the sum of three columns. For SAL2 that is
// 1500 + 300 + 200 = 2000 over 5000 + 2000 + 1000 = 8000, so 25 percent; for the final stage 700
// over 5000 + 2000 = 7000, so 10 percent, its unset columns counting as zero.
class SalProgressTest : public PraticaDocumentTest {
 protected:
  void SetUp() override {
    PraticaDocumentTest::SetUp();
    std::string columns;
    for (const char* name : kFields) columns += std::string(name) + " DECIMAL(12,2), ";
    Run("CREATE TABLE DATI (IDUNICO AUTOINC, " + columns + "PRIMARY KEY (IDUNICO))");
    Run("INSERT INTO DATI (PREVENTIVOIMPONIBILELAVORITRAINANTI, PREVENTIVOIMPONIBILELAVORITRAINATIPC, "
        "PREVENTIVOIMPONIBILELAVORITRAINATIPP_DONE_SAL2, SAL2IMPONIBILELAVORITRAINANTI, "
        "SAL2IMPONIBILELAVORITRAINATIPC, SAL2IMPONIBILELAVORITRAINATIPP_DONE, SALFINALEIMPONIBILELAVORITRAINANTI) "
        "VALUES (5000, 2000, 1000, 1500, 300, 200, 700)");
  }
  // Two estimate columns serve all stages, one more belongs to each stage, and each stage has
  // three columns for the work done: 2 + 3 + 9 = 14.
  static constexpr const char* kFields[] = {
      "PREVENTIVOIMPONIBILELAVORITRAINANTI", "PREVENTIVOIMPONIBILELAVORITRAINATIPC",
      "PREVENTIVOIMPONIBILELAVORITRAINATIPP_DONE_SAL1", "PREVENTIVOIMPONIBILELAVORITRAINATIPP_DONE_SAL2",
      "PREVENTIVOIMPONIBILELAVORITRAINATIPP_DONE_SALFINALE", "SAL1IMPONIBILELAVORITRAINANTI",
      "SAL1IMPONIBILELAVORITRAINATIPC", "SAL1IMPONIBILELAVORITRAINATIPP_DONE", "SAL2IMPONIBILELAVORITRAINANTI",
      "SAL2IMPONIBILELAVORITRAINATIPC", "SAL2IMPONIBILELAVORITRAINATIPP_DONE", "SALFINALEIMPONIBILELAVORITRAINANTI",
      "SALFINALEIMPONIBILELAVORITRAINATIPC", "SALFINALEIMPONIBILELAVORITRAINATIPP_DONE"};
};

TEST_F(SalProgressTest, ShowsTheStagesShareOfTheEstimate) {
  struct Case {
    SalNavItem Item;
    bool KeepCaption;
    double Position;
    const char* Text;
    const char* Caption;  // nullptr: not set
  };
  // A share of zero leaves the bracket out of the caption, and KeepCaption still lets position and
  // text change.
  const Case cases[] = {
      {SalNavItem::dxNavBar1ItemSAL2, false, 25, "25,00%", "Quadro economico (25,00%)"},
      {SalNavItem::dxNavBar1ItemSAL2, true, 25, "25,00%", nullptr},
      {SalNavItem::dxNavBar1ItemSALF, false, 10, "10,00%", "Quadro economico (10,00%)"},
      {SalNavItem::dxNavBar1ItemSAL1, false, 0, "0,00%", "Quadro economico"},
      {SalNavItem::Other, false, 0, "0,00%", "Quadro economico"},
  };
  PraticaDocument doc(Window);
  OpenOwn(doc.CorvaneTableDATI, "DATI");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    // Reset because the document and recorder are shared: the first two cases both give 25, and a
    // leftover value would hide a missing call.
    Window.Captions.clear();
    Window.ProgressPosition = -1;
    doc.UpdateSalProgress(c.Item, c.KeepCaption);
    EXPECT_DOUBLE_EQ(Window.ProgressPosition, c.Position);
    EXPECT_EQ(Window.ProgressText, QString::fromLatin1(c.Text));
    // Tested apart from the text, because value gives an empty string for an absent item.
    EXPECT_EQ(Window.Captions.contains(c.Item), c.Caption != nullptr);
    if (c.Caption) { EXPECT_EQ(Window.Captions.value(c.Item), QString::fromLatin1(c.Caption)); }
  }
}

TEST_F(SalProgressTest, ABaseOfZeroShowsNoProgress) {
  // Only the estimate is zeroed; the 2000 done stay, so the division has a base of zero under a
  // positive amount.
  Run("UPDATE DATI SET PREVENTIVOIMPONIBILELAVORITRAINANTI = 0, PREVENTIVOIMPONIBILELAVORITRAINATIPC = 0, "
      "PREVENTIVOIMPONIBILELAVORITRAINATIPP_DONE_SAL2 = 0");
  PraticaDocument doc(Window);
  OpenOwn(doc.CorvaneTableDATI, "DATI");
  doc.UpdateSalProgress(SalNavItem::dxNavBar1ItemSAL2, false);
  EXPECT_EQ(Window.ProgressPosition, 0);
  EXPECT_EQ(Window.ProgressText, QStringLiteral("0,00%"));
  EXPECT_EQ(Window.Captions.value(SalNavItem::dxNavBar1ItemSAL2), QStringLiteral("Quadro economico"));
}

TEST_F(SalProgressTest, NothingChangesWhileDatiIsClosed) {
  PraticaDocument doc(Window);
  doc.UpdateSalProgress(SalNavItem::dxNavBar1ItemSAL2, false);
  EXPECT_TRUE(Window.Log.isEmpty());
}

TEST(ImportiChangeStage, ComesFromThePrefixOfTheTaxableColumnsField) {
  struct Case {
    const char* Field;
    std::vector<int> Stages;
  };
  // The stage numbers are 1 for PREVENTIVO, 2 for SAL1, 3 for SAL2 and 4 for SALFINALE. The
  // estimate runs all four, and an empty name falls back to the final stage.
  const Case cases[] = {{"PREVENTIVOIMPONIBILE", {1, 2, 3, 4}},
                        {"SAL1IMPONIBILE", {2}},
                        {"SAL2IMPONIBILE", {3}},
                        {"SALFINALEIMPONIBILE", {4}},
                        {"", {4}}};
  RecordingPraticaWindow window;
  PraticaDocument doc(window);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Field);
    doc.QesalImponibileFieldName = QString::fromLatin1(c.Field);
    std::vector<int> ran;
    doc.ImportiChangeRunner = [&ran](int nTipo) { ran.push_back(nTipo); };
    doc.FieldIMPORTIChange(nullptr);
    EXPECT_EQ(ran, c.Stages);
    EXPECT_EQ(doc.ImportiChangeStage(), c.Stages.front());
  }
}

// The changed field's own stage runs too, so that no stage keeps stale
// totals; the stage the economic page shows comes first unless the
// project's stage runs (then all four).
TEST(ImportiChangeStage, TheChangedFieldsOwnStageRunsToo) {
  struct Case {
    const char* Shown;
    const char* Changed;
    std::vector<int> Stages;
  };
  // The list is in ascending order without repeats: SALFINALE shown and SAL1 changed gives 2, 4. A
  // PREVENTIVO name on either side gives all four, and a field without a stage prefix, such as
  // OGGETTO, adds nothing.
  const Case cases[] = {{"PREVENTIVOIMPONIBILE", "PREVENTIVOALTRESPESE", {1, 2, 3, 4}},
                        {"SAL1IMPONIBILE", "SAL1ALTRESPESE", {2}},
                        {"SAL1IMPONIBILE", "SAL2IMPONIBILE", {2, 3}},
                        {"SALFINALEIMPONIBILE", "SAL1VISTOCONFORMITA", {2, 4}},
                        {"SAL2IMPONIBILE", "PREVENTIVOIVA", {1, 2, 3, 4}},
                        {"PREVENTIVOIMPONIBILE", "SALFINALEIVA", {1, 2, 3, 4}},
                        {"SAL2IMPONIBILE", "OGGETTO", {3}},
                        {"", "SALFINALEALTRESPESEIVA", {4}}};
  RecordingPraticaWindow window;
  PraticaDocument doc(window);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Shown) + " / " + c.Changed);
    doc.QesalImponibileFieldName = QString::fromLatin1(c.Shown);
    EXPECT_EQ(doc.ImportiChangeStages(c.Changed), c.Stages);
  }
}

TEST(ImportiChangeStage, ARunnersErrorPassesOnAndStopsTheLaterStages) {
  RecordingPraticaWindow window;
  PraticaDocument doc(window);
  doc.QesalImponibileFieldName = QStringLiteral("PREVENTIVOIMPONIBILE");
  std::vector<int> ran;
  doc.ImportiChangeRunner = [&ran](int nTipo) {
    // Recorded before the throw, so the failing stage appears in the list and 3 and 4 do not.
    ran.push_back(nTipo);
    if (nTipo == 2) throw std::runtime_error("totali");
  };
  EXPECT_THROW(doc.FieldIMPORTIChange(nullptr), std::runtime_error);
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  // An empty runner is a valid state: the handler has to skip the call and raise nothing.
  doc.ImportiChangeRunner = nullptr;
  EXPECT_NO_THROW(doc.FieldIMPORTIChange(nullptr));
}

class IdentityDocumentText : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"TIPODOC", "NUMDOC", "AUTDOC", "TIPODOCCCF", "NUMDOCCCF", "AUTDOCCCF"})
      T.AddColumn(name, corvane::ftString, 40);
    for (const char* name : {"DATADOC", "DATADOCCCF", "DATASCADENZACCF"}) T.AddColumn(name, corvane::ftDate);
    T.Open();
    for (const char* name : {"TIPODOC", "TIPODOCCCF"}) T.FieldByName(name)->OnGetText = CorvaneTableSOGGETTITIPODOCCFGetText;
    T.Append();
  }
  // An empty Value means null, for dates as well as texts, and wipes what the previous case left
  // in the shared record. Value itself must not be a null pointer.
  void Set(const std::string& Field, const char* Value) {
    if (*Value) T.FieldByName(Field)->SetAsString(Value);
    else T.FieldByName(Field)->Clear();
  }
  corvane::TMemoryDataSet T;
};

TEST_F(IdentityDocumentText, ReadsAsASentence) {
  struct Case {
    const char* Kind;
    const char* Number;
    const char* Issuer;
    const char* Date;
    const char* Expiry;
    const char* Document;  // the text of TIPODOC
    const char* Card;      // the text of TIPODOCCCF
  };
  // Kind and number are both required, or the text is empty. The date appears only with an issuer,
  // while the card's expiry does not depend on it. Only a kind that is exactly passaporto, in any
  // letter case, takes rilasciato; Passaporto elettronico takes rilasciata.
  const Case cases[] = {
      {"CARTA D'IDENTITA'", "AB123", "Comune di Roma", "01/02/2020", "",
       "CARTA D'IDENTITA' n. AB123 rilasciata da Comune di Roma in data 01/02/2020",
       "CARTA D'IDENTITA' n. AB123 rilasciata da Comune di Roma in data 01/02/2020"},
      {"Passaporto", "YA7", "Questura di Milano", "03/04/2019", "03/04/2029",
       "Passaporto n. YA7 rilasciato da Questura di Milano in data 03/04/2019",
       "Passaporto n. YA7 rilasciato da Questura di Milano in data 03/04/2019 con scadenza il 03/04/2029"},
      {"Patente auto", "U1", "", "03/04/2019", "03/04/2029", "Patente auto n. U1",
       "Patente auto n. U1 con scadenza il 03/04/2029"},
      {"PassaPorto", "YA8", "Questura di Lecce", "10/05/2019", "", "PassaPorto n. YA8 rilasciato da Questura di Lecce in data 10/05/2019",
       "PassaPorto n. YA8 rilasciato da Questura di Lecce in data 10/05/2019"},
      {"Passaporto elettronico", "YA9", "Questura", "10/05/2019", "",
       "Passaporto elettronico n. YA9 rilasciata da Questura in data 10/05/2019",
       "Passaporto elettronico n. YA9 rilasciata da Questura in data 10/05/2019"},
      {"Patente auto", "", "MCTC", "03/04/2019", "03/04/2029", "", ""},
      {"", "U1", "MCTC", "03/04/2019", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Document);
    for (const std::string suffix : {"", "CCF"}) {
      Set("TIPODOC" + suffix, c.Kind);
      Set("NUMDOC" + suffix, c.Number);
      Set("AUTDOC" + suffix, c.Issuer);
      Set("DATADOC" + suffix, c.Date);
    }
    Set("DATASCADENZACCF", c.Expiry);
    EXPECT_EQ(T.FieldByName("TIPODOC")->DisplayText(), c.Document);
    EXPECT_EQ(T.FieldByName("TIPODOCCCF")->DisplayText(), c.Card);
    EXPECT_EQ(T.FieldByName("TIPODOCCCF")->Text(), c.Card);
  }
}

}  // namespace
}  // namespace arv
