// PraticaDocument: the state and rules of a dossier window that do not need
// its widgets: the working folder and dossier path, the modified flag, the
// names of the check-list and CILAS tables shown, the saved table positions,
// the window's engine session and table components, and the handlers the
// store and the amount engine rely on (SetDossierModified, the S.A.L.
// progress, the identity-document text, the stage of an amount change),
// and the opening and closing of its tables (pratica_tables.h). What needs
// the widgets goes to the IPraticaWindow it is given.
//
// The document owns the session and the tables; the tables are freed before
// the session. Threads: the user-interface thread.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/store/app_services.h"
#include "app/store/pratica_window.h"
#include "engine/dataset/component.h"
#include "engine/dataset/dataset.h"

namespace corvane {
class TCorvaneDataSet;
class TDataSource;
class TCorvaneSession;
class TCorvaneTable;
}  // namespace corvane

class QObject;
class QTimer;

namespace arv {

class AppContext;
class IDossierServices;
class IExpenseImputation;
class ISwornStatementStep;
struct PraticaLifecycle;

inline constexpr int kSavedPositionSlots = 8;
inline constexpr const char* kQuadroEconomico = "Quadro economico";

class PraticaDocument {
 public:
  // REQUIRES: Window outlives the document.
  explicit PraticaDocument(IPraticaWindow& Window);
  ~PraticaDocument();
  PraticaDocument(const PraticaDocument&) = delete;
  PraticaDocument& operator=(const PraticaDocument&) = delete;

  IPraticaWindow& Window() { return window_; }

  // ---- the window's fields
  QString cArchivioPath;       // the working folder, database name of every table
  QString cNomeFilePraticaKQ;  // the dossier file
  bool lPraticaModificata = false;
  QString cCheckListTableName, cCILASTableName;  // empty: none shown
  // Saved bookmarks, slot k (1 to 7) for the table of that slot; empty
  // until FormShow.
  std::vector<corvane::TBookmark> aTbPos;

  // Sizes aTbPos to its 8 empty slots and starts TimerNASCONDI.
  void FormShow();
  // Names the session "Session_" + ComponentName with the private folder
  // TempPath and opens it.
  void OpenSession(const QString& ComponentName, const QString& TempPath);
  // Whether the window may close: with unsaved changes it asks "Salvare le
  // modifiche a " + the dossier's file name without extension + "?"; Yes
  // runs Save (whose errors pass on), No closes, Cancel keeps it open.
  bool CloseQuery(IAppServices& Services, const std::function<void()>& Save);
  // "Salvare le modifiche a " + the dossier's file name without extension + "?".
  QString SaveQuestion() const;
  // Closes every table and the session, removes the window-list entry that
  // InizializzaDocumento added, then deletes the working folder with its
  // contents, only when it lies inside TempPath and KeepFolder is false.
  void FormDestroy(const QString& TempPath, bool KeepFolder = false);

  // ---- opening and closing the tables (pratica_tables.cpp)
  // Once, after the working folder, the dossier path and the caption are
  // set: adds (Caption, WindowObject) to Context's window list, hooks the
  // window's controls, opens the session "Session_" + ComponentName with
  // the private folder Context.TempPath, empties the check-list and CILAS
  // names, upgrades the dossier's tables, runs ApriTutto, the totals of
  // stages 1 to 4 and the S.A.L. progress, and expands the navigation
  // group of the last stage with a total. When a step raises it closes
  // every table and the session, removes the window-list entry and raises
  // again. REQUIRES: Context outlives the document.
  void InizializzaDocumento(AppContext& Context, QObject* WindowObject, const QString& ComponentName,
                            const QString& Caption);
  // Opens every dossier table of DossierTableSpecs() in the session and the
  // working folder, hooks their events and displays, and puts each table
  // with a saved position back on it (else on its first record).
  // REQUIRES: the session is open; after the first opening, ChiudiTutto ran.
  void ApriTutto();
  // Posts pending edits, stores the check-list and CILAS grids, saves the
  // positions and closes every table the document owns, so that no file of
  // the working folder is held until ApriTutto.
  void ChiudiTutto();
  // The tick of TimerNASCONDI (100 ms): stops it and hides the cover panel
  // of the context given to InizializzaDocumento.
  void TimerNASCONDITimer();
  QTimer& TimerNASCONDI();
  // The check-list, CILAS and interventions services; DossierServicesStandIn
  // until replaced. REQUIRES: Services outlives the document (null: the
  // stand-in again).
  IDossierServices& DossierServices();
  void SetDossierServices(IDossierServices* Services);
  // Change event of DATI.ZONASISMICA: when both interventions cursors are
  // open and one holds a record, RegenerateInterventions with the change
  // handlers of ZONASISMICA and of the 36 stage expense fields detached,
  // then both cursors refreshed. The handlers are attached again on every
  // path; an error of the regeneration passes on afterwards.
  void FieldTIPOLOGIAChange(corvane::TField* Sender);

  // ---- components (owned)
  corvane::TComponent& Components() { return *components_; }
  corvane::TCorvaneSession* CorvaneSessionPRATICA = nullptr;
  corvane::TCorvaneTable *CorvaneTableDATI = nullptr, *CorvaneTableUNITA = nullptr,
                         *CorvaneTableSOGGETTI = nullptr, *CorvaneTablePROFESSIONISTA = nullptr,
                         *CorvaneTableORGANIGRAMMA = nullptr, *CorvaneTableINTERVENTI = nullptr,
                         *CorvaneTableINTERVENTIUNITA = nullptr, *CorvaneTableDETTAGLIOUNITA = nullptr,
                         *CorvaneTableDOCCONTABILE = nullptr, *CorvaneTableCHECKLIST = nullptr,
                         *CorvaneTableCILAS = nullptr, *CorvaneTableUNITAFORLOOKUP = nullptr,
                         *CorvaneTableSOGGETTIFORLOOKUP = nullptr;
  // The data source over CorvaneTableDATI.
  corvane::TDataSource* DataSourceDATI = nullptr;

  // ---- handlers
  // After post and after delete: sets lPraticaModificata; for SOGGETTI,
  // UNITA and DOCCONTABILE shows the page's detail group exactly when the
  // table has records.
  void SetDossierModified(corvane::TDataSet* DataSet);
  void SetDossierModifiedAfterDelete(corvane::TDataSet* DataSet) { SetDossierModified(DataSet); }

  // When DATI is open: the share of the S.A.L. stage of Item in the
  // estimate's taxable works, on the progress bar (position and "25,00%")
  // and, unless KeepCaption, in Item's caption "Quadro economico (25,00%)";
  // "Quadro economico" and 0 when either amount is not above 0. Answers
  // the share it shows (0 when DATI is closed).
  double UpdateSalProgress(SalNavItem Item, bool KeepCaption);

  // The stage that an amount change computes: from the prefix of
  // QesalImponibileFieldName, the field of the economic grid's taxable
  // column ("PREVENTIVO" 1, "SAL1" 2, "SAL2" 3, other 4).
  QString QesalImponibileFieldName;
  int ImportiChangeStage() const;
  // The stages FieldIMPORTIChange runs, in order: stage 1 also 2, 3, 4.
  std::vector<int> ImportiChangeStages() const;
  // The same for a change of the field ChangedField: when its own stage
  // prefix names another stage, that stage runs too (in stage order), so
  // that no stage keeps stale totals; a stage-1 field runs all four.
  std::vector<int> ImportiChangeStages(const std::string& ChangedField) const;
  // Runs ImportiChangeRunner for each of ImportiChangeStages(Sender's
  // name); errors pass on. Nothing while no runner is set.
  void FieldIMPORTIChange(corvane::TField* Sender);
  // The run of one stage that FieldIMPORTIChange makes: at first
  // CalcolaTotaliInterventi(nTipo, false, false).
  std::function<void(int nTipo)> ImportiChangeRunner;

  // ---- the amount engine (stage_totals.h, expense_imputation.h)
  // Recomputes the derived amounts of stage nTipo (1 to 4) in INTERVENTI,
  // SPESEPERINTERVENTO and DATI; DATI is left in edit. Engine errors pass on
  // after the nine expense columns of the stage have FieldIMPORTIChange
  // again and the run's own tables are freed.
  // REQUIRES: the session is open, CorvaneTableDATI is open on the
  // dossier's record, cArchivioPath is the working folder.
  void CalcolaTotaliInterventi(int nTipo, bool lRegoleENEA, bool lSalvaDatiAsseverazione);
  // The sworn-statement step of a S.A.L. emission; none: the figures of
  // sworn_statement.h. Not owned.
  ISwornStatementStep* SwornStatementStep = nullptr;
  // The expense imputation the totals run in mode 2; none: the silent one
  // of expense_imputation.h. Not owned.
  IExpenseImputation* ExpenseImputation = nullptr;
  // The manual-imputation warning the last imputation set; empty: none.
  QString ImputationWarning;

  // ---- the allocations (unit_allocation.h)
  // Spreads the amounts of stage nTipo (1 to 4) over the units: rebuilds
  // DETTAGLIOUNITA and writes the stage columns of UNITA; in a single-unit
  // building puts all thousandths on the first unit (creating one when there
  // is none) and clears every VAT flag. lRegoleENEA leaves out a unit's own
  // "ALTRO" and driven works below their project amount in a S.A.L. stage.
  // Engine errors pass on after the run's own tables are freed, UNITA is
  // refreshed and CorvaneTableDETTAGLIOUNITA is open again on its first row.
  // REQUIRES: CalcolaTotaliInterventi(nTipo, lRegoleENEA, ...) ran just
  // before; the window's UNITA, INTERVENTI and DETTAGLIOUNITA components
  // exist, DATI is open on the dossier's record.
  void CalcolaRipartizioneSpese(int nTipo, bool lRegoleENEA);
  // Divides the allocation of stage nTipo per unit among each unit's
  // beneficiaries: rebuilds DETTAGLIOSOGGETTI and
  // DETTAGLIOINTERVENTISOGGETTI. Every unit's list is parsed first, so a
  // bad entry raises the conversion error with both tables unchanged.
  // Engine errors pass on after the run's own tables are freed.
  // REQUIRES: CalcolaRipartizioneSpese(nTipo, ...) ran just before; no
  // other handle holds the two target tables.
  void CalcolaRipartizioneSoggetti(int nTipo);

 private:
  IPraticaWindow& window_;
  std::unique_ptr<corvane::TComponent> components_;
  std::unique_ptr<PraticaLifecycle> lifecycle_;
};

// Posts Table when it is in insert or edit, then makes current the row of
// (IdSal, IdUnita) in edit state, or appends one with those IDSAL and
// IDUNITA and leaves it in insert. Engine errors pass on.
void EnsureSalUnitRecord(corvane::TCorvaneDataSet& Table, int IdSal, int IdUnita);

// The OnGetText of TIPODOC and TIPODOCCCF: the identity-document sentence
// of the field's record, kind + " n. " + number, then " rilasciata da "
// (for a "passaporto" " rilasciato da ") + issuer + " in data " + date when
// both are set, and for the card " con scadenza il " + expiry when set;
// empty without kind or number.
void CorvaneTableSOGGETTITIPODOCCFGetText(corvane::TField* Sender, std::string& Text, bool DisplayText);

}  // namespace arv
