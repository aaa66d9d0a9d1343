// IPraticaWindow: what the dossier window's logic (PraticaDocument) and the
// shared code ask of the dossier window's widgets: the window-only
// operations (the command dispatcher, the operations menu, filling a new
// dossier from a data file, the base-text and check-list choosers, the
// suppliers table, pictures from PDF and CAD files, the scanner, the
// building-type page), and the display state the logic sets (the S.A.L.
// progress bar, the captions of the S.A.L. navigation items, the detail
// groups of the pages). The dossier window implements it;
// RecordingPraticaWindow (app/testing) records the calls for tests.
//
// Threads: the user-interface thread.
#pragma once

#include <QByteArray>
#include <QString>

namespace corvane {
class TField;
}

namespace arv {

// The navigation items of the economic pages of the three S.A.L. stages.
enum class SalNavItem { dxNavBar1ItemSAL1, dxNavBar1ItemSAL2, dxNavBar1ItemSALF, Other };

// The detail groups that follow whether their table has records.
inline constexpr const char* kGroupDettaglioUnita = "dxLayoutControlDATIGroupDETTAGLIO";
inline constexpr const char* kGroupDettaglioSoggetti = "dxLayoutControlSOGGETTIGroupDETTAGLIO";
inline constexpr const char* kGroupDettaglioDocContabile = "dxLayoutControlDOCCONTABILEGroupDETTAGLIO";

class IPraticaWindow {
 public:
  virtual ~IPraticaWindow() = default;

  // ---- window-only operations
  // Sets the hint of action nAction - 1 of the action list to cFileName and
  // executes that action.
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

  // ---- display state
  // cxProgressBarSAL: position (0 to 100) and text.
  virtual void SetSalProgress(double Position, const QString& Text) = 0;
  virtual void SetNavItemCaption(SalNavItem Item, const QString& Caption) = 0;
  // Group: one of the kGroupDettaglio* names.
  virtual void SetDetailGroupVisible(const QString& Group, bool Visible) = 0;
  // Expands every group of the units' allocation grid
  // (cxGridDETTAGLIOUNITADBTableView1), after the allocation reopened it.
  virtual void ExpandDettaglioUnitaGroups() {}
};

}  // namespace arv
