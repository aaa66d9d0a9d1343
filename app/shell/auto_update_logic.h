// The update wizard without widgets (TAutoUpdateForm's state and rules):
// the version query to the maker's update service, the offer it makes, the
// download of the setup into TempPath with its progress, the check of the
// setup's detached signature, and the wizard's result. Also the silent
// version query (IsCurrentVersion) and the frame's manual update search.
//
// What is kept is sound: a published version of letters, digits and "."
// only and an https setup address only, or nothing is offered; the setup
// is kept only when the signature published beside it verifies, otherwise
// it is deleted and nothing is offered; a failed or cancelled download
// leaves no file. The setup is never run: the frame shows its folder.
//
// The form shows the state after Changed and closes on CloseRequested.
//
// Threads: the user-interface thread; requests are synchronous and the
// download's progress runs ProcessEvents so that "Annulla" can be pressed.
#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <stdexcept>

#include "app/store/app_context.h"
#include "app/store/app_services.h"

namespace arv {

inline constexpr const char* kOwnVersion = "1.02g";
inline constexpr int kProductCode = 33;
inline constexpr const char* kOwnYear = "2021";
inline constexpr const char* kNoUpdate = "NOUPDATE";
inline constexpr const char* kCancelled = "ANNULLAOP";

// What the update service answered.
struct UpdateAnswer {
  QString Year, Version, Link;
};
// Body split at "<br>" (empty pieces dropped): the year from the sixth
// character of line 1, the version from the tenth of line 2 (99 characters
// at most each), the setup's address on line 3. False with fewer lines.
bool ParseUpdateAnswer(const QByteArray& Body, UpdateAnswer& Answer);
// Published greater than Own, comparing character codes.
bool IsNewerVersion(const QString& Published, const QString& Own = QString::fromLatin1(kOwnVersion));
// A version the program may name a file after: letters, digits and ".".
bool IsSafeVersion(const QString& Version);
// "https://" + host + "/zelbin/update.aspx?prodotto=33&versione=1.02g&anno=2021".
QString UpdateQueryUrl(const QString& Host);
// TempPath + "/setup" + Version without "." + ".exe".
QString SetupFilePath(const QString& TempPath, const QString& Version);

// The connection to the update service failed (the client's error text).
class EUpdateConnectionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class UpdatePage { Welcome = 0, Check = 1, Done = 2 };

class AutoUpdateLogic {
 public:
  // REQUIRES: Context and Services outlive the logic.
  AutoUpdateLogic(const AppContext& Context, IAppServices& Services, bool Auto);
  // Deletes the setup of a cancelled download.
  ~AutoUpdateLogic();

  void FormShow();
  void btnAvantiClick();
  void btnAnnullaClick();
  void btnNovitaClick();
  // Page 2: the version query and the offer. Raises nothing: a connection
  // error is shown and the page stays as it was.
  void Check();
  // The download of the offered setup and its signature check.
  void Download();

  // ---- fields
  bool lAuto;
  QString cResult, cFileName, cVersioneSito, cLink;
  QDateTime dTime;
  bool lDownloadInCorso = false;

  // ---- what the form shows
  UpdatePage Page = UpdatePage::Welcome;
  QString Status, SizeLine, HintDownload, HintNovita, SavedIn;
  bool AvantiEnabled = true, AvantiVisible = true, NovitaVisible = false, DownloadGroupVisible = false;
  QString AnnullaCaption = QStringLiteral("Annulla");
  qint64 ProgressMax = 0, ProgressPosition = 0;
  QString ProgressText;

  std::function<void()> Changed;
  std::function<void()> CloseRequested;
  std::function<void()> ProcessEvents;

 private:
  void Notify() {
    if (Changed) Changed();
  }
  void Close() {
    if (CloseRequested) CloseRequested();
  }
  void Offer(const UpdateAnswer& Answer);
  void NothingOffered(const QString& Text);
  bool OnProgress(qint64 Done, qint64 Total);

  const AppContext& context_;
  IAppServices& services_;
  bool started_ = false;
};

// The silent query: false only when the service answered 200 with a newer
// version. Raises EUpdateConnectionError when the service was not reached.
bool IsCurrentVersion(IAppServices& Services);

// The frame's "Ricerca aggiornamenti su internet ...": with OpenDossiers
// shows the AutoUpdate message and sends nothing; otherwise runs RunWizard
// (manual mode); a non-empty result stamps AUTOUPDATE.LASTUPDATE of
// SystemPath with today, and a setup whose signature holds has its folder
// opened. The setup itself is never run.
void ManualUpdateSearch(const AppContext& Context, IAppServices& Services, int OpenDossiers,
                        const std::function<QString()>& RunWizard);

}  // namespace arv
