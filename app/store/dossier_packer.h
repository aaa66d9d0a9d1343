// TRoutFile: the dossier file packer. A dossier is one ".KQ7" file, a zip
// of its flat working folder (table files and attached documents); opening
// unpacks it into a new working folder under TempPath, saving packs the
// folder back. Each pack or unpack makes a TRoutFile, runs one method and
// drops it; SaveDossierFile and OpenDossierFile do exactly that.
//
// A save writes the new archive beside the old one and replaces it only
// when it is complete and synced; the old archive becomes the backup. An
// unpack writes nothing outside the new working folder. Files in use are
// told by a fresh descriptor that cannot take an exclusive lock, or by the
// engine's registry of open files; a table file in use fails the save.
//
// Threads: the user-interface thread only (progress bar and busy cursor).
#pragma once

#include <QString>
#include <string>

#include "app/store/app_context.h"
#include "app/store/app_services.h"
#include "app/store/dossier_archive.h"

namespace arv {

class TRoutFile {
 public:
  TRoutFile(AppContext& Context, IAppServices& Services) : context_(Context), services_(Services) {}

  // Packs the top-level regular files of cSourceDirName into
  // cDestFileName, each by its bare name; dot-files, links, subfolders and
  // lock files (".LCK") are left out. Empties Context.cFilesInUso first and
  // adds "- " + name + CR LF for every document in use that it leaves out.
  // Raises EInOutError for a table file (".DAT", ".IDX", ".BLB") in use,
  // naming it, and for any failure of the file system; EArchiveError for
  // a zip failure. A raise leaves cDestFileName and its backup as they
  // were and no temporary file.
  void Salva(const QString& cSourceDirName, const QString& cDestFileName);

  // Creates the next working folder (TempPath + "/" + n) and extracts
  // cSourceFileName into it: every entry by its bare name, or with its
  // folders when the archive's name ends in ".PGX". Refused entries are
  // listed in RefusedEntries(). A missing archive gives the empty folder
  // and touches neither the cursor nor the progress bar. With lProgressBar
  // the bar shows 0 to 100 during the extraction, otherwise it stays
  // hidden; either way it is hidden at the end. Answers the folder, without
  // a trailing "/". Raises EInOutError when no folder can be made,
  // EArchiveError naming the archive when it cannot be read; what was
  // extracted then stays in the folder.
  QString Apri(const QString& cSourceFileName, bool lProgressBar);

  // The zipper's confirmation of one file: whether it can be taken
  // exclusively now; a document that cannot is listed in cFilesInUso.
  bool ConfirmProcessItem(const QString& FileName, const std::string& Path);
  // The unzipper's progress, 0 to 100: moves the bar while it is shown.
  void ArchiveProgress(int Progress);

  // The working folder the last Apri made, also when it raised after
  // making it (empty before).
  const QString& WorkingFolder() const { return workingFolder_; }

  // "- " + entry name + CR LF for every entry that the last Apri refused
  // (a root, a drive letter, a ".." part, a link).
  const QString& RefusedEntries() const { return refused_; }

  // Tests inject a read fault into the pack with it.
  ReadFaultHook ReadFault;

 private:
  AppContext& context_;
  IAppServices& services_;
  QString refused_;
  QString workingFolder_;
  bool progressShown_ = false;
};

// The backup name of an archive: its extension becomes "~" and the first
// two characters of the old one ("Esempio.KQ7" -> "Esempio.~KQ"); a name
// without an extension gets ".~". Always in the archive's folder.
QString BackupArchiveName(const QString& ArchivePath);

// Creates TempPath + "/" + n for the smallest n from 1 whose creation
// succeeds (a folder made meanwhile by another process moves on to n + 1)
// and answers it. Raises EInOutError when TempPath is empty or a folder
// cannot be made for another reason.
QString CreateWorkingFolder(const QString& TempPath);

// ".DAT", ".IDX" or ".BLB" in any case.
bool IsTableFileName(const QString& FileName);

// Whether the engine's registry of this process holds the file at Path
// open, by Path as given or by its canonical form (names compare without
// regard to case there).
bool IsOpenInEngine(const std::string& Path);

// Whether the file at Path can be taken exclusively now: a fresh
// descriptor takes flock(LOCK_EX) and an OFD write lock on the whole file
// without waiting, and the engine's registry of this process does not hold
// it open. False when the file cannot be opened.
bool CanTakeExclusively(const std::string& Path);

// A TRoutFile for one Salva.
void SaveDossierFile(AppContext& Context, IAppServices& Services, const QString& Folder, const QString& ArchivePath);
// A TRoutFile for one Apri: Folder gets the new working folder, and
// RefusedEntries, when given, the refused entries' lines.
void OpenDossierFile(AppContext& Context, IAppServices& Services, const QString& ArchivePath, bool ShowProgress,
                     QString& Folder, QString* RefusedEntries = nullptr);

}  // namespace arv
