/*
 * Runs the professionals register behind a grid, either for editing it or, when a target data set
 * is given, for copying the current record into that target. FormShow opens the table and attaches
 * it to the model, so it must run before the handlers that use the table. It also registers a
 * callback through which the tray helper can start an import into the open table. The destructor
 * takes back the callback, the model's link and the table's handlers, since these refer to the
 * object or its table.
 */
#include "app/imports/professionals_register_logic.h"

#include "app/store/dossier_layout.h"
#include "app/store/field_display_texts.h"
#include "app/store/message_boxes.h"
#include "app/store/record_helpers.h"
#include "app/store/tray_helper_import.h"
#include "app/store/tray_helper_request.h"
#include "app/ui/grid_helpers.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

namespace {

// A table may have either, both or neither of these; missing ones are skipped.
constexpr const char* kCeilingFields[] = {"ASSICURAZIONEMASSIMALE", "ASSICURAZIONESBMASSIMALE"};

std::string FullName(corvane::TDataSet& Register) {
  return Register.FieldByName("COGNOME-RAGSOC")->AsString() + " " + Register.FieldByName("NOME")->AsString();
}

// Cancels the target's pending edit when the copy into it fails.
class CancelOnFailure {
 public:
  // The count taken here is compared in the destructor, so an exception already under way at
  // construction is not mistaken for a failure of the copy.
  explicit CancelOnFailure(corvane::TDataSet& Target) : target_(Target), exceptions_(std::uncaught_exceptions()) {}
  ~CancelOnFailure() {
    if (std::uncaught_exceptions() == exceptions_) return;
    // An exception leaving a destructor during unwinding would end the program, so a failing
    // Cancel is swallowed and the first error goes on.
    try {
      if (target_.State() == corvane::dsInsert || target_.State() == corvane::dsEdit) target_.Cancel();
    } catch (...) {
    }
  }
  CancelOnFailure(const CancelOnFailure&) = delete;
  CancelOnFailure& operator=(const CancelOnFailure&) = delete;

 private:
  corvane::TDataSet& target_;
  int exceptions_;
};

}  // namespace

QVariant ProfessionalsGridModel::data(const QModelIndex& Index, int Role) const {
  if (Role != Qt::DisplayRole || !Index.isValid() || Index.column() != DescriptionColumn())
    return DatasetTableModel::data(Index, Role);
  // Only the displayed text joins the two names; other roles keep the plain field. Without a NOME
  // column, or with an empty name, the surname stands alone with no trailing blank.
  const int name = ColumnOf(QStringLiteral("NOME"));
  const QString surname = DatasetTableModel::data(Index, Qt::EditRole).toString();
  const QString first = name < 0 ? QString() : DatasetTableModel::data(index(Index.row(), name), Qt::EditRole).toString();
  return first.isEmpty() ? surname : surname + u' ' + first;
}

QVariant ProfessionalsGridModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
  if (Orientation == Qt::Horizontal && Role == Qt::DisplayRole && Section == DescriptionColumn())
    return QStringLiteral("Descrizione");
  return DatasetTableModel::headerData(Section, Orientation, Role);
}

ProfessionalsRegisterLogic::ProfessionalsRegisterLogic(AppContext& Context, IAppServices& Services,
                                                       corvane::TDataSet* Target)
    : context_(Context),
      services_(Services),
      target_(Target),
      model_(std::make_unique<ProfessionalsGridModel>()),
      selection_(std::make_unique<QItemSelectionModel>(model_.get())) {
  BindCurrentRow(*model_, *selection_);
}

ProfessionalsRegisterLogic::~ProfessionalsRegisterLogic() {
  // Cleared only if this object registered it, because the callback holds this pointer.
  if (reachable_ && context_.TrayHelperRequests != nullptr) context_.TrayHelperRequests->SetProfessionalsImport({});
  // The model lets go of the table before the table is destroyed.
  model_->SetDataSet(nullptr);
  if (table_) {
    table_->AfterPost = nullptr;
    table_->AfterDelete = nullptr;
  }
}

void ProfessionalsRegisterLogic::FormShow() {
  table_ = layout::OpenSystemTable(context_.SystemPath.toStdString(), "PROFESSIONISTI");
  ShowCeilingsAsCurrency();
  // RecordsChanged is looked up at each event, so it may be set after FormShow or left empty.
  const auto changed = [this](corvane::TDataSet*) {
    if (RecordsChanged) RecordsChanged();
  };
  table_->AfterPost = changed;
  table_->AfterDelete = changed;
  table_->First();
  model_->SetDataSet(table_.get());
  SelectFocusedRowOnly(*selection_);
  if (context_.TrayHelperRequests != nullptr) {
    context_.TrayHelperRequests->SetProfessionalsImport([this] { ImportProfessionalsFromTrayXml(); });
    reachable_ = true;
  }
}

void ProfessionalsRegisterLogic::FormClose() {
  // When picking, cxButtonOKClick posts pending edits itself, so closing leaves them alone.
  if (!Picking() && table_) PostIfEditing(table_.get());
}

bool ProfessionalsRegisterLogic::PickingIntoChart() const {
  // A target with a QUALIFICA field is taken for a chart; this decides the question asked and the
  // extra fields set on OK.
  return target_ != nullptr && target_->FindField("QUALIFICA") != nullptr;
}

QString ProfessionalsRegisterLogic::CloseCaption() const {
  return Picking() ? QStringLiteral("Annulla") : QStringLiteral("Chiudi");
}

bool ProfessionalsRegisterLogic::DetailVisible() const {
  return !Picking() && table_ && table_->Active() && !table_->IsEmpty();
}

// Called at FormShow and again after a tray import; setting the same handler twice changes
// nothing.
void ProfessionalsRegisterLogic::ShowCeilingsAsCurrency() {
  for (const char* name : kCeilingFields)
    if (corvane::TField* field = table_->FindField(name)) field->OnGetText = FormatCurrencyGetText;
}

void ProfessionalsRegisterLogic::MenuItemAPPENDIClick() {
  corvane::TCorvaneTable& table = *table_;
  table.Append();
  table.FieldByName("COGNOME-RAGSOC")->SetAsString(kNewProfessional);
  table.FieldByName("CALCCODICE")->SetAsBoolean(true);
  // Posted at once, so the new row exists under its placeholder name before the user edits it.
  table.Post();
  // The posted record stays current; its row becomes the focused one.
  const int row = model_->CurrentRow();
  // NoUpdate moves only the focus; the call after it then makes the focused row the sole
  // selection.
  if (row >= 0)
    selection_->setCurrentIndex(model_->index(row, model_->DescriptionColumn()), QItemSelectionModel::NoUpdate);
  SelectFocusedRowOnly(*selection_);
}

bool ProfessionalsRegisterLogic::MenuItemELIMINAClick() {
  return DeleteSelectedRecords(services_, *model_, *selection_, QString::fromUtf8(kDeleteProfessionalQuestion),
                               QString());
}

bool ProfessionalsRegisterLogic::ImportadaROZUDavodiTecnico1Click() {
  if (context_.TrayHelperRequests == nullptr) return false;
  // This only sends the request; records come in through ImportProfessionalsFromTrayXml.
  return context_.TrayHelperRequests->SendTrayRequest(TrayRequest::Register);
}

bool ProfessionalsRegisterLogic::cxButtonOKClick() {
  if (target_ == nullptr) return false;
  corvane::TDataSet& target = *target_;
  corvane::TCorvaneTable& source = *table_;
  // Edits still pending in the register are posted first, so the copy takes them along.
  PostIfEditing(&source);
  // An empty register counts as done: true, with the target untouched.
  if (source.IsEmpty()) return true;
  const bool chart = PickingIntoChart();
  // Read before the copy, because afterwards the target is no longer empty and the ORDINE step
  // below could not tell an appended record from an overwritten one.
  const bool append = target.IsEmpty();
  if (!append) {
    const QString question = chart ? ChartMemberOverwriteQuestion(target) : QString::fromUtf8(kOverwriteTechnicianQuestion);
    if (!AskYesNo(services_, question, MsgDlgBtn::No)) return false;
  }
  CancelOnFailure cancel(target);
  // The post is held back so that NOMINATIVO goes into the same edit; until then the guard above
  // can cancel it all.
  CopyRecordFields(source, target, append, /*PostAfter=*/false);
  if (chart) target.FieldByName("NOMINATIVO")->SetAsString(FullName(source));
  target.Post();
  if (chart && append) AssignOrderFromId(target, "IDUNICO", "ORDINE");
  return true;
}

void ProfessionalsRegisterLogic::ImportProfessionalsFromTrayXml() {
  // The tray helper can call at any time, so a table that is not open ends the import quietly.
  if (!table_ || !table_->Active()) return;
  const QString file = TrayExchangeFilePath(context_.TempPath);
  BusyCursor busy(services_);
  // The import works on this same table, so a record being edited is posted before it starts.
  PostIfEditing(table_.get());
  ImportFromTrayHelperXml(services_, file, *table_, TrayImportKind::Register);
  ShowCeilingsAsCurrency();
}

}  // namespace arv
