// StageAmountsLogic over a fixture dossier with both intervention cursors
// filtered as the window has them, a recording amount engine and a
// scripted percentage: stage names by sender, the copy, the zeroing, an
// injected post failure, and the check-list answers.
#include "app/dossier/stage_amounts_logic.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <map>
#include <stdexcept>

#include "app/store/dossier_services.h"
#include "app/testing/fake_app_services.h"
#include "engine/dataset/corvane_database.h"
#include "stage_totals_fixture.h"

namespace arv {
namespace {

// The lower-case "btnop_progetto" must match too. A sender that names no source, the empty one
// included, falls back to SALFINALE.
TEST(StageAmountsNames, SourceBySender) {
  const struct {
    const char* Sender;
    const char* Prefix;
  } cases[] = {{"ActionCopiaDaProgetto", "PREVENTIVO"}, {"ActionCopiaDaSAL1", "SAL1"},
               {"ActionCopiaDaSAL2", "SAL2"},           {"ActionCopiaDaSALFinale", "SALFINALE"},
               {"btnOP_SAL1", "SAL1"},                  {"btnop_progetto", "PREVENTIVO"},
               {"btnOP_SAL2", "SAL2"},                  {"btnOP_SALFINALE", "SALFINALE"},
               {"ActionAzzeraImporti", "SALFINALE"},    {"", "SALFINALE"}};
  for (const auto& c : cases) EXPECT_STREQ(SourceStage(QString::fromLatin1(c.Sender)).Prefix, c.Prefix) << c.Sender;
}

// Stages 1 to 4 have their own names; 0 and 5, just outside the range, both give the final stage.
TEST(StageAmountsNames, TargetByBoundStage) {
  const struct {
    int Stage;
    const char* Prefix;
    const char* Words;
  } cases[] = {{1, "PREVENTIVO", "di progetto"},     {2, "SAL1", "del S.A.L. n. 1"},
               {3, "SAL2", "del S.A.L. n. 2"},       {4, "SALFINALE", "del S.A.L. finale"},
               {0, "SALFINALE", "del S.A.L. finale"}, {5, "SALFINALE", "del S.A.L. finale"}};
  for (const auto& c : cases) {
    EXPECT_STREQ(TargetStage(c.Stage).Prefix, c.Prefix) << c.Stage;
    EXPECT_STREQ(TargetStage(c.Stage).Words, c.Words) << c.Stage;
  }
}

TEST(StageAmountsNames, PercentageQuestionAndLimits) {
  EXPECT_EQ(PercentageQuestion(QString::fromLatin1(SourceStage(QStringLiteral("ActionCopiaDaSAL2")).Words)),
            QStringLiteral("Sovrascrivere gli importi attuali con gli importi del S.A.L. n. 2?"));
  // Values are kept to two decimals within 0.01 and 100: 12.345 becomes 12.35, and 0.004 is raised
  // to 0.01. The result is thus never 0 here, which leaves 0 free to mean a refused dialog.
  const struct {
    double Typed, Kept;
  } cases[] = {{150, 100}, {0, 0.01}, {-5, 0.01}, {40, 40}, {12.345, 12.35}, {0.004, 0.01}, {100, 100}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(ClampPercentage(c.Typed), c.Kept) << c.Typed;
}

TEST(StageAmountsNames, CheckListAnswers) {
  // With Ecobonus the answers are PC, PP, their sum and that sum plus 10 percent: 333.33 x 1.1
  // gives 366,66. Otherwise they are S, PP, S + PP and D + PP x 1.1: 1200 + 550 gives 1750. Zero
  // becomes an empty answer, and whole amounts carry no decimals.
  const struct {
    bool Ecobonus;
    double PC, PP, S, D;
    std::array<const char*, 4> Answers;
  } cases[] = {
      {true, 0, 333.33, 0, 0, {"", "333,33", "333,33", "366,66"}},
      {true, 2000, 1000, 0, 0, {"2000", "1000", "3000", "3300"}},
      {true, 10000, 5000, 0, 0, {"10000", "5000", "15000", "16500"}},
      {false, 0, 500, 1344, 1200, {"1344", "500", "1844", "1750"}},
      {false, 0, 500, 0, 0, {"", "500", "500", "550"}},
      {false, 0, 0, 0, 0, {"", "", "", ""}},
  };
  for (const auto& c : cases) {
    const std::array<QString, 4> answers = CheckListAnswers(c.Ecobonus, c.PC, c.PP, c.S, c.D);
    // The four answers belong to check-list items 6 to 9, hence the i + 6 in the message.
    for (size_t i = 0; i < 4; ++i)
      EXPECT_EQ(answers[i], QString::fromLatin1(c.Answers[i])) << "item " << i + 6 << " PC " << c.PC << " PP " << c.PP;
  }
}

class StageAmountsTest : public StageTotalsTest {
 protected:
  void SetUp() override {
    StageTotalsTest::SetUp();
    // A second cursor on the same INTERVENTI table. The filters below split the records by
    // IDUNITA, 0 for one cursor and above 0 for the other, so no record is seen by both.
    OpenWindowTable(*Doc->CorvaneTableINTERVENTIUNITA, "INTERVENTI", "");
    for (auto [table, filter] : {std::pair{Doc->CorvaneTableINTERVENTI, "IDUNITA=0"},
                                 std::pair{Doc->CorvaneTableINTERVENTIUNITA, "IDUNITA>0"}}) {
      table->SetFilter(filter);
      table->SetFiltered(true);
    }
    const int64_t a = AddUnit(600, 600, false), b = AddUnit(400, 400, false);
    AddIntervention("ECOBONUS1", 0, Amounts("SAL1", 1000, 10, 100));
    AddIntervention("ECOBONUS2", 0, Amounts("SAL1", 250, 22, 55));
    // Odd interventions go to unit a and even ones to b. The final stage gets 7, 4 and 0.28
    // beforehand, so that a copy has something to overwrite and a rollback something to restore.
    for (int i = 1; i <= 5; ++i) {
      ColumnValues values = Amounts("SAL1", 100.0 * i, 10, 10.0 * i);
      for (const auto& v : Amounts("SALFINALE", 7, 4, 0.28)) values.push_back(v);
      AddIntervention("TRAINATI1", i % 2 ? a : b, values);
    }
    // Each total is the taxable amount plus its VAT, 50 + 11 = 61, and scaling must keep that
    // true.
    AddExpenseRow("ECOBONUS1", {{"SAL1SPESEIMPONIBILE", 50.0}, {"SAL1SPESEIVA", 11.0}, {"SAL1TOTALE", 61.0}});
    AddExpenseRow("TRAINATI1", {{"SAL1SPESEIMPONIBILE", 20.0}, {"SAL1SPESEIVA", 2.0}, {"SAL1TOTALE", 22.0},
                                {"SAL2SPESEIMPONIBILE", 9.0}, {"SAL2SPESEIVA", 1.0}, {"SAL2TOTALE", 10.0}});
    ColumnValues dati;
    double amount = 10;
    // The step comes before the value is used, so the fourteen columns hold 20, 30 and so on up to
    // 150. The forty percent test repeats this series in the same column order.
    for (const char* c : kDatiScaled) dati.push_back({std::string("SAL1") + c, amount += 10});
    for (const char* c : {"SPESEPROFESSIONALIIVA", "VISTOCONFORMITAIVA", "ALTRESPESEIVA"})
      dati.push_back({std::string("SAL1") + c, 22.0});
    // The two stages get different values, 5 and 3, so that zeroing the wrong one would show.
    for (const char* c : ZeroedDatiColumns()) dati.push_back({std::string("SAL2") + c, 5.0});
    for (const char* c : ZeroedDatiColumns()) dati.push_back({std::string("SALFINALE") + c, 3.0});
    SetDati(dati);
    // Both cursors on their second record.
    for (corvane::TCorvaneTable* t : Cursors()) {
      // Starting away from the first record reveals a walk over the cursor that does not put it
      // back.
      t->First();
      t->Next();
    }
    Logic = std::make_unique<StageAmountsLogic>(*Doc, Services);
    // Runs collects the recalculations the logic asks for itself, while Changes below collects
    // those set off by editing a field. Keeping them apart shows whether the field handlers were
    // detached during a copy.
    Logic->CalcolaTotaliInterventi = [this](int nTipo) { Runs.push_back(nTipo); };
    Logic->AskPercentage = [this](const QString& Words) {
      Asked << Words;
      // The tests set Percentage to 0 to stand for a No in the dialog.
      return Percentage;
    };
    Doc->ImportiChangeRunner = [this](int nTipo) { Changes.push_back(nTipo); };
  }
  void TearDown() override {
    // The logic was built on *Doc, so it goes before the base class tears the fixture down.
    Logic.reset();
    StageTotalsTest::TearDown();
  }
  static ColumnValues Amounts(const std::string& Prefix, double Imponibile, double Aliquota, double Iva) {
    return {{Prefix + "IMPONIBILE", Imponibile}, {Prefix + "ALIQUOTAIVA", Aliquota}, {Prefix + "IVA", Iva}};
  }
  std::vector<corvane::TCorvaneTable*> Cursors() const {
    return {Doc->CorvaneTableINTERVENTI, Doc->CorvaneTableINTERVENTIUNITA};
  }
  // Stored IMPONIBILE, ALIQUOTAIVA, IVA of Prefix on every record of both
  // cursors, then the position of each cursor (its ORDINE) left as found.
  std::vector<std::vector<std::string>> Interventions(const std::string& Prefix) {
    std::vector<std::vector<std::string>> rows;
    for (corvane::TCorvaneTable* t : Cursors()) {
      // The live cursor is handed to StoredRows, so its place is saved and restored here.
      // Otherwise a later check of Positions would measure this helper and not the logic.
      const corvane::TBookmark mark = t->Bookmark();
      for (const auto& row : StoredRows(*t, Prefix, {"IMPONIBILE", "ALIQUOTAIVA", "IVA"})) rows.push_back(row);
      t->GotoBookmark(mark);
    }
    return rows;
  }
  // ORDINE of the current record identifies where each cursor stands.
  std::vector<int> Positions() const {
    std::vector<int> orders;
    for (corvane::TCorvaneTable* t : Cursors()) orders.push_back(t->FieldByName("ORDINE")->AsInteger());
    return orders;
  }
  // Every stored amount of stage Prefix in the three tables.
  std::vector<std::string> StageSnapshot(const std::string& Prefix) {
    // Everything is flattened into one list, so a single comparison covers a whole stage. A column
    // named in both DATI lists would merely appear twice, in the same places in every snapshot.
    std::vector<std::string> all;
    for (const auto& row : Interventions(Prefix)) all.insert(all.end(), row.begin(), row.end());
    std::vector<std::string> dati;
    for (const char* c : kDatiScaled) dati.push_back(c);
    for (const char* c : ZeroedDatiColumns()) dati.push_back(c);
    for (const auto& v : DatiRow(Prefix, dati)) all.push_back(v);
    for (const auto& v : ExpenseRows(Prefix)) all.push_back(v);
    return all;
  }
  static constexpr const char* kDatiScaled[] = {
      "SPESEPROFESSIONALI",      "SPESEPROFESSIONALIIVAIMPORTO", "VISTOCONFORMITA",
      "VISTOCONFORMITAIVAIMPORTO", "ALTRESPESE",                 "ALTRESPESEIVAIMPORTO",
      "SPESEEDILIIMPORTO",       "SPESEEDILIIVA",                "SPESEIMPTERMICOIMPORTO",
      "SPESEIMPTERMICOIVA",      "SPESEIMPELETTRICOIMPORTO",     "SPESEIMPELETTRICOIVA",
      "SPESESTRUTTURALIIMPORTO", "SPESESTRUTTURALIIVA"};

  FakeAppServices Services;
  std::unique_ptr<StageAmountsLogic> Logic;
  double Percentage = 40;
  QStringList Asked;
  std::vector<int> Runs, Changes;
};

TEST_F(StageAmountsTest, FortyPercentOfTheFirstSalIntoTheFinalStage) {
  // The sender chooses the source, SAL1, and the number chooses the target: 4 is SALFINALE.
  ASSERT_TRUE(Logic->CopyAmounts(QStringLiteral("ActionCopiaDaSAL1"), 4));
  EXPECT_EQ(Asked, QStringList{QStringLiteral("del S.A.L. n. 1")});
  // The first two rows are the common interventions, then come the five of the units. Amount and
  // VAT are scaled, 1000 and 100 becoming 400 and 40, but the rate in the middle is copied as it
  // is.
  const std::vector<std::vector<std::string>> expected = {
      {"400.00", "10.00", "40.00"}, {"100.00", "22.00", "22.00"}, {"40.00", "10.00", "4.00"},
      {"80.00", "10.00", "8.00"},   {"120.00", "10.00", "12.00"}, {"160.00", "10.00", "16.00"},
      {"200.00", "10.00", "20.00"}};
  EXPECT_EQ(Interventions("SALFINALE"), expected);
  // Fourteen DATI columns scaled (20, 30, ... 150 x 0,4), three rates copied.
  std::vector<std::string> dati, datiExpected;
  double amount = 10;
  for (const char* c : kDatiScaled) {
    dati.push_back(c);
    amount += 10;
    char text[20];
    std::snprintf(text, sizeof text, "%.2f", amount * 0.4);
    datiExpected.push_back(text);
  }
  for (const char* c : {"SPESEPROFESSIONALIIVA", "VISTOCONFORMITAIVA", "ALTRESPESEIVA"}) {
    dati.push_back(c);
    datiExpected.push_back("22.00");
  }
  EXPECT_EQ(DatiRow("SALFINALE", dati), datiExpected);
  // The figures are total, taxable amount and VAT, each scaled by itself: 61, 50 and 11 x 0.4 give
  // 24.40, 20.00 and 4.40, which still add up.
  EXPECT_EQ(ExpenseRows("SALFINALE"),
            (std::vector<std::string>{"ECOBONUS1 24.40 20.00 4.40", "TRAINATI1 8.80 8.00 0.80"}));
  // The source is untouched.
  EXPECT_EQ(ExpenseRows("SAL1"), (std::vector<std::string>{"ECOBONUS1 61.00 50.00 11.00", "TRAINATI1 22.00 20.00 2.00"}));
  EXPECT_EQ(Runs, std::vector<int>{4});
  // Each written field would have set off a recalculation had the handlers stayed attached;
  // instead there is one explicit run for the target stage.
  EXPECT_EQ(Changes, std::vector<int>{});
  // The common records have ORDINE 1 and 2 and the unit records start at 3, so the second record
  // of each cursor is 2 and 4.
  EXPECT_EQ(Positions(), (std::vector<int>{2, 4}));
  // The handlers are attached again: a later edit recomputes.
  Doc->QesalImponibileFieldName = QStringLiteral("SALFINALEIMPONIBILE");
  Doc->CorvaneTableDATI->Edit();
  Doc->CorvaneTableDATI->FieldByName("SALFINALEALTRESPESE")->SetAsFloat(12);
  Doc->CorvaneTableINTERVENTIUNITA->Edit();
  Doc->CorvaneTableINTERVENTIUNITA->FieldByName("SALFINALEIMPONIBILE")->SetAsFloat(12);
  // One entry comes from the DATI edit and one from the unit intervention, so the handlers are
  // back on both tables.
  EXPECT_EQ(Changes, (std::vector<int>{4, 4}));
}

TEST_F(StageAmountsTest, ProductsAreStoredByTheFieldsRule) {
  Percentage = 33.33;
  ASSERT_TRUE(Logic->CopyAmounts(QStringLiteral("btnOP_SAL1"), 3));
  // 1000 and 250 x 0,3333 as the two-decimal BCD fields keep the products
  // written unrounded: 333,3 and 83,325 -> 83,33.
  std::vector<int64_t> scaled;
  corvane::TCorvaneTable& common = *Doc->CorvaneTableINTERVENTI;
  // Scaled counts ten-thousandths, so 333.30 reads 3333000 and 83.33 reads 833300. Comparing
  // integers shows the stored value exactly, without text formatting in between.
  for (common.First(); !common.Eof(); common.Next())
    scaled.push_back(common.FieldByName("SAL2IMPONIBILE")->AsCurrency().Scaled);
  EXPECT_EQ(scaled, (std::vector<int64_t>{3333000, 833300}));
}

TEST_F(StageAmountsTest, NoInThePercentageDialogWritesNothing) {
  const std::vector<std::string> before = StageSnapshot("SALFINALE");
  Percentage = 0;
  EXPECT_FALSE(Logic->CopyAmounts(QStringLiteral("ActionCopiaDaSAL2"), 4));
  // The question was put, so the refusal comes from the answer and not from an earlier exit.
  EXPECT_EQ(Asked, QStringList{QStringLiteral("del S.A.L. n. 2")});
  EXPECT_EQ(StageSnapshot("SALFINALE"), before);
  EXPECT_TRUE(Runs.empty());
}

TEST_F(StageAmountsTest, ZeroingTheSecondSalKeepsRatesAndVat) {
  // Stage 2 values on every intervention first.
  for (corvane::TCorvaneTable* t : Cursors())
    for (t->First(); !t->Eof(); t->Next()) {
      // SetUp leaves the SAL2 amounts of the interventions unset, so they are filled here;
      // otherwise there would be nothing to clear.
      t->Edit();
      Write(*t, Amounts("SAL2", 80, 10, 8));
      t->Post();
    }
  // The loop ran both cursors to the end. Only the unit cursor is moved back, to ORDINE 3; the
  // common one stays on its last record, 2, which is why the positions expected below are 2 and 3.
  Doc->CorvaneTableINTERVENTIUNITA->First();
  Services.QueueAnswer(ModalResult::Yes);
  ASSERT_TRUE(Logic->ZeroAmounts(3));
  ASSERT_EQ(Services.Dialogs().size(), 1u);
  EXPECT_EQ(Services.Dialogs()[0].Text, QStringLiteral("Azzerare gli importi del S.A.L. n. 2?"));
  EXPECT_EQ(Services.Dialogs()[0].DefaultButton, MsgDlgBtn::No);
  // Only the taxable amount is cleared, and it reads back as "-" rather than "0.00". Rate and VAT
  // keep their values.
  for (const auto& row : Interventions("SAL2")) EXPECT_EQ(row, (std::vector<std::string>{"-", "10.00", "8.00"}));
  std::vector<std::string> nine(ZeroedDatiColumns().begin(), ZeroedDatiColumns().end());
  // The expected length of 9 is fixed here, so a change to the number of columns in
  // ZeroedDatiColumns must be matched in this test.
  EXPECT_EQ(DatiRow("SAL2", nine), std::vector<std::string>(9, "-"));
  EXPECT_EQ(DatiRow("SALFINALE", nine), std::vector<std::string>(9, "3.00"));
  EXPECT_EQ(ExpenseRows("SAL2"), (std::vector<std::string>{"ECOBONUS1 - - -", "TRAINATI1 - - -"}));
  EXPECT_EQ(Runs, std::vector<int>{3});
  EXPECT_EQ(Positions(), (std::vector<int>{2, 3}));
}

TEST_F(StageAmountsTest, ZeroingAnsweredNoChangesNothing) {
  const std::vector<std::string> before = StageSnapshot("SALFINALE");
  Services.QueueAnswer(ModalResult::No);
  EXPECT_FALSE(Logic->ZeroAmounts(4));
  // SetUp gave the final stage values of its own, so this comparison would notice any cleared
  // amount.
  EXPECT_EQ(StageSnapshot("SALFINALE"), before);
  EXPECT_TRUE(Runs.empty());
}

// A failing post anywhere leaves the whole stage as it was.
TEST_F(StageAmountsTest, AFailedPostRollsTheWholeCopyBack) {
  // Nth is the post on that table which fails. For INTERVENTI four posts have already succeeded,
  // and for SPESEPERINTERVENTO one has, so there is real work to undo.
  const struct {
    const char* Table;
    int Nth;
  } cases[] = {{"INTERVENTI", 5}, {"DATI", 1}, {"SPESEPERINTERVENTO", 2}};
  // The cases share one fixture, so each must leave the data as it found it, and the recorders are
  // cleared on every pass.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Table);
    const std::vector<std::string> before = StageSnapshot("SALFINALE");
    const std::vector<int> positions = Positions();
    int posts = 0;
    Logic->BeforePost = [&](const char* Table) {
      // The table name is tested first, so posts on other tables do not advance the counter.
      if (std::string_view(Table) == c.Table && ++posts == c.Nth) throw std::runtime_error("Disco pieno");
    };
    Runs.clear();
    Services.ClearCalls();
    EXPECT_FALSE(Logic->CopyAmounts(QStringLiteral("ActionCopiaDaSAL1"), 4));
    EXPECT_EQ(StageSnapshot("SALFINALE"), before);
    // The exception does not leave CopyAmounts: it is shown as a dialog, with a full stop added to
    // its text, and the call returns false.
    EXPECT_EQ(Services.DialogTexts(), QStringList{QStringLiteral("Disco pieno.")});
    // The totals are recalculated for the target stage even after a rollback.
    EXPECT_EQ(Runs, std::vector<int>{4});
    EXPECT_EQ(Positions(), positions);
    // A transaction left open here would also carry over into the next case.
    EXPECT_FALSE(Doc->CorvaneTableDATI->Database()->InTransaction());
    // Handlers attached again.
    Changes.clear();
    Doc->QesalImponibileFieldName = QStringLiteral("SALFINALEIMPONIBILE");
    Doc->CorvaneTableINTERVENTIUNITA->Edit();
    Doc->CorvaneTableINTERVENTIUNITA->FieldByName("SALFINALEIVA")->SetAsFloat(1);
    // Cancelling drops the trial edit, so the next case starts from unchanged amounts.
    Doc->CorvaneTableINTERVENTIUNITA->Cancel();
    EXPECT_EQ(Changes, std::vector<int>{4});
  }
}

// The check-list branch over ECOBONUS and SISMABONUS tables of the folder:
// the services record the grid's save and load, and what the table holds
// when the grid is loaded again.
class StageAmountsCheckListTest : public StageTotalsTest {
 protected:
  class RecordingServices : public DossierServicesStandIn {
   public:
    explicit RecordingServices(StageAmountsCheckListTest& Test) : test_(Test) {}
    void CaricaCheckList(PraticaDocument& Doc) override {
      test_.Log.push_back("CaricaCheckList");
      // The stored answers are read before the base class loads the grid. Loaded thus shows
      // whether they had already been written by then.
      test_.Loaded = test_.Answers(Doc.cCheckListTableName.toStdString());
      DossierServicesStandIn::CaricaCheckList(Doc);
    }
    void SalvaCheckList(PraticaDocument& Doc) override {
      test_.Log.push_back("SalvaCheckList");
      DossierServicesStandIn::SalvaCheckList(Doc);
    }

   private:
    StageAmountsCheckListTest& test_;
  };

  void SetUp() override {
    StageTotalsTest::SetUp();
    for (const char* list : {"ECOBONUS", "SISMABONUS"}) {
      Run(std::string("CREATE TABLE ") + list + " (IDUNICO INTEGER, RISPOSTA VARCHAR(80), PRIMARY KEY (IDUNICO))");
      Run(std::string("CREATE INDEX CodIndex ON ") + list + " (IDUNICO)");
      // Keys 5 and 10 lie just outside the answered items 6 to 9, so a write that strays past
      // either end changes a "prima" that must stay.
      for (int key = 5; key <= 10; ++key)
        Run(std::string("INSERT INTO ") + list + " VALUES (" + std::to_string(key) + ", 'prima')");
    }
    Doc->SetDossierServices(&Recorder);
    Logic = std::make_unique<StageAmountsLogic>(*Doc, Services);
    // Copying to a check list must not recalculate totals; this recorder is here to stay empty.
    Logic->CalcolaTotaliInterventi = [this](int nTipo) { Runs.push_back(nTipo); };
  }
  void TearDown() override {
    Logic.reset();
    StageTotalsTest::TearDown();
  }
  // The sworn statement of the common parts (after one of a unit, which
  // comes first and must be passed over).
  void AddSwornStatement(double Comuni, double Private) {
    auto sworn = FixtureTable("ASSEVERAZIONI");
    // The first record is of unit 3 with 999 in both amounts, which would show up in the answers
    // if it were taken. The second, of unit 0, carries the two arguments, and its own 0.0 is not
    // used.
    for (auto [sal, unit, amount] : {std::tuple{0, 3, 999.0}, std::tuple{1, 0, 0.0}}) {
      sworn->Append();
      Write(*sworn, {{"IDSAL", int32_t(sal)}, {"IDUNITA", int32_t(unit)}});
      Write(*sworn, {{"PARTICOMUNI-SAL", unit == 0 ? Comuni : amount}, {"PARTIPRIVATE-SAL", unit == 0 ? Private : amount}});
      sworn->Post();
    }
  }
  std::map<int, std::string> Answers(const std::string& List) {
    // Reads through a table obtained for this purpose, not through the document's check-list
    // cursor, so the result is what is stored.
    auto table = FixtureTable(List);
    std::map<int, std::string> answers;
    for (table->First(); !table->Eof(); table->Next())
      answers[table->FieldByName("IDUNICO")->AsInteger()] = table->FieldByName("RISPOSTA")->AsString();
    return answers;
  }
  void Issue(const char* File) {
    // The file is created empty: its presence alone is enough for the stage to count as issued.
    QFile pdf(QDir(Doc->cArchivioPath).filePath(QString::fromLatin1(File)));
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
  }
  static std::map<int, std::string> Expected(std::array<const char*, 4> Items) {
    std::map<int, std::string> answers{{5, "prima"}, {10, "prima"}};
    // Items[0] belongs to key 6 and Items[3] to key 9, while 5 and 10 keep their initial answer.
    for (int i = 0; i < 4; ++i) answers[i + 6] = Items[static_cast<size_t>(i)];
    return answers;
  }

  // Log and Loaded are declared further down and do not exist yet at this point. That is fine as
  // long as the constructor only stores the reference.
  RecordingServices Recorder{*this};
  FakeAppServices Services;
  std::unique_ptr<StageAmountsLogic> Logic;
  std::vector<std::string> Log;
  std::map<int, std::string> Loaded;
  std::vector<int> Runs;
};

TEST_F(StageAmountsCheckListTest, EcobonusAnswersFromTheSworn) {
  const struct {
    double PC, PP;
    std::array<const char*, 4> Items;
  } cases[] = {{0, 333.33, {"", "333,33", "333,33", "366,66"}}, {2000, 1000, {"2000", "1000", "3000", "3300"}}};
  Issue("_SAL1.PDF");
  Doc->cCheckListTableName = QStringLiteral("ECOBONUS");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.PC);
    // Statements are appended, so without this the second case would still find the amounts of the
    // first.
    Run("DELETE FROM ASSEVERAZIONI");
    AddSwornStatement(c.PC, c.PP);
    Log.clear();
    ASSERT_TRUE(Logic->CopyToCheckList(QStringLiteral("ActionCopiaDaSAL1")));
    EXPECT_EQ(Answers("ECOBONUS"), Expected(c.Items));
    // Saved before, loaded after the answers were written.
    EXPECT_EQ(Log, (std::vector<std::string>{"SalvaCheckList", "CaricaCheckList"}));
    EXPECT_EQ(Loaded, Expected(c.Items));
    EXPECT_TRUE(Doc->CorvaneTableCHECKLIST->Active());
  }
  EXPECT_TRUE(Services.Dialogs().empty());
  EXPECT_TRUE(Runs.empty());
  // The other list is not touched.
  EXPECT_EQ(Answers("SISMABONUS"), Expected({"prima", "prima", "prima", "prima"}));
}

TEST_F(StageAmountsCheckListTest, SismabonusAnswersFromItsIntervention) {
  Issue("_SAL1.PDF");
  Doc->cCheckListTableName = QStringLiteral("SISMABONUS");
  AddSwornStatement(0, 500);
  // An intervention of another kind with large amounts: none of its 7000 or 9000 may reach the
  // answers, which come from the sworn 500 alone.
  AddIntervention("ECOBONUS1", 0, {{"SAL1IMPONIBILE", 7000.0}, {"SAL1DETRAZIONEAMMESSA", 9000.0}});
  ASSERT_TRUE(Logic->CopyToCheckList(QStringLiteral("ActionCopiaDaSAL1")));
  EXPECT_EQ(Answers("SISMABONUS"), Expected({"", "500", "500", "550"}));
  // The first answer sums four SAL1 amounts: 1000 + 100 + 200 + 44 = 1344. The 50 of SAL2 is
  // another stage and stays out. The last answer is the admitted 1200 plus 500 x 1.1, or 1750.
  AddIntervention("SISMABONUS", 0,
                  {{"SAL1IMPONIBILE", 1000.0}, {"SAL1IVA", 100.0}, {"SAL1SPESEIMPONIBILE", 200.0},
                   {"SAL1SPESEIVA", 44.0}, {"SAL1DETRAZIONEAMMESSA", 1200.0}, {"SAL2IMPONIBILE", 50.0}});
  ASSERT_TRUE(Logic->CopyToCheckList(QStringLiteral("btnOP_SAL1")));
  EXPECT_EQ(Answers("SISMABONUS"), Expected({"1344", "500", "1844", "1750"}));
}

TEST_F(StageAmountsCheckListTest, AnUnissuedSalIsAskedFirst) {
  Doc->cCheckListTableName = QStringLiteral("ECOBONUS");
  AddSwornStatement(2000, 1000);
  const std::map<int, std::string> before = Answers("ECOBONUS");
  Services.QueueAnswer(ModalResult::No);
  EXPECT_FALSE(Logic->CopyToCheckList(QStringLiteral("ActionCopiaDaSAL2")));
  ASSERT_EQ(Services.Dialogs().size(), 1u);
  EXPECT_EQ(Services.Dialogs()[0].Text,
            QStringLiteral("Attenzione non è stato ancora emesso il \"S.A.L. Superbonus n. 2\". Gli importi potrebbero "
                           "non corrispondere a quanto contabilizzato. Proseguire ugualmente?"));
  EXPECT_EQ(Services.Dialogs()[0].DefaultButton, MsgDlgBtn::No);
  EXPECT_EQ(Answers("ECOBONUS"), before);
  // A refusal comes before the grid is even saved, so neither service call is recorded.
  EXPECT_TRUE(Log.empty());

  Services.ClearCalls();
  Services.QueueAnswer(ModalResult::Yes);
  EXPECT_TRUE(Logic->CopyToCheckList(QStringLiteral("ActionCopiaDaSALFinale")));
  EXPECT_EQ(Services.DialogTexts().size(), 1);
  EXPECT_TRUE(Services.DialogTexts()[0].contains(QStringLiteral("S.A.L. Superbonus finale")));
  // The statement added above has IDSAL 1, yet it also serves the final stage.
  EXPECT_EQ(Answers("ECOBONUS"), Expected({"2000", "1000", "3000", "3300"}));

  // The project is no source for a check list; nor is anything without one.
  Services.ClearCalls();
  EXPECT_FALSE(Logic->CopyToCheckList(QStringLiteral("ActionCopiaDaProgetto")));
  Doc->cCheckListTableName.clear();
  // An empty table name ends the call before the question about the unissued stage, although no
  // SAL1 file exists in this test.
  EXPECT_FALSE(Logic->CopyToCheckList(QStringLiteral("ActionCopiaDaSAL1")));
  EXPECT_TRUE(Services.Dialogs().empty());
}

}  // namespace
}  // namespace arv
