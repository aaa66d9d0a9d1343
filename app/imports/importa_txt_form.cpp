/*
 * Runs a wizard over one text source: the type page, then either the delimiter or the fixed-width
 * page, then the field mapping. The controls hold the user's choices until ReadControls copies
 * them into the logic's settings; validateCurrentPage then calls the logic's step for the page,
 * and nextId picks the page that follows. The grids show the logic's own tables through caption
 * models, so no page hands data to another. Exceptions from these steps end in Guarded, which
 * shows the message and keeps the wizard on its page.
 */
#include "app/imports/importa_txt_form.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include "app/store/message_boxes.h"
#include "app/ui/dataset_table_model.h"
#include "app/ui/event_handler_host.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

namespace {

// A grid model whose columns carry the captions given (others their
// field names).
class CaptionModel : public DatasetTableModel {
 public:
  CaptionModel(corvane::TDataSet* DataSet, QHash<QString, QString> Captions)
      : DatasetTableModel(DataSet), captions_(std::move(Captions)) {}
  // Only the visible text of the horizontal header is replaced, looked up by field name. A field
  // without a caption, a section without a field and the other roles fall through to the base
  // class.
  QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override {
    if (Orientation == Qt::Horizontal && Role == Qt::DisplayRole)
      if (const corvane::TField* field = FieldAt(Section)) {
        const auto it = captions_.find(QString::fromStdString(field->FieldName()));
        if (it != captions_.end()) return *it;
      }
    return DatasetTableModel::headerData(Section, Orientation, Role);
  }

 private:
  QHash<QString, QString> captions_;
};

// Shows only the columns named Names (all when empty), Width pixels wide,
// also after the model's table is made again.
void ShowColumns(QTableView* View, DatasetTableModel* Model, const QStringList& Names, int Width = 100) {
  // Captures copies, since it runs again after ShowColumns has returned. With Names holding just
  // RIGA the other columns are hidden, also one without a field. The view must have its model by
  // now, as these calls act on existing header sections.
  const auto apply = [View, Model, Names, Width] {
    for (int c = 0; c < Model->columnCount(); ++c) {
      const corvane::TField* field = Model->FieldAt(c);
      const bool shown = Names.isEmpty() || (field && Names.contains(QString::fromStdString(field->FieldName())));
      View->setColumnHidden(c, !shown);
      if (shown) View->setColumnWidth(c, Width);
    }
  };
  QObject::connect(Model, &QAbstractItemModel::modelReset, View, apply);
  apply();
}

// The width column: an edit goes through the logic, which rebuilds the split.
class WidthDelegate : public QStyledItemDelegate {
 public:
  WidthDelegate(std::function<void(const QModelIndex& Index, const QString& Text)> Set, QObject* Parent)
      : QStyledItemDelegate(Parent), set_(std::move(Set)) {}
  // The base class is not called, so nothing is written to the model directly. An editor that is
  // not a line edit changes nothing.
  void setModelData(QWidget* Editor, QAbstractItemModel*, const QModelIndex& Index) const override {
    if (auto* edit = qobject_cast<QLineEdit*>(Editor)) set_(Index, edit->text());
  }

 private:
  std::function<void(const QModelIndex&, const QString&)> set_;
};

// The destination column: a fixed list, its first entry empty.
class DestinationDelegate : public QStyledItemDelegate {
 public:
  DestinationDelegate(TextImportLogic& Logic, QObject* Parent) : QStyledItemDelegate(Parent), logic_(Logic) {}
  QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* combo = new QComboBox(Parent);
    combo->setObjectName(QStringLiteral("cxComboBoxDESTINAZIONE"));
    combo->addItems(logic_.DestinationChoices());
    return combo;
  }
  void setEditorData(QWidget* Editor, const QModelIndex& Index) const override {
    auto* combo = static_cast<QComboBox*>(Editor);
    // findText gives -1 for a text that is not in the list; max turns that into 0, so the first
    // entry is shown instead of none.
    combo->setCurrentIndex(std::max(0, int(combo->findText(Index.data(Qt::EditRole).toString()))));
  }
  void setModelData(QWidget* Editor, QAbstractItemModel*, const QModelIndex& Index) const override {
    logic_.SetDestination(Index.row(), static_cast<QComboBox*>(Editor)->currentText());
  }

 private:
  TextImportLogic& logic_;
};

QWizardPage* NewPage(const char* Name, const char* Title) {
  auto* page = new QWizardPage;
  page->setObjectName(QLatin1String(Name));
  page->setTitle(QString::fromUtf8(Title));
  return page;
}

}  // namespace

TImportaTXTForm::TImportaTXTForm(AppContext& Context, IAppServices& Services, const QString& Source,
                                 corvane::TDataSet& Destination, const QString& DestinationTable, QWidget* Parent)
    : QWizard(Parent), services_(Services), logic_(Context, Services, Source, Destination, DestinationTable) {
  setObjectName(QStringLiteral("ImportaTXTForm"));
  setWindowTitle(QStringLiteral("Importazione guidata testo"));
  setWizardStyle(QWizard::ClassicStyle);
  setOption(QWizard::NoBackButtonOnStartPage);
  setButtonText(QWizard::BackButton, QStringLiteral("&Indietro"));
  setButtonText(QWizard::NextButton, QStringLiteral("A&vanti"));
  setButtonText(QWizard::CancelButton, QStringLiteral("&Annulla"));
  setButtonText(QWizard::FinishButton, QStringLiteral("&Fine"));
  // Comes first: the models below take the addresses of the logic's tables, and the page builders
  // read Settings for their starting values. The builders in turn need the models, which they
  // attach to their grids.
  logic_.FormShow();
  linesModel_ = std::make_unique<CaptionModel>(&logic_.Lines(), QHash<QString, QString>{});
  splitModel_ = std::make_unique<CaptionModel>(&logic_.Split(), QHash<QString, QString>{});
  // Two models look at the same FieldMap table, this one for the widths and the next for the
  // mapping, because the two pages show different columns under different captions.
  widthsModel_ = std::make_unique<CaptionModel>(
      &logic_.FieldMap(), QHash<QString, QString>{{QStringLiteral("NOMECAMPOORIGINE"), QStringLiteral("CAMPO ORIGINE")},
                                                  {QStringLiteral("DIMENSIONE"), QStringLiteral("DIMENSIONE")}});
  mapModel_ = std::make_unique<CaptionModel>(
      &logic_.FieldMap(),
      QHash<QString, QString>{{QStringLiteral("CAMPOORIGINE"), QStringLiteral("CAMPO ORIGINE")},
                              {QStringLiteral("CAMPODESTINAZIONE"), QStringLiteral("CAMPO DESTINAZIONE")}});
  setPage(PageType, BuildTypePage());
  setPage(PageDelimited, BuildDelimitedPage());
  setPage(PageFixed, BuildFixedPage());
  setPage(PageMap, BuildMapPage());
  setStartId(PageType);
  host_ = new EventHandlerHost(Context, Services, this);
  host_->HookSharedProcedures(this);
  resize(760, 560);
}

TImportaTXTForm::~TImportaTXTForm() {
  // The models point into tables that belong to logic_. Detaching them here, before a member is
  // destroyed, means that the order in which the members go does not matter.
  for (auto* model : {linesModel_.get(), splitModel_.get(), widthsModel_.get(), mapModel_.get()})
    model->SetDataSet(nullptr);
}

// Common set-up of the wizard's grids, read-only by default; the width and mapping grids switch
// editing on afterwards. Sorting and moving of columns are off, so rows and columns keep the order
// of the model.
QTableView* TImportaTXTForm::NewPreview(QWidget* Parent, DatasetTableModel* Model) {
  auto* view = new QTableView(Parent);
  view->setModel(Model);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setSortingEnabled(false);
  view->verticalHeader()->hide();
  view->horizontalHeader()->setSectionsMovable(false);
  return view;
}

QWizardPage* TImportaTXTForm::BuildTypePage() {
  QWizardPage* page = NewPage("dxWizardControlPageTIPO", "Tipo dati originali");
  auto* layout = new QVBoxLayout(page);
  types_[0] = new QRadioButton(
      QStringLiteral("Delimitati (con campi separati da caratteri quali virgole o tabulazioni)"), page);
  types_[1] = new QRadioButton(QStringLiteral("Larghezza fissa (con campi allineati in colonne e separati da spazi)"),
                               page);
  types_[int(logic_.Settings.Type)]->setChecked(true);
  layout->addWidget(types_[0]);
  layout->addWidget(types_[1]);
  auto* form = new QFormLayout;
  firstRow_ = new QSpinBox(page);
  firstRow_->setObjectName(QStringLiteral("cxSpinEditRIGA"));
  // A spin box clamps to its range: a FirstRow of 0 would show as 1, and ReadControls would store
  // that 1 back.
  firstRow_->setRange(1, 100000);
  firstRow_->setValue(logic_.Settings.FirstRow);
  columns_ = new QSpinBox(page);
  columns_->setObjectName(QStringLiteral("cxSpinEditCOLONNE"));
  columns_->setRange(1, 100000);
  columns_->setValue(logic_.Settings.Columns);
  // Set by hand because the radio button was checked before the connection below exists, so its
  // signal is missed. A disabled box is still read by ReadControls.
  columns_->setEnabled(logic_.Settings.Type == TextImportType::FixedWidth);
  firstRow_->setMaximumWidth(120);
  columns_->setMaximumWidth(120);
  form->addRow(QStringLiteral("Inizia ad importare alla riga:"), firstRow_);
  form->addRow(QStringLiteral("Numero colonne:"), columns_);
  layout->addLayout(form);
  connect(types_[1], &QRadioButton::toggled, columns_, &QWidget::setEnabled);
  layout->addWidget(new QLabel(QStringLiteral("Anteprima dati"), page));
  QTableView* preview = NewPreview(page, linesModel_.get());
  preview->setObjectName(QStringLiteral("cxGridANTEPRIMA"));
  ShowColumns(preview, linesModel_.get(), {QStringLiteral("RIGA")});
  preview->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(preview, 1);
  return page;
}

QWizardPage* TImportaTXTForm::BuildDelimitedPage() {
  QWizardPage* page = NewPage("dxWizardControlPageDELIMITATI", "Delimitatori");
  auto* layout = new QVBoxLayout(page);
  auto* group = new QGroupBox(QStringLiteral("Delimitatori"), page);
  auto* row = new QHBoxLayout(group);
  // The position of a caption is the TextDelimiter value it stands for, both here and in
  // ReadControls, so the order must match the enum; position 4 is Other, which alone enables the
  // text box.
  const char* captions[] = {"Tabulazione", "Virgola", "Punto e virgola", "Spazio", "Altro"};
  for (int i = 0; i < 5; ++i) {
    delimiters_[i] = new QRadioButton(QString::fromLatin1(captions[i]), group);
    row->addWidget(delimiters_[i]);
    // Switching from one button to another fires toggled twice, once with false. Acting only on
    // true rebuilds the split once.
    connect(delimiters_[i], &QRadioButton::toggled, this, [this](bool On) {
      if (On) SplitChanged();
    });
  }
  // This fires toggled and reaches SplitChanged before other_ and qualifier_ are made. The call
  // returns there at once, because the wizard has not started and currentId is not PageDelimited.
  delimiters_[int(logic_.Settings.Delimiter)]->setChecked(true);
  other_ = new QLineEdit(group);
  other_->setObjectName(QStringLiteral("cxTextEditALTRO"));
  other_->setMaximumWidth(60);
  other_->setEnabled(logic_.Settings.Delimiter == TextDelimiter::Other);
  connect(delimiters_[4], &QRadioButton::toggled, other_, &QWidget::setEnabled);
  connect(other_, &QLineEdit::textChanged, this, [this] { SplitChanged(); });
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Delimitatore di testo:"), other_);
  qualifier_ = new QComboBox(page);
  qualifier_->setObjectName(QStringLiteral("cxComboBoxQUALIFICATORE"));
  qualifier_->addItems({QStringLiteral("\""), QStringLiteral("'"), QStringLiteral("NESSUNO")});
  qualifier_->setCurrentIndex(int(logic_.Settings.Qualifier));
  connect(qualifier_, &QComboBox::currentIndexChanged, this, [this] { SplitChanged(); });
  form->addRow(QStringLiteral("Qualificatore di testo:"), qualifier_);
  layout->addWidget(group);
  layout->addLayout(form);
  splitPreview_ = NewPreview(page, splitModel_.get());
  splitPreview_->setObjectName(QStringLiteral("cxGridDELIMITATI"));
  ShowColumns(splitPreview_, splitModel_.get(), {});
  layout->addWidget(splitPreview_, 1);
  return page;
}

QWizardPage* TImportaTXTForm::BuildFixedPage() {
  QWizardPage* page = NewPage("dxWizardControlPageLARGHEZZAFISSA", "Larghezza fissa");
  auto* layout = new QHBoxLayout(page);
  QTableView* widths = NewPreview(page, widthsModel_.get());
  widths->setObjectName(QStringLiteral("cxGridCAMPI"));
  widths->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
  ShowColumns(widths, widthsModel_.get(), {QStringLiteral("NOMECAMPOORIGINE"), QStringLiteral("DIMENSIONE")}, 120);
  widths->setItemDelegate(new WidthDelegate(
      [this](const QModelIndex& Index, const QString& Text) {
        // Only the widths are edited; the column names stay.
        if (Index.column() == widthsModel_->ColumnOf(QStringLiteral("DIMENSIONE")))
          Guarded([&] { logic_.SetColumnWidth(Index.row(), Text); });
      },
      widths));
  widths->setMaximumWidth(300);
  QTableView* preview = NewPreview(page, splitModel_.get());
  preview->setObjectName(QStringLiteral("cxGridLARGHEZZAFISSA"));
  ShowColumns(preview, splitModel_.get(), {});
  layout->addWidget(widths);
  layout->addWidget(preview, 1);
  return page;
}

QWizardPage* TImportaTXTForm::BuildMapPage() {
  QWizardPage* page = NewPage("dxWizardControlPageCAMPI", "Associazione campi");
  auto* layout = new QVBoxLayout(page);
  mapGrid_ = NewPreview(page, mapModel_.get());
  mapGrid_->setObjectName(QStringLiteral("cxGridASSOCIAZIONE"));
  mapGrid_->setEditTriggers(QAbstractItemView::AllEditTriggers);
  ShowColumns(mapGrid_, mapModel_.get(), {QStringLiteral("CAMPOORIGINE"), QStringLiteral("CAMPODESTINAZIONE")}, 220);
  mapGrid_->setItemDelegate(new DestinationDelegate(logic_, mapGrid_));
  mapGrid_->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(mapGrid_, 1);
  return page;
}

// Copies the controls of the type and delimiter pages together, whichever page is current. Widths
// and destinations are not read here, because their delegates hand them to the logic at each edit.
void TImportaTXTForm::ReadControls() {
  logic_.Settings.Type = types_[1]->isChecked() ? TextImportType::FixedWidth : TextImportType::Delimited;
  logic_.Settings.FirstRow = firstRow_->value();
  logic_.Settings.Columns = columns_->value();
  for (int i = 0; i < 5; ++i)
    if (delimiters_[i] != nullptr && delimiters_[i]->isChecked()) logic_.Settings.Delimiter = TextDelimiter(i);
  if (qualifier_ != nullptr) logic_.Settings.Qualifier = TextQualifier(qualifier_->currentIndex());
  if (other_ != nullptr) logic_.OtherDelimiter = other_->text();
}

void TImportaTXTForm::SplitChanged() {
  // Only once the split exists: the page's controls are set up before.
  if (currentId() != PageDelimited) return;
  ReadControls();
  Guarded([this] { logic_.DelimiterChanged(); });
}

// QWizard by itself goes on to the next higher page id; this override makes the path branch. With
// types_[1] checked the type page leads to PageFixed, otherwise to PageDelimited, and both lead to
// PageMap. The -1 makes PageMap the final page, where Finish is offered.
int TImportaTXTForm::nextId() const {
  switch (currentId()) {
    case PageType: return types_[1]->isChecked() ? PageFixed : PageDelimited;
    case PageDelimited:
    case PageFixed: return PageMap;
    default: return -1;
  }
}

// QWizard calls this on Next and on Finish and stays on the page when it gets false. The logic's
// step therefore runs before the next page appears, and an exception from logic_.Finish leaves the
// wizard open, so the user can change the mapping and try again.
bool TImportaTXTForm::validateCurrentPage() {
  ReadControls();
  switch (currentId()) {
    case PageType: return Guarded([this] { logic_.NextFromPage1(); });
    case PageDelimited: return Guarded([this] { logic_.NextFromPage2(); });
    case PageFixed: return Guarded([this] { logic_.NextFromPage3(); });
    case PageMap: return Guarded([this] { logic_.Finish(); });
    default: return true;
  }
}

// Turns an exception into a message and a false result. Only types derived from std::exception are
// caught, and their text is read as UTF-8.
bool TImportaTXTForm::Guarded(const std::function<void()>& Run) {
  try {
    Run();
    return true;
  } catch (const std::exception& e) {
    ShowError(services_, QString::fromUtf8(e.what()));
    return false;
  }
}

// Blocks until the wizard closes and returns nothing, so a caller cannot tell from the call
// whether it was finished or cancelled. Destination has to stay alive for the whole run.
void ImportTextWizard(AppContext& Context, IAppServices& Services, const QString& Source,
                      corvane::TDataSet& Destination, const QString& DestinationTable, QWidget* Parent) {
  TImportaTXTForm wizard(Context, Services, Source, Destination, DestinationTable, Parent);
  wizard.exec();
}

}  // namespace arv
