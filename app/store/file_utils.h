// Files and folders as the application's windows use them: file masks in
// the Windows form, listing, existence tests, deleting a working folder,
// writing a text file in the engine's 8-bit code page, and choosing a free
// name in a dossier's document register.
//
// Plain functions for the user-interface thread; RegisterDocumentFile asks
// the user through the services.
#pragma once

#include <QString>
#include <QStringList>
#include <filesystem>
#include <optional>

#include "app/store/app_services.h"

namespace arv {

// The answer of RegisterDocumentFile when the user cancelled.
inline constexpr const char* kOperationCancelled = "OPERAZIONEANNULLATA";

// Name matches Mask as on Windows: "*" any run, "?" one character, letters
// compared without case, and a final ".*" also matches a name without a
// dot ("*.*" matches "LEGGIMI").
bool MatchesFileMask(const QString& Name, const QString& Mask);

// Appends Folder + "/" + name for every entry of Folder (files and folders,
// hidden ones too) whose name matches Mask, in name order; with Recursive
// then descends, depth first and in name order, into every subfolder with
// the same mask. Links to folders are listed when they match but never
// descended into.
void FindFiles(const QString& Folder, const QString& Mask, QStringList& List, bool Recursive);

// The entry Path names when it exists strictly inside TempPath, both
// compared canonical with Path's last part not resolved (a link stays the
// link) unless Path ends in "/"; nothing for TempPath itself, a root
// TempPath, or anything outside.
std::optional<std::filesystem::path> DeletableTempEntry(const QString& TempPath, const QString& Path);

// Deletes Path with everything in it, but only when it lies strictly
// inside TempPath (both compared canonical, Path's last part not resolved):
// anything else, TempPath itself included, is refused. A link is removed as
// a link and never followed, at the top and inside. Entries that cannot be
// deleted stay. True when Path was accepted and is gone.
bool DeleteFolderTree(const QString& TempPath, const QString& Path);

// Existence of a file (or a link to one) and of a folder.
bool FileExistsQuiet(const QString& Path);
bool DirectoryExistsQuiet(const QString& Path);

// Creates or overwrites FileName with one line per text, each followed by
// CR LF, in Windows-1252 ('?' for characters it lacks). False on any error.
bool WriteLinesToFile(const QStringList& Lines, const QString& FileName);

// The path for a new document of the register: BasePath + "." + Extension
// when free, else BasePath + " (n)." + Extension with the smallest free n.
// When the plain name is taken: Overwrite deletes it (and, when that fails,
// each numbered file it comes to); else with Ask the user chooses between
// overwriting (Yes, the default), the numbered name (No) and cancelling
// (kOperationCancelled); without Ask the numbered name is taken.
QString RegisterDocumentFile(IAppServices& Services, const QString& BasePath, const QString& Extension, bool Overwrite,
                             bool Ask);

}  // namespace arv
