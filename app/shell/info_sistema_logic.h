// The system information without widgets: the entries of TInfoSistemaForm
// from the machine's facts (IAppServices::GetSystemFacts) and the program's
// folders, the same entries as one text for the support ticket, the
// operating system's version name the start-up decides the administrator
// rights by, and the release id.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <vector>

#include "app/store/app_context.h"
#include "app/store/app_services.h"

namespace arv {

// One row of the list; a separator row has neither label nor value.
struct SystemInfoEntry {
  QString Label;
  QString Value;
  bool Separator = false;
  // Shown in the window only, not in the text.
  bool WindowOnly = false;
};

inline constexpr const char* kNotAvailable = "Non disponibile";
inline constexpr const char* kUnknownOS = "Unknown OS";

// The entries in the window's order, separators included.
std::vector<SystemInfoEntry> SystemInfoEntries(const SystemFacts& Facts, const AppContext& Context);
// "6.1 build 0" from the kernel release "6.1.0-18-amd64", then " - rel. " +
// VersionId when it is not empty.
QString VersionText(const QString& KernelRelease, const QString& VersionId);
// Bytes as whole MiB + " Mb.".
QString MemoryText(uint64_t Bytes);
// The character, then " (punto)", " (virgola)" or " (" + its code + ")".
QString SeparatorText(QChar Separator);
// One "label: value" line per entry that is neither a separator nor
// window-only, each ended by CR LF, or "%0D%0A" when ForLink.
QString SystemInfoText(const std::vector<SystemInfoEntry>& Entries, bool ForLink);

// The version name of the operating system: one of the names of the old
// platforms the program grants every right on; any other system, this one
// included, is "Unknown OS".
QString GetOSVersionName();
// Whether the start-up grants the administrator rights without testing.
bool IsUnrestrictedOS(const QString& VersionName);
// HasAdminRights at start-up: true on an unrestricted system, else
// AdministratorTest.
bool StartupAdminRights(const QString& VersionName, bool AdministratorTest);

// VERSION_ID of the system's os-release; empty when missing.
QString GetWindowsReleaseId(IAppServices& Services);
// The support ticket's text of the entries (Services' facts, Context's folders).
QString GetSystemInfoText(const AppContext& Context, IAppServices& Services, bool ForLink);

}  // namespace arv
