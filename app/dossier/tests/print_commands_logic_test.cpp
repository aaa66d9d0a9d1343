// The print actions and the S.A.L. page over a fixture dossier: the real
// posting and amount engine run, each step recorded in order with the
// document services' calls.
#include "app/dossier/print_commands_logic.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "app/store/dossier_creation.h"
#include "app/ui/dossier_actions.h"
#include "app/testing/fake_app_services.h"
#include "scripted_document_services.h"
#include "stage_totals_fixture.h"

namespace arv {
namespace {

// Writes a flag as a word, so that a logged step reads like "Totals 3 true false".
QString B(bool Value) { return Value ? QStringLiteral("true") : QStringLiteral("false"); }

// Runs the logic without a window. Engine steps, window callbacks and document services write to
// one Log, so a single list comparison checks their order across all three. Page stands for the
// current tab.
class PrintCommandsTest : public StageTotalsTest {
 protected:
  void SetUp() override {
    StageTotalsTest::SetUp();
    CreateAllocationTables();
    SetDati({{"TIPOLOGIA", int32_t(1)}});
    CreateDocContabileTable(Folder.Path(), *Session);
    Logic = std::make_unique<PrintCommandsLogic>(*Doc, Services, Documents);
    // Each step is logged, then run for real.
    const PrintEngine real = Logic->Engine;
    // real is a copy taken before the hooks are replaced. Wrappers that called through e would
    // call themselves without end.
    PrintEngine& e = Logic->Engine;
    e.PostAllTables = [this, real] { Log << "Post"; real.PostAllTables(); };
    e.CalcolaTotaliInterventi = [this, real](int n, bool r, bool s) {
      Log << QStringLiteral("Totals %1 %2 %3").arg(n).arg(B(r), B(s));
      real.CalcolaTotaliInterventi(n, r, s);
    };
    e.CalcolaRipartizioneSpese = [this, real](int n, bool r) {
      Log << QStringLiteral("Allocation %1 %2").arg(n).arg(B(r));
      real.CalcolaRipartizioneSpese(n, r);
    };
    e.CalcolaRipartizioneSoggetti = [this, real](int n) {
      Log << QStringLiteral("PerSubject %1").arg(n);
      real.CalcolaRipartizioneSoggetti(n);
    };
    e.BuildAttachmentsTable = [this, real] { Log << "Attachments"; real.BuildAttachmentsTable(); };
    // Unlike the engine hooks above, this one and the window callbacks that follow do not run any
    // real work.
    e.SalvaCheckList = [this] { Log << "SalvaCheckList"; };
    Logic->CurrentPage = [this] { return Page; };
    // Page is updated as well as logged, so a later CurrentPage call sees the tab that was just
    // shown.
    Logic->ShowPage = [this](const QString& P) { Log << "ShowPage " + P; Page = P; };
    Logic->LoadDocumentRegister = [this] { Log << "LoadDocumentRegister"; };
    Logic->FillChecklistHolder = [this](const QString& T) { Log << "FillChecklistHolder " + T; };
    Logic->OpenFile = [this](const QString& P) { Log << "Open " + P; };
  }
  void TearDown() override {
    // Logic was built on *Doc, so it is released before the base fixture is torn down.
    Logic.reset();
    StageTotalsTest::TearDown();
  }

  QString WorkingFile(const QString& Name) const { return QDir(Doc->cArchivioPath).filePath(Name); }
  // Puts a one-page PDF where an emission would leave it, which is enough for the logic to treat
  // the stage as emitted. A failed ASSERT leaves only this helper; the calling test goes on.
  void Emitted(const QString& Name) { ASSERT_TRUE(testing::WriteFile(WorkingFile(Name), testing::VectorPdf(1))); }
  // One driving work on the common parts: project 10 000, each S.A.L.
  // stage's taxable as given.
  void AddDrivingWork(double Sal1, double Sal2, double SalFinale) {
    // Stage amounts are running totals, each measured alone against the project's 10 000. With
    // 3000 and 6225 the second S.A.L. stands at 6225 / 10 000 = 62.25 %, not at the 92.25 % their
    // sum would give.
    AddIntervention("ECOBONUS1", 0,
                    {{"TABELLARIPARTIZIONE", int32_t(1)}, {"PERCDETRAZIONE", 110.0},
                     {"PREVENTIVOIMPONIBILE", 10000.0}, {"PREVENTIVOALIQUOTAIVA", 10.0},
                     {"SAL1IMPONIBILE", Sal1}, {"SAL1ALIQUOTAIVA", 10.0},
                     {"SAL2IMPONIBILE", Sal2}, {"SAL2ALIQUOTAIVA", 10.0},
                     {"SALFINALEIMPONIBILE", SalFinale}, {"SALFINALEALIQUOTAIVA", 10.0}});
    AddExpenseRow("ECOBONUS1", {});
    // The project's totals, as the window computes them when it opens.
    RunStage(1);
    // Stores the DATI row with the project totals before a test measures a stage against them.
    Doc->CorvaneTableDATI->Post();
  }
  // The S.A.L. taxables of the driving work.
  void SetStageWorks(double Sal1, double Sal2, double SalFinale) {
    corvane::TCorvaneTable& works = *Doc->CorvaneTableINTERVENTI;
    // Edits the first work only, so AddDrivingWork must have run before. The project amount stays
    // at 10 000, which lets one dossier serve several percentages.
    works.First();
    works.Edit();
    Write(works, {{"SAL1IMPONIBILE", Sal1}, {"SAL2IMPONIBILE", Sal2}, {"SALFINALEIMPONIBILE", SalFinale}});
    works.Post();
  }
  std::vector<FakeCall> Dialogs() const { return Services.Dialogs(); }

  FakeAppServices Services;
  QStringList Log;
  // Declared after Services and Log because its initialiser takes both.
  ScriptedDocumentServices Documents{Services, Log};
  std::unique_ptr<PrintCommandsLogic> Logic;
  // The starting tab is neither the check list nor the S.A.L. page, so moving to one of those
  // shows up as a change.
  QString Page = QStringLiteral("cxTabSheetQUADROECONOMICOSAL");
};

TEST(PrintActionSpecs, EveryRowNamesItsCatalogueActionOnce) {
  for (const PrintActionSpec& spec : kPrintActionSpecs) {
    SCOPED_TRACE(spec.Action);
    // Codes count from 1 and catalogue positions from 0, so code 36 must be found at index 35.
    EXPECT_EQ(DossierActionIndex(spec.Action), spec.Code - 1);
    // Comparing addresses also rules out duplicates: if two rows shared a code, the lookup would
    // return one of them and the check would fail for the other.
    EXPECT_EQ(PrintActionOf(spec.Code), &spec);
    EXPECT_EQ(PrintActionNamed(spec.Action), &spec);
    // Holds in both directions: a row prepared as a stage needs a stage from 1 to 4, and a row
    // prepared in another way must not carry one.
    EXPECT_EQ(spec.Prepare == PrintPrepare::Stage, spec.Stage >= 1 && spec.Stage <= 4);
    // The emission file and the name used in the question come as a pair or not at all.
    EXPECT_EQ(spec.EmissionFile == nullptr, spec.EmissionName == nullptr);
  }
  EXPECT_EQ(PrintActionOf(55), nullptr);  // the S.A.L. page has its own handler
}

TEST_F(PrintCommandsTest, EachActionRunsItsStepsInOrder) {
  struct Case {
    int Code;
    QString Hint;
    QStringList Steps;
  };
  // For a stage print the stage number runs through its steps: code 63 computes totals, allocation
  // and per-subject shares for stage 2, then prints kind 29. Both flags of Totals stay false, as
  // the Superbonus rules belong to emission only. Code 17 changes the tab before posting, codes 11
  // and 34 do not reload the register, and code 22 hands its hint on as the path of the text.
  const Case cases[] = {
      {36, {}, {"Post", "Totals 3 false false", "Allocation 3 false", "ShowPrintForm 7", "LoadDocumentRegister"}},
      {11, {}, {"Post", "ShowPrintForm 4"}},
      {34, {}, {"Post", "Attachments", "ShowPrintForm 9"}},
      {31, {}, {"Post", "ShowPrintForm 3", "LoadDocumentRegister"}},
      {62, {}, {"Post", "Totals 1 false false", "Allocation 1 false", "PerSubject 1", "ShowPrintForm 28", "LoadDocumentRegister"}},
      {63, {}, {"Post", "Totals 2 false false", "Allocation 2 false", "PerSubject 2", "ShowPrintForm 29", "LoadDocumentRegister"}},
      {64, {}, {"Post", "Totals 3 false false", "Allocation 3 false", "PerSubject 3", "ShowPrintForm 30", "LoadDocumentRegister"}},
      {65, {}, {"Post", "Totals 4 false false", "Allocation 4 false", "PerSubject 4", "ShowPrintForm 31", "LoadDocumentRegister"}},
      {52, {}, {"Post", "ShowPrintForm 22", "LoadDocumentRegister"}},
      {53, {}, {"Post", "ShowPrintForm 23", "LoadDocumentRegister"}},
      {54, {}, {"Post", "ShowPrintForm 24", "LoadDocumentRegister"}},
      {66, {}, {"Post", "PrintSismabonusForm 1", "LoadDocumentRegister"}},
      {67, {}, {"Post", "PrintSismabonusForm 2", "LoadDocumentRegister"}},
      {68, {}, {"Post", "PrintSismabonusForm 3", "LoadDocumentRegister"}},
      {69, {}, {"Post", "PrintSismabonusForm 4", "LoadDocumentRegister"}},
      {22, "/t/Lettera.RTF", {"Post", "ComposeBaseText /t/Lettera.RTF", "LoadDocumentRegister"}},
      {17, {}, {"ShowPage cxTabSheetDATI", "Post", "Totals 1 false false", "Allocation 1 false", "ShowPrintForm 21", "LoadDocumentRegister"}},
  };
  AddWorkedDossier();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Code);
    // All cases share one Logic and one dossier, so the log has to start empty each time.
    Log.clear();
    Logic->RunPrintAction(*PrintActionOf(c.Code), c.Hint);
    EXPECT_EQ(Log, c.Steps);
  }
  // Checked once after the loop, so it covers every row above: none of them may ask anything.
  EXPECT_TRUE(Dialogs().empty());
}

TEST_F(PrintCommandsTest, APendingUnitEditIsPostedBeforeTheStageIsComputed) {
  AddWorkedDossier();
  corvane::TCorvaneTable& units = *Doc->CorvaneTableUNITA;
  units.First();
  // The edit is left open on purpose; posting it is up to the print action.
  units.Edit();
  units.FieldByName("DESCRIZIONE")->SetAsString("Appartamento 1");
  // Replaces the logging wrapper, so no totals are computed in this test. The state is checked
  // inside the hook because a check after the run could not tell whether the post came before or
  // after the computation.
  Logic->Engine.CalcolaTotaliInterventi = [&](int, bool, bool) {
    EXPECT_EQ(units.State(), corvane::dsBrowse);
    Log << "Totals";
  };
  Logic->RunPrintAction(*PrintActionOf(36));
  // Only the first two steps matter here, and the replaced hook logs "Totals" without its
  // arguments.
  EXPECT_EQ(Log.mid(0, 2), (QStringList{"Post", "Totals"}));
  // Read through FixtureTable instead of units, to look at the stored row and not at the object
  // that was edited.
  auto stored = FixtureTable("UNITA");
  stored->First();
  EXPECT_EQ(stored->FieldByName("DESCRIZIONE")->AsString(), "Appartamento 1");
}

TEST_F(PrintCommandsTest, CheckListPrintsFillTheHolderRowsOnlyFromAnotherPage) {
  struct Case {
    int Code;
    const char* Page;
    QStringList Steps;
  };
  // The first two cases differ only in the current tab. With the check list already open, the
  // holder step drops out and the rest stays the same; from other tabs the holder is filled after
  // SalvaCheckList and before the print form reads it.
  const Case cases[] = {
      {12, "cxTabSheetQUADROECONOMICOSAL", {"Post", "SalvaCheckList", "FillChecklistHolder ECOBONUS", "ShowPrintForm 1", "LoadDocumentRegister"}},
      {12, "cxTabSheetCHECKLIST", {"Post", "SalvaCheckList", "ShowPrintForm 1", "LoadDocumentRegister"}},
      {10, "cxTabSheetDATI", {"Post", "SalvaCheckList", "FillChecklistHolder SISMABONUS", "ShowPrintForm -1", "LoadDocumentRegister"}},
      {81, "cxTabSheetDATI", {"Post", "SalvaCheckList", "FillChecklistHolder BONUSFACCIATE", "ShowPrintForm -2", "LoadDocumentRegister"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Code);
    Log.clear();
    // Set directly, not through ShowPage, so the tab change leaves no entry in the log.
    Page = QString::fromLatin1(c.Page);
    Logic->RunPrintAction(*PrintActionOf(c.Code));
    EXPECT_EQ(Log, c.Steps);
  }
}

TEST_F(PrintCommandsTest, AnAsseverationBeforeItsEmissionAsksAndNoChangesNothing) {
  AddWorkedDossier();
  corvane::TCorvaneTable& units = *Doc->CorvaneTableUNITA;
  units.First();
  // An open edit serves as a marker: if anything were posted before the question is answered, the
  // table would leave its edit state.
  units.Edit();
  units.FieldByName("DESCRIZIONE")->SetAsString("Pendente");
  Services.QueueAnswer(ModalResult::No);
  Logic->RunPrintAction(*PrintActionOf(42));
  ASSERT_EQ(Dialogs().size(), 1u);
  EXPECT_EQ(Dialogs()[0].Text,
            QStringLiteral("Attenzione non è stato ancora emesso il \"S.A.L. Superbonus n. 2\". Gli importi potrebbero "
                           "non corrispondere a quanto contabilizzato. Proseguire ugualmente?"));
  // No is the default button, so confirming without reading does not print.
  EXPECT_EQ(Dialogs()[0].DefaultButton, MsgDlgBtn::No);
  EXPECT_TRUE(Log.isEmpty());
  // Still in edit: the question comes before the posting, and a No leaves the user's pending input
  // as it was.
  EXPECT_EQ(units.State(), corvane::dsEdit);

  Services.QueueAnswer(ModalResult::Yes);
  Logic->RunPrintAction(*PrintActionOf(42));
  // After a Yes the steps are those of an ordinary stage 3 print, starting with the post that was
  // held back. The log needs no clearing, since the No left it empty.
  EXPECT_EQ(Log, (QStringList{"Post", "Totals 3 false false", "Allocation 3 false", "ShowPrintForm 13",
                              "LoadDocumentRegister"}));

  // Emitted: no question.
  Emitted(QStringLiteral("_SAL2.PDF"));
  // Dialogs accumulate over calls, so the two earlier questions are dropped before checking that
  // none is added.
  Services.ClearCalls();
  Log.clear();
  Logic->RunPrintAction(*PrintActionOf(42));
  EXPECT_TRUE(Dialogs().empty());
  // The same five steps as after the Yes.
  EXPECT_EQ(Log.size(), 5);
}

TEST_F(PrintCommandsTest, TheQuestionNamesTheStageOfEachAsseveration) {
  const std::pair<int, const char*> cases[] = {
      {41, "S.A.L. Superbonus n. 1"}, {42, "S.A.L. Superbonus n. 2"}, {38, "S.A.L. Superbonus finale"}};
  for (const auto& [code, name] : cases) {
    // Keeps the count at one question for each code.
    Services.ClearCalls();
    Services.QueueAnswer(ModalResult::No);
    Logic->RunPrintAction(*PrintActionOf(code));
    ASSERT_EQ(Dialogs().size(), 1u);
    // The quotation marks are part of the match, so the whole name has to agree and not just its
    // beginning.
    EXPECT_TRUE(Dialogs()[0].Text.contains(QStringLiteral("\"") + QString::fromUtf8(name) + QStringLiteral("\"")));
  }
  // The log is never cleared in the loop, so this one check covers all three refusals.
  EXPECT_TRUE(Log.isEmpty());
}

TEST_F(PrintCommandsTest, AnEmittedSalIsShownWithoutComputingOrAsking) {
  AddDrivingWork(3000, 6225, 0);
  Emitted(QStringLiteral("_SAL2.PDF"));
  Logic->ShowSalPage(QStringLiteral("dxNavBar1ItemSALSB2"));
  // The state holds the stage, the file, and then whether open, emit and delete are offered, in
  // the order the form test reads its buttons.
  EXPECT_EQ(Logic->SalPage(), (SalPageState{2, WorkingFile("_SAL2.PDF"), true, false, true}));
  // The work stands at 62.25 %, enough to emit, yet no totals are run: the existing file alone
  // settles what the page does.
  EXPECT_EQ(Log, (QStringList{"Post", "ShowPage cxTabSheetSALSUPERBONUS"}));
  EXPECT_TRUE(Dialogs().empty());
}

TEST_F(PrintCommandsTest, EmissionComputesUnderTheRulesAsksAndRecomputesPlainLast) {
  struct Case {
    const char* Link;
    bool Plain;
    double Sal1, Sal2, SalF;
    int Tag;
    const char* File;
    const char* Field;
    QStringList Steps;
    QString Question;
    int Kind;
  };
  const QString rules = QStringLiteral("La percentuale dei lavori calcolata secondo le \"regole Superbonus\" è pari al ");
  // S.A.L. 1, 2 and 3 (final) use engine stages 2, 3 and 4, because stage 1 is the project, and
  // print kinds 25, 26 and 27. The first pass sets one of the two Totals flags: the first for the
  // Superbonus rules, the second when the dossier opts out of them. The closing pass has both
  // false, so the plain totals are what stays stored. The first S.A.L. has a minimum of 30 %, the
  // second of 60 %, and the final one states none.
  const Case cases[] = {
      {"dxNavBar1ItemSALSB2", false, 3000, 6225, 0, 2, "_SAL2.PDF", "SAL2PERCLAVORI",
       {"Post", "ShowPage cxTabSheetSALSUPERBONUS", "Totals 3 true false", "Allocation 3 true", "PerSubject 3",
        "ShowPrintForm 26", "Totals 3 false false"},
       rules + "62,25 % (minimo 60%). Si desidera emettere il S.A.L.?", 26},
      {"dxNavBar1ItemSALSB2", true, 3000, 6225, 0, 2, "_SAL2.PDF", "SAL2PERCLAVORI",
       {"Post", "ShowPage cxTabSheetSALSUPERBONUS", "Totals 3 false true", "Allocation 3 false", "PerSubject 3",
        "ShowPrintForm 26", "Totals 3 false false"},
       "La percentuale dei lavori è pari al 62,25 % (minimo 60%). Si desidera emettere il S.A.L.?", 26},
      {"dxNavBar1ItemSALSB1", false, 3550, 0, 0, 1, "_SAL1.PDF", "SAL1PERCLAVORI",
       {"Post", "ShowPage cxTabSheetSALSUPERBONUS", "Totals 2 true false", "Allocation 2 true", "PerSubject 2",
        "ShowPrintForm 25", "Totals 2 false false"},
       rules + "35,50 % (minimo 30%). Si desidera emettere il S.A.L.?", 25},
      {"dxNavBar1ItemSALSBFINALE", false, 3000, 6225, 10000, 3, "_SALFINALE.PDF", "SALFINALEPERCLAVORI",
       {"Post", "ShowPage cxTabSheetSALSUPERBONUS", "Totals 4 true false", "Allocation 4 true", "PerSubject 4",
        "ShowPrintForm 27", "Totals 4 false false"},
       rules + "100,00 %. Si desidera emettere il S.A.L.?", 27},
  };
  AddDrivingWork(0, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Link) + (c.Plain ? " plain" : ""));
    SetStageWorks(c.Sal1, c.Sal2, c.SalF);
    SetDati({{"NONAPPLICAREREGOLESALSB", c.Plain}});
    Log.clear();
    Services.ClearCalls();
    // Names the file the scripted print form will write. The page offers open and delete
    // afterwards only because that file appears.
    Documents.WriteFile = QString::fromLatin1(c.File);
    Services.QueueAnswer(ModalResult::Yes);
    Logic->ShowSalPage(QString::fromLatin1(c.Link));
    EXPECT_EQ(Log, c.Steps);
    ASSERT_EQ(Dialogs().size(), 1u);
    EXPECT_EQ(Dialogs()[0].Text.toStdString(), c.Question.toStdString());
    EXPECT_EQ(Dialogs()[0].DefaultButton, MsgDlgBtn::No);
    EXPECT_EQ(Logic->SalPage(), (SalPageState{c.Tag, WorkingFile(c.File), true, false, true}));
    auto dati = FixtureTable("DATI");
    dati->First();
    // The stored percentage must match the one in the question: 3550 of 10 000 is asked as "35,50"
    // and stored as 35.5.
    EXPECT_DOUBLE_EQ(dati->FieldByName(c.Field)->AsFloat(), Dialogs()[0].Text.contains("62,25")  ? 62.25
                                                             : Dialogs()[0].Text.contains("35,50") ? 35.5
                                                                                                   : 100.0);
    // The first two cases share _SAL2.PDF. If it stayed, the second would find an emitted S.A.L.
    // and compute nothing.
    ASSERT_TRUE(QFile::remove(WorkingFile(c.File)));
  }
}

TEST_F(PrintCommandsTest, NoQuestionAtZeroAndAnEmptyPathLeavesEmissionOffered) {
  struct Case {
    bool Plain;
    QString Message;
  };
  const Case cases[] = {
      {false, "L'importo dei lavori contabilizzati secondo le \"regole Superbonus\" è pari a zero. Non è possibile "
              "emettere il S.A.L."},
      {true, "L'importo dei lavori contabilizzati è pari a zero. Non è possibile emettere il S.A.L."},
  };
  AddDrivingWork(0, 0, 0);
  for (const Case& c : cases) {
    SetDati({{"NONAPPLICAREREGOLESALSB", c.Plain}});
    Log.clear();
    Services.ClearCalls();
    // No answer is queued, because at zero the dialog only informs and there is nothing to
    // confirm.
    Logic->ShowSalPage(QStringLiteral("dxNavBar1ItemSALSB1"));
    ASSERT_EQ(Dialogs().size(), 1u);
    EXPECT_EQ(Dialogs()[0].Text.toStdString(), c.Message.toStdString());
    // Even when the emission is refused, the plain totals are computed last, so the figures of the
    // first pass do not stay behind.
    EXPECT_EQ(Log.back(), QStringLiteral("Totals 2 false false"));
    EXPECT_FALSE(Log.join(' ').contains("ShowPrintForm"));
    EXPECT_EQ(Logic->SalPage(), (SalPageState{1, {}, false, true, false}));
  }
  // A print form that writes nothing.
  SetDati({{"NONAPPLICAREREGOLESALSB", false}});
  // 5000 of 10 000 is 50 %, so this time the question is asked and the Yes leads on to the print
  // form. With no file written, the page must still offer emission instead of pointing at a
  // missing PDF.
  SetStageWorks(5000, 0, 0);
  Services.QueueAnswer(ModalResult::Yes);
  Logic->ShowSalPage(QStringLiteral("dxNavBar1ItemSALSB1"));
  EXPECT_EQ(Logic->SalPage(), (SalPageState{1, {}, false, true, false}));
}

TEST_F(PrintCommandsTest, APrintFormThatRaisesLeavesThePlainTotalsAndAUsablePage) {
  AddDrivingWork(3000, 6225, 0);
  // What a plain stage-3 run stores.
  RunStage(3);
  Doc->CorvaneTableDATI->Post();
  const std::vector<std::string> columns = {"IMPONIBILELAVORITRAINANTI", "TOTALEGENERALE"};
  // Taken before the emission as the reference. Engine stage 3 fills the SAL2 columns.
  const std::vector<std::string> plain = DatiRow("SAL2", columns);

  Documents.Raise = QStringLiteral("Stampa non riuscita");
  Services.QueueAnswer(ModalResult::Yes);
  // The exception has to reach the caller; the checks that follow show what was put right on its
  // way out.
  EXPECT_THROW(Logic->ShowSalPage(QStringLiteral("dxNavBar1ItemSALSB2")), std::runtime_error);
  EXPECT_EQ(Log.back(), QStringLiteral("Totals 3 false false"));
  // Comparing stored values, not just the log, shows that the closing pass really replaced the
  // figures computed under the rules.
  EXPECT_EQ(DatiRow("SAL2", columns), plain);
  EXPECT_EQ(Logic->SalPage(), (SalPageState{2, {}, false, true, false}));

  Documents.Raise.clear();
  Documents.WriteFile = QStringLiteral("_SAL2.PDF");
  Services.QueueAnswer(ModalResult::Yes);
  // Called without opening the page again: the failed attempt must have kept stage 2 selected for
  // the retry to know its file.
  Logic->EmitSal();
  EXPECT_EQ(Logic->SalPage(), (SalPageState{2, WorkingFile("_SAL2.PDF"), true, false, true}));
}

TEST_F(PrintCommandsTest, DeleteAsksThenRemovesTheFileAndOffersEmission) {
  Emitted(QStringLiteral("_SAL1.PDF"));
  Logic->ShowSalPage(QStringLiteral("dxNavBar1ItemSALSB1"));
  // An ASSERT, because the deletions below mean nothing unless the page first holds the emitted
  // file.
  ASSERT_EQ(Logic->SalPage(), (SalPageState{1, WorkingFile("_SAL1.PDF"), true, false, true}));

  Services.QueueAnswer(ModalResult::No);
  // After a No the file must still be on disk; the second call then repeats the question from the
  // same state.
  Logic->DeleteSal();
  EXPECT_TRUE(QFile::exists(WorkingFile("_SAL1.PDF")));
  ASSERT_EQ(Dialogs().size(), 1u);
  EXPECT_EQ(Dialogs()[0].Text,
            QStringLiteral("Eliminare lo stato di avanzamento lavori? Attenzione! Una successiva riemissione del "
                           "S.A.L. comporterà il ricalcolo di tutti i valori."));
  EXPECT_EQ(Dialogs()[0].DefaultButton, MsgDlgBtn::No);

  Services.QueueAnswer(ModalResult::Yes);
  Logic->DeleteSal();
  EXPECT_FALSE(QFile::exists(WorkingFile("_SAL1.PDF")));
  // The stage stays at 1 after the deletion, so the page can emit the same S.A.L. again.
  EXPECT_EQ(Logic->SalPage(), (SalPageState{1, {}, false, true, false}));
}

TEST_F(PrintCommandsTest, WithoutAStageTheButtonsDoNothingAndOpenHandsTheStagesFile) {
  // A separate object on which ShowSalPage was never called, so it has no stage. Its hooks only
  // log, which makes an unwanted post or open visible in the checks below.
  PrintCommandsLogic fresh(*Doc, Services, Documents);
  fresh.OpenFile = [this](const QString& P) { Log << "Open " + P; };
  fresh.Engine.PostAllTables = [this] { Log << "Post"; };
  fresh.EmitSal();
  fresh.DeleteSal();
  fresh.OpenSal();
  EXPECT_TRUE(Log.isEmpty());
  // Goes further than checking dialogs: without a stage, no application service may be called at
  // all.
  EXPECT_TRUE(Services.Calls().empty());
  EXPECT_EQ(fresh.SalPage(), SalPageState{});

  Emitted(QStringLiteral("_SALFINALE.PDF"));
  // Despite the SAL1 in this name, it selects the final stage, as the file opened below shows.
  Logic->ShowSalPage(QStringLiteral("ActionStampaSAL1SUPERBONUS"));
  // Drops the steps of showing the page, so that what remains comes from OpenSal alone.
  Log.clear();
  Logic->OpenSal();
  EXPECT_EQ(Log, QStringList{"Open " + WorkingFile("_SALFINALE.PDF")});
}

}  // namespace
}  // namespace arv
