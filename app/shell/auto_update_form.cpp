#include "app/shell/auto_update_form.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace arv {

namespace {

// "[B]" and "[/B]" of the texts as bold.
QString Rich(const QString& Text) {
  return Text.toHtmlEscaped().replace(QStringLiteral("[B]"), QStringLiteral("<b>")).replace(QStringLiteral("[/B]"),
                                                                                             QStringLiteral("</b>"));
}

QLabel* Text(const QString& Value, QWidget* Parent) {
  auto* label = new QLabel(Rich(Value), Parent);
  label->setWordWrap(true);
  label->setTextFormat(Qt::RichText);
  return label;
}

}  // namespace

TAutoUpdateForm::TAutoUpdateForm(const AppContext& Context, IAppServices& Services, bool Auto, QWidget* Parent)
    : QDialog(Parent), logic_(Context, Services, Auto) {
  setObjectName(QStringLiteral("AutoUpdateForm"));
  setWindowTitle(QStringLiteral("Ricerca aggiornamenti"));
  pages_ = new QStackedWidget(this);

  auto* welcome = new QWidget(pages_);
  auto* w = new QVBoxLayout(welcome);
  QLabel* title = Text(QStringLiteral("Benvenuti nella funzione di auto aggiornamento"), welcome);
  QFont big = title->font();
  big.setPointSize(big.pointSize() + 4);
  big.setBold(true);
  title->setFont(big);
  w->addWidget(title);
  w->addWidget(Text(QStringLiteral("La funzione di auto-aggiornamento utilizzerà la connessione ad internet per "
                                   "verificare la disponibilità di eventuali service pack."),
                    welcome));
  w->addWidget(Text(QStringLiteral("Premere [B]Avanti[/B] per visualizzare gli aggiornamenti disponibili e le "
                                   "relative novità"),
                    welcome));
  w->addStretch(1);
  autoLabel_ = Text(QStringLiteral("E' possibile disabilitare questa funzione tramite il menu [B]Strumenti | "
                                   "Impostazioni generali[/B]"),
                    welcome);
  w->addWidget(autoLabel_);
  pages_->addWidget(welcome);

  auto* check = new QWidget(pages_);
  auto* c = new QVBoxLayout(check);
  status_ = Text(QString(), check);
  QFont bold = status_->font();
  bold.setBold(true);
  status_->setFont(bold);
  size_ = Text(QString(), check);
  hintDownload_ = Text(QString(), check);
  hintNovita_ = Text(QString(), check);
  c->addWidget(status_);
  c->addWidget(size_);
  c->addSpacing(8);
  c->addWidget(hintDownload_);
  c->addWidget(hintNovita_);
  c->addStretch(1);
  downloadGroup_ = new QGroupBox(QStringLiteral("Stato download"), check);
  auto* g = new QVBoxLayout(downloadGroup_);
  progress_ = new QProgressBar(downloadGroup_);
  progress_->setTextVisible(false);
  progressText_ = Text(QString(), downloadGroup_);
  g->addWidget(progress_);
  g->addWidget(progressText_);
  c->addWidget(downloadGroup_);
  pages_->addWidget(check);

  auto* done = new QWidget(pages_);
  auto* d = new QVBoxLayout(done);
  d->addWidget(Text(QStringLiteral("Congratulazioni il download dell'aggiornamento è andato a buon fine."), done));
  savedIn_ = Text(QString(), done);
  savedIn_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  d->addWidget(savedIn_);
  d->addWidget(Text(QStringLiteral("Premere [B]Avanti[/B] per installare subito il service pack (il programma "
                                   "verrà chiuso)"),
                    done));
  d->addWidget(Text(QStringLiteral("Premere [B]Annulla[/B] per installare manualmente il service pack"), done));
  d->addStretch(1);
  pages_->addWidget(done);

  novita_ = new QPushButton(QStringLiteral("Novità"), this);
  avanti_ = new QPushButton(QStringLiteral("Avanti >>"), this);
  annulla_ = new QPushButton(QStringLiteral("Annulla"), this);
  avanti_->setDefault(true);
  connect(novita_, &QPushButton::clicked, this, [this] { logic_.btnNovitaClick(); });
  connect(avanti_, &QPushButton::clicked, this, [this] { logic_.btnAvantiClick(); });
  connect(annulla_, &QPushButton::clicked, this, [this] { logic_.btnAnnullaClick(); });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(novita_);
  buttons->addStretch(1);
  buttons->addWidget(avanti_);
  buttons->addWidget(annulla_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_, 1);
  layout->addLayout(buttons);
  resize(520, 340);

  logic_.Changed = [this] { Refresh(); };
  logic_.CloseRequested = [this] { QDialog::reject(); };
  logic_.ProcessEvents = [] { QApplication::processEvents(); };
}

void TAutoUpdateForm::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  if (shown_) return;
  shown_ = true;
  logic_.FormShow();
}

void TAutoUpdateForm::reject() { logic_.btnAnnullaClick(); }

void TAutoUpdateForm::Refresh() {
  pages_->setCurrentIndex(int(logic_.Page));
  autoLabel_->setVisible(logic_.lAuto);
  status_->setText(Rich(logic_.Status));
  size_->setText(Rich(logic_.SizeLine));
  hintDownload_->setText(Rich(logic_.HintDownload));
  hintNovita_->setText(Rich(logic_.HintNovita));
  downloadGroup_->setVisible(logic_.DownloadGroupVisible);
  // The bar counts KiB: a setup over 2 GiB must not overflow it.
  progress_->setMaximum(int(std::max<qint64>(1, logic_.ProgressMax / 1024)));
  progress_->setValue(int(logic_.ProgressPosition / 1024));
  progressText_->setText(Rich(logic_.ProgressText));
  savedIn_->setText(Rich(logic_.SavedIn));
  novita_->setVisible(logic_.NovitaVisible);
  avanti_->setVisible(logic_.AvantiVisible);
  avanti_->setEnabled(logic_.AvantiEnabled);
  annulla_->setText(logic_.AnnullaCaption);
}

QString ShowUpdateWizard(const AppContext& Context, IAppServices& Services, bool Auto, QWidget* Parent) {
  TAutoUpdateForm form(Context, Services, Auto, Parent);
  form.exec();
  return form.Logic().cResult;
}

}  // namespace arv
