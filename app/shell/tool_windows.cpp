#include "app/shell/tool_windows.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/shell/comuni_table_form.h"
#include "app/shell/fee_calculator_form.h"
#include "app/shell/settings_form.h"

namespace arv {

// The base class gets Services even when Inner is given, and parent_ is a plain pointer, used as
// the parent of the picture window.
FrameDocumentServices::FrameDocumentServices(IAppServices& Services, QWidget* Parent,
                                             std::unique_ptr<IDocumentServices> Inner)
    : DocumentServicesStandIn(Services), parent_(Parent), inner_(std::move(Inner)) {}

FrameDocumentServices::~FrameDocumentServices() = default;

void FrameDocumentServices::EditBaseText(const QString& FileName) {
  if (inner_) return inner_->EditBaseText(FileName);
  DocumentServicesStandIn::EditBaseText(FileName);
}

// FileName is passed on by reference, so a name set by whichever service runs reaches the caller.
void FrameDocumentServices::PrintFeesReport(PraticaDocument* Window, bool Ecobonus, bool Sismabonus, QString& FileName,
                                            int Units) {
  if (inner_) return inner_->PrintFeesReport(Window, Ecobonus, Sismabonus, FileName, Units);
  DocumentServicesStandIn::PrintFeesReport(Window, Ecobonus, Sismabonus, FileName, Units);
}

void FrameDocumentServices::ShowPrintForm(PraticaDocument& Window, SalEmission Kind) {
  if (inner_) return inner_->ShowPrintForm(Window, Kind);
  DocumentServicesStandIn::ShowPrintForm(Window, Kind);
}

QString FrameDocumentServices::ShowPrintForm(PraticaDocument& Window, int nIDStampa) {
  return inner_ ? inner_->ShowPrintForm(Window, nIDStampa) : DocumentServicesStandIn::ShowPrintForm(Window, nIDStampa);
}

QString FrameDocumentServices::PrintSismabonusForm(PraticaDocument& Window, int Type) {
  return inner_ ? inner_->PrintSismabonusForm(Window, Type) : DocumentServicesStandIn::PrintSismabonusForm(Window, Type);
}

void FrameDocumentServices::ComposeBaseText(PraticaDocument& Window, const QString& BaseText) {
  if (inner_) return inner_->ComposeBaseText(Window, BaseText);
  DocumentServicesStandIn::ComposeBaseText(Window, BaseText);
}

void FrameDocumentServices::ShowPicture(const QByteArray& Picture) {
  if (inner_) return inner_->ShowPicture(Picture);
  DocumentServicesStandIn::ShowPicture(Picture);
  QPixmap pixmap;
  // Empty or undecodable data opens no window, but the call above has already recorded it.
  if (!pixmap.loadFromData(Picture)) return;
  QDialog viewer(parent_);
  viewer.setWindowTitle(QStringLiteral("Visualizza immagine"));
  auto* label = new QLabel;
  label->setPixmap(pixmap);
  label->setAlignment(Qt::AlignCenter);
  auto* area = new QScrollArea(&viewer);
  area->setWidget(label);
  // Lets the label grow to the viewport, which centres a small picture; one larger than the
  // viewport gets scroll bars.
  area->setWidgetResizable(true);
  area->setAlignment(Qt::AlignCenter);
  auto* buttons = new QDialogButtonBox(&viewer);
  buttons->addButton(QStringLiteral("Chiudi"), QDialogButtonBox::RejectRole);
  // The button does not close the dialog by itself: its reject role makes the box emit rejected,
  // which ends exec.
  QObject::connect(buttons, &QDialogButtonBox::rejected, &viewer, &QDialog::reject);
  auto* layout = new QVBoxLayout(&viewer);
  layout->addWidget(area, 1);
  layout->addWidget(buttons);
  // Adds room for the margins and button, then applies the minimum. A 200x100 picture gives
  // 260x200 and so 320x240; a 4000x3000 one gives 4060x3100, cut to 1728x936 where 1920x1040 is
  // available. The screen limit comes last, so it wins over the minimum on a very small screen.
  QSize size = (pixmap.size() + QSize(60, 100)).expandedTo(QSize(320, 240));
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableSize() * 9 / 10);
  viewer.resize(size);
  viewer.exec();
}

void ShowSettings(AppContext& Context, IAppServices& Services, IDocumentServices& Documents, IDossierWindow* Window,
                  QWidget* Parent, const std::function<void(const QString&)>& DataPathChanged) {
  TImpostazioniForm form(Context, Services, Documents, Window, Parent);
  // Has to be set before exec, which returns after the user has finished with the dialog.
  form.Logic().DataPathChanged = DataPathChanged;
  form.exec();
}

void ShowComuniTable(AppContext& Context, IAppServices& Services, QWidget* Parent) {
  TTabellaComuniForm form(Context, Services, Parent);
  form.exec();
}

void ShowFeeCalculator(AppContext& Context, IAppServices& Services, IDocumentServices& Documents,
                       IDossierWindow* Window, QWidget* Parent) {
  TCalcolaCompensiForm form(Context, Services, Documents, Window, Parent);
  form.exec();
}

}  // namespace arv
