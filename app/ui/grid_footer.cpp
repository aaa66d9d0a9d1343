/*
 * Shows one text per column beneath a table view and keeps each text under its column. The footer
 * is a header view over a small model without rows; Refresh asks the owner's function for the
 * texts, stores them in that model and ends with Follow, which copies widths, hidden state and
 * scroll offset from the view. Changes in the view's model lead to Refresh, while resizing and
 * scrolling adjust the geometry alone and read no text.
 */
#include "app/ui/grid_footer.h"

#include <QAbstractTableModel>
#include <QBoxLayout>
#include <QScrollBar>
#include <QTableView>

namespace arv {

// No rows; one header section per column of the view, holding its text.
class GridFooter::Texts : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;
  int rowCount(const QModelIndex& = QModelIndex()) const override { return 0; }
  int columnCount(const QModelIndex& Parent = QModelIndex()) const override {
    return Parent.isValid() ? 0 : int(Values.size());
  }
  QVariant data(const QModelIndex&, int) const override { return {}; }
  QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override {
    if (Orientation != Qt::Horizontal || Section < 0 || Section >= Values.size()) return {};
    if (Role == Qt::DisplayRole) return Values[Section];
    if (Role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
  }
  // A different number of texts resets the model, so that the header rebuilds its sections. With
  // the same number only the captions are announced and the sections keep their widths; an equal
  // list signals nothing.
  void Set(const QStringList& Next) {
    if (Next.size() != Values.size()) {
      beginResetModel();
      Values = Next;
      endResetModel();
    } else if (Next != Values) {
      Values = Next;
      emit headerDataChanged(Qt::Horizontal, 0, int(Values.size()) - 1);
    }
  }
  QStringList Values;
};

GridFooter::GridFooter(QTableView& View, TextOf Text)
    : QHeaderView(Qt::Horizontal, View.parentWidget()), view_(View), texts_(new Texts(this)) {
  setObjectName(View.objectName() + QStringLiteral("Footer"));
  setModel(texts_);
  setSectionsClickable(false);
  setHighlightSections(false);
  setStretchLastSection(false);
  setSectionResizeMode(QHeaderView::Fixed);
  // One line high, as the grid's own header.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setFixedHeight(fontMetrics().height() + 8);
  if (auto* box = qobject_cast<QBoxLayout*>(View.parentWidget() != nullptr ? View.parentWidget()->layout() : nullptr))
    box->insertWidget(box->indexOf(&View) + 1, this);
  QHeaderView* columns = View.horizontalHeader();
  connect(columns, &QHeaderView::sectionResized, this, [this](int Section, int, int Size) {
    // The view's header may already have more sections than the footer until Refresh has run.
    if (Section < count()) resizeSection(Section, Size);
  });
  // The row headers' width changes with the rows.
  connect(View.verticalHeader(), &QHeaderView::geometriesChanged, this, [this] { Follow(); });
  connect(View.horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int Value) { setOffset(Value); });
  QAbstractItemModel* model = View.model();
  connect(model, &QAbstractItemModel::modelReset, this, [this] { Refresh(); });
  connect(model, &QAbstractItemModel::layoutChanged, this, [this] { Refresh(); });
  connect(model, &QAbstractItemModel::rowsInserted, this, [this] { Refresh(); });
  connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { Refresh(); });
  connect(model, &QAbstractItemModel::dataChanged, this, [this] { Refresh(); });
  textOf_ = std::move(Text);
  Refresh();
}

GridFooter::~GridFooter() = default;

QString GridFooter::TextAt(int Column) const { return texts_->Values.value(Column); }

void GridFooter::Refresh() {
  QStringList values;
  const int columns = view_.model() != nullptr ? view_.model()->columnCount() : 0;
  for (int c = 0; c < columns; ++c) values << (textOf_ ? textOf_(c) : QString());
  // The texts go in first: Follow loops over the footer's sections, whose number comes from this
  // list.
  texts_->Set(values);
  Follow();
}

void GridFooter::Follow() {
  // The view's row headers and frame stand left of its columns.
  const int left = view_.frameWidth() + (view_.verticalHeader()->isVisible() ? view_.verticalHeader()->width() : 0);
  setViewportMargins(left, 0, 0, 0);
  QHeaderView* columns = view_.horizontalHeader();
  for (int c = 0; c < count() && c < columns->count(); ++c) {
    // A column hidden in the view reports width 0, so its hidden state is copied along with the
    // width.
    resizeSection(c, columns->sectionSize(c));
    setSectionHidden(c, columns->isSectionHidden(c));
  }
  setOffset(columns->offset());
}

}  // namespace arv
