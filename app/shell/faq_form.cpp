/*
 * Lists the FAQ entries in a grid that the search box narrows by title. The entries are copied
 * once into model_, and filter_ sits between it and the grid, so clicked row numbers are filtered
 * rows and must be resolved through filter_. Whether text is typed in the box or on the grid, it
 * reaches the filter through textChanged. Links sit in a hidden column and are passed to
 * OpenFaqLink.
 */
#include "app/shell/faq_form.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include "app/shell/frame_tools.h"
#include "app/store/message_boxes.h"

namespace arv {

TFAQForm::TFAQForm(IAppServices& Services, const QList<FaqEntry>& Entries, QWidget* Parent)
    : QDialog(Parent), services_(Services) {
  setObjectName(QStringLiteral("FAQForm"));
  setWindowTitle(QStringLiteral("Domande e risposte  / video tutorial"));

  model_ = new QStandardItemModel(0, 4, this);
  const QIcon video = style()->standardIcon(QStyle::SP_MediaPlay);
  const QIcon sheet = style()->standardIcon(QStyle::SP_FileIcon);
  for (const FaqEntry& e : Entries) {
    auto* icon = new QStandardItem(e.Icon == u"V" ? video : sheet, QString());
    // The code is kept as data because the cell shows only an icon; any code other than V gets the
    // file icon.
    icon->setData(e.Icon, Qt::UserRole);
    auto* preview = new QStandardItem(e.Preview);
    QFont link = preview->font();
    link.setUnderline(true);
    preview->setFont(link);
    preview->setForeground(QColor(0x1F, 0x4E, 0x8C));
    // The order of the items must match the column constants of the header.
    model_->appendRow({icon, new QStandardItem(e.Title), preview, new QStandardItem(e.Link)});
  }
  filter_ = new QSortFilterProxyModel(this);
  filter_->setSourceModel(model_);
  filter_->setFilterKeyColumn(kTitleColumn);
  filter_->setFilterCaseSensitivity(Qt::CaseInsensitive);

  auto* searchLabel = new QLabel(QStringLiteral("Cerca tra le FAQ"), this);
  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("edtCerca"));
  search_->setPlaceholderText(QStringLiteral("Digita un termine di ricerca (es. \"sismabonus\")"));
  // textEdited fires for user edits only, so the setText below does not call this handler again.
  // setText moves the cursor to the end, hence the restore: typing c inside ABD gives ABcD with
  // the cursor at 3, then ABCD with the cursor still at 3.
  connect(search_, &QLineEdit::textEdited, this, [this](const QString& Text) {
    const QString upper = Text.toUpper();
    if (upper != Text) {
      const int cursor = search_->cursorPosition();
      search_->setText(upper);
      search_->setCursorPosition(cursor);
    }
  });
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& Text) { SearchChanged(Text); });

  grid_ = new QTableView(this);
  grid_->setObjectName(QStringLiteral("cxGridFAQ"));
  grid_->setModel(filter_);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionMode(QAbstractItemView::NoSelection);
  grid_->horizontalHeader()->hide();
  grid_->verticalHeader()->hide();
  grid_->setShowGrid(false);
  // Column settings come after setModel, because the header has no sections to hide or stretch
  // before that.
  grid_->setColumnHidden(kLinkColumn, true);
  grid_->setColumnWidth(kIconColumn, 28);
  grid_->horizontalHeader()->setSectionResizeMode(kTitleColumn, QHeaderView::Stretch);
  grid_->setColumnWidth(kPreviewColumn, 220);
  grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Without mouse tracking the view emits entered only while a button is pressed, and the hand
  // cursor would not follow the pointer.
  grid_->setMouseTracking(true);
  grid_->installEventFilter(this);
  connect(grid_, &QTableView::clicked, this, [this](const QModelIndex& Index) {
    if (Index.column() == kPreviewColumn) PreviewClicked(Index.row());
  });
  connect(grid_, &QTableView::entered, this, [this](const QModelIndex& Index) {
    grid_->viewport()->setCursor(Index.column() == kPreviewColumn ? Qt::PointingHandCursor : Qt::ArrowCursor);
  });
  // A child of the viewport and in no layout, so it lies over the rows and SearchChanged has to
  // size it.
  noData_ = new QLabel(QString::fromUtf8(kFaqNoData), grid_->viewport());
  noData_->setAlignment(Qt::AlignCenter);

  const QString area = QStringLiteral("https://") + WebHost() + QStringLiteral("/arvenia_superbonus/faq/");
  auto* areaLink = new QLabel(QStringLiteral("<a href=\"#\">Visualizza area FAQ su ") + WebHost().toHtmlEscaped() +
                                  QStringLiteral("</a>"),
                              this);
  // The link's own target is a mere placeholder; the address comes from area, captured by value
  // because the click happens after the constructor has returned.
  connect(areaLink, &QLabel::linkActivated, this, [this, area] { OpenFaqLink(services_, area); });
  auto* chiudi = new QPushButton(QStringLiteral("Chiudi"), this);
  connect(chiudi, &QPushButton::clicked, this, &QDialog::reject);

  auto* top = new QHBoxLayout;
  top->addWidget(searchLabel);
  top->addWidget(search_, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(areaLink);
  bottom->addStretch(1);
  bottom->addWidget(chiudi);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(grid_, 1);
  layout->addLayout(bottom);
  resize(640, 460);
  // Applies the empty filter once, so that an empty list shows the no-data label from the start.
  SearchChanged(QString());
  grid_->setFocus();
}

void TFAQForm::SearchChanged(const QString& Text) {
  // The text is matched literally, so a typed dot or bracket is no pattern, and an empty text lets
  // all rows through.
  filter_->setFilterFixedString(Text);
  noData_->setVisible(filter_->rowCount() == 0);
  // The viewport can still be small before the first layout, so the label gets at least 400 by 60:
  // a viewport of 98 by 28 gives 400 by 60, one of 620 by 380 is used as it is.
  noData_->resize(grid_->viewport()->size().expandedTo(QSize(400, 60)));
}

void TFAQForm::PreviewClicked(int Row) {
  // Row counts visible rows: if the filter leaves source rows 2 and 5, Row 1 opens the link of
  // source row 5.
  OpenFaqLink(services_, filter_->index(Row, kLinkColumn).data().toString());
}

bool TFAQForm::eventFilter(QObject* Watched, QEvent* Event) {
  // A character typed on the grid goes to the search box.
  if (Watched == grid_ && Event->type() == QEvent::KeyPress) {
    const QString text = static_cast<QKeyEvent*>(Event)->text();
    // Arrow keys carry no text and Enter or Backspace carry control characters, so they stay with
    // the grid. A printable character is consumed, which also keeps the grid's own keyboard search
    // from using it.
    if (!text.isEmpty() && text.at(0).isPrint()) {
      // setText does not emit textEdited, so the upper-casing has to be done here.
      search_->setText(search_->text() + text.toUpper());
      return true;
    }
  }
  return QDialog::eventFilter(Watched, Event);
}

bool ShowFaq(const AppContext& Context, IAppServices& Services, QWidget* Parent) {
  QList<FaqEntry> entries;
  // A load that succeeds with no entries still opens the window, with the no-data label showing.
  if (!LoadFaq(Context, Services, entries)) return false;
  TFAQForm form(Services, entries, Parent);
  form.exec();
  return true;
}

}  // namespace arv
