/*
 * Shows the clients opened by the logic in a grid, searches them as the user types, and copies the
 * chosen ones into the subjects. Key presses on the grid are filtered and sent to the logic, which
 * keeps the search text and moves the table's current record; ShowSearch then brings the grid to
 * that record. OK and a double click both end in CopyChosen, which accepts the dialog after the
 * copy.
 */
#include "app/imports/elenco_soggetti_form.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "app/store/message_boxes.h"
#include "app/ui/dataset_table_model.h"
#include "app/ui/grid_helpers.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

namespace {

// The columns of the list with their captions, in order.
constexpr std::pair<const char*, const char*> kColumns[] = {
    {"CODICEUTENTE", "Codice"},
    {"COGNOME-RAGSOC", "Cognome (o ragione sociale)"},
    {"NOME", "Nome"},
    {"LDIRES", "Città"},
    {"PDIRES", "Prov."},
    {"LSEDELEG", "Sede legale"},
    {"PSEDELEG", "Prov. sede"},
    {"TELABI1", "Telefono abitazione"},
    {"CELLULARE1", "Cellulare"},
    {"TELUFF1", "Telefono ufficio"},
    {"CODFIS", "Codice fiscale"},
    {"FAXUFF", "Fax"},
    {"EMAIL1", "e-mail"},
};

}  // namespace

TElencoSoggettiForm::TElencoSoggettiForm(IAppServices& Services, corvane::TDataSet& Subjects,
                                         const QString& DataFolder, QWidget* Parent)
    : QDialog(Parent), logic_(Services, Subjects, DataFolder) {
  setObjectName(QStringLiteral("ElencoSoggettiForm"));
  setWindowTitle(QString::fromUtf8(kSubjectListCaption));
  logic_.FormShow();
  corvane::TCorvaneTable& clients = logic_.Clients();
  // Fields outside kColumns are hidden before the model is built over the table, so the grid
  // offers just the listed ones.
  for (corvane::TField* field : clients.Fields()) {
    const auto column = std::find_if(std::begin(kColumns), std::end(kColumns), [field](const auto& Column) {
      return field->FieldName() == Column.first;
    });
    field->SetVisible(column != std::end(kColumns));
  }
  model_ = std::make_unique<DatasetTableModel>(&clients);
  for (const auto& [field, caption] : kColumns)
    model_->SetCaption(QString::fromLatin1(field), QString::fromUtf8(caption));

  auto* layout = new QVBoxLayout(this);
  auto* searchRow = new QHBoxLayout();
  searchRow->addWidget(new QLabel(QString::fromUtf8(kSubjectSearchLabel), this));
  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("cxTextEditRICERCAVELOCE"));
  // The box merely displays the search text. Without focus it leaves the keys to the grid, where
  // eventFilter picks them up.
  search_->setReadOnly(true);
  search_->setFocusPolicy(Qt::NoFocus);
  searchRow->addWidget(search_, 1);
  layout->addLayout(searchRow);
  grid_ = NewDataGrid(this);
  grid_->setObjectName(QStringLiteral("cxGridELENCOSOGGETTIDBTableView1"));
  grid_->setModel(model_.get());
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The columns in the list's order, whatever the table's.
  QHeaderView* header = grid_->horizontalHeader();
  // Moving a section changes visual positions but not logical indexes, so visualIndex is asked
  // again at each step. If the table had just NOME and CODICEUTENTE, in that order, CODICEUTENTE
  // would move from 1 to 0 and NOME, now at 1, would stay. A field the table lacks uses up no
  // position.
  int position = 0;
  for (const auto& column : kColumns)
    if (const int logical = model_->ColumnOf(QString::fromLatin1(column.first)); logical >= 0)
      header->moveSection(header->visualIndex(logical), position++);
  FitGridColumns(grid_);
  // setModel gives the grid a new selection model, so this binding and the selectionChanged
  // connection below must come after it.
  BindCurrentRow(*model_, *grid_->selectionModel());
  grid_->installEventFilter(this);
  layout->addWidget(grid_, 1);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  close_ = new QPushButton(QStringLiteral("Chiudi"), this);
  buttons->addWidget(ok_);
  buttons->addWidget(close_);
  layout->addLayout(buttons);
  ok_->setEnabled(false);
  connect(grid_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { ok_->setEnabled(grid_->selectionModel()->hasSelection()); });
  connect(ok_, &QPushButton::clicked, this, [this] { CopyChosen(); });
  connect(close_, &QPushButton::clicked, this, &QDialog::reject);
  connect(grid_, &QAbstractItemView::doubleClicked, this, [this] { CopyChosen(); });
  resize(900, 520);
}

// The grid is a child widget, destroyed by the QObject base after the members model_ and logic_
// are gone, so it must let go of the model here.
TElencoSoggettiForm::~TElencoSoggettiForm() {
  // The grid leaves the clients before they close.
  if (grid_ != nullptr) grid_->setModel(nullptr);
}

// Backspace and single characters from code 32 up go to the search and are consumed. Enter (code
// 13), arrows and Ctrl combinations fall through to the grid's usual handling.
bool TElencoSoggettiForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == grid_ && Event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(Event);
    if (key->key() == Qt::Key_Backspace) {
      ShowSearch(logic_.Backspace());
      return true;
    }
    const QString text = key->text();
    if (text.size() == 1 && text.at(0).unicode() >= 32 && !(key->modifiers() & Qt::ControlModifier)) {
      ShowSearch(logic_.TypeCharacter(text.at(0)));
      return true;
    }
  }
  return QDialog::eventFilter(Watched, Event);
}

// The box is refreshed even when nothing is found; the selection then stays as it was.
void TElencoSoggettiForm::ShowSearch(bool Found) {
  search_->setText(logic_.SearchText());
  if (!Found) return;
  const int row = model_->CurrentRow();
  if (row < 0) return;
  // With no current cell the column is -1, which max turns into 0 so that the index is valid.
  grid_->setCurrentIndex(model_->index(row, std::max(0, grid_->currentIndex().column())));
  SelectFocusedRowOnly(*grid_->selectionModel());
}

// With nothing chosen the dialog stays open. An exception from CopyClients leaves before accept,
// so the dialog is not closed as if the copy had succeeded.
void TElencoSoggettiForm::CopyChosen() {
  // In the order the rows were chosen.
  std::vector<corvane::TBookmark> chosen;
  for (const QModelIndex& row : grid_->selectionModel()->selectedRows()) chosen.push_back(model_->BookmarkAt(row.row()));
  if (chosen.empty()) return;
  logic_.CopyClients(chosen);
  accept();
}

void ShowSubjectList(IAppServices& Services, corvane::TDataSet& Subjects, const QString& DataFolder,
                     QWidget* Parent) {
  TElencoSoggettiForm list(Services, Subjects, DataFolder, Parent);
  list.exec();
}

}  // namespace arv
