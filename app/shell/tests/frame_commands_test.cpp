// The command table, the forwarding of frame items to the active dossier
// window, the enabling rules and the folder submenus.
#include "app/shell/frame_commands.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <exception>
#include <set>

#include "app/shell/command_catalogue.h"
#include "app/shell/dossier_action_list.h"
#include "command_window.h"

namespace arv {
namespace {

// Exercises the frame's command logic without a real frame: a CommandWindow plays the open dossier
// window, and the child state wrapped around it here is what SendDossierCommand and
// UpdateItemStates decide on. The table tests compare items with the action list; the sending
// tests read run counts, hints and the log back from the window's actions. UpdateItemStates edits
// a map of item states in place, so those tests choose its starting values to show what was
// written. The submenu tests build buttons from files in a temporary folder.
FrameChildState Active(CommandWindow& Window) { return {1, Window.Object(), &Window}; }

TEST(CommandCatalogue, ActionListHoldsEightyOneDistinctNames) {
  // A std::string set compares text, not pointers, and drops duplicates, so a name listed twice
  // would lower the count below 81.
  std::set<std::string> names(kDossierActions.begin(), kDossierActions.end());
  EXPECT_EQ(names.size(), 81u);
  EXPECT_STREQ(kDossierActions.front(), "ActionTaglia");
  EXPECT_STREQ(kDossierActions.back(), "ActionStampaCheckListBFC");
  // Codes count from one and the list from zero: code 22 is found at index 21.
  EXPECT_STREQ(kDossierActions[kCodeComposizioneTestiBase - 1], "ActionComposizioneTestiBase");
}

TEST(CommandCatalogue, NoItemSendsANeverSentCodeAndEveryCodeIsOnce) {
  std::set<int> codes, items;
  std::set<std::string> itemNames;
  for (const DossierCommand& c : kDossierCommands) {
    // insert() reports false in second when the value is already there, which names the repeated
    // code or item in the failure.
    EXPECT_TRUE(codes.insert(c.Code).second) << c.Code;
    EXPECT_TRUE(itemNames.insert(c.Item).second) << c.Item;
    for (int never : kCodesNeverSent) EXPECT_NE(c.Code, never) << c.Item;
  }
  // Every code is either sent by one item, is the file buttons' code, or is
  // reached only from the window.
  EXPECT_EQ(codes.size() + 1 + std::size(kCodesNeverSent), kDossierActions.size());
  // The sum above would still hold if this code were in the table and another one were missing, so
  // its absence is checked separately.
  EXPECT_EQ(codes.count(kCodeComposizioneTestiBase), 0u);
}

TEST(FrameCommands, EveryItemRunsActionCodeMinusOneWithEmptyHint) {
  for (const DossierCommand& c : kDossierCommands) {
    SCOPED_TRACE(c.Item);
    CommandWindow window;
    // The old hint makes the later isEmpty() check meaningful: an item sent without a path must
    // clear what an earlier run left behind.
    window.display.Actions[c.Code - 1].Hint = QStringLiteral("stale");
    EXPECT_EQ(SendDossierCommand(Active(window), QString::fromLatin1(c.Item)), 1);
    const DossierActionList& actions = window.display.Actions;
    // ASSERT, because front() on an empty log is not allowed. A log entry is the action's name and
    // a bar, with nothing after the bar when the hint is empty.
    ASSERT_EQ(actions.RunLog.size(), 1);
    EXPECT_EQ(actions.RunLog.front(), QString::fromLatin1(c.Action) + u'|');
    EXPECT_EQ(actions[c.Code - 1].Runs, 1);
    EXPECT_TRUE(actions[c.Code - 1].Hint.isEmpty());
    EXPECT_EQ(DossierActionCode(c.Action), c.Code);
  }
}

TEST(FrameCommands, NamedExamplesRunTheirActions) {
  // These pairs include items whose action cannot be derived from their name: SALFQE runs
  // SALFINALEQE, and CLIPBOARD_SOGGETTI runs MEM_SOGGETTI. The table has to spell out both.
  const struct {
    const char* item;
    const char* action;
  } cases[] = {{"btnAppendi", "ActionAppendi"}, {"btnStampaCILAS", "ActionStampaCILAS"},
               {"btnStampaSALFQE", "ActionStampaSALFINALEQE"},
               {"btnImportazioneCLIPBOARD_SOGGETTI", "ActionImportazioneMEM_SOGGETTI"}};
  for (const auto& c : cases) {
    CommandWindow window;
    SendDossierCommand(Active(window), QString::fromLatin1(c.item));
    EXPECT_EQ(window.display.Actions.RunLog, QStringList{QString::fromLatin1(c.action) + u'|'}) << c.item;
  }
}

TEST(FrameCommands, NothingRunsWithoutAnActiveDossierWindow) {
  CommandWindow window;
  QObject otherChild;
  // Each row breaks one condition for sending. The last one has a valid window but a child count
  // of 0, so the count must win over the pointers.
  const struct {
    const char* what;
    FrameChildState state;
  } cases[] = {
      {"no child", {0, nullptr, nullptr}},
      {"no active child", {1, nullptr, nullptr}},
      {"another kind of child", {1, &otherChild, nullptr}},
      {"count says none", {0, window.Object(), &window}},
  };
  for (const auto& c : cases) {
    // Both an item and a PDF path are passed, so neither way of choosing a code may run anything.
    EXPECT_EQ(SendDossierCommand(c.state, QStringLiteral("btnAppendi"), QStringLiteral("/t/a.pdf")), 0) << c.what;
  }
  EXPECT_TRUE(window.display.Actions.RunLog.isEmpty());
}

TEST(FrameCommands, FileButtonsSendCode22WithTheirPath) {
  const struct {
    const char* description;
    // The ending is matched with its dot and in either case: BASE.RTF is sent, while a file named
    // just "pdf" is not. The files are never created, so the path's text decides.
    bool sends;
  } cases[] = {{"/home/u/Testi/Relazione.pdf", true},
               {"/home/u/Testi/nota.rtf", true},
               {"/home/u/Testi/BASE.RTF", true},
               {"/home/u/Testi/d.txt", false},
               {"/home/u/Testi/pdf", false}};
  for (const auto& c : cases) {
    CommandWindow window;
    const QString path = QString::fromLatin1(c.description);
    // The item name is empty here, so the path alone selects the code.
    EXPECT_EQ(SendDossierCommand(Active(window), QString(), path), c.sends ? 1 : 0) << c.description;
    if (!c.sends) continue;
    // The whole path, not only the file name, must arrive as the action's hint.
    const DossierAction& action = window.display.Actions[kCodeComposizioneTestiBase - 1];
    EXPECT_EQ(action.Runs, 1);
    EXPECT_EQ(action.Hint, path);
  }
}

// ---- enabling

const QStringList kRecordItems{"btnAppendi", "btnInserisci", "btnElimina", "btnDuplica", "btnSpostaSu",
                               "btnSpostaGiu"};

// Keeps the order of Items, so results can be compared as lists. An item missing from States
// counts as disabled.
QStringList EnabledOf(const QHash<QString, bool>& States, const QStringList& Items) {
  QStringList on;
  for (const QString& item : Items)
    if (States.value(item)) on << item;
  return on;
}

TEST(UpdateItems, WithoutAChildEverythingIsDisabled) {
  QHash<QString, bool> states;
  // All items start enabled, so each false below must have been written by the call. The default
  // of true there also makes a removed entry fail.
  for (const char* item : kUpdatedItems) states[QLatin1String(item)] = true;
  UpdateItemStates({0, nullptr, nullptr}, true, states);
  for (const char* item : kUpdatedItems) EXPECT_FALSE(states.value(QLatin1String(item), true)) << item;
}

TEST(UpdateItems, RecordItemsFollowTheActivePage) {
  // Three groups of pages: the first two allow all six record items, the next two allow all but
  // the moves up and down, and the last two allow none.
  const struct {
    const char* page;
    QStringList enabled;
  } cases[] = {
      {"cxTabSheetDATI", kRecordItems},
      {"cxTabSheetCHECKLIST", kRecordItems},
      {"cxTabSheetSOGGETTI", {"btnAppendi", "btnInserisci", "btnElimina", "btnDuplica"}},
      {"cxTabSheetDOCCONTABILE", {"btnAppendi", "btnInserisci", "btnElimina", "btnDuplica"}},
      {"cxTabSheetUNITA", {}},
      {"cxTabSheetSALSUPERBONUS", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    CommandWindow window;
    window.Page = QString::fromLatin1(c.page);
    QHash<QString, bool> states;
    // Starting from enabled shows that the call switches items off, not just that it leaves them
    // unset.
    for (const QString& item : kRecordItems) states[item] = true;
    UpdateItemStates(Active(window), false, states);
    EXPECT_EQ(EnabledOf(states, kRecordItems), c.enabled);
    // Eight names are asked for, so a size of 8 means all are on, whatever the page. They are not
    // in the map beforehand; the call has to add them.
    EXPECT_EQ(EnabledOf(states, {"siMODIFICA", "siOPERAZIONI", "siSTAMPE", "btnSalva", "btnSalvaConNome",
                                 "btnChiudi", "btnCopia", "btnIncolla"})
                  .size(),
              8);
  }
}

TEST(UpdateItems, CutFollowsTheFocus) {
  CommandWindow window;
  QHash<QString, bool> states;
  UpdateItemStates(Active(window), false, states);
  EXPECT_FALSE(states.value(QStringLiteral("btnTaglia")));
  // The same map is used again, so only the focus argument differs between the two calls.
  UpdateItemStates(Active(window), true, states);
  EXPECT_TRUE(states.value(QStringLiteral("btnTaglia")));
}

TEST(UpdateItems, AnotherKindOfChildKeepsTheRecordItems) {
  QObject other;
  // With a child that is no dossier window, these two values must survive as they are: cut stays
  // off even though the focus argument is true. btnSalva is absent and must be switched on.
  QHash<QString, bool> states{{QStringLiteral("btnAppendi"), true}, {QStringLiteral("btnTaglia"), false}};
  UpdateItemStates({1, &other, nullptr}, true, states);
  EXPECT_TRUE(states.value(QStringLiteral("btnSalva")));
  EXPECT_TRUE(states.value(QStringLiteral("btnAppendi")));
  EXPECT_FALSE(states.value(QStringLiteral("btnTaglia")));
}

// ---- folder submenus

class FileSubmenus : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // Mixed-case endings and one unrelated type test the filter. The files stay empty because only
    // their names are used.
    for (const char* name : {"b.RTF", "a.PDF", "c.rtf", "d.txt"}) Touch(QString::fromLatin1(name));
  }
  void Touch(const QString& Name) {
    QFile file(dir.filePath(Name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  static QStringList Captions(const QList<FileButton>& Buttons) {
    QStringList out;
    for (const FileButton& b : Buttons) out << b.Caption;
    return out;
  }
  QTemporaryDir dir;
};

TEST_F(FileSubmenus, ComposizioneListsRtfAndPdfByName) {
  const QList<FileButton> buttons = FileSubmenuButtons(FileSubmenu::ComponiTestiBase, dir.path(), "RTF", "PDF");
  // Names are sorted across both types, not type by type: a.PDF comes before b.RTF although RTF is
  // the first mask.
  EXPECT_EQ(Captions(buttons), (QStringList{"a", "b", "c"}));
  for (const FileButton& b : buttons) {
    // right(4) is the dot and three letters, so "b" + ".RTF" gives back b.RTF with the case it has
    // on disk.
    EXPECT_EQ(b.Description, dir.filePath(b.Caption + b.Description.right(4)));
    EXPECT_FALSE(b.BeginGroup);
  }
}

TEST_F(FileSubmenus, BaseTextsEndWithTheCreateButtonInItsGroup) {
  QList<FileButton> buttons = FileSubmenuButtons(FileSubmenu::ModificaTestiBase, dir.path(), "RTF");
  EXPECT_EQ(Captions(buttons), (QStringList{"b", "c", "Crea nuovo testo base ..."}));
  EXPECT_EQ(buttons.back().Name, QStringLiteral("btnCreaNuovoTestoBase"));
  // The group flag sets the create button apart from the files, and its empty description means it
  // stands for no path.
  EXPECT_TRUE(buttons.back().BeginGroup);
  EXPECT_TRUE(buttons.back().Description.isEmpty());

  // The new file sorts first and matches despite its mixed-case ending, while the create button
  // must remain last.
  Touch(QStringLiteral("a0.Rtf"));
  buttons = FileSubmenuButtons(FileSubmenu::ModificaTestiBase, dir.path(), "RTF");
  EXPECT_EQ(Captions(buttons), (QStringList{"a0", "b", "c", "Crea nuovo testo base ..."}));
}

TEST_F(FileSubmenus, CheckListsEndWithTheirCreateButton) {
  Touch(QStringLiteral("ECOBONUS.DAT"));
  const QList<FileButton> buttons = FileSubmenuButtons(FileSubmenu::ModificaCheckList, dir.path(), "DAT");
  EXPECT_EQ(Captions(buttons), (QStringList{"ECOBONUS", "Crea nuova check list ..."}));
  EXPECT_EQ(buttons.back().Name, QStringLiteral("btnCreaNuovaCHL"));
}

TEST_F(FileSubmenus, MissingFolderGivesNoFiles) {
  // Asks for the files alone, without buttons; a folder that does not exist is treated like an
  // empty one.
  EXPECT_TRUE(SubmenuFiles(dir.filePath(QStringLiteral("nowhere")), "RTF").isEmpty());
}

}  // namespace
}  // namespace arv
