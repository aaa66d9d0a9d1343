// FrameToolsLogic: the frame's tool items without widgets: the check-list
// file buttons with their read-only question, the web pages of the maker,
// the help file, and the entry routines of the tools of other subsystems,
// reached through IFrameTools (an item whose routine is not there yet stays
// disabled).
//
// Threads: the user-interface thread.
#pragma once

#include <QString>

#include "app/store/app_context.h"
#include "app/store/app_services.h"
#include "app/ui/shell_open.h"

namespace arv {

// The tools of other subsystems that frame items open.
enum class FrameTool {
  CheckListEditor,     // check-list model editor on a file
  CheckListEditorRO,   // the same, read-only
  BaseTextEditor,      // base-text editor on a file
  CILASModelEditor,    // CILAS model editor on a file
};

class IFrameTools {
 public:
  virtual ~IFrameTools() = default;
  // Whether Tool has its entry routine in this build.
  virtual bool Available(FrameTool Tool) const = 0;
  // Opens Tool on File. REQUIRES: Available(Tool).
  virtual void Open(FrameTool Tool, const QString& File) = 0;
};

// The tools before their subsystems exist: none.
class NoFrameTools : public IFrameTools {
 public:
  bool Available(FrameTool) const override { return false; }
  void Open(FrameTool, const QString&) override {}
};

// The maker's pages the help menu opens.
enum class WebPage { Manuale, UltimeNovita, Normativa };

// The host of the maker's pages: system.ini SOFTWARE/Zelcor/arvSuperbonus/
// WebHost, else kDefaultWebHost.
inline constexpr const char* kDefaultWebHost = "www.arvenia.example";
QString WebHost();
// "https://" + WebHost() + the page's fixed path.
QString WebPageUrl(WebPage Page);

class FrameToolsLogic {
 public:
  // REQUIRES: every argument outlives the logic.
  FrameToolsLogic(AppContext& Context, IAppServices& Services, IFrameTools& Tools, ShellOpener Opener = {});

  // A check-list file button: in developer mode the editor opens File;
  // otherwise the three system models ask whether to view them read-only
  // (No opens nothing) and any other file opens at once.
  void btnModificaCHLClick(const QString& File, const QString& Caption, bool DeveloperMode);
  // The CILAS model editor on SystemPath + "/CILAS/MODELLO.DAT", or on
  // SOGGETTI.DAT for the annex.
  void btnModificaCILASClick(bool Soggetti);
  // Opens the maker's page; a failure is shown.
  void OpenWebPage(WebPage Page);
  // Opens BinPath + "/help/index.html" with ShellOpenFile.
  void btnHelpClick();
  // "Modifica CILA Superbonus" is shown only in developer mode.
  static bool CILASMenuVisible(bool DeveloperMode) { return DeveloperMode; }

 private:
  AppContext& context_;
  IAppServices& services_;
  IFrameTools& tools_;
  ShellOpener opener_;
};

}  // namespace arv
