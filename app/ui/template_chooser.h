// The chooser of base texts and check-list models as the frame and the
// dossier window reach it: the frame and the window sit in sibling layers,
// so the program hands the frame a TemplateChooser that the dossier layer
// makes (ShowTemplateChooser), and the chooser tells the frame through
// RebuildTemplateMenus which folder submenus to refill after it created or
// deleted a file.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace arv {

class AppContext;
class IAppServices;
class PraticaDocument;

// What the chooser is opened for.
enum class TemplateChooserMode {
  NewBaseText,       // copy a base text of TestiPath to a new name
  NewCheckList,      // copy a check-list model of SystemPath/CHECKLIST to a new name
  ReplaceCheckList,  // copy a model over the check list of an open dossier
};

// The folder whose submenus need rebuilding.
enum class TemplateFolder { BaseTexts, CheckLists };
using RebuildTemplateMenus = std::function<void(TemplateFolder Folder)>;

// Shows the chooser modally over Parent and answers its result: the new
// file's full path, "PRATICAMODIFICATA" after a replacement, or empty.
// REQUIRES: Dossier is given for ReplaceCheckList.
using TemplateChooser = std::function<QString(AppContext& Context, IAppServices& Services, TemplateChooserMode Mode,
                                              PraticaDocument* Dossier, const RebuildTemplateMenus& Rebuild,
                                              QWidget* Parent)>;

}  // namespace arv
