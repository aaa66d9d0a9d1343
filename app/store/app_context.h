// AppContext: the program-wide settings that the start-up reads once and
// every subsystem reads afterwards, and the main frame's shared objects.
// It is the one program-wide object; the main frame creates it, fills it
// (Load, then LoadUseSkins once SystemPath's tables are open) and hands it
// to the windows it creates.
//
// The settings come from two INI files in ConfigFolder(): system.ini, the
// machine's settings (keys SOFTWARE/Zelcor/arvSuperbonus/BinPath, TempPath,
// TestiPath, DataPath, SystemPath and SOFTWARE/Zelcor/CommonPath), and
// user.ini, the user's (SOFTWARE/Zelcor/arvSuperbonus/MRU/MAIN). Whoever
// may write system.ini has administrator rights; otherwise it is only read.
//
// Threads: the user-interface thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "app/store/frame_objects.h"

namespace corvane {
class TDataSet;
}

namespace arv {

class ITrayHelperRequests;

class AppContext {
 public:
  AppContext();
  ~AppContext();
  AppContext(const AppContext&) = delete;
  AppContext& operator=(const AppContext&) = delete;

  // $ARV_CONFIG_DIR, else $XDG_CONFIG_HOME/arvsuperbonus, else
  // ~/.config/arvsuperbonus.
  static QString ConfigFolder();
  static QString SystemIniPath() { return ConfigFolder() + QStringLiteral("/system.ini"); }
  static QString UserIniPath() { return ConfigFolder() + QStringLiteral("/user.ini"); }
  // True when Path can be written by this process and its permission bits
  // grant writing to it (a read-only file is read-only also for root); for a
  // missing file, whether its folder could take it.
  static bool IsWritableFile(const QString& Path);

  // Reads the machine and maker settings, HasAdminRights and DocumentsPath,
  // and creates TempPath (mode 0700) when it is missing. Without system.ini or its
  // program keys the paths stay empty and KeysMissing() answers true.
  void Load();
  bool KeysMissing() const { return keysMissing_; }

  // UseSkins from field USESKIN of the current record of IMPOSTAZIONI
  // (false when it is empty or has no such field).
  void LoadUseSkins(corvane::TDataSet& Impostazioni);

  // DataPath, also into system.ini. False (and nothing changes) without
  // administrator rights, without system.ini or when it cannot be written.
  bool StoreDataPath(const QString& Path);

  // The most recently used dossier paths, most recent first.
  QStringList ReadMru() const;
  bool WriteMru(const QStringList& Paths) const;

  // ---- settings
  QString BinPath, TempPath, TestiPath, DataPath, SystemPath, CommonPath, DocumentsPath;
  bool HasAdminRights = false;
  bool UseSkins = false;
  // "- " + name + CR LF per file that the last dossier save left out.
  QString cFilesInUso;
  bool TrayHelperUsesAppMessages = false;
  // The address of the technical sheet on solar shading that the
  // interventions wizard offers (system setting SchedaTecnicaSchermature;
  // empty: none).
  QString ShadingSheetUrl;

  // ---- shared frame objects; the frame replaces the stand-ins with widgets.
  IProgressBar* ProgressBar() const { return progressBar_; }
  IWindowList* WindowList() const { return windowList_; }
  ICoverPanel* CoverPanel() const { return coverPanel_; }
  // REQUIRES: the object outlives this context or is replaced before it dies.
  void SetProgressBar(IProgressBar* Value);
  void SetWindowList(IWindowList* Value);
  void SetCoverPanel(ICoverPanel* Value);
  // Number of open dossier windows.
  int32_t nMdiChilds = 0;
  // Table components on COMUNI in SystemPath (open for the program's
  // lifetime) and the in-memory clipboard of subjects; owned by the frame.
  corvane::TDataSet* CorvaneTableCOMUNI = nullptr;
  corvane::TDataSet* CorvaneTableCOMUNIFORLOOKUP = nullptr;
  corvane::TDataSet* CorvaneTableSOGGETTICOPIA = nullptr;
  // The frame's requests to the companion's tray helper; null until the
  // frame detects it.
  ITrayHelperRequests* TrayHelperRequests = nullptr;
  // The skin and the tree-list styles coloured from it (0xRRGGBB).
  struct SkinStyles {
    QString SkinName = QStringLiteral("ZelBlue2015");
    uint32_t TreeList = 0xFFFFFF, TreeListOdd = 0xFFFFFF, TreeListEven = 0xFFFFFF;
  } Skin;

 private:
  bool keysMissing_ = true;
  std::unique_ptr<RecordingProgressBar> ownProgressBar_;
  std::unique_ptr<RecordingWindowList> ownWindowList_;
  std::unique_ptr<RecordingCoverPanel> ownCoverPanel_;
  IProgressBar* progressBar_;
  IWindowList* windowList_;
  ICoverPanel* coverPanel_;
};

}  // namespace arv
