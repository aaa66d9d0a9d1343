/*
 * Upgrades one table as a fixed sequence: checks, version test, conversion into work files, swap,
 * repair, commit. CheckVersion must run first because it fills FState with the old header, which
 * decides whether encryption stops the run and whether there is a BLOB file to convert. The same
 * FState then passes through the three converters. One TUpgradeFileSwap object spans conversion,
 * swap and repair and is committed last, so an exception in between leaves it uncommitted. For a
 * remote cursor the whole job is one forwarded request.
 */
#include "engine/cursor/table_upgrade.h"

#include <array>
#include <memory>

#include "engine/cursor/closed_table_header.h"
#include "engine/cursor/data_cursor.h"
#include "engine/cursor/old_blob_converter.h"
#include "engine/cursor/old_data_converter.h"
#include "engine/cursor/old_index_converter.h"
#include "engine/cursor/old_table_file.h"
#include "engine/cursor/upgrade_file_swap.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/date_format.h"
#include "engine/storage/le_bytes.h"
#include "engine/storage/locale_settings.h"
#include "engine/storage/memory_errors.h"

namespace corvane {

namespace {

std::string CurrentVersionText() { return TDataEngine::VersionToStr(kCurrentVersion); }

std::string NowText() { return FormatDateTimeText("c", Now(), CurrentLocaleSettings()); }

std::string WithDelimiter(std::string Folder) {
  // "work" becomes "work/" and "work/" stays as it is. An empty folder stays empty, since adding
  // the delimiter would turn a relative name into one at the root.
  if (!Folder.empty() && Folder.back() != '/') Folder += '/';
  return Folder;
}

}  // namespace

// FTableFolder is later joined to the table name with nothing in between, so it has to end with
// its delimiter already.
TTableUpgrade::TTableUpgrade(TDataCursor& Cursor, bool SendProgress, bool SendLog)
    : FCursor(Cursor),
      FEngine(Cursor.DataDirectory().DataEngine()),
      FSendProgress(SendProgress),
      FReporter(Cursor, SendProgress, SendLog, Cursor.DataDirectory().DataSession().ProgressPercent()),
      FTableFolder(Cursor.DataDirectory().Directory()),
      FInMemory(Cursor.DataDirectory().InMemory()) {
  FState.TableName = Cursor.ProperTableName();
  FState.Context = Cursor.ErrorContext();
}

std::string TTableUpgrade::WorkFolder() const {
  // An in-memory table keeps its work files in its own folder, whatever the setting says. Other
  // tables use the session's private directory unless temporary tables are set to live beside the
  // data.
  if (FInMemory || FEngine.Settings().TempTablesInDataDirectory) return FTableFolder;
  return WithDelimiter(FCursor.DataDirectory().DataSession().PrivateDirectory());
}

// The header and version stay in FState for the later steps. An equal or higher version is not an
// error: the run ends without raising and before a file is created.
bool TTableUpgrade::CheckVersion() {
  const TDataEngineSettings& names = FEngine.Settings();
  TOldTableFile data(FEngine, FState.TableName, FTableFolder + FCursor.TableName() + names.DataExtension, FInMemory);
  data.OpenExisting();
  std::array<uint8_t, kOldDataHeaderBytes> image{};
  data.ReadAt(0, image.data(), image.size());
  ReadOldDataHeader(image.data(), FState.OldHeader);
  FState.Version = FState.OldHeader.VersionNum;
  if (FState.Version == kCurrentVersion) {
    FReporter.Log(FState.TableName + " is already at the highest " + "table version of " + CurrentVersionText() +
                  ", upgrade aborted");
    return false;
  }
  if (FState.Version > kCurrentVersion) {
    FReporter.Log(FState.TableName + " is already at a higher " + "table version then the current engine version" +
                  ", upgrade aborted");
    return false;
  }
  return true;
}

void TTableUpgrade::RefuseEncrypted() {
  try {
    RefuseEncryptedOldTable(FCursor.DataDirectory().DataSession(), FState.Context);
  } catch (const ECorvaneEngineError& e) {
    // Only this code gets a log line; any other error, such as a missing password, passes through
    // without one. The bare throw keeps the original exception in both cases.
    if (e.ErrorCode == CORVANE_OLDVERSION)
      FReporter.Log(std::string(kEncryptedOldTableText) + ", upgrade of table " + FState.TableName + " aborted");
    throw;
  }
}

void TTableUpgrade::ConvertAndSwap(TUpgradeFileSwap& swap) {
  const TDataEngineSettings& names = FEngine.Settings();
  const std::string base = FTableFolder + FCursor.TableName();
  const std::string work = WorkFolder();
  {
    // Each pair of files has its own block, so the file objects are gone before Swap replaces the
    // files underneath them.
    TOldTableFile old_data(FEngine, FState.TableName, base + names.DataExtension, FInMemory);
    old_data.OpenExisting();
    TOldDataConverter data(FEngine, FState, FReporter);
    data.CheckOldHeader(old_data);
    data.ConvertDefinitions(old_data);
    TOldTableFile new_data(FEngine, FState.TableName, swap.NewWorkFile(work, names.DataTempExtension), FInMemory);
    // SetTarget does not name a work file, so it has to follow the NewWorkFile call it belongs to.
    // Both come before CreateNew, so the swap already knows the file if creating it fails.
    swap.SetTarget(base + names.DataExtension, base + names.DataUpgradeExtension, true);
    new_data.CreateNew();
    data.WriteNewFile(old_data, new_data);
    // A new file that could not be flushed must not replace the old one, so the run stops here,
    // before any swap.
    if (!new_data.Flush()) RaiseError(CORVANE_WRITEERR, FState.Context);
  }
  {
    const std::string old_name = base + names.IndexExtension;
    // An old table may lack its index file. The converter then gets a null old file and still
    // writes a new one, and the swap is told that there is no old file to keep.
    const bool has_index = FEngine.FileRegistry().FileExists(old_name, FInMemory, false);
    std::unique_ptr<TOldTableFile> old_index;
    if (has_index) {
      old_index = std::make_unique<TOldTableFile>(FEngine, FState.TableName, old_name, FInMemory);
      old_index->OpenExisting();
    }
    TOldTableFile new_index(FEngine, FState.TableName, swap.NewWorkFile(work, names.IndexTempExtension), FInMemory);
    swap.SetTarget(old_name, base + names.IndexUpgradeExtension, has_index);
    new_index.CreateNew();
    TOldIndexConverter(FEngine, FState, FReporter).Convert(old_index.get(), new_index);
    if (!new_index.Flush()) RaiseError(CORVANE_WRITEERR, FState.Context);
  }
  // Without BLOB fields no BLOB file is opened or created, and the swap handles two files instead
  // of three.
  if (FState.OldHeader.BlobFieldCount > 0) {
    TOldTableFile old_blob(FEngine, FState.TableName, base + names.BlobExtension, FInMemory);
    old_blob.OpenExisting();
    TOldTableFile new_blob(FEngine, FState.TableName, swap.NewWorkFile(work, names.BlobTempExtension), FInMemory);
    swap.SetTarget(base + names.BlobExtension, base + names.BlobUpgradeExtension, true);
    new_blob.CreateNew();
    TOldBlobConverter(FEngine, FState, FReporter).Convert(old_blob, new_blob);
    if (!new_blob.Flush()) RaiseError(CORVANE_WRITEERR, FState.Context);
  }
  swap.Swap(FTableFolder, names.DataTempExtension);
}

void TTableUpgrade::Run() {
  // These checks come before the remote branch, so a remote cursor has to meet them too.
  FCursor.CheckTransaction();
  FCursor.CheckNotOpen();
  FCursor.CheckExclusive();
  FCursor.CheckNotReadOnly();
  // Through the cursor's requests, so that its progress and log
  // callbacks are served.
  if (FCursor.Remote() != nullptr) return FCursor.Remote()->UpgradeTable(FCursor.TableName(), FSendProgress,
                                                                         FReporter.SendsLog());
  if (!CheckVersion()) return;
  FReporter.Log("Upgrade of table " + FState.TableName + " to version " + CurrentVersionText() + " started at " +
                NowText());
  if (FState.OldHeader.Encrypted) RefuseEncrypted();
  TUpgradeFileSwap swap(FEngine, FInMemory, FState.Context);
  ConvertAndSwap(swap);
  // The repair rebuilds the indexes from the converted records, removes
  // records that break a unique index, renumbers invalid RecordIDs and
  // raises the counters; should it fail, the old files come back.
  FCursor.RepairTable(false, true, FSendProgress, FReporter.SendsLog(), false, false);
  // Reached only when the repair did not raise. Committing before the repair would give up the way
  // back to the old files.
  swap.Commit();
  FReporter.Log("Upgrade of table " + FState.TableName + " to version " + CurrentVersionText() + " completed at " +
                NowText());
  FCursor.SetSteppedProgressCallback(nullptr, nullptr);
  FCursor.SetLogCallback(nullptr, nullptr);
}

// The function-level try also covers the constructor of the temporary, which already reads the
// session and the error context. The macro after the body supplies its handlers.
void TDataCursor::UpgradeTable(bool SendProgress, bool SendLog) try {
  TTableUpgrade(*this, SendProgress, SendLog).Run();
} CORVANE_MEMORY_ERRORS

}  // namespace corvane
