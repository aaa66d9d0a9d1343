// NavBar: groups and links in the order they were added, expanding and
// collapsing, the accordion, the chosen link, clicks and the width of the
// widest caption.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFontMetrics>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "app/ui/nav_bar.h"

namespace arv {
namespace {

// Shows a bar with four groups of links. GroupA starts open and stays outside the accordion;
// GroupB, GroupC and GroupD start collapsed and belong to it, so at most one of them should be
// open at a time.
class NavBarTest : public testing::Test {
 protected:
  void SetUp() override {
    // The window is the bar's parent and deletes it, so the fixture keeps only a plain pointer.
    bar = new NavBar(QStringLiteral("dxNavBar1"), &window);
    NavBarGroup* a = bar->AddGroup(QStringLiteral("GroupA"), QStringLiteral("Primo gruppo"), true);
    a->AddLink(QStringLiteral("LinkA1"), QStringLiteral("Uno"));
    a->AddLink(QStringLiteral("LinkA2"), QStringLiteral("Una voce dal testo molto lungo"));
    for (const char* name : {"GroupB", "GroupC", "GroupD"}) {
      NavBarGroup* group = bar->AddGroup(QString::fromLatin1(name), QString::fromLatin1(name), false);
      group->AddLink(QString::fromLatin1(name) + QStringLiteral("Link"), QStringLiteral("Voce"));
    }
    bar->SetAccordion({QStringLiteral("GroupB"), QStringLiteral("GroupC"), QStringLiteral("GroupD")});
    window.resize(400, 600);
    // Without a shown window isVisible() would be false for every link, and the checks on
    // collapsed groups would prove nothing.
    window.show();
  }
  // Names of the open groups, in the order of the bar.
  QStringList Expanded() const {
    QStringList out;
    for (const NavBarGroup* group : bar->Groups())
      if (group->Expanded()) out << group->objectName();
    return out;
  }

  QWidget window;
  NavBar* bar = nullptr;
};

TEST_F(NavBarTest, GroupsAndLinksKeepTheirOrderAndNames) {
  QStringList groups, links;
  for (const NavBarGroup* group : bar->Groups()) {
    groups << group->objectName() + u'=' + group->Caption();
    for (const QAbstractButton* link : group->Links()) links << link->objectName() + u'=' + link->text();
  }
  EXPECT_EQ(groups, QStringList({"GroupA=Primo gruppo", "GroupB=GroupB", "GroupC=GroupC", "GroupD=GroupD"}));
  EXPECT_EQ(links, QStringList({"LinkA1=Uno", "LinkA2=Una voce dal testo molto lungo", "GroupBLink=Voce",
                                "GroupCLink=Voce", "GroupDLink=Voce"}));
  // A link is found by name in whichever group holds it, even a collapsed one; an unknown name
  // gives a null pointer.
  EXPECT_EQ(bar->Link(QStringLiteral("GroupCLink"))->window(), &window);
  EXPECT_EQ(bar->Link(QStringLiteral("Nessuno")), nullptr);
  EXPECT_EQ(bar->Group(QStringLiteral("Nessuno")), nullptr);
}

TEST_F(NavBarTest, ACollapsedGroupHidesItsLinksAndTheAccordionKeepsOneOpen) {
  EXPECT_EQ(Expanded(), QStringList{QStringLiteral("GroupA")});
  EXPECT_FALSE(bar->Link(QStringLiteral("GroupBLink"))->isVisible());
  QSignalSpy expanded(bar, &NavBar::GroupExpanded);
  // This group is opened by a real click on its header and the next by SetExpanded; both ways are
  // reported by the signal.
  QTest::mouseClick(bar->Group(QStringLiteral("GroupB"))->Header(), Qt::LeftButton);
  EXPECT_TRUE(bar->Link(QStringLiteral("GroupBLink"))->isVisible());
  bar->Group(QStringLiteral("GroupD"))->SetExpanded(true);
  // Opening GroupD has closed GroupB, while GroupA, outside the accordion, is still open.
  EXPECT_EQ(Expanded(), QStringList({"GroupA", "GroupD"}));
  // A group outside the accordion leaves the others alone.
  bar->Group(QStringLiteral("GroupA"))->SetExpanded(false);
  bar->Group(QStringLiteral("GroupA"))->SetExpanded(true);
  EXPECT_EQ(Expanded(), QStringList({"GroupA", "GroupD"}));
  // Three openings: GroupB, GroupD and GroupA again. Neither the accordion closing GroupB nor the
  // explicit collapse of GroupA is reported.
  ASSERT_EQ(expanded.size(), 3);
  EXPECT_EQ(expanded.at(0).at(0).toString(), QStringLiteral("GroupB"));
  EXPECT_EQ(expanded.at(2).at(0).toString(), QStringLiteral("GroupA"));
}

TEST_F(NavBarTest, AClickedLinkIsTheChosenOneAndIsReported) {
  QSignalSpy clicked(bar, &NavBar::LinkClicked);
  EXPECT_EQ(bar->SelectedLink(), QString());
  QTest::mouseClick(bar->Link(QStringLiteral("LinkA2")), Qt::LeftButton);
  ASSERT_EQ(clicked.size(), 1);
  EXPECT_EQ(clicked.at(0).at(0).toString(), QStringLiteral("LinkA2"));
  EXPECT_EQ(bar->SelectedLink(), QStringLiteral("LinkA2"));
  // GroupCLink sits in a collapsed group and can still be chosen from code.
  bar->SelectLink(QStringLiteral("GroupCLink"));
  EXPECT_EQ(bar->SelectedLink(), QStringLiteral("GroupCLink"));
  // The choice is exclusive across groups: choosing a link in GroupC unchecks the one in GroupA.
  EXPECT_FALSE(bar->Link(QStringLiteral("LinkA2"))->isChecked());
  // SelectLink moves the choice without emitting LinkClicked, so the count stays at the one mouse
  // click.
  EXPECT_EQ(clicked.size(), 1);
}

TEST_F(NavBarTest, TheBarIsAtLeastAsWideAsItsWidestCaption) {
  const QAbstractButton* longest = bar->Link(QStringLiteral("LinkA2"));
  // Strictly greater, because the bar needs room around the caption as well.
  EXPECT_GT(bar->minimumSizeHint().width(), QFontMetrics(longest->font()).horizontalAdvance(longest->text()));
  bar->resize(bar->minimumSizeHint().width(), 600);
  // The layout applies the new size while events are processed; the link's width would be out of
  // date before that.
  QCoreApplication::processEvents();
  // Even at the bar's minimum width the longest caption fits without being cut.
  EXPECT_GE(longest->width(), QFontMetrics(longest->font()).horizontalAdvance(longest->text()));
}

}  // namespace
}  // namespace arv
