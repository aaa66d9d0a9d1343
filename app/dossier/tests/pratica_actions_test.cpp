// PraticaActionList: the 81 actions against the frame's catalogue, the
// dispatch of Trafficator (hints, handlers shared by several actions, the
// sender each handler receives), the refusal of codes outside the list,
// the handler seams that keep an action disabled, and the sender rule of
// the shared append handler.
#include <gtest/gtest.h>

#include <QStringList>
#include <QtGlobal>
#include <set>

#include "app/dossier/pratica_actions.h"
#include "app/shell/command_catalogue.h"

namespace arv {
namespace {

// Every seam filled with a recorder: "handler|sender|hint of the action
// at the time" per run.
class PraticaActionListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < List.Count(); ++i) {
      const QString handler = List.At(i).Handler;
      // Actions that share a handler set it once each, and every time the new recorder does the
      // same as the one it replaces. The hint is looked up when the handler runs, so a run shows
      // the text set just before it. A sender that is no action has index -1 and leaves the last
      // part empty.
      List.SetHandler(handler, [this, handler](const CommandSender& Sender) {
        const int index = List.IndexOf(Sender.Name);
        Runs << handler + u'|' + Sender.Name + u'|' + (index >= 0 ? List.At(index).Hint : QString());
      });
    }
  }
  PraticaActionList List;
  QStringList Runs;
};

TEST(PraticaActionListCatalogue, TheNamesAreTheFrameCataloguesEntryByEntry) {
  PraticaActionList list;
  // The sizes must agree before the loop, which uses one index for both lists.
  ASSERT_EQ(list.Count(), static_cast<int>(kDossierActions.size()));
  std::set<QString> names;
  for (int i = 0; i < list.Count(); ++i) {
    EXPECT_EQ(list.At(i).Name, QLatin1String(kDossierActions[static_cast<size_t>(i)])) << i + 1;
    names.insert(list.At(i).Name);
  }
  // A set drops duplicates, so 81 entries prove that the names are all different.
  EXPECT_EQ(names.size(), 81u);
  // Command codes count from 1 and list positions from 0: code 22 is position 21.
  for (const DossierCommand& command : kDossierCommands)
    EXPECT_EQ(list.At(command.Code - 1).Name, QLatin1String(command.Action)) << command.Item;
}

TEST(PraticaActionListCatalogue, WithoutHandlersEveryActionIsDisabledAndRunsNothing) {
  PraticaActionList list;
  for (int i = 0; i < list.Count(); ++i) EXPECT_FALSE(list.Enabled(i)) << list.At(i).Name.toStdString();
  EXPECT_FALSE(list.Execute(4));
  // The hint still follows the command.
  list.Trafficator(17, QStringLiteral("x"));
  EXPECT_EQ(list.At(16).Hint, QStringLiteral("x"));
}

struct CaptionCase {
  const char* Action;
  const char* Caption;
  const char* Hint;
  const char* Handler;
};

class PraticaActionCaptions : public ::testing::TestWithParam<CaptionCase> {};

TEST_P(PraticaActionCaptions, CaptionHintAndHandlerAreTheTables) {
  PraticaActionList list;
  const int index = list.IndexOf(QLatin1String(GetParam().Action));
  // Stops the test for an unknown name, as -1 must not reach At.
  ASSERT_GE(index, 0);
  EXPECT_EQ(list.At(index).Caption, QString::fromUtf8(GetParam().Caption));
  EXPECT_EQ(list.At(index).Hint, QString::fromUtf8(GetParam().Hint));
  EXPECT_EQ(list.At(index).Handler, QLatin1String(GetParam().Handler));
}

// The rows include the cases that a regular scheme would get wrong: paste runs the cut handler,
// "Sposta in Basso" has a hint that differs from its caption, and some captions are just the
// action's name with an empty hint.
INSTANTIATE_TEST_SUITE_P(
    Table, PraticaActionCaptions,
    ::testing::Values(CaptionCase{"ActionTaglia", "Taglia", "Taglia", "ActionTagliaExecute"},
                      CaptionCase{"ActionIncolla", "Incolla", "Incolla", "ActionTagliaExecute"},
                      CaptionCase{"ActionInserisci", "Inserisci", "Inserisci", "ActionAppendiExecute"},
                      CaptionCase{"ActionSpostaSu", "Sposta in Alto", "Sposta su", "ActionSpostaSuExecute"},
                      CaptionCase{"ActionSpostaGiu", "Sposta in Basso", "Sposta giu", "ActionSpostaSuExecute"},
                      CaptionCase{"ActionStampaCheckListSMB", "ActionStampaCheckListSMB", "",
                                  "ActionStampaCheckListECBExecute"},
                      // A "&&" shows one "&" in a menu: the text keeps both.
                      CaptionCase{"ActionImportaKQ3", "Importa da Arvenia Stime && Esecuzioni Immobiliari ..", "",
                                  "ActionImportaKQ3Execute"},
                      CaptionCase{"ActionAppendiCILASSOGGETTI", "Nuovo modello \"Altri soggetti coinvolti\"", "",
                                  "ActionAppendiCILASSOGGETTIExecute"},
                      CaptionCase{"ActionCopiaDaSALFinale", "S.A.L. finale", "", "ActionCopiaDaProgettoExecute"},
                      CaptionCase{"ActionStampaCheckListBFC", "ActionStampaCheckListBFC", "",
                                  "ActionStampaCheckListECBExecute"}));

// 1 and 81 are the two ends of the valid range. The cut action starts with the hint "Taglia", and
// the empty text has already cleared it when the handler runs, so its record ends after the second
// bar.
TEST_F(PraticaActionListTest, CodeOneRunsTheCutActionAndCode81TheFacadeCheckList) {
  List.Trafficator(1, QString());
  List.Trafficator(81, QString());
  EXPECT_EQ(Runs, (QStringList{QStringLiteral("ActionTagliaExecute|ActionTaglia|"),
                               QStringLiteral("ActionStampaCheckListECBExecute|ActionStampaCheckListBFC|")}));
}

TEST_F(PraticaActionListTest, TheTextBecomesTheHintBeforeTheHandlerRunsAndAnEmptyOneClearsIt) {
  const QString path = QStringLiteral("/tmp/testi/Relazione tecnica.RTF");
  // The recorded run contains the path, which shows that the hint was written before the handler
  // was called and not after it.
  List.Trafficator(22, path);
  EXPECT_EQ(List.At(21).Hint, path);
  List.Trafficator(5, QString());
  EXPECT_EQ(List.At(4).Hint, QString());
  EXPECT_EQ(Runs, (QStringList{QStringLiteral("ActionComposizioneTestiBaseExecute|ActionComposizioneTestiBase|") + path,
                               QStringLiteral("ActionAppendiExecute|ActionAppendi|")}));
}

TEST_F(PraticaActionListTest, ActionsSharingAHandlerArriveAsThemselves) {
  // The four codes lead to one handler, so the sender's name is all that tells it which source to
  // copy from.
  for (int code : {57, 58, 59, 60}) List.Trafficator(code, QString());
  EXPECT_EQ(Runs, (QStringList{QStringLiteral("ActionCopiaDaProgettoExecute|ActionCopiaDaProgetto|"),
                               QStringLiteral("ActionCopiaDaProgettoExecute|ActionCopiaDaSAL1|"),
                               QStringLiteral("ActionCopiaDaProgettoExecute|ActionCopiaDaSAL2|"),
                               QStringLiteral("ActionCopiaDaProgettoExecute|ActionCopiaDaSALFinale|")}));
}

// Qt takes a plain function as message handler, which cannot capture a test's local list; this
// pointer leads to it and is null outside the test.
QStringList* gWarnings = nullptr;

// While installed, this replaces the previous handler: warnings go to the list and messages of
// other levels are dropped.
void CollectWarnings(QtMsgType Type, const QMessageLogContext&, const QString& Message) {
  if (Type == QtWarningMsg && gWarnings != nullptr) *gWarnings << Message;
}

class InvalidCodes : public PraticaActionListTest, public ::testing::WithParamInterface<int> {};

TEST_P(InvalidCodes, RunNothingReportTheCodeAndLeaveTheListUsable) {
  QStringList warnings;
  gWarnings = &warnings;
  const QtMessageHandler previous = qInstallMessageHandler(CollectWarnings);
  const QString expected = QStringLiteral("Codice comando non valido: %1").arg(GetParam());
  try {
    List.Trafficator(GetParam(), QStringLiteral("ignorato"));
    // ADD_FAILURE records the failure without leaving the test, so the previous message handler is
    // still put back below.
    ADD_FAILURE() << "no error for code " << GetParam();
  } catch (const EDossierCommand& error) {
    EXPECT_EQ(QString::fromUtf8(error.what()), expected);
    EXPECT_EQ(error.Code(), GetParam());
  }
  // The handler is restored and the pointer cleared before the local list goes out of scope;
  // otherwise a later warning would write to a destroyed list.
  qInstallMessageHandler(previous);
  gWarnings = nullptr;
  EXPECT_TRUE(warnings.contains(expected)) << warnings.join(u'\n').toStdString();
  EXPECT_TRUE(Runs.isEmpty());
  // The code is checked before the hint is written, so a refused command leaves no trace in any
  // action.
  for (int i = 0; i < List.Count(); ++i) EXPECT_NE(List.At(i).Hint, QStringLiteral("ignorato"));
  List.Trafficator(1, QString());
  EXPECT_EQ(Runs, QStringList{QStringLiteral("ActionTagliaExecute|ActionTaglia|")});
}

// 0 and 82 lie directly outside the range 1 to 81, and -3 stands for negative codes.
INSTANTIATE_TEST_SUITE_P(OutsideTheList, InvalidCodes, ::testing::Values(0, 82, -3));

TEST(PraticaActionListSeams, FillingAHandlerEnablesEveryActionThatUsesItAndTellsTheWidgets) {
  PraticaActionList list;
  QList<int> changed;
  list.Changed = [&](int Index) { changed << Index; };
  int runs = 0;
  list.SetHandler(QStringLiteral("ActionAppendiExecute"), [&](const CommandSender&) { ++runs; });
  // Setting one handler reports each action that uses it, by position: 4 is ActionAppendi and 5
  // ActionInserisci. Position 6 has another handler and stays disabled.
  EXPECT_EQ(changed, (QList<int>{4, 5}));
  EXPECT_TRUE(list.Enabled(4));
  EXPECT_TRUE(list.Enabled(5));
  EXPECT_FALSE(list.Enabled(6));
  EXPECT_TRUE(list.Execute(5));
  EXPECT_EQ(runs, 1);
  // An empty handler takes the seam away again: Execute answers false and the run count stays at
  // 1.
  list.SetHandler(QStringLiteral("ActionAppendiExecute"), {});
  EXPECT_FALSE(list.Enabled(4));
  EXPECT_FALSE(list.Execute(4));
  EXPECT_EQ(runs, 1);
}

TEST_F(PraticaActionListTest, AnExplicitSenderReachesTheHandlerInsteadOfTheAction) {
  // The given sender replaces the action's name in what the handler receives. It is not in the
  // list, so the recorder finds no hint for it.
  EXPECT_TRUE(List.Execute(4, CommandSender{QStringLiteral("btnOP_INSERISCI")}));
  EXPECT_EQ(Runs, QStringList{QStringLiteral("ActionAppendiExecute|btnOP_INSERISCI|")});
}

struct SenderCase {
  const char* Sender;
  AppendMode Mode;
};

class AppendSenders : public ::testing::TestWithParam<SenderCase> {};

TEST_P(AppendSenders, TheSenderChoosesAppendOrInsert) {
  EXPECT_EQ(AppendModeOf(CommandSender{QLatin1String(GetParam().Sender)}), GetParam().Mode) << GetParam().Sender;
}

// The two insert names are matched without regard to case, as "btnop_inserisci" shows. The other
// senders here, including an unrelated button and an empty name, fall back to Append.
INSTANTIATE_TEST_SUITE_P(Table, AppendSenders,
                         ::testing::Values(SenderCase{"ActionAppendi", AppendMode::Append},
                                           SenderCase{"ActionInserisci", AppendMode::Insert},
                                           SenderCase{"btnOP_INSERISCI", AppendMode::Insert},
                                           SenderCase{"btnOP_APPENDI", AppendMode::Append},
                                           SenderCase{"btnop_inserisci", AppendMode::Insert},
                                           SenderCase{"cxButtonEMETTISAL", AppendMode::Append},
                                           SenderCase{"", AppendMode::Append}));

}  // namespace
}  // namespace arv
