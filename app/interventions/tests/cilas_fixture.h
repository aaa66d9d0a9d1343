// A dossier for the CILAS tests (a seeded dossier, with the shipped CILAS
// models and an empty organisation chart).
// Helpers add subjects, chart members, units and interventions, and read
// the answers of the CILAS tables by form field name.
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/interventions/cilas_filler.h"
#include "app/store/dossier_tables.h"
#include "seeded_dossier_fixture.h"

namespace arv::interventions {

using Values = std::vector<std::pair<std::string, corvane::TVariant>>;

class CilasTest : public SeededDossierTest {
 protected:
  void SetUp() override {
    SeededDossierTest::SetUp();
    Doc->CorvaneSessionPRATICA->SetLockRetryCount(1);
    Doc->CorvaneSessionPRATICA->SetLockWaitTime(1);
    // The shipped chart's roles come without names; the tests name their own.
    corvane::TCorvaneTable& chart = *Doc->CorvaneTableORGANIGRAMMA;
    while (!chart.IsEmpty()) {
      chart.First();
      chart.Delete();
    }
  }

  CilasDossier Dossier_() {
    CilasDossier d;
    d.Session = Doc->CorvaneSessionPRATICA;
    d.Folder = Dossier();
    d.SystemPath = System();
    d.Dati = Doc->CorvaneTableDATI;
    d.Pending = {Doc->CorvaneTableSOGGETTI, Doc->CorvaneTableUNITA, Doc->CorvaneTableORGANIGRAMMA};
    return d;
  }

  static int64_t Append(corvane::TCorvaneTable& Table, const Values& Row) {
    Table.Append();
    for (const auto& [name, value] : Row) Table.FieldByName(name)->SetAsVariant(value);
    Table.Post();
    return Table.FieldByName("IDUNICO")->AsLargeInt();
  }
  void SetDati(const Values& Row) {
    corvane::TCorvaneTable& dati = *Doc->CorvaneTableDATI;
    dati.First();
    dati.Edit();
    for (const auto& [name, value] : Row) dati.FieldByName(name)->SetAsVariant(value);
    dati.Post();
  }
  int64_t AddSubject(const Values& Row) { return Append(*Doc->CorvaneTableSOGGETTI, Row); }
  int64_t AddMember(const std::string& Role, const std::string& Name, const Values& More = {}) {
    Values row = {{"QUALIFICA", Role}, {"NOMINATIVO", Name}, {"ORDINE", int32_t(++members_)}};
    row.insert(row.end(), More.begin(), More.end());
    return Append(*Doc->CorvaneTableORGANIGRAMMA, row);
  }
  int64_t AddUnit(const Values& Row) {
    Values row = {{"ORDINE", int32_t(++units_)}};
    row.insert(row.end(), Row.begin(), Row.end());
    return Append(*Doc->CorvaneTableUNITA, row);
  }
  void AddIntervention(const std::string& Campo, int64_t Unit) {
    Append(*Doc->CorvaneTableINTERVENTI, {{"CAMPO", Campo}, {"IDUNITA", Unit}, {"ORDINE", int32_t(++works_)}});
  }

  bool Fill(bool Force = true) { return CilasFiller(Dossier_()).FillTables(*Doc->CorvaneTableCILAS, Force); }

  // The answers of a CILAS table by NOMECAMPO ("-" for Null); Copy 0: the
  // main form's table.
  std::map<std::string, std::string> Answers(int Copy = 0) {
    corvane::TCorvaneTable t(nullptr);
    OpenDossierTable(t, Doc->CorvaneSessionPRATICA, Dossier(), Copy == 0 ? "CILASMODELLO" : "CILASSOGGETTI", "",
                     false);
    std::map<std::string, std::string> out;
    for (t.First(); !t.Eof(); t.Next()) {
      if (Copy != 0 && t.FieldByName("IDMODELLO")->AsLargeInt() != Copy) continue;
      const std::string name = t.FieldByName("NOMECAMPO")->AsString();
      if (name.empty() || out.count(name) != 0) continue;
      corvane::TField* answer = t.FieldByName("RISPOSTA");
      out[name] = answer->IsNull() ? "-" : answer->AsString();
    }
    t.Close();
    return out;
  }
  std::string Answer(const std::string& Field, int Copy = 0) {
    const auto all = Answers(Copy);
    const auto it = all.find(Field);
    return it == all.end() ? "(none)" : it->second;
  }
  // The copies of CILASSOGGETTI: IDMODELLO -> rows.
  std::map<int64_t, int> Copies() {
    corvane::TCorvaneTable t(nullptr);
    OpenDossierTable(t, Doc->CorvaneSessionPRATICA, Dossier(), "CILASSOGGETTI", "", false);
    std::map<int64_t, int> out;
    for (t.First(); !t.Eof(); t.Next()) ++out[t.FieldByName("IDMODELLO")->AsLargeInt()];
    t.Close();
    return out;
  }
  // The bytes of a table's files in the working folder.
  std::map<std::string, QByteArray> FilesOf(const std::string& Table) {
    std::map<std::string, QByteArray> out;
    for (const auto& entry : std::filesystem::directory_iterator(Dossier())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(Table + ".", 0) != 0) continue;
      QFile f(QString::fromStdString(entry.path().string()));
      if (f.open(QIODevice::ReadOnly)) out[name] = f.readAll();
    }
    return out;
  }

 private:
  int members_ = 0, units_ = 0, works_ = 0;
};

}  // namespace arv::interventions
