#include "engine/cursor/table_file_swap.h"

#include "engine/storage/data_engine.h"
#include "engine/storage/file_registry.h"

namespace corvane {

namespace {

// Temporary names tried beside the table files before giving up.
constexpr int kMaxTemporaryNames = 100;

}  // namespace

TTableFileSwap::TTableFileSwap(TDataEngine& Engine, TErrorContext Context)
    : FEngine(Engine), FContext(std::move(Context)) {}

std::vector<TTableFileSwap::TFileKind> TTableFileSwap::Kinds() const {
  const TDataEngineSettings& s = FEngine.Settings();
  return {{s.DataExtension, s.DataBackupExtension},
          {s.IndexExtension, s.IndexBackupExtension},
          {s.BlobExtension, s.BlobBackupExtension}};
}

bool TTableFileSwap::Exists(const std::string& Name, bool InMemory) const {
  return FEngine.FileRegistry().FileExists(Name, InMemory, false);
}

void TTableFileSwap::Rename(const std::string& From, const std::string& To, bool InMemory) const {
  const int32_t result = FEngine.FileRegistry().RenameFile(From, InMemory, To);
  if (result < 0) RaiseError(uint16_t(-result), FContext);
}

void TTableFileSwap::Delete(const std::string& Name, bool InMemory) const {
  if (!Exists(Name, InMemory)) return;
  const int32_t result = FEngine.FileRegistry().DeleteFile(Name, InMemory);
  if (result < 0 && Exists(Name, InMemory)) RaiseError(uint16_t(-result), FContext);
}

std::string TTableFileSwap::FreeSuffix(const std::vector<std::string>& Paths, const std::string& Stem,
                                       bool InMemory) const {
  for (int n = 0; n < kMaxTemporaryNames; ++n) {
    const std::string suffix = n == 0 ? Stem : Stem + std::to_string(n);
    bool free = true;
    for (const std::string& path : Paths) free = free && !Exists(path + suffix, InMemory);
    if (free) return suffix;
  }
  RaiseError(CORVANE_OSEACCES, FContext);
}

std::vector<std::string> TTableFileSwap::Replace(const TTableFileSet& Source, const TTableFileSet& Target,
                                                 bool KeepBackups) {
  const bool memory = Target.InMemory;
  struct TFile {
    std::string From;    // the rebuilt file
    std::string Final;   // the table's file
    std::string Backup;  // the table's backup file
    bool HasNew = false;
    bool HasOld = false;
    bool Beside = false;
    bool Aside = false;
    bool In = false;
  };
  std::vector<TFile> files;
  for (const TFileKind& kind : Kinds()) {
    TFile f;
    f.From = Source.Directory + Source.TableName + kind.Extension;
    f.Final = Target.Directory + Target.TableName + kind.Extension;
    f.Backup = Target.Directory + Target.TableName + kind.BackupExtension;
    f.HasNew = Exists(f.From, memory);
    f.HasOld = Exists(f.Final, memory);
    files.push_back(f);
  }

  // Files an earlier, interrupted swap left behind are never touched: they
  // may hold the only copy of a table's records.
  std::vector<std::string> finals;
  for (const TFile& f : files) finals.push_back(f.Final);
  const std::string beside_suffix = FreeSuffix(finals, "~new", memory);
  const std::string aside_suffix = FreeSuffix(finals, "~old", memory);
  auto BesideName = [&](const std::string& Path) { return Path + beside_suffix; };
  auto AsideName = [&](const std::string& Path) { return Path + aside_suffix; };

  try {
    for (TFile& f : files) {
      if (!f.HasNew) continue;
      Rename(f.From, BesideName(f.Final), memory);
      f.Beside = true;
    }
    if (FStepHook) FStepHook(TSwapStep::ssNewFilesBeside);
    for (TFile& f : files) {
      if (!f.HasOld) continue;
      Rename(f.Final, AsideName(f.Final), memory);
      f.Aside = true;
    }
    if (FStepHook) FStepHook(TSwapStep::ssOldFilesAside);
    for (TFile& f : files) {
      if (!f.Beside) continue;
      Rename(BesideName(f.Final), f.Final, memory);
      f.In = true;
    }
  } catch (...) {
    // Back to the old files; the new ones moved here are dropped.
    TFileRegistry& registry = FEngine.FileRegistry();
    for (TFile& f : files)
      if (f.In) registry.RenameFile(f.Final, memory, BesideName(f.Final));
    for (TFile& f : files)
      if (f.Aside) registry.RenameFile(AsideName(f.Final), memory, f.Final);
    for (TFile& f : files)
      if (f.Beside) registry.DeleteFile(BesideName(f.Final), memory);
    throw;
  }

  // The new table is in place: the old files become backups or go.
  std::vector<std::string> left_over;
  for (TFile& f : files) {
    if (!f.Aside) continue;
    try {
      if (KeepBackups) {
        Delete(f.Backup, memory);
        Rename(AsideName(f.Final), f.Backup, memory);
      } else {
        Delete(AsideName(f.Final), memory);
      }
    } catch (const ECorvaneEngineError&) {
      left_over.push_back(AsideName(f.Final));
    }
  }
  // A backup of a file the new table no longer has would not match it.
  for (TFile& f : files) {
    if (f.HasOld || !KeepBackups) continue;
    try {
      Delete(f.Backup, memory);
    } catch (const ECorvaneEngineError&) {
      left_over.push_back(f.Backup);
    }
  }
  return left_over;
}

}  // namespace corvane
