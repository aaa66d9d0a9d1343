// ImpostazioniLogic: the state and rules of the general-settings dialog
// (TImpostazioniForm) without its widgets: the studio's letterhead record
// INTESTAZIONE with its logo, the settings record IMPOSTAZIONI, the update
// frequency in AUTOUPDATE (all three in SystemPath), the folder where
// dossiers are saved (DataPath), and the millesimi decimals of the dossier
// the dialog was opened for (its DATI record) or of new dossiers
// (IMPOSTAZIONI). Closing applies what changed: the skin, DataPath and,
// for a dossier, the decimals of UNITA's allocation shares.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "app/store/app_context.h"
#include "app/store/app_services.h"

namespace corvane {
class TCorvaneTable;
class TDataSet;
}  // namespace corvane

namespace arv {

class IDocumentServices;
class IDossierWindow;

inline constexpr const char* kAdminFolderMessage =
    "Per cambiare la cartella di salvataggio delle pratiche è necessario eseguire il software come amministratore";
inline constexpr const char* kDeleteLogoQuestion = "Eliminare l'immagine associata al logo dello studio?";
inline constexpr const char* kDecimalsQuestion =
    "Attenzione! La modifica del numero di decimali per i millesimi di ripartizione comporterà un ricalcolo "
    "globale del documento e conseguentemente si otterranno risultati differenti anche in caso di stampe già "
    "prodotte. Continuare?";

// The choices of "Frequenza aggiornamento del programma:", in list order.
struct UpdateFrequency {
  const char* Caption;
  int Days;
};
inline constexpr UpdateFrequency kUpdateFrequencies[] = {
    {"Mai", 0}, {"Settimanale", 7}, {"Mensile", 30}, {"Trimestrale", 90}};

// The check-list models of Folder: every "*.DAT" entry (any letter case,
// no recursion) without its last four characters, sorted ignoring case.
QStringList ChecklistModelNames(const QString& Folder);

// Whether A and B name the same folder: the same canonical path when both
// exist, else the same clean absolute path (letter case counts).
bool SameFolder(const QString& A, const QString& B);

class ImpostazioniLogic {
 public:
  // Window: the dossier window the dialog is for, or nullptr.
  // REQUIRES: the arguments outlive the logic; Window's tables are open.
  ImpostazioniLogic(AppContext& Context, IAppServices& Services, IDocumentServices& Documents,
                    IDossierWindow* Window);
  ~ImpostazioniLogic();
  ImpostazioniLogic(const ImpostazioniLogic&) = delete;
  ImpostazioniLogic& operator=(const ImpostazioniLogic&) = delete;

  // Opens INTESTAZIONE, AUTOUPDATE and IMPOSTAZIONI, fills CheckLists and
  // FolderText, and notes nMillesimiDec. Engine errors pass on.
  void FormShow();

  corvane::TCorvaneTable& Intestazione() { return *intestazione_; }
  corvane::TCorvaneTable& AutoUpdate() { return *autoUpdate_; }
  corvane::TCorvaneTable& Impostazioni() { return *impostazioni_; }
  // The record the decimals field edits: the dossier's DATI, or IMPOSTAZIONI.
  corvane::TDataSet& DecimalsDataSet();
  IDossierWindow* fPraticaForm() const { return window_; }

  // ---- "Altre preferenze"
  // The list index of AUTOUPDATE.FREQUENZA (-1 for a value not listed).
  int FrequencyIndex();
  // Stores the days of choice Index and posts.
  void SetFrequencyIndex(int Index);
  // The decimals field: the value, and a change (0 to 4). IMPOSTAZIONI is
  // posted at once; a dossier's DATI stays in edit until the dialog closes.
  int Decimals();
  void SetDecimals(int Value);
  // A check-list setting (CHECKLISTECOBONUS, ...): stored and posted.
  void SetChecklist(const char* FieldName, const QString& Model);
  // The folder button: without administrator rights the message, else the
  // folder chooser from FolderText (or DataPath); a choice becomes FolderText.
  void BrowseFolder();

  // ---- logo
  // Loads a picture file into FIGURA (a chooser when FileName is empty);
  // true when stored.
  bool InsertPicture(const QString& FileName = {});
  // Asks, then clears FIGURA and posts; true when cleared.
  bool DeletePicture();
  // Shows FIGURA in the picture viewer when it holds a picture.
  void ShowPicture();

  // "Chiudi": a FolderText naming another folder than DataPath becomes
  // DataPath (system.ini too) when the user may write system.ini; then
  // DataPathChanged runs.
  void btnChiudiClick();
  // Closing, however it happens: posts and closes the three tables, applies
  // a changed USESKIN, and for a dossier whose decimals changed asks and
  // alters UNITA (see settings_logic.cpp).
  void FormClose();

  QStringList CheckLists;
  QString FolderText;
  int nMillesimiDec = 0;
  // Applies Context.UseSkins to the frame and every window.
  std::function<void()> ApplySkin;
  // DataPath changed: the frame's open and save dialogs start there.
  std::function<void(const QString& DataPath)> DataPathChanged;

 private:
  void RestoreDecimals();

  AppContext& context_;
  IAppServices& services_;
  IDocumentServices& documents_;
  IDossierWindow* window_;
  std::unique_ptr<corvane::TCorvaneTable> intestazione_, autoUpdate_, impostazioni_;
  bool closed_ = false;
};

}  // namespace arv
