/*
 * Connects the scanner button and the compression slider of four dossier pages to one ScanLogic. A
 * press on one of the buttons goes to the same logic, which calls back through IScanPage for the
 * device, the owner, the quality and the list reload. Owner and reload are passed on to the record
 * commands, and the page on show selects the slider to read.
 */
#include "app/dossier/pratica_scan_commands.h"

#include <QAbstractButton>
#include <QSlider>
#include <QStyle>
#include <QWidget>

#include "app/dossier/record_commands_logic.h"
#include "app/dossier/scanner_form.h"
#include "app/store/app_context.h"
#include "app/store/pratica_document.h"

namespace arv {

namespace {

// Each page's scanner button and track bar.
struct ScanControls {
  const char* Page;
  const char* Button;
  const char* TrackBar;
};
// One row per page that can scan. The constructor and ScanQuality both walk this table, so a
// further page needs only its row here and its controls in the window.
constexpr ScanControls kScanControls[] = {
    {"cxTabSheetSOGGETTI", "cxButtonSOGSCANNER", "cxTrackBarSOG"},
    {"cxTabSheetCHECKLIST", "cxButtonSCANNER", "cxTrackBarALLEGATI"},
    {"cxTabSheetDOCCONTABILE", "cxButtonDOCSCANNER", "cxTrackBarDOC"},
    {"cxTabSheetALLEGATI", "cxButtonREGISTROSCANNER", "cxTrackBarREGISTRO"},
};

}  // namespace

// Controls missing from the window are skipped. No ScanLogic is made here, only at the first
// press.
PraticaScanCommands::PraticaScanCommands(QWidget& Window, AppContext& Context, PraticaDocument& Doc,
                                         IAppServices& Services, RecordCommandsLogic& Records,
                                         IRecordCommandsView& View)
    : QObject(&Window),
      window_(Window),
      context_(Context),
      doc_(Doc),
      services_(Services),
      records_(Records),
      view_(View) {
  for (const ScanControls& controls : kScanControls) {
    if (auto* button = window_.findChild<QAbstractButton*>(QString::fromLatin1(controls.Button))) {
      button->setToolTip(QStringLiteral("Acquisisci da scanner"));
      button->setIcon(window_.style()->standardIcon(QStyle::SP_DesktopIcon));
      button->setEnabled(true);
      button->show();
      connect(button, &QAbstractButton::clicked, this, &PraticaScanCommands::ButtonClick);
    }
    if (auto* slider = window_.findChild<QSlider*>(QString::fromLatin1(controls.TrackBar))) {
      slider->setRange(1, 100);
      slider->setValue(50);
      slider->setToolTip(QStringLiteral("Compressione immagine:"));
      slider->show();
    }
  }
}

PraticaScanCommands::~PraticaScanCommands() = default;

void PraticaScanCommands::ButtonClick() {
  // The archive and temporary paths are read at the first press, not when the window is built;
  // later presses reuse the same object.
  if (!logic_) logic_ = std::make_unique<ScanLogic>(services_, *this, doc_.cArchivioPath, context_.TempPath);
  logic_->ButtonClick();
}

int PraticaScanCommands::ChooseScannerSource(const QStringList& Sources) {
  return arv::ChooseScannerSource(&window_, Sources);
}

bool PraticaScanCommands::ScanOwner(int& OwnerId, QString& Tag) { return records_.ScanOwner(OwnerId, Tag); }

// Reads the slider of the page on show at the moment of the call: with the check list shown and
// its slider at 80 the answer is 80. A page outside the table, or one whose slider is missing,
// gives 50, the value the sliders start with.
int PraticaScanCommands::ScanQuality() {
  const QString page = view_.CurrentPage();
  for (const ScanControls& controls : kScanControls)
    if (page == QLatin1String(controls.Page))
      if (auto* slider = window_.findChild<QSlider*>(QString::fromLatin1(controls.TrackBar))) return slider->value();
  return 50;
}

void PraticaScanCommands::ReloadScanList() { records_.ReloadPageList(); }

}  // namespace arv
