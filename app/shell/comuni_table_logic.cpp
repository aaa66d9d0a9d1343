/*
 * Supplies the municipalities grid with its model and carries out search, append and delete on the
 * shared table. The model lays captions, a row colour and upper-case provinces over the general
 * dataset model, while the logic binds the table's current row to the selection. The search
 * remembers its last text and the row it found, so further typing resumes from there until the
 * model signals a change.
 */
#include "app/shell/comuni_table_logic.h"

#include "app/store/message_boxes.h"
#include "app/store/record_helpers.h"
#include "app/ui/grid_helpers.h"
#include "engine/dataset/corvane_dataset.h"

namespace arv {

namespace {

struct ComuniColumn {
  const char* Field;
  const char* Caption;
  int Width;
};
constexpr ComuniColumn kComuniColumns[] = {
    {"CODICE", "Codice", 70}, {"COMUNE", "Comune", 200}, {"PROVINCIA", "Provincia", 70}, {"CAP", "C.A.P.", 50}};

}  // namespace

ComuniTableModel::ComuniTableModel(corvane::TDataSet* DataSet, QObject* Parent) : DatasetTableModel(nullptr, Parent) {
  // Captions go onto the fields before SetDataSet attaches the table, which is why the base starts
  // with nullptr. A closed table or a missing field is skipped.
  if (DataSet != nullptr && DataSet->Active())
    for (const ComuniColumn& column : kComuniColumns)
      if (corvane::TField* field = DataSet->FindField(column.Field)) field->SetDisplayLabel(column.Caption);
  SetDataSet(DataSet);
}

QVariant ComuniTableModel::data(const QModelIndex& Index, int Role) const {
  if (Role != Qt::ForegroundRole) return DatasetTableModel::data(Index, Role);
  // The colour applies to the whole row: whichever cell asks, the SOPPRESSO value of its row
  // decides.
  const int column = ColumnOf(QStringLiteral("SOPPRESSO"));
  if (!Index.isValid() || column < 0) return {};
  const QString suppressed = DatasetTableModel::data(index(Index.row(), column), Qt::EditRole).toString();
  if (suppressed.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return kSuppressedColor;
  return {};
}

bool ComuniTableModel::setData(const QModelIndex& Index, const QVariant& Value, int Role) {
  // A province typed as "mi" is passed on as "MI"; other columns go through unchanged.
  if (Index.isValid() && Index.column() == ColumnOf(QStringLiteral("PROVINCIA")))
    return DatasetTableModel::setData(Index, Value.toString().toUpper(), Role);
  return DatasetTableModel::setData(Index, Value, Role);
}

int ComuniTableModel::ColumnWidth(int Column) const {
  const corvane::TField* field = FieldAt(Column);
  if (field == nullptr) return 0;
  for (const ComuniColumn& column : kComuniColumns)
    if (field->FieldName() == column.Field) return column.Width;
  return 0;
}

TabellaComuniLogic::TabellaComuniLogic(AppContext& Context, IAppServices& Services)
    : context_(Context),
      services_(Services),
      model_(std::make_unique<ComuniTableModel>(Context.CorvaneTableCOMUNI)),
      selection_(std::make_unique<QItemSelectionModel>(model_.get())) {
  BindCurrentRow(*model_, *selection_);
  // A remembered row number holds only while the rows stay put, so each of these signals sets it
  // to -1 and the next search starts at row 0.
  const auto forget = [this] { lastRow_ = -1; };
  QObject::connect(model_.get(), &QAbstractItemModel::modelReset, model_.get(), forget);
  QObject::connect(model_.get(), &QAbstractItemModel::layoutChanged, model_.get(), forget);
  QObject::connect(model_.get(), &QAbstractItemModel::rowsInserted, model_.get(), forget);
  QObject::connect(model_.get(), &QAbstractItemModel::rowsRemoved, model_.get(), forget);
  QObject::connect(model_.get(), &QAbstractItemModel::dataChanged, model_.get(), forget);
}

TabellaComuniLogic::~TabellaComuniLogic() = default;

// The grid's rows are the table's records in its order: the first row whose
// COMUNE begins with Text is the record a case-insensitive partial locate
// finds, without the engine's scan of every record for each letter typed.
void TabellaComuniLogic::SearchChanged(const QString& Text) {
  // The destructor runs on every way out, early return or exception, so the selection always ends
  // reduced to the focused row.
  struct SelectAfter {
    QItemSelectionModel& Selection;
    ~SelectAfter() { SelectFocusedRowOnly(Selection); }
  } selectAfter{*selection_};
  corvane::TDataSet& comuni = Comuni();
  // Posting comes before lastRow_ is read, so a change signalled by the post still discards the
  // remembered row.
  PostIfEditing(&comuni);
  if (Text.isEmpty()) {
    lastRow_ = -1;
    model_->MoveCurrent([&] { comuni.First(); });
    return;
  }
  const int column = model_->ColumnOf(QStringLiteral("COMUNE"));
  if (column < 0) return;
  // Rows before the first one beginning with lastText_ cannot begin with a
  // longer text that starts with it.
  const bool extends = lastRow_ >= 0 && Text.startsWith(lastText_, Qt::CaseInsensitive);
  // If "ro" was found at row 40, "rom" resumes at row 40, while "mi" does not extend "ro" and
  // starts at row 0.
  const int from = extends ? lastRow_ : 0;
  lastText_ = Text;
  // Cleared before the scan, so a text without a match leaves -1 and the next search starts from
  // the top; the current record is then not moved.
  lastRow_ = -1;
  for (int row = from; row < model_->rowCount(); ++row)
    if (model_->EditText(row, column).startsWith(Text, Qt::CaseInsensitive)) {
      lastRow_ = row;
      model_->GoToRow(row);
      return;
    }
}

bool TabellaComuniLogic::AppendComune() {
  if (!AskOkCancel(services_, QString::fromLatin1(kNewComuneQuestion), MsgDlgBtn::Ok)) return false;
  corvane::TDataSet& comuni = Comuni();
  comuni.Append();
  comuni.FieldByName("COMUNE")->SetAsString(kNewComune);
  comuni.Post();
  // The user edits it in the grid: it is the current record.
  if (auto* table = dynamic_cast<corvane::TCorvaneDataSet*>(&comuni))
    table->Locate("COMUNE", corvane::TVariant(std::string(kNewComune)), corvane::TLocateOptions());
  return true;
}

bool TabellaComuniLogic::DeleteComune() {
  corvane::TDataSet& comuni = Comuni();
  // The question below reads the current record's COMUNE, so a closed or empty table ends here.
  if (!comuni.Active() || comuni.IsEmpty()) return false;
  const QString text = QStringLiteral("Eliminare dalla tabella il comune di ") +
                       QString::fromStdString(comuni.FieldByName("COMUNE")->AsString()) + u'?';
  return DeleteSelectedRecords(services_, *model_, *selection_, text, text);
}

void TabellaComuniLogic::FormClose() { PostIfEditing(&Comuni()); }

}  // namespace arv
