// The detail of one intervention row over a dossier made by the program's
// builders, on the dossier's INTERVENTI and on the wizard's in-memory list:
// new rows and their order, several units with the unit picker's work
// table, the checks of OK, the amounts, Superbonus rows, the sismabonus
// note, "Selezione avanzata", "Annulla", and a failing OK undone on both
// kinds of table.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "app/interventions/other_bonus_list.h"
#include "app/interventions/other_intervention_detail.h"
#include "app/store/record_helpers.h"
#include "app/testing/fake_app_services.h"
#include "engine/dataset/corvane_table.h"
#include "stage_totals_fixture.h"

namespace arv::interventions {
namespace {

using Row = std::map<std::string, std::string>;

// Helpers to open the detail on a row, change its fields, simulate the unit picker and read back
// what was stored. The detail works on the dossier's INTERVENTI unless a list is passed.
class OtherInterventionDetailTest : public StageTotalsTest {
 protected:
  // Relies on AddUnit leaving the dossier's UNITA table on the row it has just added, which is
  // then edited in place. The sheet number "3" turns up again in the unit items, as in "Negozio,
  // foglio 3".
  int64_t Unit(const std::string& Description) {
    const int64_t id = AddUnit(100, 100, false);
    corvane::TCorvaneTable& units = *Doc->CorvaneTableUNITA;
    units.Edit();
    Write(units, {{"DESCRIZIONE", Description}, {"FOGLIO", std::string("3")}});
    units.Post();
    return id;
  }
  // Row key 0 asks for a new row. Unit key 0 means the whole building, a positive key one unit and
  // -1 several units. Fields can be set only after FormShow, which positions the table or starts
  // the insert.
  std::unique_ptr<OtherInterventionDetail> Detail(int64_t RowKey, int64_t UnitKey,
                                                  corvane::TCorvaneTable* List = nullptr) {
    auto detail = std::make_unique<OtherInterventionDetail>(*Doc, services, RowKey, UnitKey, List);
    EXPECT_TRUE(detail->FormShow());
    return detail;
  }
  // Every row of Table by IDUNICO, each field as text ("-" for Null).
  static std::map<int64_t, Row> Rows(corvane::TDataSet& Table) {
    std::map<int64_t, Row> rows;
    for (Table.First(); !Table.Eof(); Table.Next()) {
      Row& row = rows[Table.FieldByName("IDUNICO")->AsLargeInt()];
      // BCD amounts go through Stored, so they are compared as text with two decimals, such as
      // "12000.00", and not as floating-point numbers. Null must stay distinct from zero and from
      // empty text.
      for (corvane::TField* field : Table.Fields())
        row[field->FieldName()] = field->DataType() == corvane::ftBCD ? Stored(field)
                                  : field->IsNull()                     ? "-"
                                                                        : field->AsString();
    }
    return rows;
  }
  // Reads INTERVENTI through a separate table, so only posted rows count and the cursor that the
  // detail works on is not moved.
  std::map<int64_t, Row> DossierRows() { return Rows(*FixtureTable("INTERVENTI")); }
  // A new row is already being inserted, so Edit is called only when the table is merely browsing.
  // The values stay unposted: writing them is the work of Ok.
  static void SetRow(OtherInterventionDetail& Detail, const ColumnValues& Values) {
    corvane::TCorvaneTable& table = Detail.DataSet();
    if (table.State() == corvane::dsBrowse) table.Edit();
    Write(table, Values);
  }
  // A picker that ticks the units named Names in the work table it gets.
  static std::function<bool(corvane::TDataSet&, const QString&)> Ticking(std::vector<std::string> Names,
                                                                        std::string* Seen = nullptr) {
    // Names is captured by value because the picker runs after this function has returned. Seen is
    // only a pointer, so the string behind it has to outlive the picker. Units that are not named
    // are actively unticked, and the answer is false when no name was given.
    return [Names, Seen](corvane::TDataSet& Units, const QString& Check) {
      if (Seen != nullptr) *Seen = static_cast<corvane::TCorvaneTable&>(Units).TableName();
      for (Units.First(); !Units.Eof(); Units.Next()) {
        const std::string name = Units.FieldByName("DESCRIZIONE")->AsString();
        Units.Edit();
        Units.FieldByName(Check.toStdString())
            ->SetAsBoolean(std::find(Names.begin(), Names.end(), name) != Names.end());
        Units.Post();
      }
      return !Names.empty();
    };
  }
  // Looks for the work table in the place where the detail makes it: the MEMORY database of the
  // dossier's own session. Under another session name the check could miss a table that was left
  // behind.
  bool UnitsSelectExists() {
    corvane::TCorvaneTable table(nullptr);
    table.SetSessionName(Doc->CorvaneSessionPRATICA->SessionName());
    table.SetDatabaseName("MEMORY");
    table.SetTableName(kUnitsSelectTable);
    return table.Exists();
  }

  FakeAppServices services;
};

// The rows for several units, on the dossier's INTERVENTI or on the
// wizard's list.
class SeveralUnitsTest : public OtherInterventionDetailTest, public ::testing::WithParamInterface<bool> {
 protected:
  // The parameter true selects the wizard's list. It is created from the dossier's INTERVENTI
  // table, so the base class has to set up the dossier first.
  void SetUp() override {
    OtherInterventionDetailTest::SetUp();
    if (GetParam()) list = std::make_unique<OtherBonusList>(*Doc->CorvaneTableINTERVENTI);
  }
  // The reverse order of SetUp: the list goes before the dossier whose table it was made from.
  void TearDown() override {
    list.reset();
    OtherInterventionDetailTest::TearDown();
  }
  corvane::TCorvaneTable* List() { return list ? &list->Table() : nullptr; }
  std::map<int64_t, Row> Written() { return list ? Rows(list->Table()) : DossierRows(); }

  std::unique_ptr<OtherBonusList> list;
};

// The picker ticks B and D out of four units, and Ok turns the one edited row into two that differ
// in their unit. A cap of 12000 at 50 percent gives a deduction of 6000 in both rows; the amounts
// are repeated for each unit, not shared out between them.
TEST_P(SeveralUnitsTest, GivesOneRowPerChosenUnitWithIdenticalAmountsAndDropsTheWorkTable) {
  Unit("A");
  const int64_t b = Unit("B");
  Unit("C");
  const int64_t d = Unit("D");
  auto detail = Detail(0, -1, List());
  std::string seen;
  detail->PickUnits = Ticking({"B", "D"}, &seen);
  ASSERT_TRUE(detail->ChooseUnits());
  EXPECT_EQ(seen, kUnitsSelectTable);
  // The work table lives only as long as the picker. It is gone as soon as ChooseUnits returns,
  // and the choice survives in UnitsText and UnitsKeys, which list the units in the same order.
  EXPECT_FALSE(UnitsSelectExists());
  EXPECT_EQ(detail->UnitsText, QStringLiteral("B; D"));
  EXPECT_EQ(detail->UnitsKeys, QStringLiteral("%1;%2").arg(b).arg(d));
  SetRow(*detail, {{"SPESAAMMISSIBILEMAX", 12000.0}, {"PERCDETRAZIONE", 50.0}});
  ASSERT_TRUE(detail->Ok());
  EXPECT_TRUE(detail->lResult);
  detail.reset();

  std::vector<Row> rows;
  // The map is ordered by IDUNICO, so the rows come in the order they were created: first the one
  // for B, then the one for D.
  for (const auto& [id, row] : Written()) rows.push_back(row);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].at("IDUNITA"), std::to_string(b));
  EXPECT_EQ(rows[1].at("IDUNITA"), std::to_string(d));
  for (const Row& row : rows) {
    EXPECT_EQ(row.at("CAMPO"), "ALTRO");
    EXPECT_EQ(row.at("GRUPPO"), "Z) ALTRE AGEVOLAZIONI");
    EXPECT_EQ(row.at("DESCRIZIONE"), "Nuovo intervento");
    EXPECT_EQ(row.at("ORDINE"), "100");
    EXPECT_EQ(row.at("SPESAAMMISSIBILEMAX"), "12000.00");
    EXPECT_EQ(row.at("SPESAAMMISSIBILEUNI"), "12000.00");
    EXPECT_EQ(row.at("DETRAZIONEMAX"), "6000.00");
    EXPECT_EQ(row.at("TABELLARIPARTIZIONE"), "1");
    for (const char* vat : {"PREVENTIVOALIQUOTAIVA", "SAL1ALIQUOTAIVA", "SAL2ALIQUOTAIVA", "SALFINALEALIQUOTAIVA"})
      EXPECT_EQ(row.at(vat), "10.00") << vat;
    if (list) {
      // This field exists only in the list. It is Null here because the rows were created in the
      // list and not loaded from the dossier.
      EXPECT_EQ(row.at(kListSourceField), "-");
    }
  }
}

// Ok writes several rows, so a failure halfway has to take back those already posted as well as
// the one in progress. The rows that were there before must come out unchanged on both kinds of
// table.
TEST_P(SeveralUnitsTest, AFailingCopyLeavesNoRowForAnyUnit) {
  Unit("A");
  Unit("B");
  const int64_t c = Unit("C");
  AddIntervention("SISMABONUS", 0, {{"ORDINE", int32_t(1)}});
  if (list) {
    list->Table().Append();
    Write(list->Table(), {{"ORDINE", int32_t(100)}, {"CAMPO", std::string("ALTRO")}, {"IDUNITA", int32_t(0)}});
    list->Table().Post();
  }
  const std::map<int64_t, Row> before = Written();
  // Taken before the detail is opened, since the detail may switch the list to another index while
  // it works.
  const std::string index = list ? list->Table().IndexName() : std::string();
  auto detail = Detail(0, -1, List());
  detail->PickUnits = Ticking({"A", "B", "C"});
  ASSERT_TRUE(detail->ChooseUnits());
  // Without a percentage Ok would stop at its own checks, and the failing write would never be
  // reached.
  SetRow(*detail, {{"PERCDETRAZIONE", 50.0}});
  // The copy for the last unit cannot be written.
  detail->DataSet().BeforePost = [c](corvane::TDataSet* Table) {
    // Fails only for the third unit, so the rows for A and B are written before the exception and
    // there is something to undo.
    if (Table->FieldByName("IDUNITA")->AsLargeInt() == c) throw std::runtime_error("disk full");
  };
  EXPECT_THROW(detail->Ok(), std::runtime_error);
  EXPECT_FALSE(detail->lResult);
  // The list's table outlives the detail, so the handler is removed here. Otherwise it would still
  // run on later posts.
  detail->DataSet().BeforePost = nullptr;
  detail.reset();
  EXPECT_EQ(Written(), before);
  if (!list) return;
  // The list's index is back, and copy-on-append ended with the failed OK:
  // a new row starts empty.
  corvane::TCorvaneTable& table = list->Table();
  EXPECT_EQ(table.IndexName(), index);
  table.Append();
  EXPECT_TRUE(table.FieldByName("CAMPO")->IsNull());
  table.Cancel();
}

INSTANTIATE_TEST_SUITE_P(DossierAndList, SeveralUnitsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& Info) {
                           return Info.param ? "WizardList" : "DossierInterventi";
                         });

// A new row takes the highest existing ORDINE plus one, but never less than 100. So {57} gives
// 100, {99} also gives 100 and {26, 100} gives 101. Numbers below 100 belong to the Superbonus
// rows here.
TEST_F(OtherInterventionDetailTest, ANewRowComesAfterTheSuperbonusRowsAndAfterTheLastOtherBonus) {
  const struct {
    std::vector<int> Orders;
    int Expected;
  } cases[] = {{{}, 100}, {{26}, 100}, {{57}, 100}, {{26, 100}, 101}, {{26, 100, 101}, 102}, {{99}, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Orders));
    {
      auto all = FixtureTable("INTERVENTI");
      // Delete brings the next row under the cursor, so the loop has no step of its own and ends
      // when the table is empty.
      for (all->First(); !all->IsEmpty();) all->Delete();
    }
    // The rows were deleted through another table, so the dossier's own has to be refreshed before
    // it is used for the next case.
    Doc->CorvaneTableINTERVENTI->Refresh();
    for (int order : c.Orders) AddIntervention(order < 100 ? "ECOBONUS1" : "ALTRO", 0, {{"ORDINE", int32_t(order)}});
    // Declared inside the loop so that it is destroyed at the end of the case. That cancels its
    // unposted row before the next case deletes and counts.
    auto detail = Detail(0, 0);
    EXPECT_EQ(detail->DataSet().FieldByName("ORDINE")->AsInteger(), c.Expected);
    EXPECT_EQ(detail->Caption(), QStringLiteral("Nuovo intervento"));
  }
}

// The unit check comes first: the cases with both a missing unit and a missing percentage report
// the unit. A negative percentage counts as missing, like 0, and a description made of blanks
// counts as empty. UnitsKeys must hold a usable key, so "x" is refused like an empty list.
TEST_F(OtherInterventionDetailTest, OkChecksInOrderAndKeepsTheDialogOpen) {
  const int64_t b = Unit("B");
  // Keys are given at run time, so a 1 in UnitKey, UnitsKeys or IdUnita is replaced in the loop by
  // the key of unit B. Other values are passed on as they are.
  const struct {
    int64_t UnitKey;
    const char* UnitsKeys;
    int64_t IdUnita;
    double Percentage;
    const char* Description;
    const char* Message;
  } cases[] = {
      {-1, "", 0, 50, "Lavori", kNoUnitsChosen},
      {-1, "x", 0, 0, "", kNoUnitsChosen},
      {1, "", 0, 50, "Lavori", kNoUnitChosen},
      {1, "", -1, 0, "", kNoUnitChosen},
      {1, "", 1, 0, "Lavori", kNoPercentage},
      {0, "", 0, -5, "Lavori", kNoPercentage},
      {-1, "1", 0, 0, "Lavori", kNoPercentage},
      {0, "", 0, 50, "", kNoDescription},
      {0, "", 0, 50, "   ", kNoDescription},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    services.ClearCalls();
    auto detail = Detail(0, c.UnitKey == 1 ? b : c.UnitKey);
    if (c.UnitKey < 0) {
      detail->UnitsKeys = QString::fromLatin1(c.UnitsKeys) == QLatin1String("1") ? QString::number(b)
                                                                                  : QString::fromLatin1(c.UnitsKeys);
      detail->UnitsText = detail->UnitsKeys.isEmpty() ? QString() : QStringLiteral("B");
    }
    SetRow(*detail, {{"PERCDETRAZIONE", c.Percentage}, {"DESCRIZIONE", std::string(c.Description)}});
    // Only a row for one unit takes its unit from IDUNITA. Both 0 and -1 in that field mean that
    // no unit has been chosen.
    if (c.UnitKey == 1) SetRow(*detail, {{"IDUNITA", c.IdUnita == 1 ? b : c.IdUnita}});
    EXPECT_FALSE(detail->Ok());
    EXPECT_FALSE(detail->lResult);
    EXPECT_EQ(services.DialogTexts(), QStringList{QString::fromUtf8(c.Message) + u'.'});
    // A refused Ok leaves the insert open with its values, so the user can correct them and try
    // again.
    EXPECT_EQ(detail->DataSet().State(), corvane::dsInsert);
  }
  // The details of the nine cases have been destroyed by now, and none of them left a row.
  EXPECT_TRUE(DossierRows().empty());
}

// The deduction is the stored cap times the percentage: 12000 at 50 gives 6000. A Superbonus row
// divides its unit amount by NUMUNITA, so 90000 for 3 units gives 30000, while the deduction still
// uses the full 90000: at 110 percent it is 99000. With 0 or 1 units nothing is divided, and an
// ALTRO row ignores the number. The non-admissible flag empties the cap and the unit amount and
// makes the deduction 0.00.
TEST_F(OtherInterventionDetailTest, TheAmountsFollowTheCapThePercentageAndTheNonAdmissibleFlag) {
  const struct {
    const char* Campo;
    corvane::TVariant Cap;
    double Percentage;
    int NumUnita;
    bool NonAdmissible;
    const char *Stored, *Unit, *Deduction;
  } cases[] = {
      {"ALTRO", 12000.0, 50, 0, false, "12000.00", "12000.00", "6000.00"},
      {"ALTRO", 12000.0, 50, 3, false, "12000.00", "12000.00", "6000.00"},
      {"ALTRO", 12000.0, 50, 0, true, "-", "-", "0.00"},
      {"ALTRO", corvane::TVariant::Null(), 65, 0, false, "-", "-", "0.00"},
      {"SISMABONUS", 90000.0, 110, 3, false, "90000.00", "30000.00", "99000.00"},
      {"SISMABONUS", 90000.0, 110, 1, false, "90000.00", "90000.00", "99000.00"},
      {"SISMABONUS", 90000.0, 110, 0, false, "90000.00", "90000.00", "99000.00"},
      {"ECOBONUS1", 50000.0, 110, 2, true, "-", "-", "0.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Campo) + " " + std::to_string(c.NumUnita) + (c.NonAdmissible ? " non ammessa" : ""));
    const int64_t id = AddIntervention(c.Campo, 0, {{"NUMUNITA", int32_t(c.NumUnita)}, {"PERCDETRAZIONE", c.Percentage}});
    auto detail = Detail(id, 0);
    SetRow(*detail, {{"SPESAAMMISSIBILEMAX", c.Cap}, {"SPESANONAMMESSA", c.NonAdmissible}});
    // The cap editor follows the flag at once, before Ok has stored anything.
    EXPECT_EQ(detail->CapEnabled(), !c.NonAdmissible);
    ASSERT_TRUE(detail->Ok());
    detail.reset();
    // Rows of earlier cases stay in the table, so the result is looked up by its own key.
    const Row row = DossierRows().at(id);
    EXPECT_EQ(row.at("SPESAAMMISSIBILEMAX"), c.Stored);
    EXPECT_EQ(row.at("SPESAAMMISSIBILEUNI"), c.Unit);
    EXPECT_EQ(row.at("DETRAZIONEMAX"), c.Deduction);
  }
}

// The unit key decides the controls: a positive key shows the unit chooser, -1 the list of several
// units and 0 the allocation table. The separator appears for any key but 0. The caption depends
// on whether the row is new, and IsOtherBonus on the row's CAMPO, so a new row counts as an other
// bonus.
TEST_F(OtherInterventionDetailTest, WhatTheDialogShowsFollowsTheUnitAndTheKindOfRow) {
  const int64_t a = Unit("Negozio");
  const int64_t superbonus = AddIntervention("ECOBONUS1", 0, {});
  const int64_t other = AddIntervention("ALTRO", a, {});
  const struct {
    int64_t Row, UnitKey;
    bool Chooser, Separator, Several, Allocation, Other;
    const char* Caption;
  } cases[] = {
      {0, 0, false, false, false, true, true, "Nuovo intervento"},
      {0, a, true, true, false, false, true, "Nuovo intervento"},
      {0, -1, false, true, true, false, true, "Nuovo intervento"},
      {superbonus, 0, false, false, false, true, false, "Dettaglio intervento"},
      {other, a, true, true, false, false, true, "Dettaglio intervento"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Row) + " " + std::to_string(c.UnitKey));
    auto detail = Detail(c.Row, c.UnitKey);
    EXPECT_EQ(detail->Caption(), QString::fromUtf8(c.Caption));
    EXPECT_EQ(detail->UnitChooserVisible(), c.Chooser);
    EXPECT_EQ(detail->SeparatorVisible(), c.Separator);
    EXPECT_EQ(detail->SeveralUnitsVisible(), c.Several);
    EXPECT_EQ(detail->AllocationTableVisible(), c.Allocation);
    EXPECT_EQ(detail->IsOtherBonus(), c.Other);
    QStringList items;
    for (const DetailItem& item : detail->UnitItems()) items << QStringLiteral("%1 %2").arg(item.Value).arg(item.Text);
    // For the whole building the only item has value 0. For one unit the item's value is the
    // unit's key. With several units there are no items, because the units are chosen in the
    // picker.
    if (c.UnitKey == 0) {
      EXPECT_EQ(items, QStringList{QStringLiteral("0 Tutte le unità")});
    } else if (c.UnitKey > 0) {
      EXPECT_EQ(items, QStringList{QStringLiteral("%1 Negozio, foglio 3").arg(a)});
    } else {
      EXPECT_TRUE(items.isEmpty());
    }
  }
}

TEST_F(OtherInterventionDetailTest, AMissingRowShowsNothing) {
  // Built directly and not with Detail, which expects FormShow to succeed.
  OtherInterventionDetail detail(*Doc, services, 4242, 0, nullptr);
  EXPECT_FALSE(detail.FormShow());
}

// The note needs a SISMABONUS row in the dossier; an ECOBONUS1 row is not enough. On the wizard's
// list it stays hidden even though the dossier has such a row. Each temporary detail is destroyed
// at the end of its statement, which cancels the new row it had started.
TEST_F(OtherInterventionDetailTest, TheSismabonusNoteShowsOnlyBesideASismabonusRow) {
  EXPECT_FALSE(Detail(0, 0)->SismabonusNoteVisible());
  AddIntervention("ECOBONUS1", 0, {});
  EXPECT_FALSE(Detail(0, 0)->SismabonusNoteVisible());
  AddIntervention("SISMABONUS", 0, {});
  EXPECT_TRUE(Detail(0, 0)->SismabonusNoteVisible());
  OtherBonusList list(*Doc->CorvaneTableINTERVENTI);
  EXPECT_FALSE(Detail(0, 0, &list.Table())->SismabonusNoteVisible());
}

// Only complete pairs are converted, and each pair ends at the nearest closing mark, so two
// neighbouring pairs stay separate. An opening mark without an end remains as plain text. Escaping
// applies inside and outside the bold parts, but not to the tags that are added.
TEST(BoldMarkup, BoldPartsBecomeBoldAndTheRestIsEscaped) {
  const struct {
    const char *Text, *Html;
  } cases[] = {
      {"la [B]spesa[/B] è unica", "la <b>spesa</b> è unica"},
      {"[B]a[/B][B]b[/B]", "<b>a</b><b>b</b>"},
      {"a < b [B]& c[/B]", "a &lt; b <b>&amp; c</b>"},
      {"aperto [B]senza fine", "aperto [B]senza fine"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(BoldMarkupToHtml(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Html));
  const QString note = BoldMarkupToHtml(QString::fromUtf8(kSismabonusNote));
  EXPECT_EQ(note.count(QStringLiteral("<b>")), 2);
  EXPECT_TRUE(note.contains(QStringLiteral("<b>spesa ammissibile massima</b>")));
  EXPECT_TRUE(note.contains(QStringLiteral("<b>sismabonus</b>")));
}

// The chosen type fills four fields of the row being edited: description, code, cap and
// percentage. Nothing is posted. The new description must also be in the list of descriptions, so
// that the editor can show it.
TEST_F(OtherInterventionDetailTest, AdvancedSelectionCopiesTheChosenBonusType) {
  auto detail = Detail(0, 0);
  detail->ChooseBonus = [](OtherBonusChoice& Choice) {
    Choice = {QStringLiteral("Installazione di schermature solari"), 3, 120000.0, 50.0};
    return true;
  };
  ASSERT_TRUE(detail->AdvancedSelection());
  // Refers to the live table and not to a copy, so the checks after the later selections read the
  // current values through it.
  const corvane::TCorvaneTable& table = detail->DataSet();
  EXPECT_EQ(table.FieldByName("DESCRIZIONE")->AsString(), "Installazione di schermature solari");
  EXPECT_EQ(table.FieldByName("CODICEINTERVENTOADE")->AsInteger(), 3);
  EXPECT_EQ(table.FieldByName("SPESAAMMISSIBILEMAX")->AsFloat(), 120000.0);
  EXPECT_EQ(table.FieldByName("PERCDETRAZIONE")->AsFloat(), 50.0);
  EXPECT_TRUE(detail->DescriptionItems().contains(QStringLiteral("Installazione di schermature solari")));

  // A type without code or cap empties them; a cancelled choice changes nothing.
  detail->ChooseBonus = [](OtherBonusChoice& Choice) {
    // Code 0 stands for no code and is stored as Null, like the cap that is missing. The old
    // values 3 and 120000 must not survive beside the new description.
    Choice = {QStringLiteral("Bonus verde"), 0, std::nullopt, 36.0};
    return true;
  };
  ASSERT_TRUE(detail->AdvancedSelection());
  EXPECT_TRUE(table.FieldByName("CODICEINTERVENTOADE")->IsNull());
  EXPECT_TRUE(table.FieldByName("SPESAAMMISSIBILEMAX")->IsNull());
  detail->ChooseBonus = [](OtherBonusChoice& Choice) {
    // The choice is changed and then refused, so the detail must go by the returned value and not
    // by what it finds in Choice.
    Choice.Descrizione = QStringLiteral("ignorata");
    return false;
  };
  EXPECT_FALSE(detail->AdvancedSelection());
  EXPECT_EQ(table.FieldByName("DESCRIZIONE")->AsString(), "Bonus verde");
}

// The row's own text is added at the end unless the four default texts already hold it, so the
// third default doesn't appear twice. The text of a new row, "Nuovo intervento", is not offered.
TEST_F(OtherInterventionDetailTest, TheDescriptionListHoldsTheRowsOwnTextUnlessItIsTheNewRowText) {
  const QStringList defaults = DefaultDescriptions();
  ASSERT_EQ(defaults.size(), 4);
  EXPECT_EQ(Detail(0, 0)->DescriptionItems(), defaults);
  const int64_t own = AddIntervention("ALTRO", 0, {{"DESCRIZIONE", std::string("Bonus verde")}});
  EXPECT_EQ(Detail(own, 0)->DescriptionItems(), defaults + QStringList{QStringLiteral("Bonus verde")});
  const int64_t listed = AddIntervention("ALTRO", 0, {{"DESCRIZIONE", defaults[2].toStdString()}});
  EXPECT_EQ(Detail(listed, 0)->DescriptionItems(), defaults);
}

TEST_F(OtherInterventionDetailTest, AnnullaLeavesNoRowAndPutsTheListsIndexBack) {
  OtherBonusList list(*Doc->CorvaneTableINTERVENTI);
  // An index other than the one the detail may use while working, so that a missing restore would
  // be noticed.
  list.Table().SetIndexName("CampoIndex");
  {
    auto detail = Detail(0, 0, &list.Table());
    // Opening the detail for a new row has already started the insert on the list, so Cancel has a
    // pending row to discard.
    EXPECT_EQ(list.Table().State(), corvane::dsInsert);
    detail->Cancel();
  }
  EXPECT_TRUE(list.Table().IsEmpty());
  EXPECT_EQ(list.Table().IndexName(), "CampoIndex");
  {
    // Closing without Annulla cancels too.
    auto detail = Detail(0, 0);
  }
  EXPECT_TRUE(DossierRows().empty());
}

// The work table has to go even when the picker throws, and the exception still reaches the
// caller.
TEST_F(OtherInterventionDetailTest, APickerThatFailsLeavesNoWorkTable) {
  Unit("A");
  auto detail = Detail(0, -1);
  detail->PickUnits = [](corvane::TDataSet&, const QString&) -> bool { throw std::runtime_error("no display"); };
  EXPECT_THROW(detail->ChooseUnits(), std::runtime_error);
  EXPECT_FALSE(UnitsSelectExists());
  // A picker answering false keeps the list as it was.
  detail->UnitsText = QStringLiteral("A");
  // With no names the picker unticks every unit and answers false. The answer counts, not the
  // ticks, so the earlier text stays.
  detail->PickUnits = Ticking({});
  EXPECT_FALSE(detail->ChooseUnits());
  EXPECT_EQ(detail->UnitsText, QStringLiteral("A"));
}

// UnitsKeys is the detail's memory of the choice: before the picker opens, the units it lists are
// ticked in the new work table. This picker changes nothing, so the text built afterwards from the
// ticks names the same two units, A and C.
TEST_F(OtherInterventionDetailTest, ThePickerStartsWithTheListedUnitsTicked) {
  const int64_t a = Unit("A");
  Unit("B");
  const int64_t c = Unit("C");
  auto detail = Detail(0, -1);
  detail->UnitsKeys = QStringLiteral("%1;%2").arg(a).arg(c);
  std::vector<std::string> ticked;
  detail->PickUnits = [&](corvane::TDataSet& Units, const QString& Check) {
    for (Units.First(); !Units.Eof(); Units.Next())
      if (Units.FieldByName(Check.toStdString())->AsBoolean())
        ticked.push_back(Units.FieldByName("DESCRIZIONE")->AsString());
    return true;
  };
  ASSERT_TRUE(detail->ChooseUnits());
  EXPECT_EQ(ticked, (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(detail->UnitsText, QStringLiteral("A; C"));
}

}  // namespace
}  // namespace arv::interventions
