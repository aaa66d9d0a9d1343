// SelezioneTestoBaseLogic: the state and rules of the chooser
// TSelezioneTestoBaseForm, which lists the base texts (TestiPath, "*.RTF")
// or the check-list models (SystemPath/CHECKLIST, "*.DAT") and, on
// "Conferma", copies the chosen one to a new name or over the check list
// of an open dossier; "Elimina" deletes an unprotected one.
//
// A typed name becomes a file name only when it is valid (ValidTemplateName).
// A new model is all or nothing: a failed copy removes what it had copied
// and shows the error. Replacing a dossier's check list copies the model's
// three files to temporary names in the working folder and puts them in
// place only when all three copied; on any failure the old check list is
// left whole (and shown again) and the error shown.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "app/store/app_services.h"
#include "app/ui/template_chooser.h"

namespace arv {

class AppContext;
class PraticaDocument;

inline constexpr const char* kPraticaModificata = "PRATICAMODIFICATA";
inline constexpr const char* kInvalidTemplateName = "Nome non valido. Impossibile proseguire";
inline constexpr int kMaxCheckListNameLength = 100;

// Whether Name, trimmed, may become a file name: not empty, not "." or
// "..", without "/", "\" or control characters. Name is trimmed in place.
bool ValidTemplateName(QString& Name);
// The first Length characters of Text (a surrogate pair is never split).
QString LeftCharacters(const QString& Text, int Length);

class SelezioneTestoBaseLogic {
 public:
  // REQUIRES: Context and Services outlive the logic; Dossier is given and
  // outlives it in ReplaceCheckList mode.
  SelezioneTestoBaseLogic(AppContext& Context, IAppServices& Services, TemplateChooserMode Mode,
                          PraticaDocument* Dossier = nullptr);

  // Lists the folder; the first item is selected.
  void FormShow();

  TemplateChooserMode Mode() const { return mode_; }
  bool lCheckList() const { return mode_ != TemplateChooserMode::NewBaseText; }
  bool lNuovaCheckList() const { return mode_ == TemplateChooserMode::NewCheckList; }
  QString Caption() const;
  // The replace mode has no context menu ("Elimina").
  bool HasContextMenu() const { return mode_ != TemplateChooserMode::ReplaceCheckList; }
  // The folder listed.
  QString Folder() const;
  // The names without their extension, and the selected one (-1: none).
  const QStringList& Items() const { return items_; }
  int ItemIndex = -1;

  // "Conferma" (or a double click): true when the dialog closes.
  bool Conferma();
  // "Elimina" on the selected item.
  void Elimina();

  // The result: the new file's path, kPraticaModificata, or empty.
  QString cResult;

  // The input box (title, prompt, value in and out); false when cancelled.
  // Unset: every question is cancelled.
  std::function<bool(const QString& Title, const QString& Prompt, QString& Value)> InputQuery;
  // Asked to rebuild the frame's submenus of a folder after a change.
  RebuildTemplateMenus AggiungiMenu;
  // Copies a file to a new name that must not exist; false on failure.
  // Tests replace it to inject faults.
  std::function<bool(const QString& From, const QString& To)> CopyFile;

 private:
  bool ReplaceCheckList();
  bool NewCheckList();
  bool NewBaseText();
  // The input box's answer cut to MaxLength characters (0: no cut), trimmed
  // and checked; false when cancelled, empty or refused (then told).
  bool AskName(const QString& Title, const QString& Prompt, int MaxLength, QString& Name);
  QString Selected() const;
  bool Protected(const QString& Name) const;
  void Rebuild(TemplateFolder Folder);

  AppContext& context_;
  IAppServices& services_;
  TemplateChooserMode mode_;
  PraticaDocument* dossier_;
  QStringList items_;
};

}  // namespace arv
