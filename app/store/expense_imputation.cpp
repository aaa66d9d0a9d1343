#include "app/store/expense_imputation.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/store/dossier_tables.h"
#include "app/store/italian_format.h"
#include "app/store/number_texts.h"
#include "app/store/pratica_document.h"
#include "app/store/stage_totals.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

using corvane::TDataSet;
using corvane::TField;

namespace {

constexpr const char* kAltro = "ALTRO";
constexpr const char* kAltroKey = "ALTRO|";

std::string AltroKey(int64_t IdUnico) { return kAltroKey + std::to_string(IdUnico); }

// The number after "ALTRO|"; 0 when there is none.
int64_t AltroNumber(const std::string& Campo) {
  if (Campo.rfind(kAltroKey, 0) != 0) return 0;
  bool ok = false;
  const qlonglong number = QString::fromStdString(Campo.substr(6)).trimmed().toLongLong(&ok);
  return ok ? number : 0;
}

QString PlainNumber(double Value) { return ItalianFormat::FormatFloat(Value, FloatFormat::General, 15, 0); }

}  // namespace

void SilentExpenseImputation::SyncExpenseRows(TDataSet& Interventions, corvane::TCorvaneDataSet& Expenses) {
  TField* expenseCampo = Expenses.FieldByName("CAMPO");
  std::set<std::string> rows;
  for (Expenses.First(); !Expenses.Eof(); Expenses.Next()) rows.insert(expenseCampo->AsString());

  TField* campo = Interventions.FieldByName("CAMPO");
  TField* idUnico = Interventions.FieldByName("IDUNICO");
  std::set<std::string> codes;
  std::set<int64_t> others;
  for (Interventions.First(); !Interventions.Eof(); Interventions.Next()) {
    const std::string code = campo->AsString();
    const bool other = code == kAltro;
    if (other) others.insert(idUnico->AsLargeInt());
    else codes.insert(code);
    const std::string key = other ? AltroKey(idUnico->AsLargeInt()) : code;
    if (!rows.insert(key).second) continue;
    Expenses.Append();
    for (const char* name : {"GRUPPO", "ORDINE", "IDUNITA", "DESCRIZIONE"})
      Expenses.FieldByName(name)->SetAsVariant(Interventions.FieldByName(name)->AsVariant());
    expenseCampo->SetAsString(key);
    Expenses.Post();
  }

  // The rows to delete, by IDUNICO, before any is deleted.
  TField* expenseId = Expenses.FieldByName("IDUNICO");
  std::vector<int64_t> stale;
  for (Expenses.First(); !Expenses.Eof(); Expenses.Next()) {
    const std::string code = expenseCampo->AsString();
    const bool keep = code.find(kAltro) == std::string::npos ? codes.count(code) != 0
                                                             : others.count(AltroNumber(code)) != 0 &&
                                                                   AltroNumber(code) != 0;
    if (!keep) stale.push_back(expenseId->AsLargeInt());
  }
  for (int64_t id : stale)
    if (Expenses.Locate("IDUNICO", corvane::TVariant(id), corvane::TLocateOptions())) Expenses.Delete();
}

QString SilentExpenseImputation::ManualTotalsWarning(TDataSet& Expenses, TDataSet& Dati, const std::string& Prefix) {
  TField* campo = Expenses.FieldByName("CAMPO");
  TField* spese = Expenses.FieldByName(Prefix + "SPESEIMPONIBILE");
  TField* speseIva = Expenses.FieldByName(Prefix + "SPESEIVA");
  double v = 0, u = 0;
  for (Expenses.First(); !Expenses.Eof(); Expenses.Next()) {
    if (campo->AsString().rfind(kAltroKey, 0) == 0) continue;
    v += spese->AsFloat();
    u += speseIva->AsFloat();
  }
  double a = 0, b = 0;
  for (const std::string group : kExpenseGroups) {
    a += Dati.FieldByName(Prefix + group)->AsFloat();
    b += Dati.FieldByName(Prefix + group + "IVAIMPORTO")->AsFloat();
  }
  v = RoundDecimals(2, v);
  u = RoundDecimals(2, u);
  a = RoundDecimals(2, a);
  b = RoundDecimals(2, b);
  QString text;
  if (v != a)
    text = QStringLiteral("Il totale imponibile è differente ") + QStringLiteral(" (") + PlainNumber(v) +
           QStringLiteral("<>") + PlainNumber(a) + QStringLiteral(") ");
  if (u != b)
    text = text.isEmpty() ? QStringLiteral("Il totale dell'IVA è differente ")
                          : QStringLiteral("Il totale imponibile e il totale dell'IVA sono differenti ");
  if (!text.isEmpty()) text += QStringLiteral("da quanto indicato nel quadro economico");
  return text;
}

void SilentExpenseImputation::RecalcExpenseImputation(PraticaDocument& Window, int nTipo) {
  const std::string folder = Window.cArchivioPath.toStdString();
  const auto open = [&](const char* Name) {
    auto table = std::make_unique<corvane::TCorvaneTable>(nullptr);
    OpenDossierTable(*table, Window.CorvaneSessionPRATICA, folder, Name, "", false);
    return table;
  };
  const int mode = Window.CorvaneTableDATI->FieldByName("MODALITARIPARTIZIONESPESE")->AsInteger();
  auto interventions = open("INTERVENTI");
  auto expenses = open("SPESEPERINTERVENTO");
  SyncExpenseRows(*interventions, *expenses);
  Window.ImputationWarning.clear();
  if (mode == 0)
    Window.ImputationWarning = ManualTotalsWarning(*expenses, *Window.CorvaneTableDATI, StagePrefix(nTipo));
}

void RecalcExpenseImputation(PraticaDocument& Window, int nTipo) {
  if (Window.ExpenseImputation != nullptr) {
    Window.ExpenseImputation->RecalcExpenseImputation(Window, nTipo);
    return;
  }
  SilentExpenseImputation silent;
  silent.RecalcExpenseImputation(Window, nTipo);
}

}  // namespace arv
