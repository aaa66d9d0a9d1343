// The print form's dossier for the report tests: the window's UNITA and
// INTERVENTI open, and helpers that add units and works, set DATI and
// recompute a stage; the condominium of the examples.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/documents/ter_toolkit.h"
#include "app/store/number_texts.h"
#include "print_form_fixture.h"

namespace arv {

using Values = std::vector<std::pair<std::string, corvane::TVariant>>;

inline QString Money(double Value) { return FormatAmount(FloatFormat::Currency, 18, 2, Value, false, false); }

class ReportDossierTest : public PrintFormTest {
 protected:
  void SetUp() override {
    PrintFormTest::SetUp();
    OpenDossierTable(*Doc->CorvaneTableUNITA, Doc->CorvaneSessionPRATICA, Work(), "UNITA", "", false);
    OpenDossierTable(*Doc->CorvaneTableINTERVENTI, Doc->CorvaneSessionPRATICA, Work(), "INTERVENTI", "", false);
  }
  void TearDown() override {
    ProgramExcelCells() = {};
    PrintFormTest::TearDown();
  }

  static void Write(corvane::TDataSet& Table, const Values& Fields) {
    for (const auto& [name, value] : Fields) Table.FieldByName(name)->SetAsVariant(value);
  }
  int64_t AddUnit(const std::string& Description, const std::string& Sub) {
    corvane::TCorvaneTable& units = *Doc->CorvaneTableUNITA;
    units.Append();
    Write(units, {{"ORDINE", int32_t(++units_)}, {"DESCRIZIONE", Description}, {"SUB", Sub},
                  {"MILLESIMI", 500.0}, {"MILLESIMIIMPIANTI", 500.0}});
    units.Post();
    return units.FieldByName("IDUNICO")->AsLargeInt();
  }
  void AddWork(int Ordine, const std::string& Campo, int64_t IdUnita, const Values& Fields) {
    corvane::TCorvaneTable& works = *Doc->CorvaneTableINTERVENTI;
    works.Append();
    Write(works, {{"ORDINE", int32_t(Ordine)}, {"CAMPO", Campo}, {"IDUNITA", IdUnita},
                  {"GRUPPO", "Gruppo " + Campo}, {"DESCRIZIONE", "Lavori " + Campo + " " + std::to_string(Ordine)}});
    Write(works, Fields);
    works.Post();
  }
  void SetDati(const Values& Fields) {
    corvane::TCorvaneTable& dati = *Doc->CorvaneTableDATI;
    if (dati.State() == corvane::dsBrowse) dati.Edit();
    Write(dati, Fields);
    dati.Post();
  }
  void Recompute(int Stage) {
    Doc->CalcolaTotaliInterventi(Stage, false, false);
    if (Doc->CorvaneTableDATI->State() != corvane::dsBrowse) Doc->CorvaneTableDATI->Post();
  }
  // The sum of Field over the INTERVENTI rows that Keep accepts.
  double SumWorks(const std::string& Field, const std::function<bool(corvane::TDataSet&)>& Keep) {
    corvane::TCorvaneTable& works = *Doc->CorvaneTableINTERVENTI;
    works.Refresh();
    double sum = 0;
    for (works.First(); !works.Eof(); works.Next())
      if (Keep(works)) sum += works.FieldByName(Field)->AsFloat();
    return sum;
  }

  QString Text() const { return Logic->Toc1.Text(); }

  // A condominium: "Appartamento 1" (sub 3) and "Negozio"; a driving work,
  // a driven work on common parts, one driven work on each unit and one on a
  // unit whose record is gone, other interventions on the common parts and
  // on the first unit.
  void AddCondominium() {
    SetDati({{"TIPOLOGIA", int32_t(1)}});
    flat_ = AddUnit("Appartamento 1", "3");
    shop_ = AddUnit("Negozio", "");
    const auto amounts = [](double Estimate) {
      return Values{{"PERCDETRAZIONE", 110.0}, {"PREVENTIVOIMPONIBILE", Estimate}, {"PREVENTIVOALIQUOTAIVA", 10.0}};
    };
    AddWork(1, "ECOBONUS1", 0, amounts(20000));
    AddWork(17, "TRAINATICOMUNI2", 0, amounts(6000));
    AddWork(4, "TRAINATI1", flat_, amounts(3000));
    AddWork(5, "TRAINATI2", shop_, amounts(2500));
    AddWork(6, "TRAINATI3", 999, amounts(1000));
    AddWork(100, "ALTRO", 0, {{"PERCDETRAZIONE", 50.0}, {"PREVENTIVOIMPONIBILE", 1500.0}, {"PREVENTIVOALIQUOTAIVA", 10.0}});
    AddWork(101, "ALTRO", flat_, {{"PERCDETRAZIONE", 50.0}, {"PREVENTIVOIMPONIBILE", 800.0}, {"PREVENTIVOALIQUOTAIVA", 10.0}});
    Recompute(1);
  }
  bool KnownUnit(corvane::TDataSet& Row) const {
    const int64_t id = Row.FieldByName("IDUNITA")->AsLargeInt();
    return id == 0 || id == flat_ || id == shop_;
  }

  int64_t flat_ = 0, shop_ = 0;

 private:
  int units_ = 0;
};

}  // namespace arv
