// The catalogue of other bonuses over the seed's ALTRIINTERVENTI copied
// into a temporary system folder: what the shipped rows hold, the tree and
// its texts, the chooser's answers, the two modes, and developer editing.
#include <gtest/gtest.h>

#include <QSet>
#include <filesystem>
#include <stdexcept>

#include "app/interventions/other_intervention_detail.h"
#include "app/interventions/other_interventions_catalog.h"
#include "app/testing/fake_app_services.h"
#include "engine/dataset/corvane_table.h"
#include "engine/storage/tests/test_folder.h"
#include "engine_fixture.h"

namespace arv::interventions {
namespace {

using Mode = OtherInterventionsCatalog::Mode;

// Runs OtherInterventionsCatalog without any widget, over a copy of the shipped bonus table, so
// tests can add, move and delete rows without touching the seed. SetUp fills the folder and points
// the context at it, then Catalog() builds a shown catalogue in the wanted mode. Tests take ids
// from Tree(), pass them to Focus(), and call the action under test, which works on the focused
// row. Results are read back from a fresh Tree(), the table's current record, or the dialog texts
// gathered by the fake services.
class OtherInterventionsCatalogTest : public corvane::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    namespace fs = std::filesystem;
    // Matching on the stem rather than the full name takes the table's file together with
    // companions that differ only in extension. The target is an existing folder, so each copy
    // keeps its file name.
    for (const fs::directory_entry& entry : fs::directory_iterator(ARV_SEED_DIR))
      if (entry.path().stem() == kOtherInterventionsTable) fs::copy(entry.path(), Root.Path());
    context.SystemPath = QString::fromStdString(Root.Path());
  }
  // FormShow runs before the catalogue is handed out, so a test never works with one that has not
  // been shown. Each call makes a new object over the same folder, which lets a test reopen the
  // data after destroying an earlier catalogue.
  std::unique_ptr<OtherInterventionsCatalog> Catalog(Mode Mode_ = Mode::Choose, bool Developer = false) {
    auto catalog = std::make_unique<OtherInterventionsCatalog>(context, services, Mode_, Developer);
    catalog->FormShow();
    return catalog;
  }
  // The id of the node whose text is Text; 0 when none.
  static int64_t IdOf(const std::vector<CatalogNode>& Tree, const QString& Text) {
    // A group is compared before its own types, and the first match wins if a text occurs twice.
    // Two levels are enough because the tree holds only groups and their types.
    for (const CatalogNode& group : Tree) {
      if (group.Descrizione == Text) return group.Id;
      for (const CatalogNode& type : group.Children)
        if (type.Descrizione == Text) return type.Id;
    }
    return 0;
  }
  // The pointer refers into Tree, so it is valid only while that vector lives unchanged. The id of
  // a type gives nullptr, as only the top level is searched.
  static const CatalogNode* GroupOf(const std::vector<CatalogNode>& Tree, int64_t Id) {
    for (const CatalogNode& group : Tree)
      if (group.Id == Id) return &group;
    return nullptr;
  }
  // Returns ids in display order, copied out, so a temporary Tree() may be passed in. An unknown
  // group gives an empty list, just like a group without types.
  static std::vector<int64_t> ChildIds(const std::vector<CatalogNode>& Tree, int64_t Group) {
    std::vector<int64_t> ids;
    if (const CatalogNode* group = GroupOf(Tree, Group))
      for (const CatalogNode& type : group->Children) ids.push_back(type.Id);
    return ids;
  }

  // Declared before the context and services, so it is destroyed after them.
  corvane::TTestFolder Root;
  AppContext context;
  FakeAppServices services;
};

// Counts the types twice, once from the raw rows and once from the tree. A type whose PADRE
// matches no group would raise the first count but not the second, so the final comparison fails
// on orphans.
TEST_F(OtherInterventionsCatalogTest, TheShippedRowsAreGroupsOfBonusTypesWithAKnownAgencyCode) {
  auto catalog = Catalog();
  corvane::TCorvaneTable& table = catalog->Table();
  QSet<int> codes;
  for (const DetailItem& item : AgencyCodeItems()) codes.insert(int(item.Value));
  int types = 0;
  for (table.First(); !table.Eof(); table.Next()) {
    // A null PADRE is what makes a row a group. TIPO repeats that fact as 0 or 1, and the two must
    // agree on every row.
    const bool group = table.FieldByName("PADRE")->IsNull();
    const std::string text = table.FieldByName("DESCRIZIONE")->AsString();
    SCOPED_TRACE(text);
    EXPECT_EQ(table.FieldByName("TIPO")->AsInteger(), group ? 0 : 1);
    EXPECT_FALSE(text.empty());
    if (group) continue;
    ++types;
    const double percentage = table.FieldByName("PERCDETRAZIONE")->AsFloat();
    // Zero is refused and 100 is accepted.
    EXPECT_GT(percentage, 0);
    EXPECT_LE(percentage, 100);
    // A type may lack an agency code, but a code that is present must be one the detail dialog
    // offers.
    if (!table.FieldByName("CODICEADE")->IsNull()) {
      EXPECT_TRUE(codes.contains(table.FieldByName("CODICEADE")->AsInteger()));
    }
    // A missing cap is stored as null, so a stored zero or negative amount is an error in the
    // data.
    if (!table.FieldByName("SPESAAMMISSIBILEMAX")->IsNull()) {
      EXPECT_GT(table.FieldByName("SPESAAMMISSIBILEMAX")->AsFloat(), 0);
    }
  }
  // Without this check an empty table would pass: the loop would test nothing and both counts
  // would be 0.
  EXPECT_GT(types, 0);
  // Every group shows with types, and every type sits under a group.
  int shown = 0;
  for (const CatalogNode& group : catalog->Tree()) {
    EXPECT_EQ(group.Level, 0);
    EXPECT_FALSE(group.Children.empty()) << group.Descrizione.toStdString();
    for (const CatalogNode& type : group.Children) EXPECT_EQ(type.Level, 1);
    shown += int(group.Children.size());
  }
  EXPECT_EQ(shown, types);
}

// Ties the detail dialog's built-in descriptions to the catalogue by exact text, so rewording
// either side alone makes the lookup return 0 and stops the test.
TEST_F(OtherInterventionsCatalogTest, TheDetailsDefaultDescriptionsAreBonusTypesWithTheirAgencyCodes) {
  auto catalog = Catalog();
  const std::vector<CatalogNode> tree = catalog->Tree();
  const struct {
    int Default;
    int Code;
  } cases[] = {{0, 17}, {1, 17}, {2, 18}, {3, 3}};
  for (const auto& c : cases) {
    const QString text = DefaultDescriptions().at(c.Default);
    SCOPED_TRACE(text.toStdString());
    const int64_t id = IdOf(tree, text);
    ASSERT_NE(id, 0);
    // One catalogue serves all the cases, so every successful Ok() has to replace the Result left
    // by the previous one.
    catalog->Focus(id);
    ASSERT_TRUE(catalog->Ok());
    EXPECT_EQ(catalog->Result.CodiceAde, c.Code);
  }
}

TEST_F(OtherInterventionsCatalogTest, TheTreeIsInOrderWithAmountTextsOfTwoDecimals) {
  auto catalog = Catalog();
  const std::vector<CatalogNode> tree = catalog->Tree();
  ASSERT_FALSE(tree.empty());
  EXPECT_EQ(tree.front().Descrizione, QStringLiteral("Recupero del patrimonio edilizio (art. 16-bis T.U.I.R.)"));
  // Groups carry no amounts, so both texts are empty rather than formatted zeros.
  EXPECT_TRUE(tree.front().SpesaText.isEmpty());
  EXPECT_TRUE(tree.front().PercText.isEmpty());
  const CatalogNode& first = tree.front().Children.front();
  EXPECT_EQ(first.Descrizione, QStringLiteral("Manutenzione straordinaria, restauro o recupero conservativo"));
  EXPECT_EQ(first.SpesaText, QStringLiteral("€ 96.000,00"));
  EXPECT_EQ(first.PercText, QStringLiteral("50,00%"));
  // A type without a cap shows an empty cap.
  const int64_t automation = IdOf(tree, QStringLiteral("Dispositivi multimediali per il controllo da remoto (building automation)"));
  ASSERT_NE(automation, 0);
  catalog->Focus(automation);
  EXPECT_TRUE(catalog->CurrentNode().SpesaText.isEmpty());
  EXPECT_EQ(catalog->CurrentNode().PercText, QStringLiteral("65,00%"));

  // Null and zero must stay distinct: no value gives an empty text, while 0.0 gives "€ 0,00" and
  // "0,00%". The value 153846.15 shows the dot between thousands and the comma before decimals,
  // and that the percent text neither scales nor limits its input.
  const struct {
    std::optional<double> Value;
    const char *Cap, *Percent;
  } texts[] = {{std::nullopt, "", ""}, {0.0, "€ 0,00", "0,00%"}, {153846.15, "€ 153.846,15", "153.846,15%"},
               {7.5, "€ 7,50", "7,50%"}};
  for (const auto& t : texts) {
    EXPECT_EQ(CatalogCapText(t.Value), QString::fromUtf8(t.Cap));
    EXPECT_EQ(CatalogPercentText(t.Value), QString::fromUtf8(t.Percent));
  }
}

// Covers the three focus states: a group, nothing, and a type. Only the last sets lResult and
// fills Result.
TEST_F(OtherInterventionsCatalogTest, OnlyABonusTypeCanBeChosen) {
  auto catalog = Catalog();
  const std::vector<CatalogNode> tree = catalog->Tree();
  const CatalogNode& group = tree.front();
  catalog->Focus(group.Id);
  EXPECT_FALSE(catalog->TypeFocused());
  // A double click on a group is refused silently, whereas Ok() on the same row shows a message.
  // The dialog list is checked after each call to tell the two apart.
  EXPECT_FALSE(catalog->DoubleClick());
  EXPECT_TRUE(services.DialogTexts().isEmpty());
  EXPECT_FALSE(catalog->Ok());
  EXPECT_EQ(services.DialogTexts(), QStringList{QStringLiteral("Selezionare un intervento.")});
  EXPECT_FALSE(catalog->lResult);
  // Id 0 stands for no focus, and Ok() refuses that as well.
  catalog->Focus(0);
  EXPECT_FALSE(catalog->Ok());

  catalog->Focus(group.Children.front().Id);
  EXPECT_TRUE(catalog->TypeFocused());
  ASSERT_TRUE(catalog->DoubleClick());
  EXPECT_TRUE(catalog->lResult);
  EXPECT_EQ(catalog->Result.Descrizione, QStringLiteral("Manutenzione straordinaria, restauro o recupero conservativo"));
  EXPECT_EQ(catalog->Result.CodiceAde, 17);
  EXPECT_EQ(catalog->Result.SpesaMax, 96000.0);
  EXPECT_EQ(catalog->Result.PercDetrazione, 50.0);
}

// Developer rights matter only when browsing: the chooser stays read-only with or without them, so
// Editable is true in just one of the four rows.
TEST_F(OtherInterventionsCatalogTest, TheModesDecideCaptionsButtonsAndEditing) {
  const struct {
    Mode Mode_;
    bool Developer;
    const char *Caption, *Cancel;
    bool Ok, Editable;
  } cases[] = {
      {Mode::Choose, false, "Selezione interventi", "Annulla", true, false},
      {Mode::Choose, true, "Selezione interventi", "Annulla", true, false},
      {Mode::Browse, false, "Tabella altri interventi", "Chiudi", false, false},
      {Mode::Browse, true, "Tabella altri interventi", "Chiudi", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Caption + std::string(c.Developer ? " developer" : ""));
    auto catalog = Catalog(c.Mode_, c.Developer);
    EXPECT_EQ(catalog->Caption(), QString::fromUtf8(c.Caption));
    EXPECT_EQ(catalog->CancelCaption(), QString::fromUtf8(c.Cancel));
    EXPECT_EQ(catalog->OkVisible(), c.Ok);
    EXPECT_EQ(catalog->Editable(), c.Editable);
    // Browsing never chooses, even by double click.
    catalog->Focus(catalog->Tree().front().Children.front().Id);
    EXPECT_EQ(catalog->DoubleClick(), c.Mode_ == Mode::Choose);
    if (!c.Editable) {
      // A read-only catalogue throws, unlike an editable one with nothing focused, where Add()
      // returns 0.
      EXPECT_THROW(catalog->Add(), std::logic_error);
    }
  }
}

TEST_F(OtherInterventionsCatalogTest, AddAppendsANewTypeUnderTheFocusedGroupWithItsKeyAsOrder) {
  auto catalog = Catalog(Mode::Browse, true);
  std::vector<CatalogNode> tree = catalog->Tree();
  // Group and type are copies, not references, because tree is assigned again inside the loop and
  // references into it would dangle.
  const CatalogNode group = tree.at(1);
  const CatalogNode type = group.Children.at(1);
  EXPECT_EQ(catalog->Add(), 0);  // nothing focused

  // Focusing the group or one of its types must give the same parent, so a new type becomes a
  // sibling of a focused type and not its child.
  for (const int64_t focused : {group.Id, type.Id}) {
    SCOPED_TRACE(focused);
    catalog->Focus(focused);
    const int64_t id = catalog->Add();
    ASSERT_NE(id, 0);
    EXPECT_EQ(catalog->FocusedId(), id);
    corvane::TCorvaneTable& table = catalog->Table();
    EXPECT_EQ(table.FieldByName("IDUNICO")->AsLargeInt(), id);
    EXPECT_EQ(table.FieldByName("PADRE")->AsLargeInt(), group.Id);
    EXPECT_EQ(table.FieldByName("TIPO")->AsInteger(), 1);
    // Using the new key as the order value puts the row last in its group, which the check of the
    // last child confirms. In the second pass the row must also land behind the one added in the
    // first.
    EXPECT_EQ(table.FieldByName("ORDINE")->AsLargeInt(), id);
    EXPECT_EQ(table.FieldByName("DESCRIZIONE")->AsString(), kNewOtherIntervention);
    // The focused row's agency code: a group has none.
    if (focused == group.Id) {
      EXPECT_TRUE(table.FieldByName("CODICEADE")->IsNull());
    } else {
      EXPECT_EQ(table.FieldByName("CODICEADE")->AsInteger(), 3);
    }
    tree = catalog->Tree();
    EXPECT_EQ(ChildIds(tree, group.Id).back(), id);
  }
}

TEST_F(OtherInterventionsCatalogTest, MovingSwapsOnlyWithinTheGroup) {
  auto catalog = Catalog(Mode::Browse, true);
  const std::vector<CatalogNode> tree = catalog->Tree();
  const int64_t group = tree.at(1).Id;
  const std::vector<int64_t> ids = ChildIds(tree, group);
  // Three types are needed so that the first, the last and an untouched row are distinct when the
  // first two swap.
  ASSERT_GE(ids.size(), 3u);
  const std::vector<int64_t> groups = [&] {
    std::vector<int64_t> out;
    for (const CatalogNode& g : tree) out.push_back(g.Id);
    return out;
  }();
  // Focuses, moves, checks that focus stayed on the same row, and returns the group's order from a
  // newly built tree.
  const auto after = [&](int64_t Focused, bool Up) {
    catalog->Focus(Focused);
    catalog->Move(Up);
    EXPECT_EQ(catalog->FocusedId(), Focused);
    return ChildIds(catalog->Tree(), group);
  };
  EXPECT_EQ(after(ids.front(), true), ids);  // first type up
  EXPECT_EQ(after(ids.back(), false), ids);  // last type down
  EXPECT_EQ(after(group, true), ids);        // a group does not move
  std::vector<int64_t> swapped = ids;
  // With types a, b, c, moving a down gives b, a, c. Moving a up again restores a, b, c, so both
  // directions are covered.
  std::swap(swapped[0], swapped[1]);
  EXPECT_EQ(after(ids.front(), false), swapped);
  EXPECT_EQ(after(ids.front(), true), ids);
  std::vector<int64_t> now;
  for (const CatalogNode& g : catalog->Tree()) now.push_back(g.Id);
  EXPECT_EQ(now, groups);
  // The new order is stored.
  catalog.reset();
  EXPECT_EQ(ChildIds(Catalog()->Tree(), group), ids);
}

TEST_F(OtherInterventionsCatalogTest, DeletingAsksForATypeAndNeverRemovesAGroup) {
  auto catalog = Catalog(Mode::Browse, true);
  const std::vector<CatalogNode> tree = catalog->Tree();
  const CatalogNode& group = tree.front();
  // Deleting a group is refused before any question is asked, so no answer is queued here.
  catalog->Focus(group.Id);
  EXPECT_FALSE(catalog->Delete());
  EXPECT_TRUE(services.DialogTexts().isEmpty());

  const int64_t type = group.Children.front().Id;
  catalog->Focus(type);
  // The answer must be queued before Delete(), which asks its question during the call. No leaves
  // the row in its old first place.
  services.QueueAnswer(ModalResult::No);
  EXPECT_FALSE(catalog->Delete());
  EXPECT_EQ(services.DialogTexts(), QStringList{QStringLiteral("Eliminare l'intervento selezionato?")});
  EXPECT_EQ(ChildIds(catalog->Tree(), group.Id).front(), type);
  services.QueueAnswer(ModalResult::Yes);
  catalog->Focus(type);
  EXPECT_TRUE(catalog->Delete());
  // The deleted row was the focused one, so focus falls back to 0 instead of a neighbour.
  EXPECT_EQ(catalog->FocusedId(), 0);
  const std::vector<int64_t> left = ChildIds(catalog->Tree(), group.Id);
  EXPECT_EQ(std::find(left.begin(), left.end(), type), left.end());
  // Exactly one row fewer: the siblings remain.
  EXPECT_EQ(left.size(), group.Children.size() - 1);
}

}  // namespace
}  // namespace arv::interventions
