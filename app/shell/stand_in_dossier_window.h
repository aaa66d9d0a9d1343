// StandInDossierWindow: the dossier window of the frame until the real
// dossier window exists: a QMdiSubWindow over DossierWindowCore with the
// real table lifecycle, showing DATI (one field per row) and UNITA through
// DatasetTableModel, whose cells can be edited (an edit is posted, and a
// failed one is shown as an error). It asks to save when it closes with unsaved
// changes; its document hides the frame's cover panel shortly after the
// window is up.
//
// Threads: the user-interface thread.
#pragma once

#include <QMdiSubWindow>
#include <memory>

#include "app/shell/dossier_action_list.h"
#include "app/shell/dossier_window_core.h"
#include "app/ui/event_handler_host.h"
#include "app/ui/pratica_window_display.h"

class QTableView;
class QTabWidget;

namespace arv {

class DatasetTableModel;

class StandInDossierWindow : public QMdiSubWindow, public IDossierWindow, private PraticaWindowDisplay {
  Q_OBJECT

 public:
  StandInDossierWindow(AppContext& Context, IAppServices& Services, FrameWindowEvents& Events, QWidget* Parent);
  ~StandInDossierWindow() override;

  // ---- IDossierWindow
  QObject* Object() override { return this; }
  PraticaDocument& Document() override { return core_.Document(); }
  QString Caption() const override { return windowTitle(); }
  void SetCaption(const QString& Caption) override { setWindowTitle(Caption); }
  void InizializzaDocumento() override;
  void ApriTutto() override;
  void ChiudiTutto() override;
  void CaricaDatiFromNCD(const QString& FileName) override;
  void SetEnabled(bool Enabled) override { setEnabled(Enabled); }
  bool RequestClose() override { return close(); }
  void Discard() override;
  IPraticaWindow* Pratica() override { return this; }
  QString ActivePageName() const override;

  // The action list the frame's commands run (code n: entry n - 1).
  DossierActionList& Actions() { return actions_; }
  QTableView* DatiView() const { return datiView_; }
  QTableView* UnitaView() const { return unitaView_; }
  DatasetTableModel* UnitaModel() const { return unitaModel_; }

 protected:
  void closeEvent(QCloseEvent* Event) override;

 private:
  // ---- IPraticaWindow: the display by object names; nothing else of it
  // is shown by the stand-in.
  void Trafficator(int nAction, const QString& cFileName) override { actions_.Trafficator(nAction, cFileName); }
  void PopupMenuOPERAZIONIPopup() override {}
  void MenuItemALLINEAMENTOALLEGATOClick() override {}
  QString ChooseBaseText() override { return {}; }
  QString ChooseChecklistModel(bool) override { return {}; }
  QString ShowSuppliersTable(bool) override { return {}; }
  bool ExtractPdfImage(corvane::TField*, const QString&) override { return false; }
  bool ImportCadDrawing(corvane::TField*, const QString&) override { return false; }
  void OnTwainAcquire(const QByteArray&) override {}
  void cxDBImageComboBoxTIPOLOGIAPropertiesEditValueChanged() override {}
  void SetSalProgress(double, const QString&) override {}
  void SetNavItemCaption(SalNavItem, const QString&) override {}
  void CorvaneTableAfterScroll(corvane::TDataSet*) override {}
  void FieldTECNICOREDATTOREChange(corvane::TField*) override {}
  void SetUnitColumnsDisplay(bool) override {}
  void RebuildCheckListGrid(corvane::TDataSet&) override {}
  void WriteCheckListGrid(corvane::TDataSet&) override {}
  void RebuildCILASGrid(corvane::TDataSet&, int) override {}

  DossierActionList actions_;
  EventHandlerHost host_;
  DossierWindowCore core_;
  QTabWidget* tabs_ = nullptr;
  QTableView* datiView_ = nullptr;
  QTableView* unitaView_ = nullptr;
  DatasetTableModel* datiModel_ = nullptr;
  DatasetTableModel* unitaModel_ = nullptr;
  bool discarded_ = false;
};

}  // namespace arv
