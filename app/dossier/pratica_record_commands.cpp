/*
 * Carries the record-editing commands between a dossier window and RecordCommandsLogic. Handlers,
 * double clicks, drops and page changes go into the logic, which calls back through the view and
 * dialog overrides to learn the page, the focus and the selection or to fill a list. Widgets are
 * looked up by object name at each call and nearly all may be absent: a lookup that fails skips
 * the step or answers with an empty, null or negative value. Install must run before
 * WirePrintCommands, which captures the append and delete handlers it finds at that moment.
 */
#include "app/dossier/pratica_record_commands.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QTextEdit>

#include "app/dossier/dossier_drops.h"
#include "app/dossier/drop_target.h"
#include "app/dossier/pratica_commands.h"
#include "app/dossier/pratica_scan_commands.h"
#include "app/dossier/ricerca_immobile_form.h"
#include "app/store/pratica_document.h"
#include "app/ui/item_dialog.h"
#include "app/ui/property_grid.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

namespace {

QString Latin(const char* Text) { return QString::fromLatin1(Text); }

constexpr const char* kCheckListGrid = "cxVerticalGridCHECKLIST";
// The lists that BuildLists gives a model. ShowAttachmentRows works only on a view with such a
// model, so a list left out here stays empty.
constexpr const char* kLists[] = {kSubjectAttachments, kCheckListAttachments, kDocumentAttachments,
                                  kDocumentRegister};
constexpr const char* kResourceButtons[] = {"cxButtonSOGRISORSE", "cxButtonRISORSE", "cxButtonDOCRISORSE",
                                            "cxButtonREGISTRORISORSE"};

// Descendants count too, because in a grid the keyboard focus may sit in an in-place editor inside
// the view rather than in the view itself.
bool HasFocusWithin(const QWidget* Widget) {
  const QWidget* focus = QApplication::focusWidget();
  return Widget != nullptr && focus != nullptr && (focus == Widget || Widget->isAncestorOf(focus));
}

}  // namespace

// Only the text after the first "OP_" is kept and put behind "MenuItem": in
// "btnOP_ALLINEAMENTOALLEGATOBD" the mark is at 3, so the text from 6 on gives
// "MenuItemALLINEAMENTOALLEGATOBD". A name without the mark is compared as it stands, ignoring
// case.
StampPosition StampPositionOfSender(const QString& Sender) {
  QString item = Sender;
  const QString upper = Sender.toUpper();
  if (const int op = upper.indexOf(QLatin1String("OP_")); op >= 0) item = QStringLiteral("MenuItem") + upper.mid(op + 3);
  for (const StampPositionItem& spec : kStampPositionItems)
    if (item.compare(QLatin1String(spec.Name), Qt::CaseInsensitive) == 0) return spec.Position;
  return StampPosition::TopLeft;
}

// Upper-casing first lets action and button names match in either spelling. A name holding neither
// word counts as cut, so a new copy or paste command must carry "COPIA" or "INCOLLA" in its name.
int ClipboardCodeOfSender(const QString& Sender) {
  const QString upper = Sender.toUpper();
  if (upper.contains(QLatin1String("INCOLLA"))) return 3;
  if (upper.contains(QLatin1String("COPIA"))) return 2;
  return 1;
}

// The order of creation matters: the logic takes a reference to the item dialogs, and the scan
// commands take one to the logic. The signal handlers reach the logic through this object, which
// is also their connection context, so those connections end with it.
PraticaRecordCommands::PraticaRecordCommands(QWidget& Window, AppContext& Context, PraticaDocument& Doc,
                                             IAppServices& Services)
    : QObject(&Window), window_(Window), context_(Context), services_(Services) {
  items_ = std::make_unique<FormItemDialogs>(Services, &Window);
  logic_ = std::make_unique<RecordCommandsLogic>(Context, Doc, Services, *this, *this, *items_);
  BuildLists();
  BindResourceButtons();
  scan_ = new PraticaScanCommands(Window, Context, Doc, Services, *logic_, *this);
  // The scan commands start as a child of the window and are moved here so that they die with this
  // object. QObject deletes children after the members are gone, so their destructor must not call
  // the record commands.
  scan_->setParent(this);
  // Subjects dragged from the companion program.
  if (auto* subjects = window_.findChild<QAbstractItemView*>(Latin(kSubjectsGrid)))
    DropTarget::Install(
        *subjects, [](const QMimeData& Data) { return Data.hasFormat(Latin(kCompanionDragFormat)); },
        [this, &Doc](const QMimeData& Data) {
          const QString text = QString::fromUtf8(Data.data(Latin(kCompanionDragFormat)));
          AppendCompanionSubjects(*Doc.CorvaneTableSOGGETTI,
                                  CompanionDragFolder(text, QCoreApplication::applicationPid()), services_);
        });
  // The list of a page follows the page.
  if (auto* pages = window_.findChild<QStackedWidget*>(QStringLiteral("cxPageControlMAIN")))
    connect(pages, &QStackedWidget::currentChanged, this, [this] {
      // A page can change while the dossier has no work folder yet; there is then nothing to list.
      if (!logic_->Folder().WorkFolder().isEmpty()) logic_->ReloadPageList();
    });
}

PraticaRecordCommands::~PraticaRecordCommands() = default;

// Gives each attachment list its model and wires opening and dropping. The model is a child of its
// view and goes with it.
void PraticaRecordCommands::BuildLists() {
  for (const char* name : kLists) {
    auto* view = window_.findChild<QTableView*>(Latin(name));
    if (view == nullptr) continue;
    auto* model = new QStandardItemModel(0, 2, view);
    view->setModel(model);
    // The model must be set first: hiding a column that the header does not have yet has no
    // effect. The hidden column carries the full path of the row.
    view->setColumnHidden(1, true);
    view->horizontalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    const QString list = Latin(name);
    connect(view, &QAbstractItemView::doubleClicked, this, [this, list] { logic_->OpenFocusedFile(list); });
    // Unlike the double click, a drop does not say which list received it; the logic gets only the
    // files and settles the destination itself.
    DropTarget::Install(*view, HasDroppedUrls,
                        [this](const QMimeData& Data) { logic_->DropFiles(LocalDroppedFiles(Data)); });
  }
}

// The four buttons share one action: whichever page they stand on, they open the same documents
// folder.
void PraticaRecordCommands::BindResourceButtons() {
  for (const char* name : kResourceButtons) {
    auto* button = window_.findChild<QAbstractButton*>(Latin(name));
    if (button == nullptr) continue;
    button->setIcon(window_.style()->standardIcon(QStyle::SP_DirOpenIcon));
    button->setEnabled(true);
    button->show();
    connect(button, &QAbstractButton::clicked, this, [this] { logic_->OpenDocumentsFolder(); });
  }
}

// The handlers hold a reference to the logic owned by this object, so none may run after it is
// destroyed. One handler can serve several actions; the sender's name then tells cut from copy and
// paste, up from down ("GIU") and one stamp position from another.
void PraticaRecordCommands::Install(PraticaCommands& Commands) {
  PraticaActionList& Actions = Commands.Actions();
  RecordCommandsLogic& logic = *logic_;
  const auto set = [&Actions](const char* Handler, CommandHandler Run) { Actions.SetHandler(Latin(Handler), Run); };
  set("ActionTagliaExecute", [&logic](const CommandSender& S) { logic.Clipboard(ClipboardCodeOfSender(S.Name)); });
  set("ActionDuplicaExecute", [&logic](const CommandSender&) { logic.Duplicate(); });
  set("ActionAppendiExecute",
      [&logic](const CommandSender& S) { logic.Append(AppendModeOf(S) == AppendMode::Insert); });
  set("ActionEliminaExecute", [&logic](const CommandSender&) { logic.Delete(); });
  set("ActionSpostaSuExecute",
      [&logic](const CommandSender& S) { logic.Move(!S.Name.toUpper().contains(QLatin1String("GIU"))); });
  set("ActionRinominaExecute", [&logic](const CommandSender&) { logic.Rename(); });
  set("ActionVisualizzaEditorExecute", [&logic](const CommandSender&) { logic.ViewDetail(); });
  set("ActionRicercaImmobileExecute", [&logic](const CommandSender&) { logic.FindUnit(); });
  set("ActionInserisciArchivioProfessionistaExecute", [&logic](const CommandSender&) { logic.IntoRegister(); });
  set("MenuItemALLINEAMENTOALLEGATOASClick",
      [&logic](const CommandSender& S) { logic.SetStampPosition(StampPositionOfSender(S.Name)); });
  for (const StampPositionItem& spec : kStampPositionItems)
    if (QAction* item = Commands.MenuItem(Latin(spec.Name))) item->setEnabled(true);
  // The tick is worked out each time the submenu opens, since the focused attachment may have
  // changed in between.
  if (QAction* parent = Commands.MenuItem(Latin(kMenuItemAllineamentoAllegato)); parent && parent->menu()) {
    QMenu* positions = parent->menu();
    connect(positions, &QMenu::aboutToShow, this, [this, positions] { TickStampPosition(*positions); });
  }
}

// Clears every item before ticking, so an earlier tick cannot stay beside the new one. Items are
// matched by object name against the position table; one whose name is not there is left unticked.
void PraticaRecordCommands::TickStampPosition(QMenu& Positions) {
  const StampPosition position = logic_->FocusedStampPosition();
  for (QAction* item : Positions.actions()) item->setChecked(false);
  for (const StampPositionItem& spec : kStampPositionItems)
    if (spec.Position == position)
      for (QAction* item : Positions.actions())
        if (item->objectName() == QLatin1String(spec.Name)) item->setChecked(true);
}

// Empty when the window has no page control or the control has no page; callers compare it with
// page names, so an empty answer matches none of them.
QString PraticaRecordCommands::CurrentPage() const {
  auto* pages = window_.findChild<QStackedWidget*>(QStringLiteral("cxPageControlMAIN"));
  return pages != nullptr && pages->currentWidget() != nullptr ? pages->currentWidget()->objectName() : QString();
}

bool PraticaRecordCommands::IsFocused(const QString& View) const {
  return HasFocusWithin(window_.findChild<QWidget*>(View));
}

// Null when the view is missing and also when it has no model yet, as Qt creates the selection
// model along with the model.
QItemSelectionModel* PraticaRecordCommands::GridSelection(const QString& View) {
  auto* view = window_.findChild<QAbstractItemView*>(View);
  return view != nullptr ? view->selectionModel() : nullptr;
}

void PraticaRecordCommands::ShowAttachmentRows(const QString& View, const QList<AttachmentRow>& Rows) {
  auto* view = window_.findChild<QTableView*>(View);
  auto* model = view != nullptr ? qobject_cast<QStandardItemModel*>(view->model()) : nullptr;
  if (model == nullptr) return;
  // Removing the rows keeps the two columns and the hidden state of the second; clear() would drop
  // the columns and bring the paths into sight.
  model->setRowCount(0);
  for (const AttachmentRow& row : Rows) model->appendRow({new QStandardItem(row.Shown), new QStandardItem(row.Path)});
  // Makes the first row current, so that after a reload FocusedRow answers 0 instead of -1; an
  // empty list stays at -1.
  if (!Rows.isEmpty()) view->setCurrentIndex(model->index(0, 0));
}

int PraticaRecordCommands::FocusedRow(const QString& View) const {
  auto* view = window_.findChild<QAbstractItemView*>(View);
  return view != nullptr && view->currentIndex().isValid() ? view->currentIndex().row() : -1;
}

// True means that a text edit had the focus and took the command, even if nothing was selected;
// false leaves the command to the caller. The edit must hold the focus itself.
bool PraticaRecordCommands::TextEditorClipboard(int Code) {
  QWidget* focus = QApplication::focusWidget();
  if (focus == nullptr) return false;
  // An in-place editor of a grid is the grid's, not a text edit.
  for (QWidget* w = focus->parentWidget(); w != nullptr; w = w->parentWidget())
    if (qobject_cast<QAbstractItemView*>(w) != nullptr) return false;
  // A generic lambda, because the three edit classes have no common base that offers cut, copy and
  // paste. A code other than 1 or 2 pastes.
  const auto run = [Code](auto* Edit) {
    if (Code == 1) Edit->cut();
    else if (Code == 2) Edit->copy();
    else Edit->paste();
    return true;
  };
  if (auto* line = qobject_cast<QLineEdit*>(focus)) return run(line);
  if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) return run(plain);
  if (auto* rich = qobject_cast<QTextEdit*>(focus)) return run(rich);
  return false;
}

// The model is reached through its grid, so the pointer is good only while the grid lives; null
// when the window has no check-list grid.
PropertyGridModel* PraticaRecordCommands::CheckListGrid() {
  auto* grid = window_.findChild<PropertyGrid*>(Latin(kCheckListGrid));
  return grid != nullptr ? &grid->Model() : nullptr;
}

QString PraticaRecordCommands::FocusedCheckListRow() const {
  const auto* grid = window_.findChild<PropertyGrid*>(Latin(kCheckListGrid));
  return grid != nullptr ? grid->FocusedRowName() : QString();
}

void PraticaRecordCommands::FocusCheckListRow(const QString& Name) {
  if (auto* grid = window_.findChild<PropertyGrid*>(Latin(kCheckListGrid))) grid->SetFocusedRow(Name);
}

// The first of the two grids with a tag from 1 to 3 decides. A grid without the property reads as
// 0 and is passed over: with no tag on the first and 2 on the second the answer is 2, with none on
// either it is 1.
int PraticaRecordCommands::DocumentStage() const {
  // The navigation sets the S.A.L. on show as the grid's tag (on the grid
  // or on its view).
  for (const char* name : {"cxGridDOCCONTABILE", kDocumentsGrid})
    if (const auto* grid = window_.findChild<QWidget*>(Latin(name)))
      if (const int tag = grid->property("Tag").toInt(); tag >= 1 && tag <= 3) return tag;
  return 1;
}

// Value is both the initial text and the result; on Cancel it keeps what the caller put in. An
// empty text confirmed with OK still returns true, so the caller must check for it.
bool PraticaRecordCommands::InputQuery(const QString& Caption, const QString& Prompt, QString& Value) {
  bool ok = false;
  const QString answer = QInputDialog::getText(&window_, Caption, Prompt, QLineEdit::Normal, Value, &ok);
  if (ok) Value = answer;
  return ok;
}

bool PraticaRecordCommands::EditOtherIntervention(int64_t Id, int64_t UnitId) {
  return EditIntervention && EditIntervention(Id, UnitId);
}

// The namespace is needed: the member of the same name hides the free function.
bool PraticaRecordCommands::FindUnit(corvane::TCorvaneDataSet& Units) {
  return arv::FindUnit(services_, Units, &window_);
}

}  // namespace arv
