/*
 * Shows the print options dialog on top of a PrintFormLogic and prints from it, or prints a form
 * by type with no dialog at all. The logic holds the options: edits reach it through two binders
 * on its data sources or through its setters, and its layout decides which controls are shown.
 * FormShow must come before the controls are built, and FormClose runs once when the dialog is
 * done. Both free functions create a logic for a single print and return the path it leaves in
 * cPathFileOutput; PrintFormDocumentServices forwards to them.
 */
#include "app/documents/print/print_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/documents/print/report_routines.h"
#include "app/store/app_context.h"
#include "app/store/message_boxes.h"
#include "app/ui/event_handler_host.h"
#include "app/ui/field_binder.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

// FormShow goes first because it yields the layout that the tabs are built from. The binders must
// exist before BuildOptionsTab, which uses both.
TStampaForm::TStampaForm(PrintFormLogic& Logic, IAppServices& Services, IDocumentServices* Documents,
                         QWidget* Parent, AppContext* Context)
    : QDialog(Parent), logic_(Logic), services_(Services), documents_(Documents) {
  const PrintLayout& l = logic_.FormShow();
  rowBinder_ = std::make_unique<FieldBinder>(logic_.DataSourceGESTIONESTAMPE());
  datiBinder_ = std::make_unique<FieldBinder>(logic_.DataSourceDATI());
  setWindowTitle(l.Caption);
  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  layout->addWidget(tabs_);
  BuildOptionsTab();
  BuildPictureTab();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  stampa_ = new QPushButton(l.PrintButtonCaption, this);
  auto* annulla = new QPushButton(QStringLiteral("Annulla"), this);
  buttons->addWidget(stampa_);
  buttons->addWidget(annulla);
  layout->addLayout(buttons);
  connect(stampa_, &QPushButton::clicked, this, [this] { cxButtonSTAMPAClick(); });
  connect(annulla, &QPushButton::clicked, this, &QDialog::reject);
  // Done after the tabs and buttons are in place, so the dialog is handed over complete. Without a
  // Context nothing is hooked.
  if (Context) (new EventHandlerHost(*Context, services_, this))->HookSharedProcedures(this);
  tabs_->setCurrentIndex(0);
  stampa_->setDefault(true);
  stampa_->setFocus();
  resize(560, sizeHint().height());
}

// Defined here, where FieldBinder is a complete type, because the unique_ptr members have to
// delete it.
TStampaForm::~TStampaForm() = default;

void TStampaForm::BuildOptionsTab() {
  const PrintLayout& l = logic_.Layout();
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  // Builds Count numbered edits bound to the row. Prefix "TITOLO" with k = 1 gives the field
  // TITOLO1, the object name cxDBTextEditTITOLO1 and the label $TITOLO1$. A group the layout does
  // not want is still built and bound, then hidden by the caller.
  auto lineGroup = [&](const QString& Caption, const char* Prefix, int Count) {
    auto* group = new QGroupBox(Caption, page);
    auto* form = new QFormLayout(group);
    for (int k = 1; k <= Count; ++k) {
      const QString name = QString::fromLatin1(Prefix) + QString::number(k);
      auto* edit = new QLineEdit(group);
      edit->setObjectName(QStringLiteral("cxDBTextEdit") + name);
      rowBinder_->BindText(edit, name.toStdString());
      form->addRow(QLatin1Char('$') + name + QLatin1Char('$'), edit);
    }
    column->addWidget(group);
    return group;
  };
  lineGroup(l.TitleGroupCaption, "TITOLO", 3)->setVisible(l.TitleGroup);
  lineGroup(QStringLiteral("Intestazione dell'elaborato"), "INTESTA", 5)->setVisible(l.LetterheadGroup);

  auto* options = new QGroupBox(page);
  options->setFlat(!l.OptionsGroupFramed);
  auto* form = new QFormLayout(options);
  tipoStampa_ = new QComboBox(options);
  tipoStampa_->addItems(l.OutputKinds);
  // Set before the signal is connected, so that showing the stored choice does not call the
  // setter.
  tipoStampa_->setCurrentIndex(logic_.OutputKindIndex());
  connect(tipoStampa_, &QComboBox::currentIndexChanged, this, [this](int Index) { logic_.SetOutputKindIndex(Index); });
  if (l.OutputKindItem) form->addRow(QStringLiteral("Tipo di stampa:"), tipoStampa_);
  else tipoStampa_->hide();

  font_ = new QFontComboBox(options);
  corvane::TCorvaneTable& row = logic_.CorvaneTableGESTIONESTAMPE();
  // Also precedes its connection: loading the stored font must not put the row into edit mode.
  if (logic_.RowFound()) font_->setCurrentFont(QFont(QString::fromStdString(row.FieldByName("FONTNAME")->AsString())));
  connect(font_, &QFontComboBox::currentFontChanged, this, [this](const QFont& Font) {
    corvane::TCorvaneTable& t = logic_.CorvaneTableGESTIONESTAMPE();
    if (!logic_.RowFound()) return;
    // Edit is called only from browse state, so a row already being edited by another control
    // keeps its pending changes.
    if (t.State() == corvane::dsBrowse) t.Edit();
    t.FieldByName("FONTNAME")->SetAsString(Font.family().toStdString());
  });
  if (l.FontItem) form->addRow(QStringLiteral("Font:"), font_);
  else font_->hide();

  auto* frontespizio = new QCheckBox(l.FrontispieceCaption, options);
  rowBinder_->BindCheck(frontespizio, "FRONTESPIZIO");
  frontespizio->setEnabled(l.FrontispieceEnabled);
  if (l.FrontispieceItem) form->addRow(frontespizio);
  else frontespizio->hide();

  if (l.AttachmentGroup) {
    auto* id = new QCheckBox(QStringLiteral("Stampa identificativo allegati"), options);
    auto* every = new QCheckBox(QStringLiteral("Stampa identificativo allegati su ogni pagina"), options);
    rowBinder_->BindCheck(id, "STAMPAIDALLEGATO");
    rowBinder_->BindCheck(every, "STAMPAIDALLEGATOEVERYPAGE");
    id->setObjectName(QStringLiteral("cxDBCheckBoxSTAMPAIDALLEGATO"));
    every->setObjectName(QStringLiteral("cxDBCheckBoxSTAMPAIDALLEGATOEVERYPAGE"));
    // Every page is offered only while the id is stamped; clearing the id
    // clears it.
    every->setEnabled(id->isChecked());
    connect(id, &QCheckBox::toggled, every, [every](bool Checked) {
      every->setEnabled(Checked);
      if (!Checked) every->setChecked(false);
    });
    form->addRow(id);
    form->addRow(every);
  }
  // Date and place are not bound to a table. They start from the layout and each change goes to
  // the logic, the date as the start of that day.
  if (l.PlaceDateGroup) {
    auto* date = new QDateEdit(l.PrintDate.date(), options);
    date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    date->setCalendarPopup(true);
    auto* place = new QLineEdit(l.Place, options);
    form->addRow(QStringLiteral("Data di stampa:"), date);
    form->addRow(QStringLiteral("Luogo di stampa:"), place);
    connect(date, &QDateEdit::dateChanged, this, [this](const QDate& Date) { logic_.SetPrintDate(Date.startOfDay()); });
    connect(place, &QLineEdit::textChanged, this, [this](const QString& Text) { logic_.SetPlace(Text); });
  }
  if (l.SalDateItem) {
    auto* date = new QDateEdit(options);
    date->setObjectName(QStringLiteral("cxDBDateEditDATAEMISSIONESAL"));
    date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    date->setCalendarPopup(true);
    // This date belongs to DATI, not to the print row, so it uses the other binder; the layout
    // names the field.
    datiBinder_->BindDate(date, l.SalDateField.toStdString());
    salDateLabel_ = new QLabel(l.SalDateCaption, options);
    form->addRow(salDateLabel_, date);
  }
  column->addWidget(options);
  column->addStretch();
  tabs_->addTab(page, l.OptionsTabCaption);
}

void TStampaForm::BuildPictureTab() {
  if (!logic_.Layout().PictureTab) return;
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  picture_ = new QLabel(page);
  picture_->setAlignment(Qt::AlignCenter);
  picture_->setMinimumSize(320, 220);
  picture_->setFrameShape(QFrame::StyledPanel);
  column->addWidget(picture_, 1);
  auto* buttons = new QHBoxLayout;
  auto* add = new QPushButton(QStringLiteral("Inserisci immagine ..."), page);
  auto* del = new QPushButton(QStringLiteral("Elimina immagine"), page);
  auto* view = new QPushButton(QStringLiteral("Visualizza immagine ..."), page);
  buttons->addWidget(add);
  buttons->addWidget(del);
  buttons->addWidget(view);
  column->addLayout(buttons);
  // Bytes that cannot be decoded as a picture clear the label, just as having no picture does.
  auto refresh = [this] {
    QPixmap pixmap;
    if (logic_.HasPicture() && pixmap.loadFromData(logic_.PictureBytes()))
      picture_->setPixmap(pixmap.scaled(picture_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
      picture_->setPixmap(QPixmap());
  };
  // Wraps a button action so that an exception becomes a message instead of escaping from a Qt
  // slot, and refreshes the picture after success and failure alike. Everything is captured by
  // value because the connection outlives this function.
  auto guarded = [this, refresh](auto Action) {
    return [this, refresh, Action] {
      try {
        Action();
      } catch (const std::exception& e) {
        ShowError(services_, QString::fromUtf8(e.what()));
      }
      refresh();
    };
  };
  connect(add, &QPushButton::clicked, this, guarded([this] { logic_.AddPicture(); }));
  connect(del, &QPushButton::clicked, this, guarded([this] { logic_.DeletePicture(); }));
  connect(view, &QPushButton::clicked, this, [this] { ShowPicture(); });
  refresh();
  tabs_->addTab(page, QStringLiteral("Immagine del frontespizio"));
}

// Does nothing without a document service or without a picture.
void TStampaForm::ShowPicture() {
  if (documents_ && logic_.HasPicture()) documents_->ShowPicture(logic_.PictureBytes());
}

// The button is disabled before printing starts, so a second click cannot begin another print. The
// dialog closes only when Print returns true.
void TStampaForm::cxButtonSTAMPAClick() {
  stampa_->setEnabled(false);
  if (logic_.Print()) accept();
}

// Both accept and reject end up here, which makes it the one place for FormClose. closed_ is set
// before the call, so neither a repeated done nor an exception can make it run twice. An error is
// shown and the dialog still closes.
void TStampaForm::done(int Result) {
  if (!closed_) {
    closed_ = true;
    try {
      logic_.FormClose();
    } catch (const std::exception& e) {
      ShowError(services_, QString::fromUtf8(e.what()));
    }
  }
  QDialog::done(Result);
}

// The inner block destroys the dialog and its binders while the logic they refer to is still
// alive. The result of exec is ignored: the returned path alone tells the caller what was printed.
QString ShowPrintForm(AppContext& Context, IAppServices& Services, PraticaDocument& Window, int nIDStampa,
                      IDocumentServices* Documents, QWidget* Parent) {
  PrintFormLogic logic(Services, Window, Context.SystemPath, Context.TempPath, nIDStampa);
  {
    TStampaForm form(logic, Services, Documents, Parent, &Context);
    form.exec();
  }
  return logic.cPathFileOutput;
}

QString PrintSismabonusForm(AppContext& Context, IAppServices& Services, PraticaDocument& Window, int Type) {
  // A type outside 1 to 4 never reaches the lookup and, like a type with no routine, gives an
  // empty path without a message.
  const ReportRoutine routine = Type >= 1 && Type <= 4 ? FindSismabonusRoutine(Type) : ReportRoutine();
  if (!routine) return {};
  PrintFormLogic logic(Services, Window, Context.SystemPath, Context.TempPath, 0);
  try {
    // The routine reports its file through logic.cPathFileOutput. If it throws, the error is shown
    // and an empty path returned, even if one had been set by then.
    routine(logic, ReportArgs{});
  } catch (const std::exception& e) {
    ShowError(Services, QString::fromUtf8(e.what()));
    return {};
  }
  return logic.cPathFileOutput;
}

QString PrintFormDocumentServices::PrintSismabonusForm(PraticaDocument& Window, int Type) {
  // The arv:: prefix is needed because the member of the same name hides the free function.
  return arv::PrintSismabonusForm(context_, services_, Window, Type);
}

QString PrintFormDocumentServices::ShowPrintForm(PraticaDocument& Window, int nIDStampa) {
  // Passes itself as the document service, so the dialog's picture button comes back to this
  // object.
  return arv::ShowPrintForm(context_, services_, Window, nIDStampa, this, parent_);
}

void PrintFormDocumentServices::ShowPrintForm(PraticaDocument& Window, SalEmission Kind) {
  Emissions.push_back(Kind);
  // The print id is the enum value plus 24, so 1 becomes 25. The int argument selects the overload
  // above, whose path is dropped here.
  ShowPrintForm(Window, static_cast<int>(Kind) + 24);
}

}  // namespace arv
