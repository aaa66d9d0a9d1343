// IPraticaWindow: what the dossier window's logic (PraticaDocument) and the
// shared code ask of the dossier window's widgets: the window-only
// operations (the command dispatcher, the operations menu, filling a new
// dossier from a data file, the base-text and check-list choosers, the
// suppliers table, pictures from PDF and CAD files, the scanner, the
// building-type page, the handlers of its tables' events), the set-up of a
// new window, and the display state the logic sets (the S.A.L. progress
// bar, the captions of the S.A.L. navigation items, the detail groups of
// the pages, expanded groups, selected rows, the check-list and CILAS
// grids). The dossier window implements it;
// RecordingPraticaWindow (app/testing) records the calls for tests.
//
// Threads: the user-interface thread.
#pragma once

#include <QByteArray>
#include <QString>

namespace corvane {
class TDataSet;
class TField;
}

namespace arv {

// The navigation items of the economic pages of the three S.A.L. stages.
enum class SalNavItem { dxNavBar1ItemSAL1, dxNavBar1ItemSAL2, dxNavBar1ItemSALF, Other };

// The detail groups that follow whether their table has records.
inline constexpr const char* kGroupDettaglioUnita = "dxLayoutControlDATIGroupDETTAGLIO";
inline constexpr const char* kGroupDettaglioSoggetti = "dxLayoutControlSOGGETTIGroupDETTAGLIO";
inline constexpr const char* kGroupDettaglioDocContabile = "dxLayoutControlDOCCONTABILEGroupDETTAGLIO";

// The navigation groups of the economic data of the three S.A.L. stages.
inline constexpr const char* kNavGroupSal1 = "dxNavBar1GroupDATIECONOMICISAL1";
inline constexpr const char* kNavGroupSal2 = "dxNavBar1GroupDATIECONOMICISAL2";
inline constexpr const char* kNavGroupSalFinale = "dxNavBar1GroupDATIECONOMICISALF";

class IPraticaWindow {
 public:
  virtual ~IPraticaWindow() = default;

  // ---- window-only operations
  // Sets the hint of action nAction - 1 of the action list to cFileName and
  // executes that action. A window may refuse a code outside its list with
  // an error (the dossier window raises EDossierCommand).
  virtual void Trafficator(int nAction, const QString& cFileName) = 0;
  // Shows and enables the items of the operations menu for the active page
  // and grid.
  virtual void PopupMenuOPERAZIONIPopup() = 0;
  // Applies the chosen attachment-identifier position to the selected
  // attachment (subjects and check-list pages only).
  virtual void MenuItemALLINEAMENTOALLEGATOClick() = 0;
  // Fills a new dossier from the data file cFileNCD.
  virtual void CaricaDatiFromNCD(const QString& cFileNCD) = 0;
  // The chosen or created base text's full path; empty when none.
  virtual QString ChooseBaseText() = 0;
  // The chosen check-list model, or with New the new model's ".DAT" path;
  // empty when none.
  virtual QString ChooseChecklistModel(bool New) = 0;
  // The suppliers table; with Select the chosen supplier, else empty.
  virtual QString ShowSuppliersTable(bool Select) = 0;
  // A picture chosen from a PDF file or framed in a CAD drawing, stored in
  // the graphic Field or, with no field, saved as a file; true when stored.
  virtual bool ExtractPdfImage(corvane::TField* Field, const QString& FileName) = 0;
  virtual bool ImportCadDrawing(corvane::TField* Field, const QString& FileName) = 0;
  // One image the scanner acquired (the encoded picture).
  virtual void OnTwainAcquire(const QByteArray& Image) = 0;
  // Adapts the data page to DATI.TIPOLOGIA.
  virtual void cxDBImageComboBoxTIPOLOGIAPropertiesEditValueChanged() = 0;
  // After a move in SOGGETTI or DOCCONTABILE: the subject's detail page and
  // the attachment list of the current record.
  virtual void CorvaneTableAfterScroll(corvane::TDataSet* DataSet) = 0;
  // The change event of ORGANIGRAMMA.TECNICOREDATTORE.
  virtual void FieldTECNICOREDATTOREChange(corvane::TField* Sender) = 0;

  // ---- set-up of a new window (once, from InizializzaDocumento)
  // Hooks the shared event procedures on every control of the window (one
  // call to the event handler host's HookSharedProcedures).
  virtual void HookSharedProcedures() = 0;
  // Selects the first link of the navigation bar's first group and the
  // first pages of the building and condominium-detail page groups, and
  // binds the window's look-up of towns to the frame's
  // CorvaneTableCOMUNIFORLOOKUP.
  virtual void SelectFirstPages() = 0;

  // ---- display state
  // cxProgressBarSAL: position (0 to 100) and text.
  virtual void SetSalProgress(double Position, const QString& Text) = 0;
  virtual void SetNavItemCaption(SalNavItem Item, const QString& Caption) = 0;
  // Group: one of the kGroupDettaglio* names.
  virtual void SetDetailGroupVisible(const QString& Group, bool Visible) = 0;
  // Expands the navigation group Group (one of the kNavGroup* names).
  virtual void ExpandNavGroup(const QString& Group) = 0;
  // Expands every group of the grid view View.
  virtual void ExpandGridGroups(const QString& View) = 0;
  // Leaves only the focused row of the grid view View selected.
  virtual void SelectFocusedRowOnly(const QString& View) = 0;
  // On: the three IDUNITA columns of the interventions grids show the
  // unit's description; off: their own text.
  virtual void SetUnitColumnsDisplay(bool On) = 0;
  // The check-list grid, rebuilt from the rows of Table (open on the
  // dossier's check-list table).
  virtual void RebuildCheckListGrid(corvane::TDataSet& Table) = 0;
  // The check-list grid's captions and answers written back to Table.
  virtual void WriteCheckListGrid(corvane::TDataSet& Table) = 0;
  // The CILAS grid of page PageIndex, rebuilt from the rows of Table.
  virtual void RebuildCILASGrid(corvane::TDataSet& Table, int PageIndex) = 0;
  // The current page index of the CILAS page group.
  virtual int CILASPageIndex() = 0;
  // The CILAS grid's answers written back to the table cCILASTableName
  // (before the window's tables close); nothing without a CILAS page.
  virtual void StoreCILASGrid() {}
};

}  // namespace arv
