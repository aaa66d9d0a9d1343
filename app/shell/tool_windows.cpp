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

void FrameDocumentServices::ShowPicture(const QByteArray& Picture) {
  DocumentServicesStandIn::ShowPicture(Picture);
  QPixmap pixmap;
  if (!pixmap.loadFromData(Picture)) return;
  QDialog viewer(parent_);
  viewer.setWindowTitle(QStringLiteral("Visualizza immagine"));
  auto* label = new QLabel;
  label->setPixmap(pixmap);
  label->setAlignment(Qt::AlignCenter);
  auto* area = new QScrollArea(&viewer);
  area->setWidget(label);
  area->setWidgetResizable(true);
  area->setAlignment(Qt::AlignCenter);
  auto* buttons = new QDialogButtonBox(&viewer);
  buttons->addButton(QStringLiteral("Chiudi"), QDialogButtonBox::RejectRole);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &viewer, &QDialog::reject);
  auto* layout = new QVBoxLayout(&viewer);
  layout->addWidget(area, 1);
  layout->addWidget(buttons);
  QSize size = (pixmap.size() + QSize(60, 100)).expandedTo(QSize(320, 240));
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableSize() * 9 / 10);
  viewer.resize(size);
  viewer.exec();
}

void ShowSettings(AppContext& Context, IAppServices& Services, IDocumentServices& Documents, IDossierWindow* Window,
                  QWidget* Parent, const std::function<void(const QString&)>& DataPathChanged) {
  TImpostazioniForm form(Context, Services, Documents, Window, Parent);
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
