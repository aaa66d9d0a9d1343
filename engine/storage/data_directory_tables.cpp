// The directory's shared tables: the sorted list and the opens, creates,
// closes, renames and deletes that go through it.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/storage/data_directory.h"

#include "engine/storage/data_directory_names.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/error_catalogue.h"
#include "engine/storage/locale_compare.h"
#include "engine/storage/os_system.h"
#include "engine/storage/remote_values.h"
#include "engine/storage/table_folder_check.h"

namespace corvane {
namespace {

// The one ordering of the table list: the insert position and every lookup by name depend on it,
// so the list must stay sorted by exactly this comparison.
int CompareTableNames(const std::string& a, const std::string& b) {
  return CompareTextAnsi(TrimmedName(a), TrimmedName(b));
}

// An opener that is neither a source table nor a result set, or is both.
bool IsClientUser(bool is_result_set, bool is_source_table) {
  return is_result_set == is_source_table;
}

// Restores a flag when the scope ends, also on error.
class TFlagRestore {
 public:
  TFlagRestore(TDataDirectoryBase& directory, bool value)
      : FDirectory(directory), FSaved(directory.KeepTablesOpen()) {
    // Runs after the initializer list has saved the old value, so the destructor puts back what
    // the directory had before.
    FDirectory.SetKeepTablesOpen(value);
  }
  ~TFlagRestore() { FDirectory.SetKeepTablesOpen(FSaved); }
  TFlagRestore(const TFlagRestore&) = delete;
  TFlagRestore& operator=(const TFlagRestore&) = delete;

 private:
  TDataDirectoryBase& FDirectory;
  bool FSaved;
};

}  // namespace

// A binary search whose index is useful either way: the table's position when found, otherwise the
// place where the name must be inserted to keep the list sorted. With "a" and "c" listed, "b"
// answers false with index 1.
bool TDataDirectory::FindTablePosition(const std::string& table_name, size_t& index) const {
  auto it = std::lower_bound(FDataTableList.begin(), FDataTableList.end(), table_name,
                             [](const std::unique_ptr<TDirectoryTable>& t, const std::string& n) {
                               return CompareTableNames(t->TableName(), n) < 0;
                             });
  index = size_t(it - FDataTableList.begin());
  return it != FDataTableList.end() && CompareTableNames((*it)->TableName(), table_name) == 0;
}

// Compares addresses only and does not look into table, so it can be asked about a pointer whose
// object may already be gone. The list size means "not listed".
size_t TDataDirectory::PositionOf(const TDirectoryTable* table) const {
  for (size_t i = 0; i < FDataTableList.size(); ++i)
    if (FDataTableList[i].get() == table) return i;
  return FDataTableList.size();
}

TDirectoryTable* TDataDirectory::FindDataTable(const std::string& TableName) const {
  size_t index = 0;
  const std::string name = DataTableListName(TableName, DataEngine().Settings().DataExtension);
  return FindTablePosition(name, index) ? FDataTableList[index].get() : nullptr;
}

std::unique_ptr<TDirectoryTable> TDataDirectory::NewDataTable(const std::string& table_name,
                                                              const std::string& error_table_name) {
  return FDataTableFactory(*this, table_name, error_table_name);
}

// Every table name from SQL, stored data or the cursor API reaches the files
// through here: "..", an absolute path outside the folder or a link out of it
// is refused before any file is touched.
std::string TDataDirectory::CheckedListName(const std::string& name, bool is_temporary, bool check_files) const {
  // The checks go from cheap to costly: first the text of the name, then where its folder part
  // leads, then the table's files on disk. Callers use the returned list name from here on, not
  // the text they were given.
  if (!IsAcceptableTableName(name))
    RaiseError(CORVANE_OSEACCES,
               {.DatabaseName = ProperDataDirectoryName(), .TableName = TrimmedName(name)});
  const TDataEngineSettings& settings = DataEngine().Settings();
  std::string list_name =
      DataTableListName(name, is_temporary ? settings.DataTempExtension : settings.DataExtension);
  // A directory part that leads out of the folder is refused too.
  const std::string trimmed = TrimmedName(name);
  // Only a name with a folder part needs this test; a bare name cannot leave the folder by its
  // text, and its files are looked at below.
  if (!InMemory() && !IsRemote() && trimmed.find_first_of("/\\") != std::string::npos &&
      !IsPathInsideFolder(Directory(), trimmed))
    RaiseError(CORVANE_OSEACCES, {.DatabaseName = ProperDataDirectoryName(), .TableName = trimmed});
  // OpenDataTable passes false here and makes the file check itself, because it can skip it for a
  // table already in use.
  if (check_files) CheckTableFiles(name, list_name, is_temporary);
  return list_name;
}

// A table file that is a link leading out of the folder is refused. The
// temporary name just found free has no file in the folder at all.
void TDataDirectory::CheckTableFiles(const std::string& name, const std::string& list_name, bool is_temporary) const {
  if (InMemory() || IsRemote() || (is_temporary && !FFreeTempName.empty() && list_name == FFreeTempName)) return;
  const TDataEngineSettings& settings = DataEngine().Settings();
  if (!AreTableFilesInsideFolder(Directory(), list_name,
                                 {is_temporary ? settings.DataTempExtension : settings.DataExtension,
                                  is_temporary ? settings.IndexTempExtension : settings.IndexExtension,
                                  is_temporary ? settings.BlobTempExtension : settings.BlobExtension}))
    RaiseError(CORVANE_OSEACCES, {.DatabaseName = ProperDataDirectoryName(), .TableName = TrimmedName(name)});
}

void TDataDirectory::InsertDataTable(std::unique_ptr<TDirectoryTable> table) {
  // The name last found free loses its special treatment as soon as a table is listed, since that
  // table may be the one that took it.
  FFreeTempName.clear();
  size_t index = 0;
  // The answer is ignored on purpose; only index, the sorted insert position, is needed.
  FindTablePosition(table->TableName(), index);
  FDataTableList.insert(FDataTableList.begin() + std::ptrdiff_t(index), std::move(table));
}

void TDataDirectory::FreeDataTable(TDirectoryTable* table) {
  // A freed table may give its temporary name back, so the next search for each thread starts
  // again from number 0.
  FTempNameFloors.clear();
  FFreeTempName.clear();
  // The transaction list holds plain pointers to tables owned by FDataTableList, so the entry must
  // go before the table is destroyed.
  auto tx = std::find(FTransactionDataTableList.begin(), FTransactionDataTableList.end(), table);
  if (tx != FTransactionDataTableList.end()) FTransactionDataTableList.erase(tx);
  const size_t index = PositionOf(table);
  if (index == FDataTableList.size()) return;
  // Ownership moves out before the erase, so the table is destroyed at the end of the function,
  // when the list no longer holds it.
  std::unique_ptr<TDirectoryTable> owned = std::move(FDataTableList[index]);
  FDataTableList.erase(FDataTableList.begin() + std::ptrdiff_t(index));
}

void TDataDirectory::CheckNotReadOnly(const std::string& TableName) const {
  if (FReadOnly)
    RaiseError(CORVANE_OSEACCES, {.DatabaseName = ProperDataDirectoryName(), .TableName = TableName});
}

void TDataDirectory::ListTableNames(std::vector<std::string>& TableNameList, bool) {
  TableNameList.clear();
  if (IsRemote()) {
    TableNameList = TRemoteReply(RemoteDirectoryRequest(REQUEST_GETTABLENAMES)).Names();
    return;
  }
  // Lists the files that carry the data extension, so tables nobody has opened are included; the
  // list of open tables plays no part.
  DataEngine().FileRegistry().GetFileNames(
      InMemory(), Directory() + "*" + DataEngine().Settings().DataExtension, false, false,
      TableNameList);
}

TDirectoryTable* TDataDirectory::CreateDataTable(const std::string& NewTableName,
                                                 const TDataTableCreateParams& Params,
                                                 bool IsTemporary) {
  const std::string name = CheckedListName(NewTableName, IsTemporary);
  CheckNotReadOnly(name);
  size_t index = 0;
  // A listed table that is idle and outside a transaction is reused for the create; one in use or
  // still in a transaction is refused.
  if (FindTablePosition(name, index)) {
    TDirectoryTable* table = FDataTableList[index].get();
    if (table->UseCount() > 0 || table->InTransaction())
      RaiseError(CORVANE_OSEACCES,
                 {.DatabaseName = ProperDataDirectoryName(), .TableName = table->ProperTableName()});
    table->SetExclusive(true);
    table->SetTemporary(IsTemporary);
    table->CreateTable(Params);
    return table;
  }
  // The new table enters the list only after CreateTable succeeds. When it raises, the unique_ptr
  // destroys the object and the list is unchanged.
  std::unique_ptr<TDirectoryTable> table = NewDataTable(name, "");
  table->SetExclusive(true);
  table->SetTemporary(IsTemporary);
  table->CreateTable(Params);
  // The plain pointer is taken before the move, which leaves table empty.
  TDirectoryTable* result = table.get();
  InsertDataTable(std::move(table));
  return result;
}

TDirectoryTable* TDataDirectory::OpenDataTable(const std::string& ExistingTableName,
                                               const std::string& ExistingErrorTableName,
                                               bool IsExclusive, bool IsTemporary,
                                               bool IsResultSet, bool IsSourceTable,
                                               bool IsSystemOpen, bool DoHeaderChecks) {
  const std::string name = CheckedListName(ExistingTableName, IsTemporary, false);
  const bool client = IsClientUser(IsResultSet, IsSourceTable);
  // A table opened during an unrestricted transaction joins it at once, result sets excepted. A
  // restricted transaction keeps to the tables it was started with.
  const bool joins = FInTransaction && !FRestrictedTransaction && !IsResultSet;
  size_t index = 0;
  const bool listed = FindTablePosition(name, index);
  // A table in use has its files open: no file is reached by name again.
  if (!listed || FDataTableList[index]->UseCount() == 0) CheckTableFiles(ExistingTableName, name, IsTemporary);
  if (listed) {
    TDirectoryTable* table = FDataTableList[index].get();
    // A system open only needs the listed object: its files are not opened again and no use is
    // counted.
    if (IsSystemOpen) return table;
    if (table->UseCount() > 0 || table->InTransaction() || KeepTablesOpen()) {
      // A table with no users that only its transaction keeps listed can be opened again, even
      // when it is exclusive or exclusive use is asked for. With one user left, the same request
      // is refused. A table merely kept open counts as taken too, so an exclusive open of it is
      // refused.
      const bool idle_in_transaction = table->UseCount() == 0 && table->InTransaction();
      if ((table->Exclusive() || IsExclusive) && !idle_in_transaction)
        RaiseError(CORVANE_OSEACCES,
                   {.DatabaseName = ProperDataDirectoryName(), .TableName = table->ProperTableName()});
      table->OpenTable(false, DoHeaderChecks);
      if (client) table->IncClientUseCount();
      return table;
    }
    // Nobody uses this listed table, so the new opener decides afresh whether it is exclusive and
    // temporary.
    table->SetExclusive(IsExclusive);
    table->SetTemporary(IsTemporary);
    table->OpenTable(false, DoHeaderChecks);
    if (client) table->IncClientUseCount();
    if (joins && !table->InTransaction()) table->StartTransaction(false);
    return table;
  }
  std::unique_ptr<TDirectoryTable> table = NewDataTable(name, ExistingErrorTableName);
  table->SetExclusive(IsExclusive);
  table->SetTemporary(IsTemporary);
  table->SetReadOnly(FReadOnly);
  table->OpenTable(IsSystemOpen, DoHeaderChecks);
  // The table is open but not yet listed here, so no later close could reach it. A failure must
  // therefore close it before the unique_ptr destroys it.
  try {
    if (client && !IsSystemOpen) table->IncClientUseCount();
    if (joins) table->StartTransaction(false);
  } catch (...) {
    table->CloseTable(true, IsSystemOpen);
    throw;
  }
  TDirectoryTable* result = table.get();
  // Listed last, so a table found in the list has been opened and, where needed, has joined the
  // transaction.
  InsertDataTable(std::move(table));
  return result;
}

void TDataDirectory::CloseDataTable(TDirectoryTable* ExistingDataTable, bool FreeIfTemporary,
                                    bool IsResultSet, bool IsSourceTable, bool IsSystemOpen) {
  TDirectoryTable* table = ExistingDataTable;
  // An unlisted object may be gone already: it is not looked into.
  if (table == nullptr || PositionOf(table) == FDataTableList.size())
    RaiseError(CORVANE_OSENOENT, {.DatabaseName = ProperDataDirectoryName()});
  if (IsSystemOpen) {
    table->CloseTable(FreeIfTemporary, true);
    // A system close frees the table as soon as nobody uses it and no transaction holds it,
    // whatever KeepTablesOpen says.
    if (table->UseCount() == 0 && !table->InTransaction()) FreeDataTable(table);
    return;
  }
  // A table kept open can be listed with a use count of 0, as when CloseIdleTables passes it in;
  // then there is no use to give back.
  if (table->UseCount() > 0) table->CloseTable(FreeIfTemporary, false);
  // With KeepTablesOpen set, a shared table at zero uses stays listed for the next open, while an
  // exclusive one is freed so that it does not block others. A table in a transaction stays in
  // both cases. After the free, table must not be touched, hence the return before the client
  // count.
  if (table->UseCount() == 0 && !table->InTransaction() &&
      (!KeepTablesOpen() || table->Exclusive())) {
    FreeDataTable(table);
    return;
  }
  if (IsClientUser(IsResultSet, IsSourceTable)) table->DecClientUseCount();
}

// Gives the object through which a table's files are renamed or deleted. For an unlisted table a
// temporary object is made and owned by loose, which the caller must keep alive while it uses the
// pointer. A set loose also tells the caller that there is no list entry to update.
TDirectoryTable* TDataDirectory::TableForFileChange(const std::string& name,
                                                   std::unique_ptr<TDirectoryTable>& loose) {
  CheckNotReadOnly(name);
  size_t index = 0;
  if (!FindTablePosition(name, index)) {
    loose = NewDataTable(name, "");
    return loose.get();
  }
  TDirectoryTable* table = FDataTableList[index].get();
  if (table->UseCount() > 0)
    RaiseError(CORVANE_OSEACCES,
               {.DatabaseName = ProperDataDirectoryName(), .TableName = table->ProperTableName()});
  // A kept table may still hold its files open with no users left. The flag is off just for this
  // close and comes back even when the close raises.
  if (KeepTablesOpen()) {
    TFlagRestore keep(*this, false);
    table->CloseTable(false, false);
  }
  return table;
}

void TDataDirectory::RenameDataTable(const std::string& ExistingTableName,
                                     TDataDirectory& NewDataDirectory,
                                     const std::string& NewTableName, bool BackupExtensions) {
  FTempNameFloors.clear();
  FFreeTempName.clear();
  const std::string name = CheckedListName(ExistingTableName, false);
  // The new name is checked by the directory that will receive it, whose folder may differ from
  // this one.
  const std::string new_name = NewDataDirectory.CheckedListName(NewTableName, false);
  std::unique_ptr<TDirectoryTable> loose;
  TDirectoryTable* table = TableForFileChange(name, loose);
  table->RenameTable(NewDataDirectory, new_name, BackupExtensions);
  if (loose) return;
  const size_t index = PositionOf(table);
  // The name is the sort key, so the entry is taken out, renamed and inserted again. Renamed in
  // place, "alpha" would stay in front as "zeta" and the binary search could miss it. After a move
  // to another directory the object is destroyed here instead, and that directory's list does not
  // receive it.
  std::unique_ptr<TDirectoryTable> owned = std::move(FDataTableList[index]);
  FDataTableList.erase(FDataTableList.begin() + std::ptrdiff_t(index));
  owned->SetTableName(new_name);
  if (&NewDataDirectory == this) InsertDataTable(std::move(owned));
}

void TDataDirectory::DeleteDataTable(const std::string& ExistingTableName) {
  FTempNameFloors.clear();
  FFreeTempName.clear();
  std::unique_ptr<TDirectoryTable> loose;
  TDirectoryTable* table = TableForFileChange(CheckedListName(ExistingTableName, false), loose);
  table->DeleteTable();
  // An unlisted table's object belongs to loose and goes away with it.
  if (!loose) FreeDataTable(table);
}

bool TDataDirectory::DataTableExists(const std::string& SearchTableName, bool OpenOnly,
                                     bool IsTemporary) {
  const TDataEngineSettings& settings = DataEngine().Settings();
  const std::string& extension = IsTemporary ? settings.DataTempExtension : settings.DataExtension;
  const std::string name = DataTableListName(SearchTableName, extension);
  size_t index = 0;
  // A listed table answers without a look at the disk or a request to the server; with OpenOnly
  // the list is the whole answer.
  if (!name.empty() && FindTablePosition(name, index)) return true;
  if (OpenOnly || !IsAcceptableTableName(SearchTableName)) return false;
  // GetTempDataTableName has just found this name free on disk, so the file lookup is saved.
  if (IsTemporary && !name.empty() && name == FFreeTempName) return false;
  if (IsRemote()) {
    return TRemoteReply(RemoteDirectoryRequest(REQUEST_TABLEEXISTS, {SearchTableName})).Flag();
  }
  const std::string file_name =
      Directory() + WithExtension(SearchTableName, settings.DataExtension, extension);
  if (!DataEngine().FileRegistry().FileExists(file_name, InMemory(), false)) return false;
  // Called for its checks alone: a file that is found but reached through a link out of the folder
  // raises instead of answering true.
  CheckedListName(SearchTableName, IsTemporary);  // found: not through a link out of the folder
  return true;
}

// On disk a name is taken when any file of the table has an entry (found
// without regard to case, one listing of the folder for all), so that a
// name found free has no file that could be a link out of the folder.
bool TDataDirectory::TempTableNameTaken(const std::string& name) {
  if (InMemory() || IsRemote() || !IsAcceptableTableName(name)) return DataTableExists(name, false, true);
  const TDataEngineSettings& settings = DataEngine().Settings();
  const std::string list_name = DataTableListName(name, settings.DataTempExtension);
  size_t index = 0;
  // A name that leaves no list name counts as taken, which makes the search go on to the next
  // number.
  if (list_name.empty() || FindTablePosition(list_name, index)) return true;
  // The data file as DataTableExists names it, and the files the link check
  // of the create looks at.
  std::vector<std::string> files = {Directory() + WithExtension(name, settings.DataExtension, settings.DataTempExtension)};
  for (const std::string* extension :
       {&settings.DataTempExtension, &settings.IndexTempExtension, &settings.BlobTempExtension})
    if (Directory() + list_name + *extension != files.front()) files.push_back(Directory() + list_name + *extension);
  return DataEngine().FileRegistry().AnyNameExists(files, false);
}

std::string TDataDirectory::GetTempDataTableName() {
  return GetTempDataTableName(CurrentThreadID());
}

std::string TDataDirectory::GetTempDataTableName(uint32_t thread_id) {
  // The floor is both the start of the search and the place its result is stored. If numbers 0 to
  // 2 are taken, the first call stores 3 and the next starts at 3, not 4, because that name is
  // still free until a table is created under it.
  uint64_t& floor = FTempNameFloors[thread_id];
  FFreeTempName.clear();
  const TDataEngineSettings& settings = DataEngine().Settings();
  std::string result = TempDataTableName(
      thread_id, settings.DataExtension,
      [this](const std::string& name) { return TempTableNameTaken(name); }, floor, &floor);
  // Built with the same extension CheckedListName uses for a temporary table, so that the two
  // texts compare equal when the table is created. Only disk directories need it, as the link
  // check skips the others.
  if (!InMemory() && !IsRemote()) FFreeTempName = DataTableListName(result, settings.DataTempExtension);
  return result;
}

}  // namespace corvane
