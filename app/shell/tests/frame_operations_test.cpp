// "Operazioni sulla sezione corrente": the copy of the dossier window's
// popup menus into the frame's submenu.
#include <QAction>
#include <QMenuBar>
#include <QFile>
#include <QTemporaryDir>
#include <QToolBar>

#include "app/shell/frame_commands.h"
#include "app/shell/frame_menus.h"
#include "command_window.h"

namespace arv {
namespace {

// Checks the copying of a dossier window's popup menus into the frame's submenu, and the submenus
// filled from a folder. The fixture gives named popup items to a CommandWindow, siOPERAZIONIPopup
// copies them, and Describe turns the copy into strings that show order, nesting and state
// together. The original items log their clicks in a shared list, so triggering a copy reveals
// whether it reaches its source.
QAction* AddItem(QMenu& Menu, const char* Name, const char* Caption, QStringList* Clicks = nullptr) {
  QAction* item = Menu.addAction(QString::fromUtf8(Caption));
  item->setObjectName(QLatin1String(Name));
  if (Clicks) QObject::connect(item, &QAction::triggered, [Clicks, Name] { *Clicks << QLatin1String(Name); });
  return item;
}

QStringList Texts(const QList<QAction*>& Actions) {
  QStringList out;
  for (const QAction* a : Actions) out << (a->isSeparator() ? QStringLiteral("|") : a->text());
  return out;
}

// Each entry: "|" for a separator, else name, enabled flag, checked flag.
QStringList Describe(const QMenu& Menu) {
  QStringList out;
  for (const QAction* a : Menu.actions()) {
    if (a->isSeparator()) {
      out << QStringLiteral("|");
    } else if (a->menu()) {
      // A parent is shown by its text, with its sub-items in brackets through recursion; its own
      // enabled state is not part of the string.
      out << a->text() + QStringLiteral(" [") + Describe(*a->menu()).join(u',') + u']';
    } else {
      // " [ ]" means checkable but unchecked, and no brackets means not checkable, so the two
      // cases stay distinct.
      out << a->objectName() + (a->isEnabled() ? QString() : QStringLiteral(" off")) +
                 (a->isCheckable() ? (a->isChecked() ? QStringLiteral(" [x]") : QStringLiteral(" [ ]")) : QString());
    }
  }
  return out;
}

class FrameOperations : public ::testing::Test {
 protected:
  void SetUp() override {
    // A popup: an item, a "SEP_" item, a parent of three sub-items (the
    // middle one hidden, the last checked) that is the checked group, a
    // disabled item, a hidden item and an item without "MenuItem".
    AddItem(popup, "MenuItemRINOMINA", "Rinomina", &clicks);
    // This is an ordinary action, not a Qt separator, so the bar expected in the copy has to come
    // from the copying.
    AddItem(popup, "SEP_1", "-");
    QMenu* sub = popup.addMenu(QStringLiteral("Allineamento"));
    sub->menuAction()->setObjectName(QStringLiteral("MenuItemALLINEAMENTOALLEGATO"));
    AddItem(*sub, "MenuItemALLSX", "Sinistra", &clicks)->setCheckable(true);
    // Hidden and not checkable, unlike its neighbours, to show what the copy makes of such a
    // sub-item.
    AddItem(*sub, "MenuItemALLCENTRO", "Centro")->setVisible(false);
    QAction* right = AddItem(*sub, "MenuItemALLDX", "Destra");
    right->setCheckable(true);
    right->setChecked(true);
    AddItem(popup, "MenuItemELIMINA", "Elimina")->setEnabled(false);
    AddItem(popup, "MenuItemNASCOSTO", "Nascosto")->setVisible(false);
    AddItem(popup, "Altro", "Altro");
    window.Operations = &popup;
    window.CheckedGroup = sub->menuAction();
    AddItem(pdf, "MenuItemZOOM", "Zoom", &clicks);
    window.PdfViewer = &pdf;
  }
  QMenu& Submenu() { return *menus.Item(QStringLiteral("dxBarSubItemOPERAZIONI"))->menu(); }
  FrameChildState Active() { return {1, window.Object(), &window}; }

  // Members are destroyed in reverse order, so the popups must stay declared before the window
  // that points to them, and the bars before the menus built on them.
  QMenu popup, pdf;
  QStringList clicks;
  CommandWindow window;
  QMenuBar bar;
  QToolBar tools;
  FrameMenus menus{&bar, nullptr, &tools, nullptr, nullptr};
};

TEST_F(FrameOperations, CopiesThePagePopupByTheRules) {
  menus.siOPERAZIONIPopup(Active());
  // "MenuItem" in a name becomes "btnOP_", so "Altro", which lacks it, yields only "btnOP_". The
  // hidden top-level item is dropped, but hidden Centro is kept. In the checked group all three
  // copies are checkable, Centro too, and only Destra's mark is carried over.
  EXPECT_EQ(Describe(Submenu()), (QStringList{"btnOP_RINOMINA", "|",
                                              "Allineamento [btnOP_ALLSX [ ],btnOP_ALLCENTRO [ ],btnOP_ALLDX [x]]",
                                              "btnOP_ELIMINA off", "btnOP_"}));
  EXPECT_TRUE(menus.Item(QStringLiteral("dxBarSubItemOPERAZIONI"))->isVisible());
  EXPECT_EQ(window.display.Calls,
            (QStringList{"PopupMenuOPERAZIONIPopup", "MenuItemALLINEAMENTOALLEGATOClick"}));

  // Clicking a copy runs the window's handler.
  Submenu().actions().front()->trigger();
  // Index 2 is the alignment submenu, after the first item and the bar; its first entry is the
  // copy of Sinistra.
  Submenu().actions().at(2)->menu()->actions().front()->trigger();
  EXPECT_EQ(clicks, (QStringList{"MenuItemRINOMINA", "MenuItemALLSX"}));

  // Rebuilt each time: no copy is left from the previous one.
  menus.siOPERAZIONIPopup(Active());
  // Five entries again: two items, the bar and the submenu, and the unnamed copy. Appending to the
  // old content would give ten.
  EXPECT_EQ(Submenu().actions().size(), 5);
}

TEST_F(FrameOperations, SubmenuButtonsTakeTheirParentsEnabledState) {
  // Only the parent is switched off and the sub-items are left alone, so disabled copies must have
  // taken their state from it.
  window.CheckedGroup->setEnabled(false);
  menus.siOPERAZIONIPopup(Active());
  for (const QAction* a : Submenu().actions().at(2)->menu()->actions()) EXPECT_FALSE(a->isEnabled());
}

TEST_F(FrameOperations, TheSalPageMirrorsThePdfViewer) {
  // Operations is still set, so the page alone decides which popup is copied. On this page neither
  // of the window's two handlers is called.
  window.Page = QStringLiteral("cxTabSheetSALSUPERBONUS");
  menus.siOPERAZIONIPopup(Active());
  EXPECT_EQ(Describe(Submenu()), QStringList{"btnOP_ZOOM"});
  EXPECT_TRUE(window.display.Calls.isEmpty());
}

TEST_F(FrameOperations, NothingToCopyHidesTheSubmenuAndNoWindowLeavesIt) {
  // Fills the submenu first, so that the next two calls have five entries to leave untouched.
  menus.siOPERAZIONIPopup(Active());
  menus.siOPERAZIONIPopup({0, nullptr, nullptr});
  EXPECT_EQ(Submenu().actions().size(), 5);

  QObject other;
  menus.siOPERAZIONIPopup({1, &other, nullptr});
  EXPECT_EQ(Submenu().actions().size(), 5);

  QMenu empty;
  // The popup's single item is hidden, so nothing is copied: the old entries must go and the
  // submenu itself must disappear.
  AddItem(empty, "MenuItemVIA", "Via")->setVisible(false);
  window.Operations = &empty;
  menus.siOPERAZIONIPopup(Active());
  EXPECT_TRUE(Submenu().actions().isEmpty());
  EXPECT_FALSE(menus.Item(QStringLiteral("dxBarSubItemOPERAZIONI"))->isVisible());
}

TEST_F(FrameOperations, FileSubmenusRebuildWithoutOldButtons) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const auto touch = [&](const char* Name) {
    QFile file(folder.filePath(QLatin1String(Name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  };
  touch("b.RTF");
  touch("a.PDF");
  QList<FileButton> chosen;
  // Keeps the button handed over on a click, so that its path can be checked at the end.
  menus.FileTrigger = [&](FileSubmenu, const FileButton& Button) { chosen << Button; };
  // With the RTF mask alone a.PDF is left out; the second submenu takes both types from the same
  // folder.
  menus.AggiungiMenu(FileSubmenu::ModificaTestiBase, folder.path(), "RTF");
  menus.AggiungiMenu(FileSubmenu::ComponiTestiBase, folder.path(), "RTF", "PDF");
  EXPECT_EQ(Texts(menus.FileMenu(FileSubmenu::ModificaTestiBase)->actions()),
            (QStringList{"b", "|", "Crea nuovo testo base ..."}));
  EXPECT_EQ(Texts(menus.FileMenu(FileSubmenu::ComponiTestiBase)->actions()), (QStringList{"a", "b"}));

  touch("c.rtf");
  // Only this submenu is rebuilt. "b" and the create button must each appear once, with the new
  // file between them.
  menus.AggiungiMenu(FileSubmenu::ModificaTestiBase, folder.path(), "RTF");
  EXPECT_EQ(Texts(menus.FileMenu(FileSubmenu::ModificaTestiBase)->actions()),
            (QStringList{"b", "c", "|", "Crea nuovo testo base ..."}));

  // The entry shows just "a", yet the button behind it must still carry the full path with its
  // ending.
  menus.FileMenu(FileSubmenu::ComponiTestiBase)->actions().front()->trigger();
  ASSERT_EQ(chosen.size(), 1);
  EXPECT_EQ(chosen.front().Description, folder.filePath(QStringLiteral("a.PDF")));
}

}  // namespace
}  // namespace arv
