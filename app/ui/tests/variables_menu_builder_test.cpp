/*
 * Builds a real QMenu from a fixed list of entries and checks its actions, then triggers some of
 * them. RecordingEditor stands in for the text editor and notes which insert method was called
 * with which name, so the tests can tell the variable kinds apart.
 */
#include "app/ui/variables_menu_builder.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

namespace arv {
namespace {

struct RecordingEditor : IBaseTextEditor {
  std::vector<std::string> Calls;
  void InsertVariableKind01(const QString& Name) override { Calls.push_back("01 " + Name.toStdString()); }
  void InsertVariable(const QString& Name) override { Calls.push_back("other " + Name.toStdString()); }
};

// The fields are the separator flag, caption, tip header and tip text. The angle brackets are
// there to prove that tips are escaped.
const std::vector<VariableMenuEntry> kEntries = {{false, "$DATA$", "$DATA$", "La data <odierna>"},
                                                 {true, "Sezione", "", ""},
                                                 {false, "$COMUNE$", "$COMUNE$", "Il comune"}};

TEST(VariablesMenuBuilderTest, ItemsSeparatorsAndTips) {
  QMenu menu;
  // This earlier action must be gone after the build, which is why three actions are expected and
  // not four.
  menu.addAction(QStringLiteral("vecchia"));
  RecordingEditor editor;
  BuildVariablesMenu(menu, QStringLiteral("10"), kEntries, editor);
  const QList<QAction*> actions = menu.actions();
  ASSERT_EQ(actions.size(), 3);
  EXPECT_TRUE(menu.toolTipsVisible());
  struct Expected {
    bool Separator;
    const char* Text;
  };
  const Expected expected[] = {{false, "$DATA$"}, {true, "Sezione"}, {false, "$COMUNE$"}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(actions[i]->isSeparator(), expected[i].Separator);
    EXPECT_EQ(actions[i]->text(), QString::fromLatin1(expected[i].Text));
  }
  const QString tip = actions[0]->toolTip();
  EXPECT_TRUE(tip.contains(QStringLiteral("width=\"300\""))) << tip.toStdString();
  EXPECT_TRUE(tip.contains(QStringLiteral("<b>$DATA$</b>")));
  EXPECT_TRUE(tip.contains(QStringLiteral("La data &lt;odierna&gt;")));
}

TEST(VariablesMenuBuilderTest, AClickInsertsThroughTheKindsHandler) {
  QMenu menu;
  RecordingEditor editor;
  BuildVariablesMenu(menu, QStringLiteral("10"), kEntries, editor);
  menu.actions()[2]->trigger();
  // The same menu is built again for another kind, so the first item now has to insert through the
  // "01" method. The actions are fetched anew because the rebuild deletes the old ones.
  BuildVariablesMenu(menu, QStringLiteral("01"), kEntries, editor);
  ASSERT_EQ(menu.actions().size(), 3);  // rebuilt, not appended
  menu.actions()[0]->trigger();
  EXPECT_EQ(editor.Calls, (std::vector<std::string>{"other $COMUNE$", "01 $DATA$"}));
}

}  // namespace
}  // namespace arv
