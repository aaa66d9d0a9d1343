// PraticaScanCommands: the scanner buttons of the dossier window
// (cxButtonSOGSCANNER, cxButtonSCANNER, cxButtonDOCSCANNER,
// cxButtonREGISTROSCANNER) over ScanLogic, with the page's track bar as
// the JPEG quality (1 to 100, 50 at first), the device chooser
// TScannerForm, and the record commands for the owner and the list.
//
// Threads: the user-interface thread.
#pragma once

#include <QObject>
#include <memory>

#include "app/dossier/scan_logic.h"

class QWidget;

namespace arv {

class AppContext;
class PraticaDocument;
class RecordCommandsLogic;
class IRecordCommandsView;

class PraticaScanCommands : public QObject, public IScanPage {
  Q_OBJECT

 public:
  // REQUIRES: the arguments outlive this object.
  PraticaScanCommands(QWidget& Window, AppContext& Context, PraticaDocument& Doc, IAppServices& Services,
                      RecordCommandsLogic& Records, IRecordCommandsView& View);
  ~PraticaScanCommands() override;

  // The scan under way (made by the first button press), or null.
  ScanLogic* Logic() { return logic_.get(); }
  void ButtonClick();

  // ---- IScanPage
  int ChooseScannerSource(const QStringList& Sources) override;
  bool ScanOwner(int& OwnerId, QString& Tag) override;
  int ScanQuality() override;
  void ReloadScanList() override;

 private:
  QWidget& window_;
  AppContext& context_;
  PraticaDocument& doc_;
  IAppServices& services_;
  RecordCommandsLogic& records_;
  IRecordCommandsView& view_;
  std::unique_ptr<ScanLogic> logic_;
};

}  // namespace arv
