// OperationsMenuRules: the visible items of the operations menu for every
// page it knows, with the focus, check-list, stage and CILAS states that
// change them, as one table; the eight check-list combinations of A, R and
// V; pages outside the rules; and the menu table itself against the action
// list.
#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cctype>
#include <set>

#include "app/dossier/operations_menu_rules.h"
#include "app/dossier/pratica_actions.h"

namespace arv {
namespace {

QStringList Names(std::initializer_list<const char*> Items) {
  QStringList out;
  for (const char* item : Items) out << QLatin1String(item);
  return out;
}

// Gives the names in the order of the menu table, without separators and sub-items. The tests take
// both the expected order and the expected set of keys from it.
QStringList FirstLevel() {
  QStringList out;
  for (const OperationsMenuItem& item : OperationsMenuItems())
    if (item.Parent == nullptr && !item.Separator) out << QLatin1String(item.Name);
  return out;
}

// The first-level items the answer shows, in menu order.
QStringList VisibleFirstLevel(const QMap<QString, bool>& Answer) {
  // An item absent from Answer counts as hidden here, since value() then gives false. That each
  // item is really set is checked apart, by the comparison of keys.
  QStringList out;
  for (const QString& item : FirstLevel())
    if (Answer.value(item)) out << item;
  return out;
}

struct PageCase {
  // Also the source of the test's name, so labels must still differ once blanks and punctuation
  // are dropped.
  const char* Label;
  OperationsMenuState State;
  QStringList Visible;                  // first level, in menu order
  // Left empty when the page sets no sub-item; the answer must then hold none.
  QMap<QString, bool> SubItems = {};    // the sub-items the page sets
};

// The other members keep their defaults; the helpers below start from it and change the one that
// matters to their page.
OperationsMenuState On(const char* Page) {
  OperationsMenuState state;
  state.Page = QLatin1String(Page);
  return state;
}

// Takes and returns the state by value, so it can wrap the result of On inside the table.
OperationsMenuState Focused(OperationsMenuState State) {
  State.AttachmentsFocused = true;
  return State;
}

// The field in focus decides which stage is hidden: with SAL1IMPONIBILE it is MenuItemSAL1, and
// the other three stay visible.
OperationsMenuState Economic(const char* Field) {
  OperationsMenuState state = On("cxTabSheetQUADROECONOMICOSAL");
  state.EconomicField = QLatin1String(Field);
  return state;
}

// For the drafting technician the page's items are the same but for MenuItemVISUALIZZAEDITOR,
// which goes.
OperationsMenuState Members(bool Drafting) {
  OperationsMenuState state = On("cxTabSheetORGANIGRAMMA");
  state.TecnicoRedattore = Drafting;
  return state;
}

// The index counts from 0, so 0 is the first tab, the one whose sub-items differ from those of the
// second.
OperationsMenuState CilasTab(int Index) {
  OperationsMenuState state = On("cxTabSheetCILAS");
  state.CilasTabIndex = Index;
  return state;
}

QMap<QString, bool> Stages(bool Project, bool Sal1, bool Sal2, bool Final) {
  return {{QStringLiteral("MenuItemPROGETTO"), Project},
          {QStringLiteral("MenuItemSAL1"), Sal1},
          {QStringLiteral("MenuItemSAL2"), Sal2},
          {QStringLiteral("MenuItemSALFINALE"), Final}};
}

// The two groups exclude each other: the first tab shows the administrator alone, the second the
// other six. Hidden ones are listed with false, because the page must set them too.
QMap<QString, bool> CilasSubItems(bool FirstTab) {
  QMap<QString, bool> out{{QStringLiteral("MenuItemAMMINISTRATORE"), FirstTab}};
  for (const char* item : {"MenuItemPROGARCH", "MenuItemDIRARCH", "MenuItemPROGSTRU", "MenuItemDIRSTRU",
                           "MenuItemALTRITECNICI", "MenuItemIMPRESA"})
    out.insert(QLatin1String(item), !FirstTab);
  return out;
}

// Lists like this one must follow the order of the menu, as they are compared with
// VisibleFirstLevel element by element. They must also stand above kPages, which copies them when
// it is initialised.
const QStringList kEconomicItems = Names({"MenuItemAPPENDI", "MenuItemDUPLICA", "MenuItemELIMINA",
                                          "MenuItemIMPORTAPF5", "MenuItemPRELEVAIMPORTI", "MenuItemAZZERAIMPORTI"});
// The list of the first tab. The second adds MenuItemELIMINACILASSOGGETTI in the middle, so its
// row in the table is written out in full.
const QStringList kCilasItems = Names({"MenuItemAGGIORNADATICILAS", "MenuItemAPPENDICILASSOGGETTI",
                                       "MenuItemPRELEVATITOLARE", "MenuItemPRELEVAORGANIGRAMMA"});

// One row for each state that changes the answer: a page whose items depend on the focus, the
// field or the tab has several. The allocation page has an empty list: it is known to the rules
// and hides every first-level item.
const PageCase kPages[] = {
    {"units",
     On("cxTabSheetDATI"),
     Names({"MenuItemAPPENDI", "MenuItemINSERISCI", "MenuItemDUPLICA", "MenuItemELIMINA", "MenuItemRICERCAIMMOBILE",
            "MenuItemIMPORTAKQ7", "MenuItemIMPORTAKQ1", "MenuItemIMPORTAKQ3", "MenuItemIMPORTAKQ6",
            "MenuItemIMPORTAVUDA", "MenuItemIMPORTAQT5", "MenuItemIMPORTAVISURAPDF", "MenuItemIMPORTATXTUNITA",
            "MenuItemIMPORTAMEMUNITA"})},
    {"professional",
     On("cxTabSheetTECNICO"),
     Names({"MenuItemAPPENDIARCHIVIO", "MenuItemINSERISCIARCHIVIO", "MenuItemIMPORTAKEVO1"})},
    {"subjects grid",
     On("cxTabSheetSOGGETTI"),
     Names({"MenuItemAPPENDI", "MenuItemINSERISCI", "MenuItemDUPLICA", "MenuItemELIMINA", "MenuItemCOPIA",
            "MenuItemINCOLLA", "MenuItemIMPORTAKQ7", "MenuItemIMPORTAKQ1", "MenuItemIMPORTAKQ3", "MenuItemIMPORTAKQ6",
            "MenuItemIMPORTAVUDA", "MenuItemIMPORTAKEVO2", "MenuItemIMPORTAKPL", "MenuItemIMPORTAVISURAPDF",
            "MenuItemIMPORTATXTSOGGETTI", "MenuItemIMPORTAMEMSOGGETTI"})},
    {"subject attachments",
     Focused(On("cxTabSheetSOGGETTI")),
     Names({"MenuItemAPPENDI", "MenuItemELIMINA", "MenuItemRINOMINA", "MenuItemIMPORTAVISURAPDF",
            "MenuItemALLINEAMENTOALLEGATO"})},
    {"org chart, a member",
     Members(false),
     Names({"MenuItemAPPENDI", "MenuItemINSERISCI", "MenuItemDUPLICA", "MenuItemELIMINA", "MenuItemAPPENDIARCHIVIO",
            "MenuItemIMPORTAKEVO3", "MenuItemIMPORTAKEVO4", "MenuItemVISUALIZZAEDITOR"})},
    {"org chart, the drafting technician",
     Members(true),
     Names({"MenuItemAPPENDI", "MenuItemINSERISCI", "MenuItemDUPLICA", "MenuItemELIMINA", "MenuItemAPPENDIARCHIVIO",
            "MenuItemIMPORTAKEVO3", "MenuItemIMPORTAKEVO4"})},
    {"interventions",
     On("cxTabSheetINTERVENTI"),
     Names({"MenuItemWIZARDINTERVENTI", "MenuItemAPPENDI", "MenuItemDUPLICA", "MenuItemELIMINA",
            "MenuItemVISUALIZZAEDITOR"})},
    {"spending caps",
     On("cxTabSheetMASSIMALI"),
     Names({"MenuItemAPPENDI", "MenuItemDUPLICA", "MenuItemELIMINA", "MenuItemVISUALIZZAEDITOR"})},
    {"economic, project", Economic("PREVENTIVOIMPONIBILE"), kEconomicItems, Stages(false, true, true, true)},
    {"economic, first S.A.L.", Economic("SAL1IMPONIBILE"), kEconomicItems, Stages(true, false, true, true)},
    {"economic, second S.A.L.", Economic("SAL2IMPONIBILE"), kEconomicItems, Stages(true, true, false, true)},
    {"economic, final S.A.L.", Economic("SALFINALEIMPONIBILE"), kEconomicItems, Stages(true, true, true, false)},
    {"allocation", On("cxTabSheetRIPARTIZIONESPESE"), {}},
    {"energy data", On("cxTabSheetDATIENERGETICI"), Names({"MenuItemIMPORTAPGX"})},
    {"document register", On("cxTabSheetALLEGATI"), Names({"MenuItemAPPENDI", "MenuItemELIMINA"})},
    {"accounting documents",
     On("cxTabSheetDOCCONTABILE"),
     Names({"MenuItemAPPENDI", "MenuItemDUPLICA", "MenuItemELIMINA"})},
    {"accounting attachments",
     Focused(On("cxTabSheetDOCCONTABILE")),
     Names({"MenuItemAPPENDI", "MenuItemELIMINA", "MenuItemRINOMINA"})},
    {"CILAS, first tab", CilasTab(0), kCilasItems, CilasSubItems(true)},
    {"CILAS, second tab",
     CilasTab(1),
     Names({"MenuItemAGGIORNADATICILAS", "MenuItemAPPENDICILASSOGGETTI", "MenuItemELIMINACILASSOGGETTI",
            "MenuItemPRELEVATITOLARE", "MenuItemPRELEVAORGANIGRAMMA"}),
     CilasSubItems(false)},
};

class OperationsMenuPages : public ::testing::TestWithParam<PageCase> {};

TEST_P(OperationsMenuPages, ShowExactlyThePagesItems) {
  const std::optional<QMap<QString, bool>> answer = OperationsMenuRules::Visibility(GetParam().State);
  // The answer is dereferenced below, so the test has to stop here when there is none.
  ASSERT_TRUE(answer.has_value());
  // Comparing whole lists catches an item too many as well as one that is absent.
  EXPECT_EQ(VisibleFirstLevel(*answer), GetParam().Visible);
  // Every first-level item is set; of the sub-items only those the page names.
  const QStringList firstLevel = FirstLevel();
  QSet<QString> expectedKeys(firstLevel.begin(), firstLevel.end());
  for (auto it = GetParam().SubItems.constBegin(); it != GetParam().SubItems.constEnd(); ++it) {
    expectedKeys.insert(it.key());
    // A sub-item expected to be hidden would pass here even if the page never set it; the
    // comparison of keys below catches that.
    EXPECT_EQ(answer->value(it.key()), it.value()) << it.key().toStdString();
  }
  const QList<QString> keys = answer->keys();
  // On an economic page the keys are the first-level items and the four stages. On the units page
  // a single stage would already be one key too many.
  EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()), expectedKeys);
}

INSTANTIATE_TEST_SUITE_P(Table, OperationsMenuPages, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<PageCase>& Info) {
                           // GoogleTest takes only letters, digits and underscores in a name, so
                           // the rest is dropped: "economic, first S.A.L." becomes
                           // "economicfirstSAL".
                           std::string name;
                           // The cast is needed because std::isalnum is undefined for negative
                           // values, which a plain char can have.
                           for (const char* c = Info.param.Label; *c != '\0'; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

struct CheckListCase {
  // The test copies them into AttachmentsFocused, CheckListRowFocused and CheckListItemRow, in
  // this order.
  bool A, R, V;
  // Without MenuItemPRELEVAIMPORTI, which depends on the table too and is added by the test.
  QStringList Visible;
};

const QStringList kCopyFromStage = Names({"MenuItemPRELEVAIMPORTI"});

class CheckListCombinations : public ::testing::TestWithParam<CheckListCase> {};

TEST_P(CheckListCombinations, FollowTheAttachmentFocusAndTheFocusedRow) {
  // Each combination runs on both tables, sixteen states in all, because one item differs between
  // them.
  for (const char* table : {"ECOBONUS", "BONUSFACCIATE"}) {
    OperationsMenuState state = On("cxTabSheetCHECKLIST");
    state.AttachmentsFocused = GetParam().A;
    state.CheckListRowFocused = GetParam().R;
    state.CheckListItemRow = GetParam().V;
    state.CheckListTable = QLatin1String(table);
    const std::optional<QMap<QString, bool>> answer = OperationsMenuRules::Visibility(state);
    ASSERT_TRUE(answer.has_value());
    QStringList expected = GetParam().Visible;
    // "Preleva importi da" goes with not A, never on the facade check list.
    if (!GetParam().A && QLatin1String(table) != QLatin1String("BONUSFACCIATE")) {
      // Appended at the end, then moved to its place by the sort: the visible items come in menu
      // order and the lists are compared in order.
      expected << kCopyFromStage;
      const QStringList order = FirstLevel();
      std::sort(expected.begin(), expected.end(),
                [&](const QString& a, const QString& b) { return order.indexOf(a) < order.indexOf(b); });
    }
    EXPECT_EQ(VisibleFirstLevel(*answer), expected) << table;
    // The default of true makes an absent key fail, where value() alone would give false and pass.
    // The three stages below must be true, so for them the plain default does the same.
    EXPECT_EQ(answer->value(QStringLiteral("MenuItemPROGETTO"), true), false);
    for (const char* sub : {"MenuItemSAL1", "MenuItemSAL2", "MenuItemSALFINALE"})
      EXPECT_TRUE(answer->value(QLatin1String(sub))) << sub;
  }
}

// With the tree in focus the third flag counts only together with the second: it adds
// MenuItemDUPLICA to a focused row and changes nothing without one. With the attachments in focus
// nothing shows unless both are set.
INSTANTIATE_TEST_SUITE_P(
    EightCombinations, CheckListCombinations,
    ::testing::Values(
        // not A: the tree has the focus.
        CheckListCase{false, false, false, Names({"MenuItemELIMINA", "MenuItemRINOMINA", "MenuItemCARICACHL"})},
        CheckListCase{false, false, true, Names({"MenuItemELIMINA", "MenuItemRINOMINA", "MenuItemCARICACHL"})},
        CheckListCase{false, true, false,
                      Names({"MenuItemAPPENDICHL", "MenuItemINSERISCICHL", "MenuItemELIMINA", "MenuItemRINOMINA",
                             "MenuItemCARICACHL"})},
        CheckListCase{false, true, true,
                      Names({"MenuItemAPPENDICHL", "MenuItemINSERISCICHL", "MenuItemDUPLICA", "MenuItemELIMINA",
                             "MenuItemRINOMINA", "MenuItemCARICACHL"})},
        // A: the attachment list has the focus.
        CheckListCase{true, false, false, {}},
        CheckListCase{true, false, true, {}},
        CheckListCase{true, true, false, {}},
        CheckListCase{true, true, true,
                      Names({"MenuItemAPPENDI", "MenuItemELIMINA", "MenuItemRINOMINA",
                             "MenuItemALLINEAMENTOALLEGATO"})}));

// No answer is not the same as an answer that hides everything, such as that of the allocation
// page: here the caller gets nothing to apply.
TEST(OperationsMenuRules, PagesOutsideTheRulesLeaveTheMenuAsItWas) {
  for (const char* page : {"cxTabSheetSALSUPERBONUS", "", "cxTabSheetSCONOSCIUTA"})
    EXPECT_FALSE(OperationsMenuRules::Visibility(On(page)).has_value()) << page;
}

TEST(OperationsMenuItems, LinkActionsOfTheListAndParentsComeFirst) {
  PraticaActionList actions;
  // Filled while the table is walked, so at each item it holds the names that come before it, and
  // the item's own.
  std::set<std::string> seen;
  for (const OperationsMenuItem& item : OperationsMenuItems()) {
    // The answers are keyed by name, so two items with one name could not be told apart.
    // Separators are checked too and need a name of their own.
    EXPECT_TRUE(seen.insert(item.Name).second) << item.Name;
    if (item.Parent != nullptr) {
      // A parent further down the table would not be in the set yet. The order lets a menu be
      // built in one pass, with each parent ready before its sub-items.
      EXPECT_TRUE(seen.count(item.Parent)) << item.Name;
    }
    if (item.Action != nullptr) {
      // Actions are linked by name, so a misspelt one compiles and shows up only in a lookup like
      // this.
      EXPECT_GE(actions.IndexOf(QLatin1String(item.Action)), 0) << item.Name;
    } else if (!item.Separator) {
      // An item without an action has nothing to take its text from and must bring its own
      // caption; separators need none.
      EXPECT_NE(item.Caption, nullptr) << item.Name;
    }
  }
}

}  // namespace
}  // namespace arv
