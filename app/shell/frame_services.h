// IFrameServices: what the main frame reaches through the issues that
// build them: the companion detection, the update wizard and the checking
// of a downloaded setup's signature, and the three file submenus of the
// File menu. NoFrameServices is the one the program uses until they exist:
// no companion, no update found, empty submenus.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace arv {

class AppContext;
class IDossierWindow;

// The file submenus the frame builds from folders.
enum class FileSubmenu { ModificaTestiBase, ComponiTestiBase, ModificaCheckList };

class IFrameServices {
 public:
  virtual ~IFrameServices() = default;
  // Sets Context.TrayHelperUsesAppMessages (and the companion's flags).
  virtual void DetectCompanion(AppContext& Context) = 0;
  // Runs the update wizard in automatic mode; the setup file it downloaded,
  // or empty.
  virtual QString RunUpdateWizard() = 0;
  // Whether the setup at Path carries a valid signature.
  virtual bool SetupSignatureValid(const QString& Path) = 0;
  // Rebuilds Submenu with one item per file of Folder matching one of Masks.
  virtual void BuildFileSubmenu(FileSubmenu Submenu, const QString& Folder, const QStringList& Masks) = 0;
  // Frees every item of the three submenus.
  virtual void FreeFileSubmenus() = 0;
  // How the services find the frame's active dossier window (nullptr when
  // none is active); the frame sets it when created and clears it (an
  // empty function) when it goes.
  virtual void SetActiveDossierWindow(std::function<IDossierWindow*()> Source) { (void)Source; }
};

class NoFrameServices : public IFrameServices {
 public:
  void DetectCompanion(AppContext& Context) override;
  QString RunUpdateWizard() override { return {}; }
  bool SetupSignatureValid(const QString&) override { return false; }
  void BuildFileSubmenu(FileSubmenu, const QString&, const QStringList&) override {}
  void FreeFileSubmenus() override {}
};

}  // namespace arv
