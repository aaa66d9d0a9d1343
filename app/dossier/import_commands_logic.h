// ImportCommandsLogic: the import commands of a dossier window without
// widgets. Each command chooses its source (a file dialog, the clipboard,
// another installed program of the family), calls its importer through
// IDossierImporters, and refreshes what the window shows afterwards; code 70
// exports the dossier's intervention codes to the site-safety program
// instead, and code 25 takes a professional or a chart member from the
// register of professionals.
//
// Other programs of the family are found by their keys in system.ini
// (SOFTWARE/Zelcor/<key word>/DataPath, .../kevoPARCELLELT/SystemPath,
// .../Pelagon Sicurezza Cantieri 2022/BinPath). The fee program's SETTAGGI
// table is outside input: it is opened read-only and its errors pass on
// untouched. The site-safety program is started with an argument list,
// never a command line.
//
// Every command runs its importer inside guards that give back, on every
// path (also when the importer raises): the units' after-scroll handler,
// the data page's frozen layout, and DataPath as the initial folder of the
// window's copy of the frame's dossier dialog. What an importer raises
// passes on to the caller (the window shows it as an error); nothing that
// follows a success (the survey's copy, the refresh) runs then.
//
// Threads: the user-interface thread of the dossier window.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <span>

#include "app/store/app_context.h"
#include "app/store/app_services.h"

namespace corvane {
class TDataSet;
}

namespace arv {

class IDossierImporters;
class IDossierWindow;
class PraticaDocument;

inline constexpr const char* kClipboardEmpty = "Il blocco degli appunti è vuoto";
inline constexpr const char* kQuotalisSingleFamily =
    "Impossibile importare dati da Quotalis in caso di edificio unifamiliare o assimilato";
inline constexpr const char* kQuotalisOverwrite =
    "Attenzione verranno sovrascritti tutti i dati delle unità immobiliari presenti. Continuare?";
inline constexpr const char* kFeeProgramMissing =
    "Impossibile continuare! KEVO Parcelle LT non risulta essere installato sul PC";
inline constexpr const char* kFeeProgramBroken =
    "Impossibile continuare! KEVO Parcelle LT non risulta essere installato correttamente sul PC";
inline constexpr const char* kFeeDataMissing = "Impossibile continuare! Cartella dati di KEVO Parcelle LT non trovata (";
inline constexpr const char* kSafetyProgramMissing =
    "Funzione disponibile solo per i possessori della versione 2022 di Pelagon Sicurezza Cantieri. I software "
    "devono essere installati sul medesimo PC";
inline constexpr const char* kNoInterventions = "Nessun intervento inserito. Impossibile proseguire";
inline constexpr const char* kKQ1Caption = "Importazione dati da Arvenia Trasferimenti Immobiliari";
inline constexpr const char* kKQ6Caption = "Importazione dati da Due Diligence Immobiliari";

// The keys of the other programs in system.ini.
inline constexpr const char* kProductKeyRoot = "SOFTWARE/Zelcor/";
inline constexpr const char* kFeeProgramKey = "kevoPARCELLELT";
inline constexpr const char* kSafetyProgramKey = "Pelagon Sicurezza Cantieri 2022";
inline constexpr const char* kSafetyProgramExe = "pqxxii.exe";
inline constexpr const char* kSafetyHandOffExtension = "KQ7PQ4";

// The file dialog of an import command: the product whose data folder is
// the initial folder (nullptr: DataPath for the frame's dossier dialog, ""
// none), the filter and default extension in the Windows form ("text|mask|
// ..."), and whether it is the window's copy of the frame's dossier dialog.
struct ImportDialogSpec {
  int Code;
  const char* ProductKey;
  const char* Filter;
  const char* DefaultExtension;
  bool DossierDialog;
};
// Codes 13, 16, 19, 20, 21, 23, 45, 72, 73 in that order.
std::span<const ImportDialogSpec> ImportDialogSpecs();
const ImportDialogSpec* ImportDialogOf(int Code);

// "text|masks|text|masks" as a Qt filter "text (masks);;...", the masks of
// one entry separated by blanks; an entry whose text already ends with its
// masks in brackets keeps its text.
QString QtFilterOf(const QString& WindowsFilter);
// "*.KQ7" gives "KQ7"; "*.VUDA;*.VUDAX" its first, "VUDA".
QString SuffixOf(const QString& DefaultExtension);

// The lines an INTERVENTI record gives the site-safety program, by its
// CAMPO and its CODICEINTERVENTOADE (null: 0).
QStringList SafetyCodesOf(const QString& Campo, int AgencyCode);

// The window's copy of one of the frame's file dialogs.
struct ImportDialogState {
  QString InitialDir;
  QString FileName;
};

class ImportCommandsLogic {
 public:
  // Importers may be null (none installed). REQUIRES: the arguments outlive
  // the logic; Window's document is initialised before a command runs.
  ImportCommandsLogic(AppContext& Context, IAppServices& Services, IDossierWindow& Window,
                      IDossierImporters* Importers);

  // The codes this logic runs: 13, 16, 18, 19, 20, 21, 23, 25, 30, 45, 70
  // to 75.
  static std::span<const int> Codes();
  // Whether Code can run: its importer exists (code 25: OpenRegister is
  // set; code 70 needs none).
  bool Enabled(int Code) const;
  // Runs the command Code; a code that is not enabled does nothing.
  void Run(int Code);
  // Files dropped on the units grid: a PDF goes to the survey importer
  // (silent) and, when it is taken, is copied as "VISURA.PDF" or the first
  // free "VISURA (n).PDF"; a ".QT3" to the condominium-tables importer for
  // a building of type 1 or 4, after the overwrite question when there are
  // units; other files are ignored.
  void DropOnUnits(const QStringList& Paths);

  // ---- seams the window fills
  // Freezes (true) or thaws the data page's layout.
  std::function<void(bool Frozen)> FreezeDataLayout;
  // The stage of the economic summary on show (1 to 4).
  std::function<int()> EconomicStage;
  // The cxTabSheet* page on show.
  std::function<QString()> CurrentPage;
  // Opens the register of professionals as a picker into Target.
  std::function<void(corvane::TDataSet* Target)> OpenRegister;

  // The window's copies of OpenDialogMAIN (its initial folder DataPath) and
  // OpenDialogVISURAPDF.
  ImportDialogState OpenDialogMAIN, OpenDialogVISURAPDF;

 private:
  PraticaDocument& Doc() const;
  int Tipologia() const;
  // The chosen file of Spec's dialog; empty when cancelled or missing.
  QString ChooseFile(const ImportDialogSpec& Spec);
  QString ChooseSurvey();

  void ImportaVisuraPDF();
  void ImportaVUDA();
  void ImportDossierDocument(int Code);
  void ImportaQT5();
  void ImportaPF5();
  void ImportazioneTXT(int Code);
  void ImportazioneMEM(int Code);
  void ImportazioneKPL();
  void ExportPQ4();
  void AppendiArchivio();
  // Refreshes the tables that an import from another dossier changes.
  void RefreshAfterDossierImport();
  void AfterPost(corvane::TDataSet* Table);
  void AfterScroll(corvane::TDataSet* Table);

  AppContext& context_;
  IAppServices& services_;
  IDossierWindow& window_;
  IDossierImporters* importers_;
};

}  // namespace arv
