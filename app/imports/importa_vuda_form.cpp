/*
 * Builds a two-page wizard-like dialog where the user ticks the subjects, then the properties, to
 * import. A row chosen in a grid moves the cursor of its table through DatasetTableModel, and the
 * model's CurrentRowChanged signal refills the read-only detail below from the current record. The
 * logic owns the tables and decides which page is shown and when the import is finished; the form
 * mirrors that state after each step. The tables must outlive the form, and the destructor
 * detaches the grids before the models go.
 */
#include "app/imports/importa_vuda_form.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "app/imports/import_check_model.h"
#include "app/store/italian_format.h"
#include "app/store/number_texts.h"
#include "app/ui/dataset_table_model.h"
#include "app/ui/grid_helpers.h"
#include "engine/dataset/corvane_table.h"
#include "engine/dataset/field.h"

namespace arv {

namespace {

using Column = DatasetTableModel::GridColumn;

// One name fills the first two members of the column. Captions are read as UTF-8 because some have
// accents: read as Latin-1, the last letter of "Città" would turn into two wrong characters.
Column Bound(const char* Field, const char* Caption) {
  return {QString::fromLatin1(Field), QString::fromLatin1(Field), QString::fromUtf8(Caption)};
}

const std::vector<Column> kSubjectColumns = {
    Bound("IMPORT", ""), Bound("TIPOSOGGETTO", "Tipo soggetto"), Bound("COGNOME-RAGSOC", "Cognome (o ragione sociale)"),
    Bound("NOME", "Nome"), Bound("LDIRES", "Città"), Bound("PDIRES", "Prov."),
};

const std::vector<Column> kPropertyColumns = {
    Bound("IMPORT", ""),       Bound("COMUNE", "Comune"),   Bound("PROVINCIA", "Prov."), Bound("CATASTO", "Catasto"),
    Bound("FOGLIO", "Foglio"), Bound("MAPPALE", "Mappale"), Bound("SUB", "Sub."),
};

using Details = std::vector<std::pair<QString, QString>>;

// The order here is the order of the detail's lines, filled left to right and then down. The list
// is built on the first call, and later calls return the same object.
const Details& SubjectDetails() {
  static const Details details = {
      {"TIPOSOGGETTO", "Tipo soggetto"},
      {"COGNOME-RAGSOC", "Cognome (o ragione sociale)"},
      {"NOME", "Nome"},
      {"SESSO", "Sesso"},
      {"DDINAS", "Data di nascita"},
      {"LDINAS", "Luogo di nascita"},
      {"PDINAS", "Prov. di nascita"},
      {"CODFIS", "Codice fiscale"},
      {"LDIRES", QString::fromUtf8("Città di residenza")},
      {"PDIRES", "Prov. di residenza"},
      {"IDIRES", "Indirizzo"},
      {"NCIVICODIRES", "N. civico"},
      {"CAPDIRES", "CAP"},
  };
  return details;
}

const Details& PropertyDetails() {
  static const Details details = {
      {"COMUNE", "Comune"},   {"PROVINCIA", "Prov."},        {"CATASTO", "Catasto"},
      {"SEZIONE", "Sezione"}, {"ZONA", "Zona censuaria"},    {"FOGLIO", "Foglio"},
      {"MAPPALE", "Mappale"}, {"SUB", "Sub."},               {"CATEGORIA", "Categoria"},
      {"CLASSE", "Classe"},   {"CONSISTENZA", "Consistenza"}, {"RENDITA", "Rendita"},
      {"UBICAZIONE", "Ubicazione"},
  };
  return details;
}

// A code other than 1, 2 or 3 comes back unchanged, so an unexpected value stays visible. The
// grid's cell text and the detail both use this function and so show the same words.
QString SubjectType(const QString& Code) {
  if (Code == QLatin1String("1")) return QStringLiteral("Erede");
  if (Code == QLatin1String("2")) return QStringLiteral("Rinunciatario");
  if (Code == QLatin1String("3")) return QStringLiteral("Altro soggetto");
  return Code;
}

// The detail text of Field on the current record of Table.
QString FieldText(corvane::TDataSet& Table, const QString& Field) {
  corvane::TField* f = Table.FindField(Field.toStdString());
  // Tested before the conversions below, so that a null date or amount leaves its line blank
  // instead of being formatted as a value. A field absent from the table is treated alike.
  if (f == nullptr || f->IsNull()) return {};
  if (Field == QLatin1String("TIPOSOGGETTO")) return SubjectType(QString::fromStdString(f->AsString()));
  if (Field == QLatin1String("DDINAS")) return ItalianFormat::FormatDate(f->AsDateTime());
  if (Field == QLatin1String("RENDITA")) return FormatAmount(FloatFormat::Number, 15, 2, f->AsFloat(), false, false);
  return QString::fromStdString(f->AsString());
}

}  // namespace

// Page 0 of the stack holds the subjects and page 1 the properties. ShowPage, ShowDetail and
// DetailText rely on these numbers, so the pages must be added in this order.
TImportaVudaForm::TImportaVudaForm(VudaImportLogic& Logic, QWidget* Parent) : QDialog(Parent), logic_(Logic) {
  setObjectName(QStringLiteral("ImportaVudaForm"));
  setWindowTitle(QString::fromUtf8(kVudaCaption));
  auto* layout = new QVBoxLayout(this);
  pages_ = new QStackedWidget(this);
  pages_->setObjectName(QStringLiteral("cxPageControlVUDA"));

  subjectsModel_ = std::make_unique<DatasetTableModel>(&Logic.Subjects());
  subjectsModel_->SetColumns(kSubjectColumns);
  // Only the displayed text is replaced; the field keeps its code, which FieldText reads again for
  // the detail.
  subjectsModel_->SetCellText(QStringLiteral("TIPOSOGGETTO"),
                              [](corvane::TDataSet&, const QString& Display) { return SubjectType(Display); });
  pages_->addWidget(NewPage(QStringLiteral("Elenco dei soggetti"), subjectsGrid_, *subjectsModel_,
                            "cxGridSOGGETTIDBTableView1",
                            QStringLiteral("Dettaglio anagrafica del soggetto selezionato"), SubjectDetails(),
                            subjectLines_));
  propertiesModel_ = std::make_unique<DatasetTableModel>(&Logic.Properties());
  propertiesModel_->SetColumns(kPropertyColumns);
  pages_->addWidget(NewPage(QString::fromUtf8("Dati catastali dell'immobile oggetto del contratto"),
                            propertiesGrid_, *propertiesModel_, "cxGridIMMOBILIDBTableView1",
                            QStringLiteral("Dettaglio del mappale/particella selezionata"), PropertyDetails(),
                            propertyLines_));
  layout->addWidget(pages_, 1);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  back_ = new QPushButton(QStringLiteral("<< Indietro"), this);
  back_->setObjectName(QStringLiteral("cxButtonINDIETRO"));
  next_ = new QPushButton(QStringLiteral("Avanti >>"), this);
  next_->setObjectName(QStringLiteral("cxButtonOK"));
  next_->setDefault(true);
  cancel_ = new QPushButton(QStringLiteral("Annulla"), this);
  cancel_->setObjectName(QStringLiteral("cxButtonANNULLA"));
  for (QPushButton* b : {back_, next_, cancel_}) buttons->addWidget(b);
  layout->addLayout(buttons);
  connect(next_, &QPushButton::clicked, this, [this] { Next(); });
  connect(back_, &QPushButton::clicked, this, [this] { Back(); });
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(subjectsModel_.get(), &DatasetTableModel::CurrentRowChanged, this, [this] { ShowDetail(0); });
  connect(propertiesModel_.get(), &DatasetTableModel::CurrentRowChanged, this, [this] { ShowDetail(1); });
  // The first fill is explicit because the signals were connected only just now, after the models
  // and grids were built. ShowPage then takes the starting page and the state of the back button
  // from the logic.
  ShowDetail(0);
  ShowDetail(1);
  ShowPage();
  resize(860, 560);
}

// Members are destroyed before the QDialog base deletes its child widgets, so the grids must let
// go of the models here, while these still exist.
TImportaVudaForm::~TImportaVudaForm() {
  // The grids leave the memory tables before the logic drops them.
  if (subjectsGrid_ != nullptr) subjectsGrid_->setModel(nullptr);
  if (propertiesGrid_ != nullptr) propertiesGrid_->setModel(nullptr);
}

// Grid and Lines are out-parameters: the caller's members receive the new grid and one entry for
// each field, in the order of Fields. Model is captured by reference in the selection handler, so
// it must live as long as the grid uses it.
QWidget* TImportaVudaForm::NewPage(const QString& Title, QTableView*& Grid, DatasetTableModel& Model,
                                   const char* GridName, const QString& DetailTitle, const Details& Fields,
                                   std::vector<DetailLine>& Lines) {
  auto* page = new QWidget(pages_);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  auto* list = new QGroupBox(Title, page);
  auto* listLayout = new QVBoxLayout(list);
  Grid = NewDataGrid(list);
  Grid->setObjectName(QString::fromLatin1(GridName));
  auto* view = new ImportCheckModel(Model, this);
  Grid->setModel(view);
  Grid->setSortingEnabled(false);
  Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid->setSelectionMode(QAbstractItemView::SingleSelection);
  Grid->horizontalHeader()->setStretchLastSection(true);
  FitGridColumns(Grid);
  // Connected after setModel, because that call gives the grid a new selection model and a
  // connection to an earlier one would hear nothing.
  connect(Grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [&Model](const QModelIndex& Current, const QModelIndex&) {
            // Skipping the row that is already current stops a needless move when the selection
            // merely follows the model. The upper bound ignores a row the model no longer has.
            if (Current.isValid() && Current.row() != Model.CurrentRow() && Current.row() < Model.rowCount())
              Model.GoToRow(Current.row());
          });
  listLayout->addWidget(Grid);
  column->addWidget(list, 1);

  auto* detail = new QGroupBox(DetailTitle, page);
  // Two pairs of caption and editor a row.
  auto* form = new QGridLayout(detail);
  // Columns 1 and 3 hold the editors and share the spare width; the captions in 0 and 2 keep their
  // natural size.
  form->setColumnStretch(1, 1);
  form->setColumnStretch(3, 1);
  int at = 0;
  for (const auto& [field, caption] : Fields) {
    auto* editor = new QLineEdit(detail);
    editor->setReadOnly(true);
    editor->setObjectName(QStringLiteral("Detail") + field);
    // The quotient by 2 gives the row and the remainder the pair within it. With at = 3, the
    // caption goes to row 1, column 2 and its editor to column 3; thirteen fields therefore take
    // seven rows, the last one half filled.
    form->addWidget(new QLabel(caption, detail), at / 2, (at % 2) * 2);
    form->addWidget(editor, at / 2, (at % 2) * 2 + 1);
    Lines.push_back({field, editor});
    ++at;
  }
  column->addWidget(detail);
  return page;
}

// Returns the text as displayed, with type, date and amount already formatted, not the raw field
// value. Any Page other than 0 means the properties.
QString TImportaVudaForm::DetailText(int Page, const QString& Field) const {
  for (const DetailLine& line : Page == 0 ? subjectLines_ : propertyLines_)
    if (line.Field == Field) return line.Editor->text();
  return {};
}

void TImportaVudaForm::ShowDetail(int Page) {
  // Both branches are cast to the base class so that the conditional yields one reference type for
  // either table.
  corvane::TDataSet& table = Page == 0 ? static_cast<corvane::TDataSet&>(logic_.Subjects())
                                       : static_cast<corvane::TDataSet&>(logic_.Properties());
  // With a closed or empty table there is no current record to read, so each line is cleared
  // instead of keeping the previous text.
  const bool any = table.Active() && !table.IsEmpty();
  for (const DetailLine& line : Page == 0 ? subjectLines_ : propertyLines_)
    line.Editor->setText(any ? FieldText(table, line.Field) : QString());
}

void TImportaVudaForm::ShowPage() {
  pages_->setCurrentIndex(logic_.Page());
  back_->setEnabled(logic_.BackEnabled());
}

// True means that the import is done and the dialog can close. False covers both the move to the
// properties and a refused insert; ShowPage suits both, since it shows whatever page the logic is
// on.
void TImportaVudaForm::Next() {
  if (logic_.Next()) {
    accept();
    return;
  }
  ShowPage();
}

void TImportaVudaForm::Back() {
  logic_.Back();
  ShowPage();
}

// The result of exec is dropped, so a caller learns the outcome from Logic. The form is destroyed
// before the return, which releases the tables.
void ShowVudaDialog(VudaImportLogic& Logic, QWidget* Parent) {
  TImportaVudaForm form(Logic, Parent);
  form.exec();
}

}  // namespace arv
