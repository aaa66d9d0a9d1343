/*
 * Shows a PropertyGridModel as a two-column tree and edits its values in place. The delegate
 * builds an editor for the row's kind; each change in it goes through commitData and setModelData
 * to the model's setData, and the model's dataChanged then refreshes the open editor and calls
 * LayoutChanged. LayoutChanged runs the owner's hook, which may measure rows by number and set
 * their heights. Row numbers index a cached list of names in tree order, rebuilt after rows are
 * added, removed, moved or reset. The model must be set before the grid connects its own handlers,
 * since those rely on the view having handled the same signal first.
 */
#include "app/ui/property_grid.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTimer>
#include <algorithm>

#include "app/store/italian_format.h"

namespace arv {

namespace {

const QLocale& ItalianLocale() {
  static const QLocale locale(QLocale::Italian, QLocale::Italy);
  return locale;
}

// The boxes of a check group side by side; Delete clears them.
class CheckGroupEditor : public QWidget {
 public:
  CheckGroupEditor(const QStringList& Captions, QWidget* Parent) : QWidget(Parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(PropertyGrid::kCellMargin, 0, PropertyGrid::kCellMargin, 0);
    for (const QString& caption : Captions) {
      auto* box = new QCheckBox(caption, this);
      box->setObjectName(caption);
      boxes_.push_back(box);
      layout->addWidget(box, 1);
      connect(box, &QCheckBox::toggled, this, [this] {
        if (OnChanged) OnChanged();
      });
    }
  }
  // One character per box in caption order: three boxes with the first and last ticked give "101".
  QString States() const {
    QString s;
    for (const QCheckBox* b : boxes_) s += b->isChecked() ? u'1' : u'0';
    return s;
  }
  // Boxes beyond the end of States are cleared, so "10" on three boxes leaves only the first
  // ticked and an empty string clears them all. Each box is blocked on its own because blocking
  // the group would not silence the boxes; without it, loading a value would post it back once per
  // box.
  void SetStates(const QString& States) {
    for (size_t i = 0; i < boxes_.size(); ++i) {
      const QSignalBlocker block(boxes_[i]);
      boxes_[i]->setChecked(qsizetype(i) < States.size() && States[qsizetype(i)] == u'1');
    }
  }
  std::function<void()> OnChanged;

 protected:
  void keyPressEvent(QKeyEvent* Event) override {
    // SetStates is silent, so the change is reported here by hand. Clearing three ticked boxes
    // thus posts "000" once rather than three partial states.
    if (Event->key() == Qt::Key_Delete) {
      SetStates(QString());
      if (OnChanged) OnChanged();
      return;
    }
    QWidget::keyPressEvent(Event);
  }

 private:
  std::vector<QCheckBox*> boxes_;
};

// A date editor whose calendar drops down as soon as it shows.
class DatePopupEditor : public QDateEdit {
 public:
  explicit DatePopupEditor(QWidget* Parent) : QDateEdit(Parent) {
    // Must come first: calendarWidget() returns null until the calendar pop-up is enabled.
    setCalendarPopup(true);
    setLocale(ItalianLocale());
    setDisplayFormat(ItalianFormat::ShortDateFormat());
    calendarWidget()->setLocale(ItalianLocale());
  }
  void ShowCalendar() {
    QWidget* popup = calendarWidget()->window();
    // The calendar is moved through its window. Were that the window holding this editor, the move
    // below would shift the whole form.
    if (popup == window()) return;
    popup->move(mapToGlobal(QPoint(0, height())));
    popup->show();
    calendarWidget()->setFocus();
  }

 protected:
  void showEvent(QShowEvent* Event) override {
    QDateEdit::showEvent(Event);
    // Deferred to the next pass of the event loop, so that the editor has its place on screen
    // before the calendar is positioned under it. With this as context the call is dropped if the
    // editor is destroyed first.
    QTimer::singleShot(0, this, [this] { ShowCalendar(); });
  }
};

}  // namespace

// Creates, fills, reads and places the editors, and paints both columns. The grid owns it as its
// parent, so the reference to the grid stays valid for the delegate's life.
class PropertyGrid::Delegate : public QStyledItemDelegate {
 public:
  explicit Delegate(PropertyGrid& Grid) : QStyledItemDelegate(&Grid), grid_(Grid) {}

  QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem&, const QModelIndex& Index) const override {
    const QString name = grid_.model_.NameOf(Index);
    const GridRowEditor& e = grid_.model_.Editor(name);
    // createEditor is const but commitData is a signal of a non-const object, so the connections
    // below need this cast. The signal makes the view call setModelData while the editor stays
    // open.
    auto* self = const_cast<Delegate*>(this);
    switch (e.Kind) {
      case GridEditorKind::Memo: {
        auto* editor = new QPlainTextEdit(Parent);
        connect(editor, &QPlainTextEdit::textChanged, self, [self, editor] { emit self->commitData(editor); });
        return editor;
      }
      case GridEditorKind::Date: {
        auto* editor = new DatePopupEditor(Parent);
        connect(editor, &QDateEdit::dateChanged, self, [self, editor] { emit self->commitData(editor); });
        return editor;
      }
      case GridEditorKind::Float: {
        auto* editor = new QDoubleSpinBox(Parent);
        editor->setButtonSymbols(QAbstractSpinBox::NoButtons);
        editor->setLocale(ItalianLocale());
        editor->setGroupSeparatorShown(true);
        // Two decimals are also the precision stored: the spin box rounds to them, so 1,239
        // becomes 1,24.
        editor->setDecimals(2);
        // The default range of 0 to 99,99 would clamp ordinary amounts and refuse negative ones.
        editor->setRange(-1e15, 1e15);
        // A zero step keeps the arrow keys and the mouse wheel from changing the number.
        editor->setSingleStep(0);
        connect(editor, &QDoubleSpinBox::valueChanged, self, [self, editor] { emit self->commitData(editor); });
        return editor;
      }
      case GridEditorKind::CheckGroup: {
        auto* editor = new CheckGroupEditor(e.CheckCaptions, Parent);
        // A persistent editor is opened without regard to the item's flags, so the boxes must be
        // disabled here when the row cannot be edited.
        editor->setEnabled(grid_.model_.flags(Index) & Qt::ItemIsEditable);
        editor->OnChanged = [self, editor] { emit self->commitData(editor); };
        return editor;
      }
      default: {
        auto* editor = new QLineEdit(Parent);
        // A MaxLength of 0 means no limit and must not reach setMaxLength, which would then accept
        // no text at all.
        if (e.Kind == GridEditorKind::Text && e.MaxLength > 0) editor->setMaxLength(e.MaxLength);
        const bool upper = e.Kind == GridEditorKind::Text && e.UpperCase;
        connect(editor, &QLineEdit::textEdited, self, [self, editor, upper](const QString& Text) {
          if (upper && Text != Text.toUpper()) {
            const int at = editor->cursorPosition();
            // setText does not emit textEdited, so this handler is not entered again. It does move
            // the cursor to the end, hence the saved position: typing "b" inside "AC" leaves the
            // cursor after the new "B".
            editor->setText(Text.toUpper());
            editor->setCursorPosition(at);
          }
          emit self->commitData(editor);
        });
        return editor;
      }
    }
  }

  // Runs when an editor opens and again after each dataChanged for its cell, including those its
  // own typing caused. Signals are blocked so that loading a value never posts it. Text is
  // replaced only when it differs, because a replacement would move the cursor under the user's
  // hands.
  void setEditorData(QWidget* Editor, const QModelIndex& Index) const override {
    const QVariant value = Index.data(Qt::EditRole);
    const QSignalBlocker block(Editor);
    if (auto* memo = qobject_cast<QPlainTextEdit*>(Editor)) {
      if (memo->toPlainText() != value.toString()) memo->setPlainText(value.toString());
    } else if (auto* date = qobject_cast<QDateEdit*>(Editor)) {
      const QDate d = value.toDate();
      // A Null date shows today as a starting point. The signal is blocked, so the model keeps
      // Null until another date is chosen or the editor is committed.
      date->setDate(d.isValid() ? d : QDate::currentDate());
    } else if (auto* spin = qobject_cast<QDoubleSpinBox*>(Editor)) {
      // While the user types, an equal value is left alone so that the partly typed text is not
      // reformatted. Without focus it is set anyway, which brings the text back to its standard
      // form.
      if (spin->value() != value.toDouble() || !spin->hasFocus()) spin->setValue(value.toDouble());
    } else if (auto* line = qobject_cast<QLineEdit*>(Editor)) {
      if (line->text() != value.toString()) line->setText(value.toString());
    } else if (auto* group = dynamic_cast<CheckGroupEditor*>(Editor)) {
      group->SetStates(value.toString());
      group->setEnabled(grid_.model_.flags(Index) & Qt::ItemIsEditable);
    }
  }

  void setModelData(QWidget* Editor, QAbstractItemModel* Model, const QModelIndex& Index) const override {
    QVariant value;
    if (auto* memo = qobject_cast<QPlainTextEdit*>(Editor))
      value = memo->toPlainText();
    else if (auto* date = qobject_cast<QDateEdit*>(Editor))
      value = date->date();
    else if (auto* spin = qobject_cast<QDoubleSpinBox*>(Editor))
      value = spin->value();
    else if (auto* line = qobject_cast<QLineEdit*>(Editor))
      value = line->text();
    else if (auto* group = dynamic_cast<CheckGroupEditor*>(Editor))
      value = group->States();
    // Equal values stop here, so a commit that changes nothing, such as one made when the editor
    // closes, does not run the model's hooks again.
    if (Model->data(Index, Qt::EditRole) == value) return;
    // The model refuses read-only rows; the editor then goes back to the stored value instead of
    // showing one that was not kept.
    if (!Model->setData(Index, value, Qt::EditRole)) setEditorData(Editor, Index);
  }

  void updateEditorGeometry(QWidget* Editor, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    const GridRowEditor& e = grid_.model_.Editor(grid_.model_.NameOf(Index));
    if (e.Kind == GridEditorKind::Memo) {
      // The memo overlaps its neighbours rather than enlarging the row: with the default width, a
      // row 20 pixels high gets an editor of 400 by 120. Raising it keeps it above the other
      // editors, such as the check boxes of the rows below.
      Editor->setGeometry(QRect(Option.rect.topLeft(), QSize(e.PopupWidth, std::max(Option.rect.height(), 120))));
      Editor->raise();
      return;
    }
    Editor->setGeometry(Option.rect);
  }

  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    const QVariant height = Index.data(Qt::SizeHintRole);
    const QSize base = QStyledItemDelegate::sizeHint(Option, Index);
    // Without a set height the row takes its natural size. A set height of 30 is used as it is,
    // while 0 becomes one line of the current font, so a row never collapses.
    if (!height.isValid()) return base;
    const int h = height.toSize().height();
    return {base.width(), h > 0 ? h : QFontMetrics(Option.font).lineSpacing()};
  }

  void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    const QString name = grid_.model_.NameOf(Index);
    const bool category = grid_.model_.IsCategoryRow(name);
    if (Index.column() == 0) {
      PaintCaption(Painter, Option, Index, name, category);
      return;
    }
    QStyleOptionViewItem option = Option;
    // Filled before the base class paints, so that the value's text lands on top of the
    // background.
    if (grid_.model_.Editor(name).ReadOnlyStyle) Painter->fillRect(option.rect, option.palette.color(QPalette::ToolTipBase));
    if (grid_.model_.Editor(name).Kind == GridEditorKind::CheckGroup) option.text.clear();
    QStyledItemDelegate::paint(Painter, option, Index);
    Painter->save();
    Painter->setPen(option.palette.color(QPalette::Midlight));
    Painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    Painter->restore();
  }

 private:
  // Without a hook, draws the fill, the lines and the caption itself. With one, passes it the
  // geometry, font and colours, and falls back to the standard painting when it leaves handled
  // false.
  void PaintCaption(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index,
                    const QString& Name, bool Category) const {
    QStyleOptionViewItem option = Option;
    initStyleOption(&option, Index);
    const QColor background = Category ? option.palette.color(QPalette::Mid).lighter(130)
                                       : option.palette.color(QPalette::Button);
    const auto drawDefaultLines = [&] {
      Painter->setPen(option.palette.color(QPalette::Mid));
      Painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
      if (!Category) Painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    };
    const auto drawDefault = [&] {
      Painter->fillRect(option.rect, background);
      drawDefaultLines();
    };
    if (!grid_.OnDrawRowHeader) {
      drawDefault();
      option.backgroundBrush = Qt::NoBrush;
      if (Category) option.font.setBold(true);
      QStyledItemDelegate::paint(Painter, option, Index);
      return;
    }
    VerticalGridHeaderInfo info;
    info.Bounds = option.rect;
    info.CaptionRect = option.rect.adjusted(kCellMargin, 0, -kCellMargin, 0);
    info.Caption = grid_.model_.Caption(Name);
    info.Font = grid_.font();
    info.Font.setBold(Category);
    info.Background = background;
    info.TextColor = option.palette.color(QPalette::ButtonText);
    // Captures locals by reference, so the hook may call it only while it runs and must not keep
    // it. The painter's state is saved around it, leaving the hook's own pen untouched.
    info.DrawDefault = [&] {
      Painter->save();
      drawDefault();
      Painter->restore();
    };
    bool handled = false;
    grid_.OnDrawRowHeader(*Painter, info, handled);
    if (!handled) QStyledItemDelegate::paint(Painter, option, Index);
    // The caption's fill may cover the grid lines.
    Painter->save();
    drawDefaultLines();
    Painter->restore();
  }

  PropertyGrid& grid_;
};

PropertyGrid::PropertyGrid(QWidget* Parent) : QTreeView(Parent), delegate_(new Delegate(*this)) {
  // Connects the view's own slots first, so on a reset the view has already dropped its spans,
  // expanded rows and open editors when the handler below puts them back. It also creates the
  // selection model used at the end of this constructor.
  setModel(&model_);
  setItemDelegate(delegate_);
  setHeaderHidden(true);
  setUniformRowHeights(false);
  setWordWrap(true);
  setAllColumnsShowFocus(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                  QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  header()->setStretchLastSection(true);
  header()->setSectionResizeMode(0, QHeaderView::Interactive);
  setColumnWidth(0, 220);
  setIndentation(14);
  connect(&model_, &QAbstractItemModel::rowsInserted, this, &PropertyGrid::RowsAdded);
  const auto dirty = [this] {
    rowsDirty_ = true;
    LayoutChanged();
  };
  connect(&model_, &QAbstractItemModel::rowsRemoved, this, dirty);
  connect(&model_, &QAbstractItemModel::rowsMoved, this, [this, dirty] {
    // A moved category keeps spanning both columns.
    for (const QString& name : model_.RowNames())
      if (model_.IsCategoryRow(name)) {
        const QModelIndex at = model_.IndexOf(name);
        setFirstColumnSpanned(at.row(), at.parent(), true);
      }
    dirty();
  });
  // A reset (a whole tree built inside one model update) prepares every row
  // as its insertion would have.
  connect(&model_, &QAbstractItemModel::modelReset, this, [this, dirty] {
    for (const QString& name : model_.RowNames()) {
      const QModelIndex at = model_.IndexOf(name);
      PrepareRow(at);
      if (at.parent().isValid()) expand(at.parent());
    }
    dirty();
  });
  connect(&model_, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex&, const QModelIndex&, const QList<int>& Roles) {
            // A change of the size hint alone comes from SetRowHeight. Passing it on would make
            // every height set by a layout ask for another layout.
            if (Roles.size() == 1 && Roles.front() == Qt::SizeHintRole) return;
            LayoutChanged();
          });
  connect(header(), &QHeaderView::sectionResized, this, [this] { LayoutChanged(); });
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& Current) {
    // Also runs when the focus moves between the two columns of one row, with the same name; the
    // name is empty when no row is current.
    if (OnFocusedRowChanged) OnFocusedRowChanged(model_.NameOf(Current));
  });
}

PropertyGrid::~PropertyGrid() = default;

void PropertyGrid::RowsAdded(const QModelIndex& Parent, int First, int Last) {
  rowsDirty_ = true;
  for (int row = First; row <= Last; ++row) PrepareRow(model_.index(row, 0, Parent));
  // A row of either type can have children, but PrepareRow expands only categories, so the parent
  // is opened here.
  if (Parent.isValid()) expand(Parent);
  LayoutChanged();
}

void PropertyGrid::PrepareRow(const QModelIndex& At) {
  const QString name = model_.NameOf(At);
  if (model_.IsCategoryRow(name)) {
    setFirstColumnSpanned(At.row(), At.parent(), true);
    expand(At);
  } else if (model_.Editor(name).Kind == GridEditorKind::CheckGroup) {
    openPersistentEditor(model_.index(At.row(), 1, At.parent()));
  }
}

// The model's change signal covers top-level rows only, so editors open on nested rows, above all
// the live check boxes, are found by name and switched here. A row with its own ReadOnly flag
// stays disabled when the mode is lifted.
void PropertyGrid::SetReadOnly(bool Value) {
  model_.SetReadOnly(Value);
  for (const QString& name : model_.RowNames())
    if (QWidget* editor = indexWidget(model_.IndexOf(name, 1))) editor->setEnabled(!Value && !model_.Editor(name).ReadOnly);
}

void PropertyGrid::SetHeaderWidth(int Width) {
  setColumnWidth(0, Width);
  // Called directly because setting the width the column already has raises no resize signal.
  LayoutChanged();
}

QString PropertyGrid::FocusedRowName() const { return model_.NameOf(currentIndex()); }

void PropertyGrid::SetFocusedRow(const QString& Name) {
  const QModelIndex at = model_.IndexOf(Name);
  if (!at.isValid()) return;
  setCurrentIndex(at);
  scrollTo(at);
}

// Does nothing inside an update bracket or while the hook is running. A hook that brackets its
// SetRowHeight calls ends in EndUpdate, which comes back here; laying_ stops that recursion.
void PropertyGrid::LayoutChanged() {
  if (updates_ > 0 || laying_ || !OnLayoutChanged) return;
  laying_ = true;
  // Clears the flag on every way out, an exception from the hook included; otherwise no later
  // layout would run.
  struct Reset {
    bool& Flag;
    ~Reset() { Flag = false; }
  } reset{laying_};
  OnLayoutChanged(*this);
}

void PropertyGrid::BeginUpdate() {
  if (updates_++ == 0) setUpdatesEnabled(false);
}

// Only the outermost call acts: after two BeginUpdate calls the first EndUpdate just lowers the
// count. The items are laid out before the hook runs, so it sees current geometry. Each call needs
// its own BeginUpdate.
void PropertyGrid::EndUpdate() {
  if (--updates_ > 0) return;
  setUpdatesEnabled(true);
  doItemsLayout();
  LayoutChanged();
}

// Row numbers count collapsed rows too. A number out of range gives an empty name, for which the
// model's getters return their empty defaults, so the callers below need no checks of their own.
QString PropertyGrid::NameAt(int Row) const {
  if (rowsDirty_) {
    rows_ = model_.RowNames();
    rowsDirty_ = false;
  }
  return Row >= 0 && Row < rows_.size() ? rows_[Row] : QString();
}

// Counts ancestors, so a top-level row has depth 0. The walk ends at the empty name that
// ParentName gives for a top-level row.
int PropertyGrid::Depth(const QString& Name) const {
  int depth = 0;
  for (QString p = model_.ParentName(Name); !p.isEmpty(); p = model_.ParentName(p)) ++depth;
  return depth;
}

int PropertyGrid::RowCount() const {
  // Called only to refresh the cached list before it is counted.
  NameAt(0);
  return int(rows_.size());
}

QString PropertyGrid::RowCaption(int Row) const { return model_.Caption(NameAt(Row)); }
bool PropertyGrid::IsCategoryRow(int Row) const { return model_.IsCategoryRow(NameAt(Row)); }
bool PropertyGrid::RowValueIsNull(int Row) const {
  const QVariant v = model_.Value(NameAt(Row));
  return !v.isValid() || v.isNull();
}
QString PropertyGrid::RowValueText(int Row) const { return model_.DisplayText(NameAt(Row)); }

// Text width left in a caption cell after the indentation and both margins. With a 220-pixel
// column, 14-pixel indentation and a decorated root, an editor row inside one category loses 14 *
// 2 = 28 pixels, leaving 192 less the margins. A category spans both columns, so it starts from
// the viewport's width.
int PropertyGrid::HeaderWidth(int Row) const {
  const QString name = NameAt(Row);
  const int indent = indentation() * (Depth(name) + (rootIsDecorated() ? 1 : 0));
  const int width = model_.IsCategoryRow(name) ? viewport()->width() : columnWidth(0);
  return std::max(0, width - indent - 2 * kCellMargin);
}

int PropertyGrid::ValueWidth(int) const { return std::max(0, columnWidth(1) - 2 * kCellMargin); }

void PropertyGrid::SetRowHeight(int Row, int Height) { model_.SetRowHeight(NameAt(Row), Height); }

void PropertyGrid::keyPressEvent(QKeyEvent* Event) {
  const QString name = FocusedRowName();
  // Handles Delete when the grid itself has the focus; with the focus in a box, CheckGroupEditor
  // does it. Going through setData keeps the read-only checks and hooks in force, and three
  // captions give "000".
  if (Event->key() == Qt::Key_Delete && model_.Editor(name).Kind == GridEditorKind::CheckGroup &&
      !model_.IsCategoryRow(name)) {
    const QString cleared(model_.Editor(name).CheckCaptions.size(), u'0');
    model_.setData(model_.IndexOf(name, 1), cleared, Qt::EditRole);
    return;
  }
  QTreeView::keyPressEvent(Event);
}

void PropertyGrid::resizeEvent(QResizeEvent* Event) {
  // The base class goes first so that the hook measures the new widths.
  QTreeView::resizeEvent(Event);
  LayoutChanged();
}

}  // namespace arv
