/*
 * Holds the rules for spreading a dossier's technical and professional expenses in one stage, with
 * no widgets. It opens its own INTERVENTI, SPESEPERINTERVENTO and UNITA tables and shares the
 * window's DATI, where the mode and the category fees live. The mode steers the rest: 0 checks
 * manual amounts, 1 narrows the rows to the ALTRO ones, 2 recomputes from the category fees and
 * reports through Computed. Pending edits of an expense are posted before any step that walks or
 * filters the rows. Close is called last and may clear amounts.
 */
#include "app/dossier/imputazione_spese_logic.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

#include "app/store/category_shares.h"
#include "app/store/dossier_tables.h"
#include "app/store/expense_imputation.h"
#include "app/store/field_display_texts.h"
#include "app/store/italian_format.h"
#include "app/store/message_boxes.h"
#include "app/store/number_texts.h"
#include "app/store/pratica_document.h"
#include "app/store/record_helpers.h"
#include "app/store/stage_totals.h"
#include "app/store/unit_texts.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

using corvane::TField;

namespace {

constexpr const char* kStageSuffixes[] = {" [PROGETTO]", " [SAL N. 1]", " [SAL N. 2]", " [SAL FINALE]"};
constexpr const char* kAltro = "ALTRO";

double Amount(const TField* Field) { return Field->IsNull() ? 0.0 : Field->AsFloat(); }

QString PlainNumber(double Value) { return ItalianFormat::FormatFloat(Value, FloatFormat::General, 15, 0); }

// Rounds before testing, so 0.004 becomes 0 and gives an empty text, not a zero amount.
QString TotalText(double Value) {
  const double rounded = RoundDecimals(2, Value);
  return rounded > 0 ? ItalianFormat::FormatFloat(rounded, FloatFormat::Currency, 18, 2) : QString();
}

// The rate a number-only answer gives: "." read as the decimal separator.
bool ReadRate(const QString& Answer, double& Rate) {
  // Both separators are accepted: "22.5" becomes "22,5", which the Italian parser reads as 22.5.
  QString text = Answer.trimmed();
  text.replace(u'.', u',');
  return ItalianFormat::TryParseFloat(text, Rate);
}

}  // namespace

// The change handler and the currency display on the stage's eight
// category fee fields of DATI; what the fields had comes back on
// destruction.
class ImputazioneSpeseLogic::CategoryHandlers {
 public:
  // Remembers the previous handlers of each field before replacing them, because DATI belongs to
  // the window and is used after this object is gone.
  CategoryHandlers(corvane::TDataSet& Dati, const std::string& Prefix, std::function<void()> Changed) {
    for (const WorkCategory& c : WorkCategories())
      for (const char* suffix : {c.DatiTaxable, c.DatiVat}) {
        TField* field = Dati.FieldByName(Prefix + suffix);
        saved_.push_back({field, field->OnChange, field->OnGetText});
        field->OnChange = [Changed](TField*) { Changed(); };
        field->OnGetText = FormatCurrencyGetText;
      }
  }
  ~CategoryHandlers() {
    for (Saved& s : saved_) {
      s.Field->OnChange = std::move(s.OnChange);
      s.Field->OnGetText = std::move(s.OnGetText);
    }
  }
  CategoryHandlers(const CategoryHandlers&) = delete;
  CategoryHandlers& operator=(const CategoryHandlers&) = delete;

 private:
  struct Saved {
    TField* Field;
    TField::TFieldNotifyEvent OnChange;
    TField::TFieldGetTextEvent OnGetText;
  };
  std::vector<Saved> saved_;
};

// The rows are synced with the interventions before the filter is set, so the sync sees all of
// them. The change handler comes after the tables it needs are open.
ImputazioneSpeseLogic::ImputazioneSpeseLogic(PraticaDocument& Window, IAppServices& Services, int nTipo)
    : window_(Window), services_(Services), nTipo_(nTipo), prefix_(StagePrefix(nTipo)) {
  const std::string folder = window_.cArchivioPath.toStdString();
  interventions_ = std::make_unique<corvane::TCorvaneTable>(nullptr);
  expenses_ = std::make_unique<corvane::TCorvaneTable>(nullptr);
  OpenDossierTable(*interventions_, window_.CorvaneSessionPRATICA, folder, "INTERVENTI", "", false);
  OpenDossierTable(*expenses_, window_.CorvaneSessionPRATICA, folder, "SPESEPERINTERVENTO", "", false);
  units_ = std::make_unique<corvane::TCorvaneTable>(nullptr);
  OpenDossierTable(*units_, window_.CorvaneSessionPRATICA, folder, "UNITA", "", false);
  // Keeps the mode found on opening; Close compares with it to see whether the user changed it.
  nModalitaRipartizioneSpese = Mode();
  SilentExpenseImputation::SyncExpenseRows(*interventions_, *expenses_);
  for (int i = 0; i < expenses_->FieldCount(); ++i)
    if (TField* f = expenses_->Fields()[i]; f->DataType() == corvane::ftBCD) f->OnGetText = FormatCurrencyGetText;
  handlers_ = std::make_unique<CategoryHandlers>(Dati(), prefix_, [this] { FieldIMPORTIChange(); });
  ApplyFilter();
  expenses_->First();
  ManualTotalsCheck();
}

ImputazioneSpeseLogic::~ImputazioneSpeseLogic() = default;

QString ImputazioneSpeseLogic::Caption() const {
  return QStringLiteral("Calcolo delle spese tecniche e professionali") +
         QString::fromLatin1(kStageSuffixes[std::clamp(nTipo_, 1, 4) - 1]);
}

corvane::TDataSet& ImputazioneSpeseLogic::Dati() { return *window_.CorvaneTableDATI; }

// Read from DATI at each call, not cached, so the rules follow a change at once. A null field
// counts as mode 0, manual.
int ImputazioneSpeseLogic::Mode() const {
  const TField* mode = window_.CorvaneTableDATI->FieldByName("MODALITARIPARTIZIONESPESE");
  return mode->IsNull() ? 0 : mode->AsInteger();
}

// In mode 1 only rows whose CAMPO begins with ALTRO stay visible; these are also the ones
// AmountsEditable leaves open in that mode.
void ImputazioneSpeseLogic::ApplyFilter() {
  if (Mode() == 1) {
    expenses_->SetFilter("CAMPO LIKE 'ALTRO%'");
    expenses_->SetFiltered(true);
  } else {
    expenses_->SetFiltered(false);
    expenses_->SetFilter(std::string());
  }
}

// Stores the mode first, since ApplyFilter and the checks read it back from DATI, and posts a
// pending expense before the filter can hide its row. The category computation runs only for mode
// 2 chosen by the user.
void ImputazioneSpeseLogic::SetMode(int Mode, bool FromUser) {
  corvane::TDataSet& dati = Dati();
  if (dati.State() == corvane::dsBrowse) dati.Edit();
  dati.FieldByName("MODALITARIPARTIZIONESPESE")->SetAsInteger(Mode);
  dati.Post();
  PostIfEditing(expenses_.get());
  ApplyFilter();
  if (Mode == 2 && FromUser) FieldIMPORTIChange();
  ManualTotalsCheck();
}

std::string ImputazioneSpeseLogic::CurrentCampo() const {
  if (expenses_->IsEmpty()) return {};
  return expenses_->FieldByName("CAMPO")->AsString();
}

// Rows beginning with ALTRO stay editable in each mode, the others only in mode 0. On an empty
// table mode 0 still answers true, so RowVat tests for emptiness itself.
bool ImputazioneSpeseLogic::AmountsEditable() const {
  return Mode() == 0 || CurrentCampo().rfind(kAltro, 0) == 0;
}

bool ImputazioneSpeseLogic::CategoriesEditable() const {
  return !expenses_->IsEmpty() && CurrentCampo().find(kAltro) == std::string::npos;
}

// Id 0 stands for the whole building whatever CAMPO says. A single unit is described only for
// "ALTRO|" rows; the others get a general wording.
QString ImputazioneSpeseLogic::UnitText(int64_t IdUnita, const QString& Campo) const {
  if (IdUnita == 0) return QStringLiteral("Intero edificio");
  if (Campo.startsWith(QLatin1String("ALTRO|"))) return DescribeUnit(*units_, IdUnita, true, false);
  return QStringLiteral("Unità immobiliari interessate");
}

// One line per category with a share above 0, as in "caption 40%". Shares are matched to captions
// by position, so both lists must keep the same order.
QString ImputazioneSpeseLogic::CategoriesText(const QString& Shares) {
  const CategoryShares shares = ReadCategoryShares(Shares);
  QStringList lines;
  for (size_t c = 0; c < shares.size(); ++c)
    if (shares[c] > 0)
      lines << QString::fromLatin1(WorkCategories()[c].Caption) + u' ' + PlainNumber(shares[c]) + u'%';
  return lines.join(u'\n');
}

// Clearing comes before the early return, so the warning vanishes when the mode is left or an
// "ALTRO|" row is entered. The check may move the cursor, hence the bookmark, and controls are
// enabled again on failure too.
void ImputazioneSpeseLogic::ManualTotalsCheck() {
  ManualWarning.clear();
  if (Mode() != 0 || CurrentCampo().rfind("ALTRO|", 0) == 0) return;
  PostIfEditing(expenses_.get());
  const corvane::TBookmark mark = expenses_->Bookmark();
  expenses_->DisableControls();
  try {
    ManualWarning = SilentExpenseImputation::ManualTotalsWarning(*expenses_, Dati(), prefix_);
  } catch (...) {
    expenses_->EnableControls();
    throw;
  }
  if (!expenses_->IsEmpty()) expenses_->GotoBookmark(mark);
  expenses_->EnableControls();
}

// Does nothing outside mode 2, so callers need not test the mode. Computed is called last, when
// totals and warnings are already in place, because its receiver reads them straight away.
void ImputazioneSpeseLogic::FieldIMPORTIChange() {
  if (Mode() != 2) return;
  PostIfEditing(expenses_.get());
  expenses_->DisableControls();
  ExpenseImputation::Outcome outcome;
  try {
    outcome = ExpenseImputation(*interventions_, *expenses_, Dati(), nTipo_).FieldIMPORTIChange();
  } catch (...) {
    expenses_->EnableControls();
    throw;
  }
  expenses_->EnableControls();
  TotalTaxable = TotalText(outcome.FeesTaxable);
  TotalVat = TotalText(outcome.FeesVat);
  FeesWarning = outcome.FeesWarning;
  CategoryWarning = outcome.CategoryWarning;
  if (Computed) Computed();
}

// Suggests the rate implied by the present amounts: taxable 1000 and VAT 220 give 220 * 100 / 1000
// = 22. If either is not above 0 the box starts empty, which also avoids a division by zero. False
// means cancelled or unreadable.
bool ImputazioneSpeseLogic::AskVat(double Taxable, double Vat, double& Rate) {
  QString value = Taxable > 0 && Vat > 0 ? PlainNumber(RoundDecimals(2, Vat * 100 / Taxable)) : QString();
  const auto numbersOnly = [](const QString& Text) { return AreValidNumbers({Text.trimmed()}); };
  if (!services_.InputQuery(QStringLiteral("Calcolo importo IVA"), QStringLiteral("Aliquota IVA (%):"), value,
                            numbersOnly))
    return false;
  return ReadRate(value, Rate);
}

// VAT is taxable * rate / 100, so 1000 at 22 gives 220; a null taxable counts as 0. The record is
// posted before the totals are checked, so that the check sees the new amount.
bool ImputazioneSpeseLogic::RowVat() {
  if (expenses_->IsEmpty() || !AmountsEditable()) return false;
  TField* taxable = expenses_->FieldByName(prefix_ + "SPESEIMPONIBILE");
  TField* vat = expenses_->FieldByName(prefix_ + "SPESEIVA");
  double rate = 0;
  if (!AskVat(Amount(taxable), Amount(vat), rate)) return false;
  if (expenses_->State() == corvane::dsBrowse) expenses_->Edit();
  vat->SetAsFloat(Amount(taxable) * rate / 100);
  expenses_->Post();
  ManualTotalsCheck();
  return true;
}

// Category is a position from 0 to 3 in WorkCategories. Writing the VAT field touches one that
// carries the change handler, which brings the mode 2 results up to date.
bool ImputazioneSpeseLogic::CategoryVat(int Category) {
  if (Category < 0 || Category > 3) return false;
  const WorkCategory& c = WorkCategories()[static_cast<size_t>(Category)];
  corvane::TDataSet& dati = Dati();
  TField* taxable = dati.FieldByName(prefix_ + c.DatiTaxable);
  TField* vat = dati.FieldByName(prefix_ + c.DatiVat);
  double rate = 0;
  if (!AskVat(Amount(taxable), Amount(vat), rate)) return false;
  if (dati.State() == corvane::dsBrowse) dati.Edit();
  vat->SetAsFloat(Amount(taxable) * rate / 100);
  dati.Post();
  return true;
}

// The shares dialog opens only if the row allows it and a callback is set. The edit is posted
// before the recomputation, which reads the stored shares.
bool ImputazioneSpeseLogic::EditCategories() {
  if (!CategoriesEditable() || !EditCategoryShares || !EditCategoryShares(*expenses_)) return false;
  PostIfEditing(expenses_.get());
  FieldIMPORTIChange();
  return true;
}

void ImputazioneSpeseLogic::Close() {
  PostIfEditing(expenses_.get());
  // The question is put only when the mode has become 1 during this session; a dossier opened in
  // mode 1 keeps its amounts without being asked.
  if (Mode() == nModalitaRipartizioneSpese || Mode() != 1) return;
  if (!AskYesNo(services_,
                QStringLiteral("E' stata selezionata la modalità di ripartizione PROPORZIONALE delle spese tecniche e "
                               "professionali .\r\n\r\nEliminare gli eventuali importi inseriti relativamente ad "
                               "imponibile ed IVA degli interventi Superbonus?"),
                MsgDlgBtn::No))
    return;
  // The mode 1 filter hides exactly the rows to be cleared, so it must be off during the walk;
  // ApplyFilter puts it back at the end.
  expenses_->SetFiltered(false);
  for (expenses_->First(); !expenses_->Eof(); expenses_->Next()) {
    if (expenses_->FieldByName("CAMPO")->AsString().find(kAltro) != std::string::npos) continue;
    expenses_->Edit();
    // Clears the amounts of all four stages, not just the one on show, because the mode in DATI is
    // common to them.
    for (int stage = 1; stage <= 4; ++stage)
      for (const char* suffix : {"SPESEIMPONIBILE", "SPESEIVA"}) expenses_->FieldByName(StagePrefix(stage) + suffix)->Clear();
    expenses_->Post();
  }
  ApplyFilter();
}

}  // namespace arv
