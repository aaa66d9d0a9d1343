/*
 * Shows a dataset in Qt views while holding the texts of a few pages of records. data() asks
 * PageOf, which returns a cached page or has ReadPage walk the dataset and then go back to where
 * it stood. The data link turns outside changes into a Reload; reading_ mutes it while the model
 * itself moves or edits the dataset. setData writes through the dataset and then drops the cached
 * pages, so the views read again.
 */
#include "app/ui/paged_dataset_table_model.h"

#include "app/store/record_helpers.h"

namespace arv {

using corvane::TDataSet;
using corvane::TField;

// Opening, closing and changes reload; scrolls (the model's own reads and
// moves) change nothing the model shows.
class PagedDatasetTableModel::Link : public corvane::TDataLink {
 public:
  explicit Link(PagedDatasetTableModel& Model) : model_(Model) {}

 protected:
  void ActiveChanged() override { model_.OnDataSetChanged(); }
  void DataSetChanged() override { model_.OnDataSetChanged(); }
  void DataSetScrolled(int) override {}

 private:
  PagedDatasetTableModel& model_;
};

PagedDatasetTableModel::PagedDatasetTableModel(TDataSet* DataSet, QObject* Parent)
    : QAbstractTableModel(Parent),
      source_(std::make_unique<corvane::TDataSource>(nullptr)),
      link_(std::make_unique<Link>(*this)) {
  link_->SetDataSource(source_.get());
  SetDataSet(DataSet);
}

PagedDatasetTableModel::~PagedDatasetTableModel() {
  // The link is detached first, so that taking the dataset away cannot call back into a model
  // being destroyed.
  link_->SetDataSource(nullptr);
  source_->SetDataSet(nullptr);
}

void PagedDatasetTableModel::SetDataSet(TDataSet* DataSet) {
  source_->SetDataSet(DataSet);
  Reload();
}

void PagedDatasetTableModel::OnDataSetChanged() {
  // Without this test the model's own cursor moves and posts could reset it in the middle of a
  // read.
  if (reading_) return;
  TDataSet* ds = DataSet();
  // An edit of ours is under way; its post announces the change again.
  if (ds != nullptr && ds->Active() && ds->State() != corvane::dsBrowse) return;
  Reload();
}

void PagedDatasetTableModel::Reload() {
  beginResetModel();
  pages_.clear();
  fields_.clear();
  rows_ = 0;
  recordsRead_ = 0;
  if (TDataSet* ds = DataSet(); ds != nullptr && ds->Active()) {
    // Columns are the visible fields in dataset order, held as plain pointers that the dataset
    // owns; they are gathered afresh on each reload.
    for (TField* f : ds->Fields())
      if (f->Visible()) fields_.push_back(f);
    rows_ = std::max(0, ds->RecordCount());
  }
  endResetModel();
}

void PagedDatasetTableModel::MoveTo(int Row) const {
  TDataSet* ds = DataSet();
  // Record numbers start at 1, so row 0 is record 1. An unsequenced dataset is walked from its
  // first record, which costs more the further down the row is.
  if (ds->IsSequenced()) {
    ds->SetRecNo(Row + 1);
  } else {
    ds->First();
    ds->MoveBy(Row);
  }
}

PagedDatasetTableModel::Page PagedDatasetTableModel::ReadPage(int First) const {
  Page page;
  page.First = First;
  TDataSet* ds = DataSet();
  reading_ = true;
  // Clears the flag on an exception too. Declared before the ControlsDisabled object, it is
  // destroyed after it, so whatever is announced when controls come back on is still muted.
  struct Done {
    bool& Flag;
    ~Done() { Flag = false; }
  } done{reading_};
  const corvane::TBookmark here = ds->Bookmark();
  ControlsDisabled disabled(*ds);
  MoveTo(First);
  for (int r = First; r < rows_ && r < First + kPageSize && !ds->IsEmpty(); ++r) {
    QStringList display, edit;
    for (TField* f : fields_) {
      display << QString::fromStdString(f->DisplayText());
      edit << QString::fromStdString(f->Text());
    }
    page.Display.push_back(std::move(display));
    page.Edit.push_back(std::move(edit));
    ++recordsRead_;
    // The dataset can end before rows_ says so; the page is then short, and PageOf answers null
    // for the rows it lacks.
    if (ds->MoveBy(1) == 0) break;
  }
  if (!here.empty() && ds->BookmarkValid(here)) ds->GotoBookmark(here);
  return page;
}

const PagedDatasetTableModel::Page* PagedDatasetTableModel::PageOf(int Row) const {
  for (auto it = pages_.begin(); it != pages_.end(); ++it) {
    if (Row < it->First || Row >= it->First + int(it->Display.size())) continue;
    // Moves the page to the front without copying it. The list thus runs from the latest used to
    // the oldest, and the oldest is dropped from the back.
    pages_.splice(pages_.begin(), pages_, it);
    return &pages_.front();
  }
  TDataSet* ds = DataSet();
  // A new page needs cursor moves, which would disturb an edit under way. Until it ends, cached
  // pages are still served and other cells stay empty.
  if (ds == nullptr || !ds->Active() || ds->State() != corvane::dsBrowse) return nullptr;
  // Pages start at multiples of kPageSize: were it 100, row 250 would read from row 200.
  pages_.push_front(ReadPage(Row - Row % kPageSize));
  while (int(pages_.size()) > kPagesKept) pages_.pop_back();
  const Page& page = pages_.front();
  return Row - page.First < int(page.Display.size()) ? &page : nullptr;
}

int PagedDatasetTableModel::rowCount(const QModelIndex& Parent) const { return Parent.isValid() ? 0 : rows_; }

int PagedDatasetTableModel::columnCount(const QModelIndex& Parent) const {
  return Parent.isValid() ? 0 : int(fields_.size());
}

QVariant PagedDatasetTableModel::data(const QModelIndex& Index, int Role) const {
  if (!Index.isValid() || Index.row() >= rows_ || Index.column() >= int(fields_.size())) return {};
  if (Role != Qt::DisplayRole && Role != Qt::EditRole) return {};
  const Page* page = PageOf(Index.row());
  if (page == nullptr) return {};
  const auto& texts = Role == Qt::DisplayRole ? page->Display : page->Edit;
  return texts[size_t(Index.row() - page->First)].value(Index.column());
}

Qt::ItemFlags PagedDatasetTableModel::flags(const QModelIndex& Index) const {
  if (!Index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
  TField* field = FieldAt(Index.column());
  TDataSet* ds = DataSet();
  if (field != nullptr && ds != nullptr && !field->ReadOnly() && !field->Calculated() && ds->CanModify())
    f |= Qt::ItemIsEditable;
  return f;
}

bool PagedDatasetTableModel::setData(const QModelIndex& Index, const QVariant& Value, int Role) {
  // FieldAt gives null for the column -1 of an invalid index, so the test below turns such an
  // index away.
  TField* field = FieldAt(Index.column());
  TDataSet* ds = DataSet();
  if (Role != Qt::EditRole || field == nullptr || ds == nullptr || !ds->Active() || Index.row() >= rows_ ||
      !(flags(Index) & Qt::ItemIsEditable))
    return false;
  // The dataset's own announcements wait: the model refreshes itself below.
  reading_ = true;
  try {
    // An edit still pending on the dataset is discarded, not posted, before the cursor moves.
    if (ds->State() != corvane::dsBrowse) ds->Cancel();
    MoveTo(Index.row());
    ds->Edit();
    field->SetText(Value.toString().toStdString());
    ds->Post();
  } catch (const std::exception& e) {
    lastError_ = QString::fromStdString(e.what());
    // Cancelled while reading_ is still set, so the model does not reload from inside the handler.
    // The flag is cleared before EditFailed, whose listeners may then change the dataset.
    if (ds->State() == corvane::dsEdit || ds->State() == corvane::dsInsert) ds->Cancel();
    reading_ = false;
    pages_.clear();
    emit EditFailed(lastError_);
    return false;
  }
  reading_ = false;
  lastError_.clear();
  // The record may have moved (a changed key); the pages are read again.
  const int count = std::max(0, ds->RecordCount());
  // A different count needs a full reset, as views must learn the new number of rows. With the
  // same count, dataChanged spans the whole table, since one moved record shifts others.
  if (count != rows_) {
    Reload();
  } else {
    pages_.clear();
    emit dataChanged(index(0, 0), index(rows_ - 1, int(fields_.size()) - 1));
  }
  return true;
}

QVariant PagedDatasetTableModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
  if (Role != Qt::DisplayRole) return {};
  // Row numbers count from 1 and come from the position alone, so no page is read for them.
  if (Orientation == Qt::Vertical) return Section + 1;
  TField* field = FieldAt(Section);
  return field ? QVariant(QString::fromStdString(field->DisplayLabel())) : QVariant();
}

TField* PagedDatasetTableModel::FieldAt(int Column) const {
  return Column >= 0 && Column < int(fields_.size()) ? fields_[size_t(Column)] : nullptr;
}

}  // namespace arv
