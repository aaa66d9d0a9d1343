/*
 * Runs a four-page wizard that connects, logs in, takes a problem description and attachments, and
 * sends a support ticket. The widgets hold little state: leaving a page goes through
 * validateCurrentPage, which hands the typed text to the logic and lets its answer decide whether
 * the page turns. In the other direction the logic calls Changed, and Refresh copies its
 * attachments and upload progress into the widgets. Page ids are compared with TicketPage values,
 * so the order in which pages are added is part of the contract.
 */
#include "app/shell/assistenza_form.h"

#include <QAction>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWizardPage>

#include "app/shell/consenso_ticket_form.h"
#include "app/shell/frame_tools.h"

namespace arv {

namespace {

QLabel* Wrapped(const QString& Text, QWidget* Parent) {
  auto* label = new QLabel(Text, Parent);
  label->setWordWrap(true);
  return label;
}

// A commit page shows its caption on the Commit button, and QWizard does not let Back return to
// it. With the first two pages committed, Back works only from the attachments to the description.
// The page has no parent here; addPage gives it to the wizard.
QWizardPage* Page(const QString& Title, bool Commit, const QString& NextText) {
  auto* page = new QWizardPage;
  page->setTitle(Title);
  page->setCommitPage(Commit);
  page->setButtonText(Commit ? QWizard::CommitButton : QWizard::NextButton, NextText);
  return page;
}

}  // namespace

TAssistenzaForm::TAssistenzaForm(AppContext& Context, IAppServices& Services, ConsentAsker AskConsent,
                                 QWidget* Parent)
    : QWizard(Parent), logic_(Context, Services, std::move(AskConsent)) {
  setObjectName(QStringLiteral("AssistenzaForm"));
  setWindowTitle(QStringLiteral("Apertura ticket di assistenza tecnica"));
  setWizardStyle(QWizard::ClassicStyle);
  setOption(QWizard::NoBackButtonOnStartPage);
  setButtonText(QWizard::BackButton, QStringLiteral("&Indietro"));
  setButtonText(QWizard::CancelButton, QStringLiteral("&Annulla"));
  setButtonText(QWizard::FinishButton, QStringLiteral("&Invia"));

  QWizardPage* connessione = Page(QStringLiteral("Connessione"), true, QStringLiteral("&Connetti"));
  auto* c = new QVBoxLayout(connessione);
  c->addWidget(Wrapped(QStringLiteral("Connessione al sito in corso. In caso di mancata connessione premere il "
                                      "pulsante Connetti"),
                       connessione));
  c->addWidget(new QLabel(QStringLiteral("Connessione in corso..."), connessione));
  c->addStretch(1);

  QWizardPage* accesso = Page(QStringLiteral("Accesso al sito"), true, QStringLiteral("&Login"));
  auto* a = new QVBoxLayout(accesso);
  a->addWidget(Wrapped(QStringLiteral("Indicare i dati di accesso al sito ") + WebHost() +
                           QStringLiteral(" e premere Login"),
                       accesso));
  email_ = new QLineEdit(accesso);
  email_->setObjectName(QStringLiteral("edtEmail"));
  password_ = new QLineEdit(accesso);
  password_->setObjectName(QStringLiteral("edtPassword"));
  password_->setEchoMode(QLineEdit::Password);
  a->addWidget(new QLabel(QStringLiteral("Email:"), accesso));
  a->addWidget(email_);
  a->addWidget(new QLabel(QStringLiteral("Password:"), accesso));
  a->addWidget(password_);
  a->addStretch(1);

  QWizardPage* descrizione = Page(QStringLiteral("Descrizione assistenza"), false, QStringLiteral("A&vanti"));
  auto* d = new QVBoxLayout(descrizione);
  d->addWidget(Wrapped(QStringLiteral("Descrivere in maniera dettagliata il problema riscontrato"), descrizione));
  memo_ = new QPlainTextEdit(descrizione);
  memo_->setObjectName(QStringLiteral("cxMemoPROBLEMA"));
  d->addWidget(memo_, 1);

  QWizardPage* allegati = Page(QStringLiteral("Allega file"), false, QString());
  allegati->setFinalPage(true);
  allegati->setAcceptDrops(true);
  // Drag events are delivered to the page, not to the wizard, so the wizard filters them here.
  // setAcceptDrops is needed as well, or Qt would send the page no drag events.
  allegati->installEventFilter(this);
  auto* l = new QVBoxLayout(allegati);
  l->addWidget(Wrapped(QStringLiteral("Qualora lo si ritenga necessario, allegare uno o più file che possano essere "
                                      "d'aiuto per la risoluzione del problema"),
                       allegati));
  auto* tools = new QHBoxLayout;
  auto* aggiungi = new QPushButton(QStringLiteral("Aggiungi"), allegati);
  auto* elimina = new QPushButton(QStringLiteral("Elimina"), allegati);
  tools->addWidget(aggiungi);
  tools->addWidget(elimina);
  tools->addStretch(1);
  l->addLayout(tools);
  grid_ = new QTreeWidget(allegati);
  grid_->setObjectName(QStringLiteral("cxGridALLEGATI"));
  grid_->setColumnCount(2);
  grid_->setHeaderLabels({QString(), QStringLiteral("DESCRIZIONE")});
  grid_->setRootIsDecorated(false);
  grid_->setColumnWidth(0, 28);
  grid_->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* addAction = new QAction(QStringLiteral("Aggiungi"), grid_);
  addAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert));
  auto* deleteAction = new QAction(QStringLiteral("Elimina"), grid_);
  grid_->addAction(addAction);
  grid_->addAction(deleteAction);
  hint_ = Wrapped(QStringLiteral("Trascinare i file qui per allegarli al ticket. E' anche possibile aggiungere file "
                                 "usando la funzione Aggiungi (Ctrl+Ins) associata al tasto destro del mouse, "
                                 "oppure il relativo pulsante della toolbar"),
                  allegati);
  hint_->setAlignment(Qt::AlignCenter);
  hint_->setMinimumHeight(120);
  hint_->setFrameShape(QFrame::StyledPanel);
  l->addWidget(grid_, 1);
  l->addWidget(hint_, 1);
  uploadRow_ = new QWidget(allegati);
  auto* u = new QHBoxLayout(uploadRow_);
  u->setContentsMargins(0, 0, 0, 0);
  u->addWidget(new QLabel(QStringLiteral("Creazione ticket in corso:"), uploadRow_));
  upload_ = new QProgressBar(uploadRow_);
  u->addWidget(upload_, 1);
  l->addWidget(uploadRow_);

  const auto add = [this] { logic_.AddFromDialog(); };
  // The row number doubles as the index into Attachments, which holds because Refresh lists the
  // files in the same order. With no current row, Delete receives -1.
  const auto remove = [this] { logic_.Delete(grid_->indexOfTopLevelItem(grid_->currentItem())); };
  connect(aggiungi, &QPushButton::clicked, this, add);
  connect(addAction, &QAction::triggered, this, add);
  connect(elimina, &QPushButton::clicked, this, remove);
  connect(deleteAction, &QAction::triggered, this, remove);

  // addPage numbers the pages from 0 in call order. Moving or inserting a page means changing
  // TicketPage to match, or validateCurrentPage would run the wrong step.
  addPage(connessione);
  addPage(accesso);
  addPage(descrizione);
  addPage(allegati);
  connect(this, &QWizard::currentIdChanged, this, [this](int Id) {
    if (Id == int(TicketPage::Descrizione)) memo_->setFocus();
  });
  // Hooked up after the widgets exist, since Refresh uses the grid, the hint and the progress row
  // without checking them.
  logic_.Changed = [this] { Refresh(); };
  // Lets the window repaint while the logic is busy; user input stays queued, so a click cannot
  // start a second operation in the middle of the first.
  logic_.ProcessEvents = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
  resize(600, 460);
  Refresh();
}

void TAssistenzaForm::showEvent(QShowEvent* Event) {
  QWizard::showEvent(Event);
  // A window can be shown more than once, for example after being hidden; FormShow and the
  // automatic connection belong to the first time only.
  if (shown_) return;
  shown_ = true;
  logic_.FormShow();
  // The first page paints before the wizard moves on.
  QTimer::singleShot(500, this, [this] {
    // If the user pressed the button within the 500 ms, the wizard is already past this page and a
    // second next() would submit the login page. Going through next() also runs
    // validateCurrentPage, which is where Connect is called.
    if (currentId() == int(TicketPage::Connessione)) next();
  });
}

// QWizard calls this before turning a page and before finishing; false keeps the current page
// open. The connection step answers true without consulting a result, while the other steps pass
// on the logic's answer.
bool TAssistenzaForm::validateCurrentPage() {
  switch (TicketPage(currentId())) {
    case TicketPage::Connessione:
      logic_.Connect();
      return true;
    case TicketPage::Accesso:
      return logic_.Login(email_->text(), password_->text());
    case TicketPage::Descrizione:
      return logic_.LeaveDescription(memo_->toPlainText());
    case TicketPage::Allegati: {
      // The buttons are locked for the whole of Invia, which may run for some time and process
      // events. They are unlocked on both outcomes, so after a false answer the user can go back,
      // retry or cancel.
      button(QWizard::BackButton)->setEnabled(false);
      button(QWizard::FinishButton)->setEnabled(false);
      button(QWizard::CancelButton)->setEnabled(false);
      const bool sent = logic_.Invia();
      for (const auto which : {QWizard::BackButton, QWizard::FinishButton, QWizard::CancelButton})
        button(which)->setEnabled(true);
      return sent;
    }
  }
  // Reached only when the current id matches no case, such as -1 when there is no current page.
  return false;
}

// Returning true stops the event from reaching the page's own handlers. A drag without URLs is
// consumed but not accepted, so no drop follows it; other event types take the normal route.
bool TAssistenzaForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::DragEnter) {
    auto* drag = static_cast<QDragEnterEvent*>(Event);
    if (drag->mimeData()->hasUrls()) drag->acceptProposedAction();
    return true;
  }
  if (Event->type() == QEvent::Drop) {
    logic_.AddDropped(static_cast<QDropEvent*>(Event)->mimeData()->urls());
    return true;
  }
  return QWizard::eventFilter(Watched, Event);
}

void TAssistenzaForm::Refresh() {
  const QFileIconProvider icons;
  // The list is rebuilt only when it differs, so a refresh that just moves the progress bar keeps
  // the selection and loads no icons. Counts are compared first, which makes topLevelItem(i) valid
  // in the loop: with two rows and one attachment left, the rebuild starts without comparing
  // texts.
  if (grid_->topLevelItemCount() != logic_.Attachments.size() ||
      [&] {
        for (int i = 0; i < logic_.Attachments.size(); ++i)
          if (grid_->topLevelItem(i)->text(1) != logic_.Attachments[i]) return true;
        return false;
      }()) {
    grid_->clear();
    for (const QString& file : logic_.Attachments) {
      auto* item = new QTreeWidgetItem(grid_, QStringList{QString(), file});
      item->setIcon(0, icons.icon(QFileInfo(file)));
    }
  }
  const bool empty = logic_.Attachments.isEmpty();
  // The hint and the grid share one place on the page, and exactly one of them is shown.
  hint_->setVisible(empty);
  grid_->setVisible(!empty);
  uploadRow_->setVisible(logic_.UploadVisible);
  // Dividing by 1024 keeps large 64-bit counts within the bar's int range. The maximum stays at
  // least 1 because a range of 0 to 0 turns the bar into a busy indicator: 512 / 1024 gives 0 and
  // is raised to 1, while 5242880 gives 5120.
  upload_->setMaximum(int(std::max<qint64>(1, logic_.UploadMax / 1024)));
  upload_->setValue(int(logic_.UploadPosition / 1024));
}

void ShowSupportTicketWizard(AppContext& Context, IAppServices& Services, QWidget* Parent) {
  // The consent callback captures Services by reference and may do so because the form, which
  // holds the callback, ends within this call.
  TAssistenzaForm form(Context, Services,
                       [&Services, Parent](bool Remote) { return ShowTicketConsent(Services, Remote, Parent); },
                       Parent);
  form.exec();
}

}  // namespace arv
