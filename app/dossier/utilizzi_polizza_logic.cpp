/*
 * Parses the CR LF separated uses into rows of an in-memory table, lets commands change those
 * rows, and writes them back as text. Until Ok runs, cUtilizzo keeps the text passed in and
 * lResult stays false. Adding, summing and writing rows each begin by settling an edit still open
 * on the current record.
 */
#include "app/dossier/utilizzi_polizza_logic.h"

#include <QStringList>

#include "app/store/field_display_texts.h"
#include "app/store/italian_format.h"
#include "app/store/message_boxes.h"
#include "app/store/record_helpers.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

namespace {

// General format with 15 digits pads no decimals: 1500.5 becomes "1500,5", the form the
// constructor parses.
QString AmountText(double Value) { return ItalianFormat::FormatFloat(Value, FloatFormat::General, 15, 0); }

}  // namespace

UtilizziPolizzaLogic::UtilizziPolizzaLogic(IAppServices& Services, const QString& Utilizzo)
    : cUtilizzo(Utilizzo), services_(Services), table_("UTILIZZI") {
  corvane::TCorvaneTable& t = *table_;
  t.FieldDefs().Add("ORDINE", corvane::ftInteger);
  t.FieldDefs().Add("IDUNICO", corvane::ftAutoInc);
  t.FieldDefs().Add("CODICE", corvane::ftString, 50);
  t.FieldDefs().Add("IMPORTO", corvane::ftBCD, 2);
  corvane::TIndexOptions options;
  options.Include(corvane::ixPrimary);
  options.Include(corvane::ixUnique);
  t.IndexDefs().Add("PrimaryIndex", "ORDINE;IDUNICO", options);
  table_.Create();
  t.FieldByName("IMPORTO")->OnGetText = FormatNumberGetText;
  for (const QString& line : Utilizzo.split(QStringLiteral("\r\n"))) {
    // A line holding just a TAB is not empty: it makes a row with an empty code, so a blank row
    // written by Ok comes back.
    if (line.isEmpty()) continue;
    const QStringList parts = line.split(u'\t');
    t.Append();
    t.FieldByName("CODICE")->SetAsString(parts.at(0).toStdString());
    // A missing or unreadable amount leaves IMPORTO null rather than 0, and Sum skips nulls.
    double amount = 0;
    if (parts.size() > 1 && ItalianFormat::TryParseFloat(parts.at(1), amount))
      t.FieldByName("IMPORTO")->SetAsFloat(amount);
    t.Post();
    AssignOrderFromId(t, "IDUNICO", "ORDINE");
  }
  t.First();
}

void UtilizziPolizzaLogic::Appendi() {
  PostIfEditing(table_.get());
  if (!table_->IsEmpty()) ShiftRecordOrder(*table_, "ORDINE", 1);
  table_->Append();
  table_->Post();
  AssignOrderFromId(*table_, "IDUNICO", "ORDINE");
}

void UtilizziPolizzaLogic::Inserisci() {
  PostIfEditing(table_.get());
  if (table_->IsEmpty()) {
    Appendi();
    return;
  }
  // The shift runs before Append moves the cursor off the chosen row; the number it returns
  // becomes the new row's ORDINE.
  const int64_t order = ShiftRecordOrder(*table_, "ORDINE", 1);
  table_->Append();
  table_->FieldByName("ORDINE")->SetAsInteger(static_cast<int32_t>(order));
  table_->Post();
}

void UtilizziPolizzaLogic::Duplica() {
  PostIfEditing(table_.get());
  DuplicateRecord(*table_);
}

bool UtilizziPolizzaLogic::Elimina() {
  if (table_->IsEmpty()) return false;
  if (!AskYesNo(services_, QStringLiteral("Eliminare il record selezionato?"), MsgDlgBtn::No)) return false;
  table_->Delete();
  return true;
}

void UtilizziPolizzaLogic::SpostaSu() { MoveRecordOrder(*table_, true, nullptr, "IDUNICO", "ORDINE", "PADRE"); }
void UtilizziPolizzaLogic::SpostaGiu() { MoveRecordOrder(*table_, false, nullptr, "IDUNICO", "ORDINE", "PADRE"); }

// An amount of 0 counts as set, so the footer then shows "0,00" instead of staying empty. The
// bookmark restores the current row after the scan.
bool UtilizziPolizzaLogic::Sum(double& Total) {
  PostIfEditing(table_.get());
  const corvane::TBookmark at = table_->Bookmark();
  Total = 0;
  bool any = false;
  for (table_->First(); !table_->Eof(); table_->Next()) {
    corvane::TField* amount = table_->FieldByName("IMPORTO");
    if (amount->IsNull()) continue;
    Total += amount->AsFloat();
    any = true;
  }
  if (!at.empty()) table_->GotoBookmark(at);
  return any;
}

QString UtilizziPolizzaLogic::FooterText() {
  double total = 0;
  return Sum(total) ? ItalianFormat::FormatFloat(total, FloatFormat::Number, 15, 2) : QString();
}

// Rows "A" with 1500.5 and "B" without an amount give "A", TAB, "1500,5", CR LF, "B", TAB, and
// nImporto 1500.5.
void UtilizziPolizzaLogic::Ok() {
  PostIfEditing(table_.get());
  QStringList lines;
  for (table_->First(); !table_->Eof(); table_->Next()) {
    corvane::TField* amount = table_->FieldByName("IMPORTO");
    lines << QString::fromStdString(table_->FieldByName("CODICE")->AsString()) + u'\t' +
                 (amount->IsNull() ? QString() : AmountText(amount->AsFloat()));
  }
  cUtilizzo = lines.join(QStringLiteral("\r\n"));
  Sum(nImporto);
  lResult = true;
}

}  // namespace arv
