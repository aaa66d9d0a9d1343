/*
 * Builds the general settings dialog and writes changes back while it is open. The letterhead
 * editors and the two check boxes reach their one-record tables through a PostingBinder for each
 * table; the remaining preferences and the logo go through calls to logic_. The constructor loads
 * the logic first, then connects the data sources, builds the pages and hooks the shared event
 * host last. Closing passes through done, which flushes the focused editor before the logic
 * closes.
 */
#include "app/shell/settings_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/shell/posting_binder.h"
#include "app/shell/show_errors.h"
#include "app/ui/event_handler_host.h"
#include "app/ui/picture_fields.h"
#include "app/ui/skin.h"
#include "engine/dataset/corvane_table.h"
#include "engine/dataset/data_source.h"

namespace arv {

namespace {

// One row of the letterhead page. Width is an upper bound in pixels: 80 keeps the street number
// short, while 0 sets no bound.
struct LetterheadField {
  const char* Caption;
  const char* Field;
  int Width;  // 0: the whole row
};
// Field is both the dataset field and the object name of the editor. CODFIS and PIVA are looked up
// by that name after the loop, so renaming them here alone would make findChild return null there.
constexpr LetterheadField kLetterheadFields[] = {
    {"Indirizzo:", "ISEDELEG", 0},         {"Num. civico:", "NCIVICOSEDELEG", 80},
    {"Codice fiscale:", "CODFIS", 160},    {"Partita IVA:", "PIVA", 120},
    {"Telefono:", "NUMTEL", 160},          {"Fax:", "FAX", 160},
    {"Cellulare:", "CELLULARE", 160},      {"Indirizzo e-mail:", "EMAIL", 0},
    {"Indirizzo pec:", "PEC", 0},          {"Sito WEB:", "SITOWEB", 0},
    {"Titolare trattamento dati personali:", "TITOLAREPRIVACY", 0}};

struct ChecklistSetting {
  const char* Caption;
  const char* Field;
};
constexpr ChecklistSetting kChecklistSettings[] = {{"Check list Ecobonus standard:", "CHECKLISTECOBONUS"},
                                                   {"Check list Sismabonus standard:", "CHECKLISTSISMABONUS"},
                                                   {"Check list Bonus facciate standard:", "CHECKLISTBONUSFACCIATE"}};

// Runs a procedure when the watched editor is left, after every filter
// installed later (the binding's and the host's).
class ExitFollower : public QObject {
 public:
  // The editor is the parent and deletes the follower with itself. The filter is installed on
  // construction, so the moment of creation fixes its place: filters installed later on the same
  // editor run earlier.
  ExitFollower(QWidget* Editor, std::function<void()> Run) : QObject(Editor), run_(std::move(Run)) {
    Editor->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::FocusOut) {
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(Event)->reason();
      // These are the same two focus reasons that PostingBinder ignores; the tests must stay in
      // step, or the follower would run on an exit that posts nothing.
      if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) run_();
    }
    return false;
  }

 private:
  std::function<void()> run_;
};

// A closed or empty table gives an empty text, so callers need not test for a record.
QString FieldText(corvane::TDataSet& Table, const char* Field) {
  if (!Table.Active() || Table.IsEmpty()) return {};
  return QString::fromStdString(Table.FieldByName(Field)->AsString());
}

}  // namespace

TImpostazioniForm::TImpostazioniForm(AppContext& Context, IAppServices& Services, IDocumentServices& Documents,
                                     IDossierWindow* Window, QWidget* Parent)
    : QDialog(Parent),
      context_(Context),
      services_(Services),
      logic_(std::make_unique<ImpostazioniLogic>(Context, Services, Documents, Window)),
      intestazione_(std::make_unique<corvane::TDataSource>(nullptr)),
      impostazioni_(std::make_unique<corvane::TDataSource>(nullptr)) {
  setObjectName(QStringLiteral("ImpostazioniForm"));
  setWindowTitle(QStringLiteral("Impostazioni generali"));
  // Comes before everything that reads the logic, so that what it prepares is ready when the
  // sources take the tables and the pages fetch their first values.
  logic_->FormShow();
  intestazione_->SetDataSet(&logic_->Intestazione());
  impostazioni_->SetDataSet(&logic_->Impostazioni());
  intestazioneBinder_ = new PostingBinder(*intestazione_, Services, this);
  impostazioniBinder_ = new PostingBinder(*impostazioni_, Services, this);
  // Set only after FormShow, so opening the dialog does not go through this callback.
  logic_->ApplySkin = [this] { arv::ApplySkin(context_); };

  pages_ = new QTabWidget(this);
  pages_->addTab(BuildLetterhead(), QStringLiteral("Intestazione studio"));
  pages_->addTab(BuildLogo(), QStringLiteral("Logo dello studio"));
  pages_->addTab(BuildPreferences(), QStringLiteral("Altre preferenze"));
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* chiudi = buttons->addButton(QStringLiteral("Chiudi"), QDialogButtonBox::AcceptRole);
  chiudi->setObjectName(QStringLiteral("btnChiudi"));
  connect(chiudi, &QPushButton::clicked, this, [this] {
    Guarded([this] { logic_->btnChiudiClick(); });
    // Outside Guarded on purpose of order: the dialog closes even when the click procedure fails.
    // accept leads to done, where the closing work is carried out.
    accept();
  });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_);
  layout->addWidget(buttons);
  pages_->setCurrentIndex(0);

  // The host comes after the pages because PostingBinder requires its editors to be bound before
  // the shared procedures are hooked.
  host_ = new EventHandlerHost(Context, Services, this);
  host_->HookSharedProcedures(this);
  resize(640, 520);
}

TImpostazioniForm::~TImpostazioniForm() {
  // No exit procedure and no post while the editors go, and no record
  // event reaches an editor half destroyed: the sources let go first.
  delete host_;
  // Qt takes a destroyed object out of the event filter lists and ends its connections, so the
  // binders can no longer post.
  delete intestazioneBinder_;
  delete impostazioniBinder_;
  intestazione_->SetDataSet(nullptr);
  impostazioni_->SetDataSet(nullptr);
  // Deleted by hand because the base class would delete its child widgets only after the members
  // of this class, among them the data sources and the logic, are gone.
  delete pages_;
  pages_ = nullptr;
}

QWidget* TImpostazioniForm::BuildLetterhead() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("cxTabSheetINTESTAZIONE"));
  auto* form = new QFormLayout(page);
  auto* ragione = new QLineEdit(page);
  ragione->setObjectName(QStringLiteral("RAGIONESOCIALE"));
  intestazioneBinder_->BindText(ragione, "RAGIONESOCIALE");
  form->addRow(QStringLiteral("Ragione sociale:"), ragione);

  // The town, its province and its postal code on one row.
  auto* town = new QComboBox(page);
  town->setObjectName(QStringLiteral("LSEDELEG"));
  auto* province = new QLineEdit(page);
  province->setObjectName(QStringLiteral("PSEDELEG"));
  province->setFixedWidth(40);
  auto* cap = new QLineEdit(page);
  cap->setObjectName(QStringLiteral("CAPSEDELEG"));
  cap->setFixedWidth(64);
  if (context_.CorvaneTableCOMUNIFORLOOKUP != nullptr)
    intestazioneBinder_->BindLookupCombo(town, "LSEDELEG", *context_.CorvaneTableCOMUNIFORLOOKUP, "COMUNE");
  else
    town->setEditable(true);
  // Takes the model the combo has at this moment, so it must follow the binding, which may fill or
  // replace it. Matching is by prefix and ignores case: "rom" offers "Roma" but not "San Romano".
  auto* completer = new QCompleter(town->model(), town);
  completer->setCaseSensitivity(Qt::CaseInsensitive);
  completer->setFilterMode(Qt::MatchStartsWith);
  completer->setCompletionMode(QCompleter::PopupCompletion);
  town->setCompleter(completer);
  town->setMinimumWidth(260);
  // The text names a command and then the fields it works on, separated by semicolons. The names
  // must agree with the fields bound on this page.
  FieldBinder::SetHintCommand(town, QStringLiteral("TROVAPROVINCIA;LSEDELEG;PSEDELEG"));
  intestazioneBinder_->BindText(province, "PSEDELEG");
  intestazioneBinder_->BindText(cap, "CAPSEDELEG");
  FieldBinder::SetHintCommand(cap, QStringLiteral("TROVACAP;LSEDELEG;CAPSEDELEG"));
  // Leaving the town fills the postal code as well as the province.
  new ExitFollower(town, [this, cap] {
    // host_ is read when the town is left, not now: the constructor creates the host only after
    // this page is built.
    host_->RunHintCommands(cap);
    // Posts after the command, so that a postal code it has put in the record is saved too; when
    // the record is not being edited this does nothing.
    intestazioneBinder_->Post();
  });
  auto* townRow = new QHBoxLayout;
  townRow->addWidget(town, 1);
  townRow->addWidget(province);
  townRow->addWidget(new QLabel(QStringLiteral("C.A.P.:"), page));
  townRow->addWidget(cap);
  form->addRow(QStringLiteral("Sede studio in:"), townRow);

  for (const LetterheadField& f : kLetterheadFields) {
    auto* edit = new QLineEdit(page);
    edit->setObjectName(QLatin1String(f.Field));
    if (f.Width > 0) edit->setMaximumWidth(f.Width);
    intestazioneBinder_->BindText(edit, f.Field);
    form->addRow(QString::fromUtf8(f.Caption), edit);
  }
  FieldBinder::SetHintCommand(page->findChild<QLineEdit*>(QStringLiteral("CODFIS")),
                              QStringLiteral("VERIFICAPIVA;CODFIS"));
  FieldBinder::SetHintCommand(page->findChild<QLineEdit*>(QStringLiteral("PIVA")),
                              QStringLiteral("VERIFICAPIVA;PIVA"));
  auto* altro = new QPlainTextEdit(page);
  altro->setObjectName(QStringLiteral("ALTRO"));
  altro->setMaximumHeight(70);
  intestazioneBinder_->BindMemo(altro, "ALTRO");
  form->addRow(QStringLiteral("Altre informazioni:"), altro);
  return page;
}

QWidget* TImpostazioniForm::BuildLogo() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("cxTabSheetLOGO"));
  auto* layout = new QVBoxLayout(page);
  picture_ = new QLabel(page);
  picture_->setObjectName(QStringLiteral("cxDBImageFIGURA"));
  picture_->setAlignment(Qt::AlignCenter);
  picture_->setFrameShape(QFrame::StyledPanel);
  picture_->setMinimumSize(320, 240);
  picture_->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(picture_, 1);
  auto* menu = new QMenu(picture_);
  auto* row = new QHBoxLayout;
  // Makes a button and a menu entry that share one procedure. The helper refers to local variables
  // and is used only inside this method, whereas the slots keep their own copy of Run and so
  // remain valid after it returns.
  const auto command = [&](const char* Name, const char* Caption, std::function<void()> Run) {
    auto* button = new QPushButton(QString::fromUtf8(Caption), page);
    button->setObjectName(QLatin1String(Name));
    connect(button, &QPushButton::clicked, this, [this, Run] { Guarded(Run); });
    connect(menu->addAction(QString::fromUtf8(Caption)), &QAction::triggered, this, [this, Run] { Guarded(Run); });
    row->addWidget(button);
  };
  command("btnInserisciImmagine", "Inserisci immagine", [this] {
    logic_->InsertPicture();
    // Stands inside the guarded procedure, so a failed insertion skips it and the picture shown
    // stays as it was.
    RefreshPicture();
  });
  command("btnEliminaImmagine", "Elimina immagine", [this] {
    logic_->DeletePicture();
    RefreshPicture();
  });
  command("btnVisualizzaImmagine", "Visualizza immagine", [this] { logic_->ShowPicture(); });
  row->addStretch(1);
  layout->addLayout(row);
  connect(picture_, &QWidget::customContextMenuRequested, this, [this, menu](const QPoint& At) {
    picture_->setFocus();
    // The signal gives the point in the label's own coordinates, while popup expects screen
    // coordinates.
    menu->popup(picture_->mapToGlobal(At));
  });
  RefreshPicture();
  return page;
}

// Redraws the logo from the record. A closed or empty table, a field that is not a blob, a null
// value and a picture that cannot be converted all end in the same way, with the label cleared.
void TImpostazioniForm::RefreshPicture() {
  if (picture_ == nullptr) return;
  corvane::TCorvaneTable& table = logic_->Intestazione();
  QImage image;
  auto* figura = table.Active() && !table.IsEmpty() ? dynamic_cast<corvane::TBlobField*>(table.FieldByName("FIGURA"))
                                                    : nullptr;
  if (figura != nullptr && !figura->IsNull() && GraphicFieldToBitmap(figura, image))
  {
    // Larger pictures are shrunk to the control; smaller ones keep their size.
    QPixmap pixmap = QPixmap::fromImage(image);
    const QSize room = picture_->contentsRect().size();
    // One side too large is enough to scale. A picture of 800 by 400 in a room of 400 by 300 is
    // halved to 400 by 200, the width being the tighter limit.
    if (pixmap.width() > room.width() || pixmap.height() > room.height())
      pixmap = pixmap.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    picture_->setPixmap(pixmap);
  }
  else
    picture_->setPixmap(QPixmap());
}

QWidget* TImpostazioniForm::BuildPreferences() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("cxTabSheetPREFERENZE"));
  auto* form = new QFormLayout(page);

  auto* frequency = new QComboBox(page);
  frequency->setObjectName(QStringLiteral("cxComboBoxFREQUENZA"));
  for (const UpdateFrequency& f : kUpdateFrequencies) frequency->addItem(QString::fromLatin1(f.Caption));
  frequency->setCurrentIndex(logic_->FrequencyIndex());
  // Connected after the items and the stored index are set, so filling the box does not write a
  // setting back.
  connect(frequency, &QComboBox::currentIndexChanged, this,
          [this](int Index) { Guarded([&] { logic_->SetFrequencyIndex(Index); }); });
  form->addRow(QStringLiteral("Frequenza aggiornamento del programma:"), frequency);

  folder_ = new QLineEdit(logic_->FolderText, page);
  folder_->setObjectName(QStringLiteral("cxButtonEditDATAPATH"));
  folder_->setReadOnly(true);
  auto* browse = new QToolButton(page);
  browse->setObjectName(QStringLiteral("btnSfogliaDATAPATH"));
  browse->setText(QStringLiteral("..."));
  connect(browse, &QToolButton::clicked, this, [this] {
    Guarded([this] { logic_->BrowseFolder(); });
    // Runs whether or not browsing succeeded, so the box shows the folder the logic now holds.
    folder_->setText(logic_->FolderText);
  });
  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(folder_, 1);
  folderRow->addWidget(browse);
  form->addRow(QStringLiteral("Cartella di salvataggio delle pratiche:"), folderRow);

  auto* skin = new QCheckBox(QStringLiteral("Utilizza skin (disabilitare in caso di problemi di visualizzazione)"), page);
  skin->setObjectName(QStringLiteral("cxDBCheckBoxUSESKIN"));
  impostazioniBinder_->BindCheck(skin, "USESKIN");
  form->addRow(skin);
  auto* euro = new QCheckBox(QStringLiteral("Nelle stampe scrivi \"Euro\" al posto del simbolo €"), page);
  euro->setObjectName(QStringLiteral("cxDBCheckBoxSTAMPAEUROESTESO"));
  impostazioniBinder_->BindCheck(euro, "STAMPAEUROESTESO");
  form->addRow(euro);

  for (const ChecklistSetting& setting : kChecklistSettings) {
    auto* list = new QComboBox(page);
    list->setObjectName(QLatin1String(setting.Field));
    list->addItems(logic_->CheckLists);
    // A name that is not in the list gives -1, which leaves the box without a selection instead of
    // showing a wrong one.
    list->setCurrentIndex(list->findText(FieldText(logic_->Impostazioni(), setting.Field)));
    // Copies the pointer for the slot, which outlives the loop variable; the text it points to is
    // a literal and lasts as long as the program.
    const char* field = setting.Field;
    // textActivated is sent only for a choice made by the user, so selecting an entry in code
    // stores nothing.
    connect(list, &QComboBox::textActivated, this,
            [this, field](const QString& Text) { Guarded([&] { logic_->SetChecklist(field, Text); }); });
    form->addRow(QString::fromUtf8(setting.Caption), list);
  }

  auto* decimals = new QSpinBox(page);
  decimals->setObjectName(QStringLiteral("cxDBSpinEditMILLESIMIDECIMALI"));
  decimals->setRange(0, 4);
  // The range is already set, so a stored 7 would be shown as 4. The signal is connected
  // afterwards, and the shown value is stored only once it is changed.
  decimals->setValue(logic_->Decimals());
  connect(decimals, &QSpinBox::valueChanged, this, [this](int Value) { Guarded([&] { logic_->SetDecimals(Value); }); });
  auto* decimalsRow = new QHBoxLayout;
  decimalsRow->addWidget(decimals);
  decimalsRow->addWidget(new QLabel(QStringLiteral("(valori consentiti da 0 a 4)"), page));
  decimalsRow->addStretch(1);
  form->addRow(QStringLiteral("Numero di decimali per i millesimi di ripartizione:"), decimalsRow);
  return page;
}

// An exception must not escape from a slot into Qt's event handling, so the dialog's commands run
// through here.
void TImpostazioniForm::Guarded(const std::function<void()>& Run) { RunShowingErrors(services_, Run); }

// Accepting, pressing Escape and closing the window all arrive here. The flag is set before the
// work starts, so a second call made meanwhile does not run FormClose again.
void TImpostazioniForm::done(int Result) {
  if (!closing_) {
    closing_ = true;
    // clearFocus sends a focus loss with neither of the two ignored reasons, so the editor is
    // treated as left. It must precede FormClose, or the last value typed would come too late for
    // it.
    if (QWidget* focus = focusWidget()) focus->clearFocus();  // the editor's exit writes its value
    Guarded([this] { logic_->FormClose(); });
  }
  // Reached even when FormClose fails, so an error cannot keep the dialog open.
  QDialog::done(Result);
}

}  // namespace arv
