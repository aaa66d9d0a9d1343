// A dossier for the amount engine's tests: DATI, UNITA, INTERVENTI,
// SPESEPERINTERVENTO and ASSEVERAZIONI made by the dossier builders in the
// fixture's folder, and a PraticaDocument whose session and DATI, UNITA and
// INTERVENTI tables are open on them, as a dossier window has them. Units, interventions and
// expense rows are added through small helpers; amounts are read back as
// the stored two-decimal text ("1234.50", "-" for Null).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/store/dossier_creation.h"
#include "app/store/pratica_document.h"
#include "app/store/stage_totals.h"
#include "app/testing/recording_pratica_window.h"
#include "dossier_engine_fixture.h"
#include "engine/dataset/corvane_session.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

// Column name and value, for the helpers that write rows.
using ColumnValues = std::vector<std::pair<std::string, corvane::TVariant>>;

class StageTotalsTest : public DossierEngineTest {
 protected:
  void SetUp() override {
    DossierEngineTest::SetUp();
    Run("CREATE TABLE IMPOSTAZIONI (MILLESIMIDECIMALI INTEGER)");
    Run("INSERT INTO IMPOSTAZIONI (MILLESIMIDECIMALI) VALUES (2)");
    corvane::TCorvaneTable& settings = Opened("IMPOSTAZIONI");
    settings.First();
    CreateDatiTable(Folder.Path(), *Session, settings);
    CreateUnitaTable(Folder.Path(), *Session, settings);
    CreateInterventiTable(Folder.Path(), *Session);
    CreateSpesePerInterventoTable(Folder.Path(), *Session);
    CreateAsseverazioniTable(Folder.Path(), *Session);
    settings.Close();

    Doc = std::make_unique<PraticaDocument>(Window);
    Doc->CorvaneSessionPRATICA->SetLockRetryCount(1);
    Doc->CorvaneSessionPRATICA->SetLockWaitTime(1);
    Doc->OpenSession(QStringLiteral("PraticaForm1"), QString::fromStdString(Temp.Path()));
    Doc->cArchivioPath = QString::fromStdString(Folder.Path());
    OpenWindowTable(*Doc->CorvaneTableDATI, "DATI", "");
    OpenWindowTable(*Doc->CorvaneTableUNITA, "UNITA", "");
    OpenWindowTable(*Doc->CorvaneTableINTERVENTI, "INTERVENTI", "");
    Doc->CorvaneTableDATI->First();
  }
  void TearDown() override {
    Doc.reset();
    DossierEngineTest::TearDown();
  }

  void OpenWindowTable(corvane::TCorvaneTable& Table, const std::string& Name, const std::string& IndexName) {
    OpenDossierTable(Table, Doc->CorvaneSessionPRATICA, Folder.Path(), Name, IndexName, false);
  }

  static void Write(corvane::TDataSet& Table, const ColumnValues& Values) {
    for (const auto& [name, value] : Values) Table.FieldByName(name)->SetAsVariant(value);
  }

  // A unit with its thousandths; its IDUNICO.
  int64_t AddUnit(double Millesimi, double MillesimiImpianti, bool VatSubject) {
    corvane::TCorvaneTable& units = *Doc->CorvaneTableUNITA;
    units.Append();
    Write(units, {{"ORDINE", int32_t(++units_)},
                  {"MILLESIMI", Millesimi},
                  {"MILLESIMIIMPIANTI", MillesimiImpianti},
                  {"SOGGETTOPASSIVOIVA", VatSubject}});
    units.Post();
    return units.FieldByName("IDUNICO")->AsLargeInt();
  }
  // An intervention of Campo on unit IdUnita (0: the common parts), after
  // the ones added before; its IDUNICO.
  int64_t AddIntervention(const std::string& Campo, int64_t IdUnita, const ColumnValues& Values) {
    corvane::TCorvaneTable& works = *Doc->CorvaneTableINTERVENTI;
    works.Append();
    Write(works, {{"ORDINE", int32_t(++interventions_)},
                  {"CAMPO", Campo},
                  {"IDUNITA", IdUnita},
                  {"GRUPPO", "Gruppo " + Campo},
                  {"DESCRIZIONE", "Lavori " + Campo}});
    Write(works, Values);
    works.Post();
    return works.FieldByName("IDUNICO")->AsLargeInt();
  }
  // A row of SPESEPERINTERVENTO, through a table of the fixture freed at once.
  void AddExpenseRow(const std::string& Campo, const ColumnValues& Values) {
    auto expenses = FixtureTable("SPESEPERINTERVENTO");
    expenses->Append();
    Write(*expenses, {{"CAMPO", Campo}, {"GRUPPO", std::string("Spese")}});
    Write(*expenses, Values);
    expenses->Post();
  }
  // The dossier record, posted.
  void SetDati(const ColumnValues& Values) {
    corvane::TCorvaneTable& dati = *Doc->CorvaneTableDATI;
    if (dati.State() == corvane::dsBrowse) dati.Edit();
    Write(dati, Values);
    dati.Post();
  }

  // The tables the allocations write and read: DETTAGLIOUNITA, SOGGETTI,
  // DETTAGLIOSOGGETTI and DETTAGLIOINTERVENTISOGGETTI.
  void CreateAllocationTables() {
    CreateDettaglioUnitaTable(Folder.Path(), *Session);
    CreateSoggettiTable(Folder.Path(), *Session, nullptr);
    CreateDettaglioSoggettiTable(Folder.Path(), *Session);
    CreateDettaglioInterventiSoggettiTable(Folder.Path(), *Session);
  }
  // A subject of SOGGETTI (made by CreateAllocationTables); its IDUNICO.
  int64_t AddSubject(const std::string& Surname, const std::string& Name, const std::string& FiscalCode = "") {
    auto subjects = FixtureTable("SOGGETTI");
    subjects->Append();
    subjects->FieldByName("COGNOME-RAGSOC")->SetAsString(Surname);
    subjects->FieldByName("NOME")->SetAsString(Name);
    subjects->FieldByName("CODFIS")->SetAsString(FiscalCode);
    subjects->Post();
    return subjects->FieldByName("IDUNICO")->AsLargeInt();
  }
  // Table Name of the folder in the fixture's session, open; the caller
  // frees it.
  std::unique_ptr<corvane::TCorvaneTable> FixtureTable(const std::string& Name) {
    auto table = std::make_unique<corvane::TCorvaneTable>(nullptr);
    OpenDossierTable(*table, Session.get(), Folder.Path(), Name, "", false);
    return table;
  }

  // The stored amount with two decimals, "-" for Null.
  static std::string Stored(const corvane::TField* Field) {
    if (Field->IsNull()) return "-";
    const int64_t scaled = Field->AsCurrency().Scaled;
    const int64_t magnitude = scaled < 0 ? -scaled : scaled;
    char text[40];
    std::snprintf(text, sizeof text, "%s%lld.%02lld", scaled < 0 ? "-" : "", static_cast<long long>(magnitude / 10000),
                  static_cast<long long>(magnitude % 10000 / 100));
    return text;
  }
  // Stored() of Columns of the current record.
  static std::vector<std::string> StoredRow(corvane::TDataSet& Table, const std::vector<std::string>& Columns) {
    std::vector<std::string> values;
    for (const std::string& c : Columns) values.push_back(Stored(Table.FieldByName(c)));
    return values;
  }
  // Stored() of Columns (prefixed) of every row of Table in its order.
  static std::vector<std::vector<std::string>> StoredRows(corvane::TDataSet& Table, const std::string& Prefix,
                                                          const std::vector<std::string>& Columns) {
    std::vector<std::string> names;
    for (const std::string& c : Columns) names.push_back(Prefix + c);
    std::vector<std::vector<std::string>> rows;
    for (Table.First(); !Table.Eof(); Table.Next()) rows.push_back(StoredRow(Table, names));
    return rows;
  }
  // Stored() of each DATI column Prefix + suffix.
  std::vector<std::string> DatiRow(const std::string& Prefix, const std::vector<std::string>& Suffixes) {
    std::vector<std::string> names;
    for (const std::string& s : Suffixes) names.push_back(Prefix + s);
    return StoredRow(*Doc->CorvaneTableDATI, names);
  }
  // CAMPO and Prefix + TOTALE, SPESEIMPONIBILE, SPESEIVA of every expense row.
  std::vector<std::string> ExpenseRows(const std::string& Prefix) {
    auto expenses = FixtureTable("SPESEPERINTERVENTO");
    std::vector<std::string> rows;
    for (expenses->First(); !expenses->Eof(); expenses->Next()) {
      std::string row = expenses->FieldByName("CAMPO")->AsString();
      for (const char* c : {"TOTALE", "SPESEIMPONIBILE", "SPESEIVA"})
        row += " " + Stored(expenses->FieldByName(Prefix + c));
      rows.push_back(row);
    }
    return rows;
  }

  // The ids of the worked dossier's units and of its "ALTRO" intervention.
  struct WorkedDossier {
    int64_t A = 0, B = 0, Altro = 0;
  };
  // Two units and five interventions, split mode 1 (by the amounts of the
  // works), worked out by hand in the stage totals' and the allocation's
  // tests:
  // - unit A (IDUNICO 1): general thousandths 750, plant 600, no VAT subject;
  //   unit B (2): 250 and 400, a VAT subject. So M 1000, MV 250, MI 1000,
  //   MIV 400.
  // - 1 ECOBONUS1 on the common parts (general table), 2 TRAINATICOMUNI2 on
  //   the common parts (plant table, cap 3 000), 3 TRAINATI1 on A, 4
  //   TRAINATI1 on B (expense not admitted, cap 5 000), 5 ALTRO on B (VAT
  //   typed with rate 0, cap 1 000), all others at 10 % VAT with no VAT
  //   stored yet.
  WorkedDossier AddWorkedDossier() {
    WorkedDossier d;
    d.A = AddUnit(750, 600, false);
    d.B = AddUnit(250, 400, true);
    AddIntervention("ECOBONUS1", 0,
                    {{"TABELLARIPARTIZIONE", int32_t(1)}, {"PERCDETRAZIONE", 110.0},
                     {"PREVENTIVOIMPONIBILE", 10000.0}, {"PREVENTIVOALIQUOTAIVA", 10.0},
                     {"SAL1IMPONIBILE", 5000.0}, {"SAL1ALIQUOTAIVA", 10.0}});
    AddIntervention("TRAINATICOMUNI2", 0,
                    {{"TABELLARIPARTIZIONE", int32_t(2)}, {"SPESAAMMISSIBILEMAX", 3000.0}, {"PERCDETRAZIONE", 65.0},
                     {"PREVENTIVOIMPONIBILE", 4000.0}, {"PREVENTIVOALIQUOTAIVA", 10.0},
                     {"SAL1IMPONIBILE", 2000.0}, {"SAL1ALIQUOTAIVA", 10.0}});
    AddIntervention("TRAINATI1", d.A,
                    {{"PERCDETRAZIONE", 50.0}, {"PREVENTIVOIMPONIBILE", 2000.0}, {"PREVENTIVOALIQUOTAIVA", 10.0},
                     {"SAL1IMPONIBILE", 1000.0}, {"SAL1ALIQUOTAIVA", 10.0}});
    AddIntervention("TRAINATI1", d.B,
                    {{"SPESANONAMMESSA", true}, {"SPESAAMMISSIBILEMAX", 5000.0}, {"PERCDETRAZIONE", 65.0},
                     {"PREVENTIVOIMPONIBILE", 4000.0}, {"PREVENTIVOALIQUOTAIVA", 10.0},
                     {"SAL1IMPONIBILE", 2000.0}, {"SAL1ALIQUOTAIVA", 10.0}});
    d.Altro = AddIntervention("ALTRO", d.B,
                              {{"SPESAAMMISSIBILEMAX", 1000.0}, {"PERCDETRAZIONE", 50.0},
                               {"PREVENTIVOIMPONIBILE", 1500.0}, {"PREVENTIVOALIQUOTAIVA", 0.0},
                               {"PREVENTIVOIVA", 150.0}});
    for (const char* code : {"ECOBONUS1", "TRAINATICOMUNI2", "TRAINATI1"}) AddExpenseRow(code, {});
    AddExpenseRow("ALTRO|" + std::to_string(d.Altro),
                  {{"PREVENTIVOSPESEIMPONIBILE", 100.0}, {"PREVENTIVOSPESEIVA", 22.0}});
    // Stage 1: 1 500 at 22 %, 1 500 with 45 typed, 200 at 10 %. SAL1: 1 000
    // at 22 %, nothing, 100 without VAT.
    SetDati({{"PREVENTIVOSPESEPROFESSIONALI", 1500.0}, {"PREVENTIVOSPESEPROFESSIONALIIVA", 22.0},
             {"PREVENTIVOVISTOCONFORMITA", 1500.0}, {"PREVENTIVOVISTOCONFORMITAIVA", 0.0},
             {"PREVENTIVOVISTOCONFORMITAIVAIMPORTO", 45.0}, {"PREVENTIVOALTRESPESE", 200.0},
             {"PREVENTIVOALTRESPESEIVA", 10.0}, {"SAL1SPESEPROFESSIONALI", 1000.0},
             {"SAL1SPESEPROFESSIONALIIVA", 22.0}, {"SAL1ALTRESPESE", 100.0}});
    return d;
  }

  void RunStage(int nTipo, bool lRegoleENEA = false, bool lSalvaDatiAsseverazione = false) {
    Doc->CalcolaTotaliInterventi(nTipo, lRegoleENEA, lSalvaDatiAsseverazione);
  }

  corvane::TTestFolder Temp;
  RecordingPraticaWindow Window;
  std::unique_ptr<PraticaDocument> Doc;

 private:
  int interventions_ = 0, units_ = 0;
};

}  // namespace arv
