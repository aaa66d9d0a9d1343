/*
 * Builds a work table in the Memory database with the columns of INTERVENTI plus one for the
 * source key, and fills it with the ALTRO rows of that table. The layout is read from the fields
 * of INTERVENTI, so that table must be open before a list is constructed. Loading can be repeated
 * because it empties the table first.
 */
#include "app/interventions/other_bonus_list.h"

#include <atomic>

#include "app/interventions/intervention_choices.h"
#include "app/store/record_helpers.h"
#include "engine/dataset/corvane_table.h"

namespace arv::interventions {

namespace {

// Each list gets a table name of its own in the shared Memory database.
std::string NextListName() {
  static std::atomic<int> counter{0};
  return "ALTRIINTERVENTI" + std::to_string(++counter);
}

}  // namespace

OtherBonusList::OtherBonusList(corvane::TCorvaneTable& Interventi)
    : table_(std::make_unique<corvane::TCorvaneTable>(nullptr)) {
  table_->SetSessionName(Interventi.SessionName());
  table_->SetDatabaseName("Memory");
  table_->SetTableName(NextListName());
  corvane::TCorvaneFieldDefs& defs = table_->FieldDefs();
  defs.Clear();
  for (corvane::TField* field : Interventi.Fields())
    defs.Add(field->FieldName(), field->DataType(), field->Size());
  defs.Add(kListSourceField, corvane::ftInteger, 0);
  table_->IndexDefs().Clear();
  table_->IndexDefs().Add("PrimaryIndex", "ORDINE;IDUNICO", corvane::TIndexOptions{corvane::ixPrimary, corvane::ixUnique});
  table_->IndexDefs().Add("CampoIndex", "CAMPO;IDUNITA;IDUNICO", corvane::TIndexOptions{corvane::ixUnique});
  table_->CreateTable();
  table_->Open();
}

OtherBonusList::~OtherBonusList() {
  try {
    table_->Close();
    table_->DeleteTable();
  } catch (...) {
  }
}

void OtherBonusList::Load(corvane::TCorvaneTable& Interventi) {
  // Delete leaves the cursor on a remaining row, so the loop needs no Next and ends once the table
  // is empty.
  for (table_->First(); !table_->IsEmpty();) table_->Delete();
  corvane::TField* campo = Interventi.FieldByName("CAMPO");
  corvane::TField* id = Interventi.FieldByName("IDUNICO");
  for (Interventi.First(); !Interventi.Eof(); Interventi.Next()) {
    if (campo->AsString() != kAltro) continue;
    CopyRecordFields(Interventi, *table_, true, false);
    // The list numbers its rows itself, so the dossier key has to be stored before Post or the
    // link to the source row is lost.
    table_->FieldByName(kListSourceField)->SetAsInteger(id->AsInteger());
    table_->Post();
  }
  table_->First();
}

}  // namespace arv::interventions
