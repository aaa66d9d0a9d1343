/*
 * Connects a property grid to the page logic that fills it from the check-list table and writes it
 * back. Row focus drives the rest: the grid's callback, a rebuild and the append commands all end
 * in FocusChanged, which updates the memo and the attachment list together. The page exists only
 * when both the grid and a maker do, so the entry points test page_ before they touch grid_.
 */
#include "app/dossier/checklist_page_binding.h"

#include <QAction>
#include <QBoxLayout>
#include <QPlainTextEdit>

#include "app/dossier/pratica_commands.h"
#include "app/dossier/record_commands_logic.h"
#include "app/store/pratica_document.h"
#include "app/ui/item_dialog.h"
#include "app/ui/property_grid.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

namespace {

constexpr const char* kCategoryItems[] = {"MenuItemAPPENDICAT", "MenuItemAPPENDISOTTOCAT", "MenuItemINSERISCICAT"};
constexpr const char* kEntryItems[] = {"MenuItemAPPENDIVOCE", "MenuItemAPPENDISOTTOVOCE", "MenuItemINSERISCIVOCE"};

}  // namespace

CheckListPageBinding::CheckListPageBinding(QWidget& Window, PraticaDocument& Doc, IAppServices& Services,
                                           RecordCommandsLogic& Records)
    : QObject(&Window), window_(Window), doc_(Doc), records_(Records) {
  grid_ = window_.findChild<PropertyGrid*>(QStringLiteral("cxVerticalGridCHECKLIST"));
  ownDialogs_ = std::make_unique<FormItemDialogs>(Services, &Window);
  dialogs_ = ownDialogs_.get();
  if (grid_ != nullptr) {
    grid_->OnFocusedRowChanged = [this](const QString& Name) { FocusChanged(Name); };
    // The questions take most of the page, the attachments the rest.
    if (auto* box = qobject_cast<QBoxLayout*>(grid_->parentWidget()->layout())) box->setStretchFactor(grid_, 3);
  }
  MakePage();
}

CheckListPageBinding::~CheckListPageBinding() {
  // The callback captures this, so it must not stay on a grid that outlives the binding. A grid
  // deleted earlier has already set the guarded pointer to null.
  if (grid_ != nullptr) grid_->OnFocusedRowChanged = nullptr;
}

void CheckListPageBinding::MakePage() {
  // The old page goes first, so two pages never work on the same grid model at once.
  page_.reset();
  if (grid_ != nullptr) page_ = MakeCheckListPage(grid_->Model(), *dialogs_);
}

void CheckListPageBinding::SetItemDialogs(IItemDialogs& Dialogs) {
  dialogs_ = &Dialogs;
  // The page receives its dialogs when it is made, so changing the pointer alone would leave the
  // old ones in use.
  MakePage();
}

void CheckListPageBinding::Rebuild(corvane::TDataSet& Table) {
  if (page_ == nullptr) return;
  grid_->BeginUpdate();
  // BeginUpdate needs its EndUpdate on the failing path too, or the grid would stay in its update
  // state; the error still reaches the caller.
  try {
    page_->CaricaCheckList(Table, doc_.cCheckListTableName);
  } catch (...) {
    grid_->EndUpdate();
    throw;
  }
  grid_->EndUpdate();
  // The rebuilt grid has no focused row yet.
  FocusChanged(grid_->FocusedRowName());
}

void CheckListPageBinding::Write(corvane::TDataSet& Table) {
  if (page_ != nullptr && Table.Active()) page_->SalvaCheckList(Table);
}

void CheckListPageBinding::FocusChanged(const QString& Name) {
  if (page_ == nullptr) return;
  const ICheckListPage::Focus focus = page_->FocusChanged(Name);
  if (auto* memo = window_.findChild<QPlainTextEdit*>(QStringLiteral("cxMemoDESCRIZIONEVOCE")))
    memo->setPlainText(focus.Description);
  // A category has no files: the list never shows another row's.
  if (focus.Id > 0)
    records_.LoadAttachmentList(QLatin1String(kCheckListAttachments), static_cast<int>(focus.Id), focus.Marker);
  else
    records_.ClearAttachmentList(QLatin1String(kCheckListAttachments));
}

// Focuses a row and makes sure the memo and attachments are refreshed exactly for the row that
// ends up focused. An empty name skips the grid and only updates those two.
void CheckListPageBinding::Focus(const QString& Name) {
  if (Name.isEmpty()) {
    FocusChanged(Name);
    return;
  }
  // SetFocusedRow reports the change through OnFocusedRowChanged.
  const QString before = grid_->FocusedRowName();
  grid_->SetFocusedRow(Name);
  // No change is reported when the row already had the focus, or when the grid did not accept the
  // name; the details are then refreshed by hand. Going from row A to row B needs no second call,
  // because the callback has run.
  if (before == Name || grid_->FocusedRowName() != Name) FocusChanged(grid_->FocusedRowName());
}

void CheckListPageBinding::AppendCategory(const QString& Sender) {
  corvane::TDataSet* table = doc_.CorvaneTableCHECKLIST;
  if (page_ == nullptr || table == nullptr || !table->Active()) return;
  // The focused row is passed as the reference point for the insertion. An empty result means
  // nothing was added, and the focus stays where it was.
  const QString name = page_->AppendCategory(*table, RowCommandOfSender(Sender, true), grid_->FocusedRowName());
  if (!name.isEmpty()) Focus(name);
}

void CheckListPageBinding::AppendItem(const QString& Sender) {
  corvane::TDataSet* table = doc_.CorvaneTableCHECKLIST;
  if (page_ == nullptr || table == nullptr || !table->Active()) return;
  const QString name = page_->AppendItem(*table, RowCommandOfSender(Sender, false), grid_->FocusedRowName());
  if (!name.isEmpty()) Focus(name);
}

void CheckListPageBinding::Install(PraticaCommands& Commands) {
  PraticaActionList& actions = Commands.Actions();
  actions.SetHandler(QStringLiteral("MenuItemAPPENDICATClick"),
                     [this](const CommandSender& Sender) { AppendCategory(Sender.Name); });
  actions.SetHandler(QStringLiteral("MenuItemAPPENDIVOCEClick"),
                     [this](const CommandSender& Sender) { AppendItem(Sender.Name); });
  // The braces hold pointers to whole arrays, which share one type only while both arrays have the
  // same length; a fourth item in just one of them would not compile.
  for (const auto* items : {&kCategoryItems, &kEntryItems})
    for (const char* name : *items)
      if (QAction* item = Commands.MenuItem(QLatin1String(name))) item->setEnabled(true);
}

}  // namespace arv
