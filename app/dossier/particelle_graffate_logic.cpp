/*
 * Turns the GRAFFATI text into rows of a work table and, on confirmation, back into text. The
 * constructor loads the rows, Appendi and Elimina change them, and Ok writes them to cGraffati and
 * sets lResult; until then cGraffati holds the text received.
 */
#include "app/dossier/particelle_graffate_logic.h"

#include <QStringList>

#include "app/store/message_boxes.h"
#include "app/store/record_helpers.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

namespace {

// Order matters: an entry's position here is the position of its tab-separated field in a line,
// for reading and writing alike.
constexpr struct {
  const char* Name;
  int Size;
} kFields[] = {{"FOGLIO", 7}, {"MAPPALE", 8}, {"SUB", 5}};

}  // namespace

ParticelleGraffateLogic::ParticelleGraffateLogic(IAppServices& Services, const QString& Graffati)
    : cGraffati(Graffati), services_(Services), table_("GRAFFATI") {
  for (const auto& field : kFields) table_->FieldDefs().Add(field.Name, corvane::ftString, field.Size);
  table_.Create();
  for (const QString& line : Graffati.split(QStringLiteral("\r\n"))) {
    // Fields past the third are ignored and missing ones are left unset: 12 TAB 345 fills FOGLIO
    // and MAPPALE. An empty text splits into one empty line and makes no row.
    const QStringList parts = line.split(u'\t');
    bool any = false;
    for (int i = 0; i < 3 && i < parts.size(); ++i) any = any || !parts.at(i).isEmpty();
    if (!any) continue;
    table_->Append();
    for (int i = 0; i < 3 && i < parts.size(); ++i)
      table_->FieldByName(kFields[i].Name)->SetAsString(parts.at(i).toStdString());
    table_->Post();
  }
  table_->First();
}

void ParticelleGraffateLogic::Appendi() {
  PostIfEditing(table_.get());
  table_->Append();
  table_->Post();
}

void ParticelleGraffateLogic::Elimina() {
  if (table_->IsEmpty()) return;
  if (AskOkCancel(services_, QStringLiteral("Eliminare la particella selezionata?"), MsgDlgBtn::Cancel))
    table_->Delete();
}

void ParticelleGraffateLogic::Ok() {
  // Posts a row still being edited, so that its values are among those read below.
  PostIfEditing(table_.get());
  QStringList lines;
  for (table_->First(); !table_->Eof(); table_->Next()) {
    QStringList parts;
    for (const auto& field : kFields) parts << QString::fromStdString(table_->FieldByName(field.Name)->AsString());
    lines << parts.join(u'\t');
  }
  cGraffati = lines.join(QStringLiteral("\r\n"));
  lResult = true;
}

}  // namespace arv
