/*
 * Spreads the costs of one stage over the expense rows of a dossier's interventions. The free
 * function RecalcExpenseImputation passes the work to the handler held by the window or, without
 * one, to a silent handler. The silent one first brings SPESEPERINTERVENTO into line with
 * INTERVENTI, then follows the mode stored in DATI: 0 compares totals entered by hand, 2
 * calculates the amounts, and another value does nothing more. The calculation makes two passes
 * over the rows, because the fees charged in the second are divided by sums the first has to
 * complete. The stage number chooses the column prefix, so a run writes the amounts of that stage
 * alone.
 */
#include "app/store/expense_imputation.h"

#include <QStringList>
#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/store/category_shares.h"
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

// INTERVENTI can hold several rows with the bare code "ALTRO", so the expense row adds the
// intervention's IDUNICO to tell them apart: number 42 becomes "ALTRO|42".
std::string AltroKey(int64_t IdUnico) { return kAltroKey + std::to_string(IdUnico); }

// The number after "ALTRO|"; 0 when there is none.
int64_t AltroNumber(const std::string& Campo) {
  // A prefix test; the 6 below is the length of "ALTRO|". "ALTRO|42" gives 42, while "ALTRO" and
  // "ALTRO|x" give 0.
  if (Campo.rfind(kAltroKey, 0) != 0) return 0;
  bool ok = false;
  const qlonglong number = QString::fromStdString(Campo.substr(6)).trimmed().toLongLong(&ok);
  return ok ? number : 0;
}

QString PlainNumber(double Value) { return ItalianFormat::FormatFloat(Value, FloatFormat::General, 15, 0); }

bool IsOtherBonusRow(const std::string& Campo) { return Campo.find(kAltro) != std::string::npos; }

// Null counts as zero, so amounts cleared by SetOrClear can be summed without a test.
double Amount(const TField* Field) { return Field->IsNull() ? 0.0 : Field->AsFloat(); }

// Value into Field, or Null when Set is false.
void SetOrClear(TField* Field, bool Set, double Value) {
  // An amount that does not apply is stored as Null, which keeps it distinct from a calculated
  // zero.
  if (Set)
    Field->SetAsFloat(Value);
  else
    Field->Clear();
}

// The warning of two totals that differ, as the summary checks word it.
QString DifferenceWarning(bool TaxableDiffers, bool VatDiffers) {
  // Returns an empty text when both totals agree, which callers can take as no warning. The
  // openings end in a space because the common ending is appended to them.
  QString text;
  if (TaxableDiffers) text = QStringLiteral("Il totale imponibile è differente ");
  if (VatDiffers)
    text = text.isEmpty() ? QStringLiteral("Il totale dell'IVA è differente ")
                          : QStringLiteral("Il totale imponibile e il totale dell'IVA sono differenti ");
  if (!text.isEmpty()) text += QStringLiteral("da quanto indicato nel quadro economico");
  return text;
}

// In the order of WorkCategories(): the warnings use one index for both lists, so they must be
// changed together.
constexpr const char* kCategoryWords[] = {"edili", "termotecniche", "elettriche", "strutturali"};

}  // namespace

// Leaves one expense row for each ordinary code and one for each "ALTRO" intervention, adding what
// is missing and then deleting what has no intervention left. Amounts in rows that stay are not
// touched.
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
    // Collected before the duplicate test below, since the deletion pass needs the codes of all
    // interventions, including those whose expense row already exists.
    if (other) others.insert(idUnico->AsLargeInt());
    else codes.insert(code);
    const std::string key = other ? AltroKey(idUnico->AsLargeInt()) : code;
    // The insertion fails when the key already has a row. Three units with the same code therefore
    // share one expense row, whose description and unit come from the first of them.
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
    // An ordinary row stays while its code is in use. An "ALTRO" row stays while its number
    // belongs to an intervention; one without a readable number gives 0 and goes.
    const std::string code = expenseCampo->AsString();
    const bool keep = code.find(kAltro) == std::string::npos ? codes.count(code) != 0
                                                             : others.count(AltroNumber(code)) != 0 &&
                                                                   AltroNumber(code) != 0;
    if (!keep) stale.push_back(expenseId->AsLargeInt());
  }
  // Deleting moves the cursor, so each row is found again by its IDUNICO.
  for (int64_t id : stale)
    if (Expenses.Locate("IDUNICO", corvane::TVariant(id), corvane::TLocateOptions())) Expenses.Delete();
}

// Compares the expenses entered by hand in the rows with the stage's groups in DATI. The "ALTRO|"
// rows stay out of the sums. It changes no data.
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
  // Rounded to cents before comparing: as doubles, 0.1 + 0.2 is not equal to 0.3 and would raise a
  // warning over nothing.
  v = RoundDecimals(2, v);
  u = RoundDecimals(2, u);
  a = RoundDecimals(2, a);
  b = RoundDecimals(2, b);
  // When the taxable total alone differs, the text also shows the figures, the rows' sum first:
  // 1000 against 1200 reads "(1000<>1200)".
  if (v != a && u == b)
    return QStringLiteral("Il totale imponibile è differente ") + QStringLiteral(" (") + PlainNumber(v) +
           QStringLiteral("<>") + PlainNumber(a) + QStringLiteral(") ") +
           QStringLiteral("da quanto indicato nel quadro economico");
  return DifferenceWarning(v != a, u != b);
}

ExpenseImputation::ExpenseImputation(TDataSet& Interventions, corvane::TCorvaneDataSet& Expenses, TDataSet& Dati,
                                     int nTipo)
    : interventions_(Interventions), expenses_(Expenses), dati_(Dati), nTipo_(nTipo) {}

// Calculates the amounts of all expense rows for the stage and posts them, then returns the fee
// sums and warnings. A warning does not stop the calculation.
ExpenseImputation::Outcome ExpenseImputation::FieldIMPORTIChange() {
  const std::string p = StagePrefix(nTipo_);
  const std::span<const WorkCategory> categories = WorkCategories();
  const auto dati = [&](const std::string& Suffix) { return Amount(dati_.FieldByName(p + Suffix)); };
  std::array<double, 4> fee{}, feeVat{};
  Outcome outcome;
  for (size_t c = 0; c < 4; ++c) {
    fee[c] = dati(categories[c].DatiTaxable);
    feeVat[c] = dati(categories[c].DatiVat);
    outcome.FeesTaxable += fee[c];
    outcome.FeesVat += feeVat[c];
  }
  // The fees divided by category must add up to the professional fees of the summary, for taxable
  // amount and VAT separately.
  outcome.FeesWarning =
      DifferenceWarning(RoundDecimals(2, outcome.FeesTaxable) != RoundDecimals(2, dati("SPESEPROFESSIONALI")),
                        RoundDecimals(2, outcome.FeesVat) != RoundDecimals(2, dati("SPESEPROFESSIONALIIVAIMPORTO")));
  const double works = dati("TOTALEINTERVENTI"), worksVat = dati("TOTALEINTERVENTIIVAIMPORTO");
  const double visto = dati("VISTOCONFORMITA"), vistoVat = dati("VISTOCONFORMITAIVAIMPORTO");
  const double altre = dati("ALTRESPESE"), altreVat = dati("ALTRESPESEIVAIMPORTO");

  // The stage's works and VAT of each code, over all its units.
  std::map<std::string, std::pair<double, double>> byCode;
  {
    TField* campo = interventions_.FieldByName("CAMPO");
    TField* taxable = interventions_.FieldByName(p + "IMPONIBILE");
    TField* vat = interventions_.FieldByName(p + "IVA");
    for (interventions_.First(); !interventions_.Eof(); interventions_.Next()) {
      // A new key starts at zero, so rows of the same code on different units add up: 4000 and
      // 6000 give 10000 for the code.
      auto& sums = byCode[campo->AsString()];
      sums.first += Amount(taxable);
      sums.second += Amount(vat);
    }
  }

  struct CategoryFields {
    TField *Works, *WorksVat, *Fee, *FeeVat;
  };
  // The field objects are fetched once and give the values of whichever record is current, so both
  // passes use them without looking names up for each row.
  std::array<CategoryFields, 4> row;
  for (size_t c = 0; c < 4; ++c) {
    const std::string code = categories[c].Code;
    row[c] = {expenses_.FieldByName(p + code + "IMPONIBILE"), expenses_.FieldByName(p + code + "IVA"),
              expenses_.FieldByName(p + "SPESE" + code + "IMPONIBILE"), expenses_.FieldByName(p + "SPESE" + code + "IVA")};
  }
  const auto field = [&](const char* Suffix) { return expenses_.FieldByName(p + Suffix); };
  TField *vistoRow = field("SPESEVISTOIMPONIBILE"), *vistoRowVat = field("SPESEVISTOIVA");
  TField *altreRow = field("SPESEALTREIMPONIBILE"), *altreRowVat = field("SPESEALTREIVA");
  TField *profRow = field("SPESEPROFIMPONIBILE"), *profRowVat = field("SPESEPROFIVA");
  TField *speseRow = field("SPESEIMPONIBILE"), *speseRowVat = field("SPESEIVA");
  TField* campo = expenses_.FieldByName("CAMPO");
  TField* shares = expenses_.FieldByName("CATEGORIETARIFFARIO");
  TField* id = expenses_.FieldByName("IDUNICO");
  // Remembers the row the caller was on; 0 means there is none to return to.
  const int64_t current = expenses_.IsEmpty() || id->IsNull() ? 0 : id->AsLargeInt();

  // First pass: the category works of every row, and their sums.
  std::array<double, 4> shareTotals{}, worksSums{}, worksVatSums{};
  for (expenses_.First(); !expenses_.Eof(); expenses_.Next()) {
    const CategoryShares share = ReadCategoryShares(QString::fromStdString(shares->AsString()));
    const std::string code = campo->AsString();
    expenses_.Edit();
    // The four shares must make 100 after rounding: 33.33 + 33.33 + 33.34 passes, three times
    // 33.33 gives 99.99 and clears the row's category works.
    if (RoundDecimals(2, share[0] + share[1] + share[2] + share[3]) != 100) {
      for (const CategoryFields& f : row) {
        f.Works->Clear();
        f.WorksVat->Clear();
      }
    } else if (code.rfind(kAltro, 0) != 0) {
      const auto found = byCode.find(code);
      const double v = found == byCode.end() ? 0.0 : found->second.first;
      const double u = found == byCode.end() ? 0.0 : found->second.second;
      // With shares of 60 and 40 and works of 10000, two categories get 6000 and 4000, and those
      // with no share become Null.
      for (size_t c = 0; c < 4; ++c) {
        SetOrClear(row[c].Works, share[c] > 0, share[c] * v / 100);
        SetOrClear(row[c].WorksVat, share[c] > 0, u * share[c] / 100);
        shareTotals[c] += share[c];
      }
      // Charged in proportion to the row's works: with 500 to spread, works of 10000 out of 40000
      // carry 125. The test is repeated in the argument because it is evaluated before SetOrClear
      // looks at the flag, and would divide by zero.
      SetOrClear(vistoRow, works > 0, works > 0 ? visto * v / works : 0.0);
      SetOrClear(altreRow, works > 0, works > 0 ? altre * v / works : 0.0);
      SetOrClear(vistoRowVat, worksVat > 0, worksVat > 0 ? vistoVat * u / worksVat : 0.0);
      SetOrClear(altreRowVat, worksVat > 0, worksVat > 0 ? altreVat * u / worksVat : 0.0);
    }
    expenses_.Post();
    // Added up from the fields, not from the values just calculated, so cleared works count as
    // zero and an "ALTRO" row with shares of 100 counts with the works it already holds.
    for (size_t c = 0; c < 4; ++c) {
      worksSums[c] += Amount(row[c].Works);
      worksVatSums[c] += Amount(row[c].WorksVat);
    }
  }

  // Second pass: each category's fees charged to the Superbonus rows.
  for (expenses_.First(); !expenses_.Eof(); expenses_.Next()) {
    if (IsOtherBonusRow(campo->AsString())) continue;
    expenses_.Edit();
    for (size_t c = 0; c < 4; ++c) {
      // A category's fee follows the row's part of that category's works: 6000 out of 10000 with a
      // fee of 1000 gives 600. The divisor is the sum over all rows, complete since the first
      // pass.
      SetOrClear(row[c].Fee, worksSums[c] > 0, worksSums[c] > 0 ? Amount(row[c].Works) * fee[c] / worksSums[c] : 0.0);
      SetOrClear(row[c].FeeVat, worksVatSums[c] > 0,
                 worksVatSums[c] > 0 ? Amount(row[c].WorksVat) * feeVat[c] / worksVatSums[c] : 0.0);
    }
    double prof = 0, profVat = 0;
    for (const CategoryFields& f : row) {
      prof += Amount(f.Fee);
      profVat += Amount(f.FeeVat);
    }
    profRow->SetAsFloat(prof);
    profRowVat->SetAsFloat(profVat);
    // The row's expenses are its professional fees plus the visto and other expenses written in
    // the first pass, so this must come after both.
    speseRow->SetAsFloat(Amount(profRow) + Amount(vistoRow) + Amount(altreRow));
    speseRowVat->SetAsFloat(Amount(profRowVat) + Amount(vistoRowVat) + Amount(altreRowVat));
    expenses_.Post();
  }
  if (current != 0) expenses_.Locate("IDUNICO", corvane::TVariant(current), corvane::TLocateOptions());

  // Checked for stage 1 alone. A category is reported when it has fees but no row with a share, or
  // shares but no fees; shares on "ALTRO" rows were not counted.
  if (nTipo_ == 1) {
    QStringList warnings;
    for (size_t c = 0; c < 4; ++c) {
      const QString words = QString::fromLatin1(kCategoryWords[c]);
      const bool amounts = fee[c] > 0 || feeVat[c] > 0;
      if (!(RoundDecimals(2, shareTotals[c]) > 0) && amounts)
        warnings << QStringLiteral("Nessuno degli interventi ha una percentuale di ripartizione per le opere ") + words;
      else if (shareTotals[c] > 0 && !amounts)
        warnings << QStringLiteral(
                        "Specificare gli importi: uno o più interventi hanno impostato una % di ripartizione per le "
                        "opere ") +
                        words;
    }
    outcome.CategoryWarning = warnings.join(u'\n');
  }
  return outcome;
}

void SilentExpenseImputation::RecalcExpenseImputation(PraticaDocument& Window, int nTipo) {
  const std::string folder = Window.cArchivioPath.toStdString();
  // Separate table objects, so the loops do not move the cursors of the window's own intervention
  // and expense tables. They are opened without exclusive use, on the primary index.
  const auto open = [&](const char* Name) {
    auto table = std::make_unique<corvane::TCorvaneTable>(nullptr);
    OpenDossierTable(*table, Window.CorvaneSessionPRATICA, folder, Name, "", false);
    return table;
  };
  const int mode = Window.CorvaneTableDATI->FieldByName("MODALITARIPARTIZIONESPESE")->AsInteger();
  auto interventions = open("INTERVENTI");
  auto expenses = open("SPESEPERINTERVENTO");
  SyncExpenseRows(*interventions, *expenses);
  // Emptied first, so the warning of an earlier run does not survive in a mode that produces none.
  Window.ImputationWarning.clear();
  if (mode == 0)
    Window.ImputationWarning = ManualTotalsWarning(*expenses, *Window.CorvaneTableDATI, StagePrefix(nTipo));
  else if (mode == 2)
    ExpenseImputation(*interventions, *expenses, *Window.CorvaneTableDATI, nTipo).FieldIMPORTIChange();
}

// Entry point for a recalculation: the window's handler takes over completely when there is one,
// otherwise a temporary silent handler does the work.
void RecalcExpenseImputation(PraticaDocument& Window, int nTipo) {
  if (Window.ExpenseImputation != nullptr) {
    Window.ExpenseImputation->RecalcExpenseImputation(Window, nTipo);
    return;
  }
  SilentExpenseImputation silent;
  silent.RecalcExpenseImputation(Window, nTipo);
}

}  // namespace arv
