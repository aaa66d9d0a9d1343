#include "app/store/dossier_tables.h"

#include "app/store/field_display_texts.h"
#include "engine/dataset/corvane_session.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

namespace {

// Filter off and its text cleared. The dataset layer goes to the first
// record whenever Filtered is set on an open table; an unfiltered table is
// left alone, and a filtered one comes back to the record that was current
// (dropping a filter only adds rows).
void DropFilter(corvane::TCorvaneTable& Table) {
  if (Table.Active() && Table.Filtered()) {
    Table.CheckBrowseMode();
    const corvane::TBookmark current = Table.Bookmark();
    Table.SetFiltered(false);
    if (!current.empty() && Table.BookmarkValid(current)) Table.GotoBookmark(current);
  } else if (!Table.Active()) {
    Table.SetFiltered(false);
  }
  Table.SetFilter(std::string());
}

}  // namespace

void OpenDossierTable(corvane::TCorvaneTable& Table, corvane::TCorvaneSession* Session,
                      const std::string& DatabaseName, const std::string& TableName,
                      const std::string& IndexName, bool Exclusive) {
  DropFilter(Table);
  if (Table.Active() && Table.TableName() == TableName) {
    if (Table.IndexName() != IndexName || !Table.IndexFieldNames().empty()) Table.SetIndexName(IndexName);
    return;
  }
  Table.Close();
  if (Session != nullptr) Table.SetSessionName(Session->SessionName());
  Table.SetDatabaseName(DatabaseName);
  Table.SetTableName(TableName);
  Table.SetExclusive(Exclusive);
  // The index of an earlier table may not exist in this one: open on the
  // primary index, then switch.
  Table.SetIndexName(std::string());
  Table.Open();
  Table.SetIndexName(IndexName);
  InstallNumberDisplay(Table);
}

TableClosedAtEnd::~TableClosedAtEnd() {
  try {
    Table.Close();
  } catch (...) {
  }
}

}  // namespace arv
