/*
 * Fills the dossier window's pages with editors when the window is built, then carries page
 * settings out on those widgets. The constructor sets the list columns, wraps the intervention
 * grids and builds the pages around widgets the window already holds, found by object name.
 * Editors reach their fields through one shared binder for each data source. A change of building
 * type, flag, subject nature or document kind goes from the widget's signal to the page logic,
 * which answers through ApplyPageSetting with a component name and a value. Object names are
 * therefore the contract between the two sides: renaming a widget here cuts it off from its
 * settings.
 */
#include "app/dossier/building_pages.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "app/dossier/grid_display_rules.h"
#include "app/dossier/pratica_view.h"
#include "app/store/italian_format.h"
#include "app/store/message_boxes.h"
#include "app/store/pratica_document.h"
#include "app/store/record_helpers.h"
#include "app/ui/dataset_table_model.h"
#include "app/ui/field_binder.h"
#include "app/ui/grid_helpers.h"
#include "app/ui/pratica_window_display.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

namespace {

// Many labels share this object name. That works because ApplyPageSetting searches for it only
// below one item, never from the window.
constexpr const char* kCaptionLabel = "arvCaption";
// Also the stem of the footer label's name: BuildDataPage, UpdateFooter and ApplyPageSetting each
// append "Footer" to it.
constexpr const char* kUnitsView = "cxGridUNITADBTableView1";

// Captions hold letters outside ASCII, as in "unità", so they are decoded as UTF-8; object and
// field names are plain ASCII and go through fromLatin1.
QString Utf8(const char* Text) { return QString::fromUtf8(Text); }

// The columns a user reads in a list, by field and caption; the detail
// below the list edits the rest. "RECNO" is the row-number column.
struct ShownColumn {
  const char* Field;
  const char* Caption;
};

// The columns one table view gets, from left to right.
struct OwnColumns {
  const char* View;
  std::vector<ShownColumn> Columns;
};

// Shared by the building-wide grid of expense caps and, slightly changed, by the grid for single
// units, so an edit here changes both.
const std::vector<ShownColumn>& InterventionCapColumns() {
  static const std::vector<ShownColumn> columns = {
      {"GRUPPO", "Tipologia"},
      {"DESCRIZIONE", "Descrizione"},
      {"SPESAAMMISSIBILEUNI", "Spesa ammissibile per unità"},
      {"NUMUNITA", "Numero unità"},
      {"SPESAAMMISSIBILEMAX", "Spesa massima ammissibile"},
      {"PERCDETRAZIONE", "% detrazione"},
      {"DETRAZIONEMAX", "Detrazione massima"},
      {"ARTICOLO", "Riferimento normativo"},
  };
  return columns;
}

// The unit grid's caps are derived from the shared eight columns: IDUNITA goes in front and
// NUMUNITA drops out, which again gives eight. A row there belongs to one unit, so a number of
// units would say nothing.
std::vector<OwnColumns> OwnColumnSets() {
  std::vector<ShownColumn> unitCaps = {{"IDUNITA", "Unità immobiliare"}};
  for (const ShownColumn& column : InterventionCapColumns())
    if (std::string_view(column.Field) != "NUMUNITA") unitCaps.push_back(column);
  return {
      {kUnitsView,
       {{"RECNO", "#"},
        {"DESCRIZIONE", "Descrizione"},
        {"CATEGORIA", "Categoria"},
        {"FOGLIO", "Foglio"},
        {"MAPPALE", "Mappale"},
        {"SUB", "Sub."},
        {"MILLESIMI", "Millesimi involucro"},
        {"MILLESIMIIMPIANTI", "Millesimi impianti"},
        {"RISCALDATA", "Unità riscaldata"},
        {"SOGGETTOPASSIVOIVA", "Soggetto passivo IVA"},
        {"SOGGETTIBENEFICIARITESTO", "Soggetti beneficiari"}}},
      {"cxGridSOGGETTIDBTableView1",
       {{"COGNOME-RAGSOC", "Cognome o ragione sociale"},
        {"NOME", "Nome"},
        {"CODFIS", "Codice fiscale"},
        {"PIVA", "Partita IVA"},
        {"LDIRES", "Comune di residenza"},
        {"PDIRES", "Provincia"},
        {"TELEFONO", "Telefono"},
        {"EMAIL", "E-mail"}}},
      {"cxGridDOCCONTABILEDBTableView1",
       {{"DATA", "Data"},
        {"NUMERO", "Numero"},
        {"TIPO", "Tipo"},
        {"FORNITORE", "Fornitore"},
        {"FORNITORE_PIVA", "Partita IVA del fornitore"},
        {"SOGGETTITESTO", "Soggetti"},
        {"IMPORTO", "Importo"},
        {"NOTE", "Note"}}},
      // The chart is edited in place: every field but the keys.
      {"cxGridORGANIGRAMMADBCardView1",
       {{"QUALIFICA", "Qualifica"},
        {"TECNICOREDATTORE", "Tecnico redattore"},
        {"NOMINATIVO", "Nominativo"},
        {"TITOLOPROFESSIONALE", "Titolo professionale"},
        {"CODFIS", "Codice fiscale"},
        {"PIVA", "Partita IVA"},
        {"LDINAS", "Luogo di nascita"},
        {"PDINAS", "Provincia di nascita"},
        {"DDINAS", "Data di nascita"},
        {"LDIRES", "Comune di residenza"},
        {"PDIRES", "Provincia di residenza"},
        {"CAPDIRES", "C.A.P. di residenza"},
        {"IDIRES", "Indirizzo di residenza"},
        {"NCIVICODIRES", "N. civico"},
        {"LSEDELEG", "Comune della sede legale"},
        {"PSEDELEG", "Provincia della sede legale"},
        {"CAPSEDELEG", "C.A.P. della sede legale"},
        {"ISEDELEG", "Indirizzo della sede legale"},
        {"NCIVICOSEDELEG", "N. civico della sede legale"},
        {"TELEFONO", "Telefono"},
        {"EMAIL", "E-mail"},
        {"ALBO", "Albo"},
        {"NUMEROALBO", "Numero di iscrizione"},
        {"DATAALBO", "Data di iscrizione"},
        {"NOTE", "Note"}}},
      {"cxGridINTERVENTI_MAXDBTableView1", InterventionCapColumns()},
      {"cxGridINTERVENTI_MAXUNITADBTableView1", unitCaps},
  };
}

// Rows of captioned editors bound to one data source, Columns to a row.
class Form {
 public:
  // QGridLayout(Parent) installs itself as Parent's layout, so Parent must not have a layout yet.
  // Binder is kept by reference and must outlive the calls that add editors.
  Form(QWidget* Parent, FieldBinder& Binder, int Columns = 2)
      : parent_(Parent), binder_(Binder), grid_(new QGridLayout(Parent)), columns_(Columns) {
    grid_->setContentsMargins(4, 4, 4, 4);
    grid_->setHorizontalSpacing(12);
    grid_->setVerticalSpacing(3);
    // Equal stretch keeps the columns the same width whatever editors they hold.
    for (int c = 0; c < columns_; ++c) grid_->setColumnStretch(c, 1);
  }

  // Name goes to the item that holds caption and editor together, not to the line edit. Disabling
  // or hiding that name then takes the caption along.
  QLineEdit* Text(const char* Caption, const char* Field, const char* Name = nullptr) {
    auto* edit = new QLineEdit;
    binder_.BindText(edit, Field);
    Add(Caption, edit, Name);
    return edit;
  }
  QDoubleSpinBox* Number(const char* Caption, const char* Field, const char* Name = nullptr) {
    auto* edit = new QDoubleSpinBox;
    binder_.BindNumber(edit, Field);
    // Without the step buttons the spin box reads as a plain number field.
    edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    Add(Caption, edit, Name);
    return edit;
  }
  QDateEdit* Date(const char* Caption, const char* Field) {
    auto* edit = new QDateEdit;
    binder_.BindDate(edit, Field);
    Add(Caption, edit, nullptr);
    return edit;
  }
  QPlainTextEdit* Memo(const char* Caption, const char* Field) {
    auto* edit = new QPlainTextEdit;
    // Keeps a memo to a few lines, so that several of them fit on one page.
    edit->setMaximumHeight(44);
    binder_.BindMemo(edit, Field);
    Add(Caption, edit, nullptr);
    return edit;
  }
  QComboBox* List(const char* Caption, const char* Field, const std::vector<ListComboItem>& Items,
                  const char* Name = nullptr) {
    auto* combo = new QComboBox;
    // Long item texts must not widen their column.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Works with the size policy above: the width follows this count of characters instead of the
    // longest item.
    combo->setMinimumContentsLength(12);
    binder_.BindListCombo(combo, Field, Items);
    // Unlike Text and Number, the name goes to the combo itself, because Combo() looks it up by
    // type and name. The item around it stays unnamed.
    if (Name != nullptr) combo->setObjectName(QString::fromLatin1(Name));
    Add(Caption, combo, nullptr);
    return combo;
  }
  // A check box is its own caption; Name names the box, ItemName its
  // item; a Wide one takes a row of its own.
  QCheckBox* Check(const char* Caption, const char* Field, const char* Name = nullptr,
                   const char* ItemName = nullptr, bool Wide = false) {
    auto* box = new QCheckBox(Utf8(Caption));
    if (Name != nullptr) box->setObjectName(QString::fromLatin1(Name));
    binder_.BindCheck(box, Field);
    // The parameter Wide hides the method of the same name, so the method has to be reached
    // through this.
    if (Wide)
      this->Wide(Item(ItemName, box));
    else
      Place(Item(ItemName, box));
    return box;
  }
  // A full-width widget on a row of its own.
  void Wide(QWidget* Widget) {
    // Closes a row already begun; when the last row is exactly full, Place has moved on and no row
    // is lost. With three columns, ten items leave the tenth alone in row 3, so a wide widget goes
    // to row 4 and the next one to row 5.
    if (column_ != 0) NextRow();
    Widget->setParent(parent_);
    grid_->addWidget(Widget, row_, 0, 1, columns_);
    NextRow();
  }
  // Called between fields, it leaves the rest of the current row blank. Called at column 0, it
  // skips a whole row.
  void NextRow() {
    column_ = 0;
    ++row_;
  }

 private:
  // Wraps the editor, and its caption if there is one, in a container that occupies one grid cell.
  // The editor has the stretch, so it takes the width the caption leaves.
  QWidget* Item(const char* Name, QWidget* Editor, QLabel* Label = nullptr) {
    auto* item = new QWidget(parent_);
    if (Name != nullptr) item->setObjectName(QString::fromLatin1(Name));
    auto* row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    if (Label != nullptr) row->addWidget(Label);
    row->addWidget(Editor, 1);
    return item;
  }
  void Add(const char* Caption, QWidget* Editor, const char* Name) {
    auto* label = new QLabel(Utf8(Caption));
    label->setObjectName(QString::fromLatin1(kCaptionLabel));
    // A common minimum width lines up the editors under one another when their captions differ in
    // length.
    label->setMinimumWidth(150);
    Place(Item(Name, Editor, label));
  }
  void Place(QWidget* Item) {
    // Fills the grid from left to right. With three columns the third item raises column_ to 3,
    // which starts the next row at column 0.
    grid_->addWidget(Item, row_, column_);
    if (++column_ == columns_) NextRow();
  }

  QWidget* parent_;
  FieldBinder& binder_;
  QGridLayout* grid_;
  int columns_;
  // The next free cell. Between calls column_ stays below columns_, because Place wraps as soon as
  // they are equal.
  int row_ = 0, column_ = 0;
};

// Town, province, postcode, street and number of an address: Suffix "DIRES"
// the residence, "SEDELEG" the registered office or studio; Where ends
// each caption ("di residenza").
void AddressRows(Form& Rows, const char* Where, const std::string& Suffix) {
  // The prefix joined to Suffix gives the field and the caption joined to Where gives the label:
  // "L" with "DIRES" is LDIRES, shown as "Comune di residenza:".
  const std::pair<std::string, std::string> rows[] = {
      {"Comune", "L"}, {"Provincia", "P"}, {"C.A.P.", "CAP"}, {"Indirizzo", "I"}};
  for (const auto& [caption, prefix] : rows)
    Rows.Text((caption + ' ' + Where + ':').c_str(), (prefix + Suffix).c_str());
  Rows.Text("N. civico:", ("NCIVICO" + Suffix).c_str());
  // An address is five items. In a three-column form that started at column 0 they end in the
  // second row, and this keeps the next field out of the cell left over.
  Rows.NextRow();
}

// The number becomes the item's stored value, so the field holds the code while the user reads the
// text. The type and document-kind handlers receive that number through currentData().
std::vector<ListComboItem> Items(std::span<const ComboItem> Items) {
  std::vector<ListComboItem> out;
  for (const ComboItem& item : Items) out.push_back({item.Value, Utf8(item.Text)});
  return out;
}

// Text and stored value are the same here, so the field holds the very words the user picks.
// Changing a word would no longer match records already stored.
std::vector<ListComboItem> TextItems(std::initializer_list<const char*> Texts) {
  std::vector<ListComboItem> out;
  for (const char* text : Texts) out.push_back({Utf8(text), Utf8(text)});
  return out;
}

// The name is what page settings address. Parent may be left null when a layout adopts the group
// afterwards.
QGroupBox* Group(const char* Name, const char* Caption, QWidget* Parent = nullptr) {
  auto* group = new QGroupBox(Utf8(Caption), Parent);
  group->setObjectName(QString::fromLatin1(Name));
  return group;
}

// Null when the widget has no layout or one that is not a box. The builders count on a box layout
// around the widgets they move; ApplyPageSetting tests for it.
QBoxLayout* BoxOf(QWidget* Widget) { return qobject_cast<QBoxLayout*>(Widget->layout()); }

// Moves the widget Name of Layout into a new tab page of Tabs.
void MoveIntoTab(QWidget* Widget, QTabWidget* Tabs, const QString& Caption) {
  // Adding Widget to the page's layout also makes the page its parent, so a caller that wants its
  // old place must have filled that first.
  auto* page = new QWidget;
  auto* box = new QVBoxLayout(page);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(Widget);
  Tabs->addTab(page, Caption);
}

// Takes Widget out of its box layout and puts Replacement at its place.
void ReplaceInLayout(QWidget* Widget, QWidget* Replacement, int Stretch) {
  // The box is found through Widget's present parent, so this has to run before Widget moves into
  // Replacement or into a tab of it.
  QBoxLayout* box = BoxOf(Widget->parentWidget());
  // The index is read before the removal, since afterwards indexOf would give -1 and the
  // replacement would land at the end of the box. Removal neither deletes Widget nor changes its
  // parent; the caller puts it somewhere next.
  const int index = box->indexOf(Widget);
  box->removeWidget(Widget);
  box->insertWidget(index, Replacement, Stretch);
}

}  // namespace

// The object is a QObject child of Window and is deleted with it. Window must already hold the
// grids, field lists and detail groups that the builders look up. Without a Lister, the logic gets
// the member standIn_ in its place.
BuildingPages::BuildingPages(QWidget& Window, PraticaDocument& Doc, IAppServices& Services, IPraticaView& View,
                             const DataSourceOf& Sources, IAttachmentLister* Lister)
    : QObject(&Window),
      window_(Window),
      doc_(Doc),
      view_(View),
      sources_(Sources),
      logic_(Doc, Services, *this, Lister != nullptr ? *Lister : standIn_) {
  for (const OwnColumns& own : OwnColumnSets()) {
    auto* view = window_.findChild<QTableView*>(QString::fromLatin1(own.View));
    DatasetTableModel* model = view != nullptr ? DatasetModelOf(view) : nullptr;
    // A view the window lacks, or one without a dataset model, is passed over and the other lists
    // are still set.
    if (model == nullptr) continue;
    std::vector<DatasetTableModel::GridColumn> columns;
    // The field's name is passed twice, as the column's name and as its field. RECNO is no field,
    // so its second string is empty.
    for (const ShownColumn& column : own.Columns)
      columns.push_back({QString::fromLatin1(column.Field),
                         std::string_view(column.Field) == "RECNO" ? QString() : QString::fromLatin1(column.Field),
                         Utf8(column.Caption)});
    model->SetColumns(std::move(columns));
  }
  WrapInterventionGrids();
  BuildDataPage();
  BuildProfessionalPage();
  BuildSubjectDetail();
  BuildDocumentDetail();
  BuildEnergyPage();
  // The pages' editors never keep the window from its restored size: a
  // page shown smaller than its layout clips.
  if (auto* main = Window.findChild<QStackedWidget*>(QStringLiteral("cxPageControlMAIN")))
    for (int i = 0; i < main->count(); ++i) main->widget(i)->setMinimumSize(1, 1);
}

BuildingPages::~BuildingPages() = default;

// Gives the binder of a data source, creating it on first use, so that forms on different pages
// bound to the same source share one. The list holds pointers, so a reference handed out stays
// valid when later binders make the list grow.
FieldBinder& BuildingPages::Binder(const char* DataSource) {
  const QString name = QString::fromLatin1(DataSource);
  for (const auto& [source, binder] : binders_)
    if (source == name) return *binder;
  auto binder = std::make_unique<FieldBinder>(*sources_(name));
  // Errors met while binding go to the same error box as those of the guarded handlers, by way of
  // the logic.
  binder->SetErrorSink([this](const std::exception& Error) { logic_.Report(Error); });
  binders_.emplace_back(name, std::move(binder));
  return *binders_.back().second;
}

// Searches the whole widget tree of the window, so a widget is found only once it has been placed
// there. Where a name occurs twice, one match is returned, so names used for settings should be
// unique.
QWidget* BuildingPages::Find(const QString& Name) const { return window_.findChild<QWidget*>(Name); }

QComboBox* BuildingPages::Combo(const char* Name) const {
  return window_.findChild<QComboBox*>(QString::fromLatin1(Name));
}

// Puts each grid of a common-parts and single-units pair into a group box of its own, with a line
// between them. Settings can then address the groups and the line separately.
void BuildingPages::WrapInterventionGrids() {
  struct Pair {
    const char* CommonGrid;
    const char* CommonGroup;
    const char* Splitter;
    const char* UnitGrid;
    const char* UnitGroup;
  };
  constexpr Pair pairs[] = {
      {"cxGridINTERVENTIDBTableView1", "dxLayoutGroupGRIDINTERVENTI", "dxLayoutSplitterItemINTERVENTI",
       "cxGridINTERVENTI_UNITADBTableView1", "dxLayoutGroupGRIDINTERVENTI_UNITA"},
      {"cxGridINTERVENTI_MAXDBTableView1", "dxLayoutGroupGRIDINTERVENTI_MAX", "dxLayoutSplitterItemINTERVENTI_MAX",
       "cxGridINTERVENTI_MAXUNITADBTableView1", "dxLayoutGroupGRIDINTERVENTI_MAXUNITA"},
      {"cxGridINTERVENTI_QESALDBTableView1", "dxLayoutGroupGRIDINTERVENTI_CM", "dxLayoutSplitterItemINTERVENTI_CM",
       "cxGridINTERVENTI_QESALUNITADBTableView1", "dxLayoutGroupGRIDINTERVENTI_CMUNITA"},
  };
  for (const Pair& pair : pairs) {
    QWidget* common = Find(QString::fromLatin1(pair.CommonGrid));
    QWidget* units = Find(QString::fromLatin1(pair.UnitGrid));
    // The pairs do not depend on each other: if one grid of a pair is absent, that pair stays as
    // it is and the rest are wrapped.
    if (common == nullptr || units == nullptr) continue;
    // Both grids of a pair are expected in this widget's box layout: the unit group is created
    // here and its index here places the line.
    QWidget* layout = common->parentWidget();
    QGroupBox* commonGroup =
        Group(pair.CommonGroup, "Interventi trainanti e interventi trainati sulle parti comuni dell'edificio", layout);
    QGroupBox* unitGroup = Group(pair.UnitGroup, "Interventi sulle parti private delle singole unità immobiliari", layout);
    ReplaceInLayout(common, commonGroup, 1);
    ReplaceInLayout(units, unitGroup, 1);
    (new QVBoxLayout(commonGroup))->addWidget(common);
    (new QVBoxLayout(unitGroup))->addWidget(units);
    auto* splitter = new QFrame(layout);
    splitter->setObjectName(QString::fromLatin1(pair.Splitter));
    splitter->setFrameShape(QFrame::HLine);
    splitter->setFrameShadow(QFrame::Sunken);
    // Inserting at the unit group's index pushes that group down one place: common group at 0,
    // line at 1, unit group at 2 when the box holds nothing else.
    BoxOf(layout)->insertWidget(BoxOf(layout)->indexOf(unitGroup), splitter);
  }
}

// Lays a captioned form over the generic field list: the form becomes the first tab and the list
// moves to the second. Also adds the footer of the units grid and the editors of a single unit.
// The field list, units grid and unit detail must exist in the window.
void BuildingPages::BuildDataPage() {
  QWidget* fieldList = Find(QStringLiteral("arvFieldListDATI"));
  auto* tabs = new QTabWidget;
  tabs->setObjectName(QStringLiteral("arvTabsDATI"));
  // The tab widget takes the list's place now, while the list is still in its original box;
  // MoveIntoTab puts the list inside further down.
  ReplaceInLayout(fieldList, tabs, 0);
  auto* general = new QWidget;
  auto* column = new QVBoxLayout(general);
  column->setContentsMargins(0, 0, 0, 0);
  FieldBinder& dati = Binder("DataSourceDATI");

  auto* place = new QWidget;
  Form location(place, dati, 3);
  location.Text("Comune:", "COMUNE");
  location.Text("Provincia:", "PROVINCIA");
  location.Text("C.A.P.:", "CAP");
  location.Text("Indirizzo:", "INDIRIZZO");
  location.Text("N. civico:", "NCIVICO");
  location.Text("Frazione:", "FRAZIONE");
  location.Text("Piano:", "PIANO");
  location.Text("Scala:", "SCALA");
  location.Text("Interno:", "INTERNO");
  // The change handler finds this combo again by its name, because it also runs for the two check
  // boxes below.
  QComboBox* tipologia = location.List("Tipologia immobile:", "TIPOLOGIA", Items(TipologiaItems()),
                                       "cxDBImageComboBoxTIPOLOGIA");
  QCheckBox* seismic = location.Check("Immobile danneggiato da evento sismico (art. 119, c. 4ter, D.L. 34/2020)",
                                      "ZONASISMICA", "cxDBCheckBoxZONASISMICA", nullptr, true);
  QCheckBox* salRules =
      location.Check("Conteggia anche i lavori sulle parti private non terminati nei S.A.L. \"Superbonus\"",
                     "NONAPPLICAREREGOLESALSB", "cxDBCheckBoxNONAPPLICAREREGOLESALSB", nullptr, true);
  column->addWidget(place);

  QGroupBox* condominium = Group("dxLayoutControlDATIGroupCONDOMINIO", "Dati del condominio");
  Form building(condominium, dati, 3);
  building.Text("Denominazione:", "CONDOMINIODENOMINAZIONE");
  building.Text("Codice fiscale:", "CONDOMINIOCODFIS");
  building.Check("Impianto centralizzato", "CENTRALIZZATO");
  column->addWidget(condominium);
  column->addStretch(1);
  tabs->addTab(general, QStringLiteral("Immobile"));
  MoveIntoTab(fieldList, tabs, QStringLiteral("Tutti i campi"));

  // The edit value of the type and of the two flags reshapes the pages.
  connect(tipologia, &QComboBox::currentIndexChanged, this,
          [this] { cxDBImageComboBoxTIPOLOGIAPropertiesEditValueChanged(); });
  // The handler takes no value from the box that was toggled; it applies the rules again for the
  // type the combo shows.
  for (QCheckBox* box : {seismic, salRules})
    connect(box, &QCheckBox::toggled, this, [this] { cxDBImageComboBoxTIPOLOGIAPropertiesEditValueChanged(); });

  // The units grid's footer: the totals of the thousandths.
  QWidget* units = Find(QString::fromLatin1(kUnitsView));
  auto* footer = new QLabel(units->parentWidget());
  footer->setObjectName(QString::fromLatin1(kUnitsView) + QStringLiteral("Footer"));
  footer->setFrameShape(QFrame::StyledPanel);
  // One past the grid's own index puts the label directly beneath it.
  BoxOf(units->parentWidget())->insertWidget(BoxOf(units->parentWidget())->indexOf(units) + 1, footer);
  if (DatasetTableModel* model = DatasetModelOf(static_cast<QTableView*>(units))) {
    // A reset, rows added or removed and edited cells can each alter the totals. A changed header
    // matters too, because the footer repeats the column captions.
    connect(model, &QAbstractItemModel::modelReset, this, [this] { UpdateFooter(); });
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] { UpdateFooter(); });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { UpdateFooter(); });
    connect(model, &QAbstractItemModel::dataChanged, this, [this] { UpdateFooter(); });
    connect(model, &QAbstractItemModel::headerDataChanged, this, [this] { UpdateFooter(); });
  }

  // The unit's detail.
  QWidget* detail = Find(QString::fromLatin1(kGroupDettaglioUnita));
  auto* unit = Group("dxLayoutControlDATIGroupUNITA", "Unità immobiliare");
  Form form(unit, Binder("DataSourceUNITA"), 3);
  form.Text("Descrizione:", "DESCRIZIONE");
  form.Text("Categoria:", "CATEGORIA");
  form.Number("Superficie:", "SUPERFICIE");
  form.Text("Foglio:", "FOGLIO");
  form.Text("Mappale:", "MAPPALE");
  form.Text("Subalterno:", "SUB");
  form.Number("Millesimi involucro:", "MILLESIMI", "dxLayoutControlDATIItemMILLESIMI");
  form.Number("Millesimi impianti:", "MILLESIMIIMPIANTI", "dxLayoutControlDATIItemMILLESIMIIMPIANTI");
  // Eight fields in three columns leave one free cell in the third row. Moving on puts both check
  // boxes side by side in a row of their own.
  form.NextRow();
  form.Check("Unità riscaldata", "RISCALDATA", nullptr, "dxLayoutControlDATIItemRISCALDATA");
  form.Check("Soggetto passivo IVA", "SOGGETTOPASSIVOIVA", nullptr, "dxLayoutControlDATIItemSOGGETTOPASSIVOIVA");
  detail->layout()->addWidget(unit);
}

// Recomputes the footer from the rows the model holds, on the model's signals and whenever a
// footer setting is applied. It returns without effect while the label or the model is absent.
void BuildingPages::UpdateFooter() {
  auto* view = window_.findChild<QTableView*>(QString::fromLatin1(kUnitsView));
  auto* footer = window_.findChild<QLabel*>(QString::fromLatin1(kUnitsView) + QStringLiteral("Footer"));
  DatasetTableModel* model = view != nullptr ? DatasetModelOf(view) : nullptr;
  if (footer == nullptr || model == nullptr) return;
  QStringList parts;
  for (const char* name : {"MILLESIMI", "MILLESIMIIMPIANTI"}) {
    const int column = model->ColumnOf(QString::fromLatin1(name));
    // A total is shown only for a column the grid has at the moment.
    if (column < 0) continue;
    double total = 0;
    // Adds up the text a cell offers for editing, converted to a number, and not the field, which
    // would give the current record alone.
    for (int row = 0; row < model->rowCount(); ++row) total += LenientTextToFloat(model->EditText(row, column).toStdString());
    // The thousandths with DATI.MILLESIMIDECIMALI decimals (unset: the
    // field's own); a total of 0 shows no figure.
    const corvane::TField* field = model->FieldAt(column);
    // The starting value, replaced below when DATI is open and its setting is not null. A BCD
    // field of size 4 with MILLESIMIDECIMALI at 3 shows three decimals; with the setting null it
    // shows four. A field of another type starts from two.
    int decimals = field->DataType() == corvane::ftBCD ? field->Size() : 2;
    corvane::TDataSet* dati = doc_.CorvaneTableDATI;
    if (dati != nullptr && dati->Active())
      if (const corvane::TField* places = dati->FindField("MILLESIMIDECIMALI"); places != nullptr && !places->IsNull())
        decimals = places->AsInteger();
    // The caption is read from the header, so a caption set by the page rules shows up here as
    // well.
    parts << model->headerData(column, Qt::Horizontal).toString() + QStringLiteral(": ") +
                 FooterText(QVariant(total), true, decimals);
  }
  footer->setText(parts.join(QStringLiteral("    ")));
}

// Same arrangement as the data page: the form in the first tab, the generic field list in the
// second. Here the tabs take the stretch, so they fill the page.
void BuildingPages::BuildProfessionalPage() {
  QWidget* fieldList = Find(QStringLiteral("arvFieldListPROFESSIONISTA"));
  auto* tabs = new QTabWidget;
  tabs->setObjectName(QStringLiteral("arvTabsPROFESSIONISTA"));
  ReplaceInLayout(fieldList, tabs, 1);
  QGroupBox* data = Group("arvGroupPROFESSIONISTA", "Dati del tecnico redattore");
  Form form(data, Binder("DataSourcePROFESSIONISTA"), 3);
  form.Text("Cognome o ragione sociale:", "COGNOME-RAGSOC");
  form.Text("Nome:", "NOME");
  form.Text("Titolo professionale:", "TITOLOPROFESSIONALE");
  form.Text("Codice fiscale:", "CODFIS");
  form.Text("Partita IVA:", "PIVA");
  form.List("Sesso:", "SESSO", TextItems({"MASCHILE", "FEMMINILE"}));
  form.Text("Luogo di nascita:", "LDINAS");
  form.Text("Provincia di nascita:", "PDINAS");
  form.Date("Data di nascita:", "DDINAS");
  // The nine fields above fill three rows exactly, so both addresses start at column 0. They
  // belong to one record and differ only in the field suffix.
  AddressRows(form, "di residenza", "DIRES");
  AddressRows(form, "dello studio", "SEDELEG");
  form.Text("Albo:", "ALBO");
  form.Text("Numero di iscrizione:", "NUMEROALBO");
  form.Date("Data di iscrizione:", "DATAALBO");
  form.Text("Telefono:", "TELEFONO");
  form.Text("E-mail:", "EMAIL");
  form.Text("PEC:", "PEC");
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->addWidget(data);
  column->addStretch(1);
  tabs->addTab(page, QStringLiteral("Tecnico redattore"));
  MoveIntoTab(fieldList, tabs, QStringLiteral("Tutti i campi"));
}

// Puts the nature combo above a stack of two pages, one for a natural person and one for a
// company. Both edit the same SOGGETTI record. The stack must already have its two pages.
void BuildingPages::BuildSubjectDetail() {
  QWidget* detail = Find(QString::fromLatin1(kGroupDettaglioSoggetti));
  auto* pages = window_.findChild<QStackedWidget*>(QStringLiteral("cxPageControlDETTAGLIOSOGGETTO"));
  FieldBinder& subjects = Binder("DataSourceSOGGETTI");
  auto* nature = new QWidget;
  Form top(nature, subjects, 2);
  QComboBox* natura = top.List("Natura:", "NATURA", TextItems({kNaturaItems[0], kNaturaItems[1]}), "cxDBComboBoxNATURA");
  // Index 0 keeps the combo above the stack, so it stays visible whichever page is on show.
  BoxOf(detail)->insertWidget(0, nature);
  // The handler works on the subject's record and attachment list and may raise an error; Guarded
  // turns it into an error box, since an exception must not escape from a slot into Qt's event
  // handling.
  connect(natura, &QComboBox::currentIndexChanged, this,
          [this] { logic_.Guarded([this] { logic_.cxDBComboBoxNATURAPropertiesEditValueChanged(); }); });

  // The order is fixed: page 0 is the natural person and page 1 the company, and a CurrentTab
  // setting chooses between them by that index.
  QWidget* person = pages->widget(0);
  person->setObjectName(QStringLiteral("arvPagePERSONAFISICA"));
  Form p(person, subjects, 3);
  p.Text("Cognome:", "COGNOME-RAGSOC");
  p.Text("Nome:", "NOME");
  p.List("Sesso:", "SESSO", TextItems({"MASCHILE", "FEMMINILE"}));
  p.Date("Data di nascita:", "DDINAS");
  p.Text("Luogo di nascita:", "LDINAS");
  p.Text("Provincia di nascita:", "PDINAS");
  p.Text("Codice fiscale:", "CODFIS");
  p.Check("Calcola il codice fiscale", "CALCCODICE");
  // Eight items leave the third row one short; the address has to start on a fresh row for its
  // fields to line up.
  p.NextRow();
  AddressRows(p, "di residenza", "DIRES");
  p.Text("Telefono:", "TELEFONO");
  p.Text("E-mail:", "EMAIL");

  QWidget* company = pages->widget(1);
  company->setObjectName(QStringLiteral("arvPagePERSONAGIURIDICA"));
  Form c(company, subjects, 3);
  // The same field as the surname on the other page: one column holds the surname or the company
  // name, according to the nature.
  c.Text("Ragione sociale:", "COGNOME-RAGSOC");
  c.Text("Partita IVA:", "PIVA");
  c.Text("Codice fiscale:", "CODFIS");
  AddressRows(c, "della sede legale", "SEDELEG");
  c.Text("Tribunale:", "TRIBUNALE");
  c.Text("Registro imprese:", "REGIMP");
  c.Text("R.E.A.:", "REA");
  c.Text("Telefono:", "TELEFONO");
  c.Text("E-mail:", "EMAIL");
}

// Builds the editors of one accounting document and ties the "Altro" field to the document kind.
void BuildingPages::BuildDocumentDetail() {
  QWidget* detail = Find(QString::fromLatin1(kGroupDettaglioDocContabile));
  auto* body = new QWidget;
  Form form(body, Binder("DataSourceDOCCONTABILE"), 3);
  form.Date("Data:", "DATA");
  form.Text("Numero:", "NUMERO");
  QComboBox* tipo = form.List("Tipo:", "TIPO", Items(TipoDocContabileItems()), "cxDBImageComboBoxTIPO");
  // The name is on the item, so caption and editor are enabled or disabled together.
  form.Text("Altro:", "ALTRO", "dxLayoutItemALTRO");
  form.Text("Fornitore:", "FORNITORE");
  form.Text("Partita IVA del fornitore:", "FORNITORE_PIVA");
  form.Number("Importo:", "IMPORTO");
  form.NextRow();
  form.Wide(new QLabel(QStringLiteral("Note:")));
  // Built by hand because Form::Memo would place it in a single cell beside a caption. Wide gives
  // the notes the whole row beneath their label.
  auto* notes = new QPlainTextEdit;
  notes->setMaximumHeight(60);
  Binder("DataSourceDOCCONTABILE").BindMemo(notes, "NOTE");
  form.Wide(notes);
  // The form has to be in the window before the handler runs below, because Find looks only inside
  // the window and would not see the "Altro" item.
  detail->layout()->addWidget(body);
  connect(tipo, &QComboBox::currentIndexChanged, this,
          [this, tipo] { logic_.cxDBImageComboBoxTIPOPropertiesEditValueChanged(tipo->currentData()); });
  // Sets the starting state, as no signal has come yet. With nothing chosen, currentData() is an
  // invalid variant, which is not 5, so "Altro" starts disabled.
  logic_.cxDBImageComboBoxTIPOPropertiesEditValueChanged(tipo->currentData());
}

// Nests two tab widgets. The outer one has a page for the condominium and one for the units grid;
// the condominium page holds the inner one, with driving, common driven and driven elements. If
// either tab widget or the grid is missing, nothing is built.
void BuildingPages::BuildEnergyPage() {
  auto* building = window_.findChild<QTabWidget*>(QString::fromLatin1(kPageGroupBuilding));
  auto* detail = window_.findChild<QTabWidget*>(QString::fromLatin1(kPageGroupCondominium));
  QWidget* unitsGrid = Find(QStringLiteral("cxGridUNITA_DATIENERGETICIDBTableView1"));
  if (building == nullptr || detail == nullptr || unitsGrid == nullptr) return;
  FieldBinder& dati = Binder("DataSourceDATI");
  struct EnergyGroup {
    const char* Name;
    const char* Caption;
    // Three pairs of caption and field at most. An empty pair has null pointers, and fill skips
    // it, so a group may have only two fields.
    std::array<std::pair<const char*, const char*>, 3> Fields;
  };
  // Gives Tab one group box below another, each with its memos in one column. Tab must not have a
  // layout yet.
  const auto fill = [&dati](QWidget* Tab, std::initializer_list<EnergyGroup> Groups) {
    auto* column = new QVBoxLayout(Tab);
    for (const EnergyGroup& spec : Groups) {
      QGroupBox* group = Group(spec.Name, spec.Caption);
      Form form(group, dati, 1);
      for (const auto& [caption, field] : spec.Fields)
        if (field != nullptr) form.Memo(caption, field);
      column->addWidget(group);
    }
    // Takes up the spare height, so the groups stay at the top.
    column->addStretch(1);
  };
  auto* driving = new QWidget;
  // The tabs' object names are set here because the Visible setting finds a page by its name and
  // then shows or hides its tab.
  driving->setObjectName(QStringLiteral("dxLayoutGroupTRAINANTI"));
  fill(driving, {{"dxLayoutGroupTRAINANTIECOBONUS1",
                  "Isolamento termico delle superfici opache",
                  {{{"Pareti verticali:", "ECOBONUS1PARETIVERTICALI"},
                    {"Coperture:", "ECOBONUS1COPERTURE"},
                    {"Pavimenti:", "ECOBONUS1PAVIMENTI"}}}},
                 {"dxLayoutGroupTRAINANTIECOBONUS2",
                  "Sostituzione degli impianti di climatizzazione invernale",
                  {{{"Caldaie a condensazione:", "ECOBONUS2CALDAIECONDENSAZIONE"},
                    {"Pompe di calore elettriche:", "ECOBONUS2PDCELETTRICHE"},
                    {"Sistemi ibridi:", "ECOBONUS2SISTEMIIBRIDI"}}}}});
  auto* common = new QWidget;
  common->setObjectName(QStringLiteral("dxLayoutGroupTRAINATICOMUNI"));
  fill(common, {{"dxLayoutGroupTRAINATICOMUNI_1",
                 "Involucro",
                 {{{"Infissi:", "TRAINATICOMUNIINFISSI"}, {"Schermature solari:", "TRAINATICOMUNISCHERMATURE"}, {}}}},
                {"dxLayoutGroupTRAINATICOMUNI_2",
                 "Impianti",
                 {{{"Scaldacqua:", "TRAINATICOMUNISCALDAACQUA"}, {"Generatori a biomasse:", "TRAINATICOMUNIBIOMASSE"}, {}}}}});
  auto* driven = new QWidget;
  driven->setObjectName(QStringLiteral("dxLayoutGroupTRAINATI"));
  fill(driven, {{"dxLayoutGroupTRAINATI_1",
                 "Involucro",
                 {{{"Infissi:", "TRAINATIINFISSI"}, {"Schermature solari:", "TRAINATISCHERMATURE"}, {}}}},
                {"dxLayoutGroupTRAINATI_2",
                 "Impianti",
                 {{{"Scaldacqua:", "TRAINATISCALDAACQUA"}, {"Collettori solari:", "TRAINATICOLLETTORISOLARI"}, {}}}}});
  // The order gives the index that CurrentTab reads and sets: 0 driving, 1 common driven, 2
  // driven.
  detail->addTab(driving, QStringLiteral("Elementi trainanti"));
  detail->addTab(common, QStringLiteral("Elementi trainati comuni"));
  detail->addTab(driven, QStringLiteral("Elementi trainati"));

  auto* condominium = new QWidget;
  condominium->setObjectName(QStringLiteral("dxLayoutGroupPC_CONDOMINIO"));
  (new QVBoxLayout(condominium))->addWidget(detail);
  // Moving a widget into another layout does not undo an explicit hide, so the inner tabs are
  // shown outright; the same holds for the outer ones below.
  detail->show();
  auto* units = new QWidget;
  units->setObjectName(QStringLiteral("dxLayoutGroupPC_UNITA"));
  // The outer tabs leave their own box first. The grid's index is then read afterwards and is
  // right even if both sat in one box.
  BoxOf(building->parentWidget())->removeWidget(building);
  // The tabs take the grid's place before the grid becomes their second page; reversed, the grid's
  // parent would already lie inside the tabs.
  ReplaceInLayout(unitsGrid, building, 1);
  (new QVBoxLayout(units))->addWidget(unitsGrid);
  building->addTab(condominium, QStringLiteral("Condominio e parti comuni"));
  building->addTab(units, QStringLiteral("Unità immobiliari"));
  building->show();
}

// Uses the value on show in the combo, which need not be the one stored in DATI. Without a combo
// the type is an invalid variant, which is neither condominium nor multi-unit.
void BuildingPages::cxDBImageComboBoxTIPOLOGIAPropertiesEditValueChanged() {
  QComboBox* tipologia = Combo("cxDBImageComboBoxTIPOLOGIA");
  logic_.ApplyPageRules(tipologia != nullptr ? tipologia->currentData() : QVariant());
}

// A tab widget or stack without pages reports -1, which becomes 0 here, as does a missing widget
// or one of another kind. The caller therefore always gets an index that is not negative.
int BuildingPages::CurrentTab(const QString& Group) const {
  QWidget* widget = Find(Group);
  if (auto* tabs = qobject_cast<QTabWidget*>(widget)) return std::max(0, tabs->currentIndex());
  if (auto* stack = qobject_cast<QStackedWidget*>(widget)) return std::max(0, stack->currentIndex());
  return 0;
}

QString BuildingPages::CurrentPage() const { return view_.CurrentPage(); }

// Tries three kinds of target in turn: the footer of a view, a widget of that name, a column of a
// grid. A name that fits none is ignored, so a setting may arrive before its widget has been
// built.
void BuildingPages::ApplyPageSetting(const PageSetting& Setting) {
  const QString& name = Setting.Object;
  const bool on = Setting.Value.toBool();
  // Handled before the lookup, because Object names the view while the widget to show or hide is
  // the label with "Footer" appended.
  if (Setting.Property == PageProperty::Footer) {
    if (QWidget* footer = Find(name + QStringLiteral("Footer"))) footer->setHidden(!on);
    UpdateFooter();
    return;
  }
  QWidget* widget = Find(name);
  if (widget == nullptr) {
    // A grid column: "<view>Column<FIELD>".
    const int at = name.indexOf(QLatin1String("Column"));
    auto* view = at > 0 ? window_.findChild<QTableView*>(name.left(at)) : nullptr;
    if (view == nullptr) return;
    // 6 is the length of "Column". In "cxGridUNITADBTableView1ColumnMILLESIMI" it is found at 23,
    // so the view is the first 23 characters and the field starts at 29, "MILLESIMI". The first
    // match counts, so a view's name must not contain that word itself.
    QString field = name.mid(at + 6);
    // The caps column shows the field of the maximum admissible expense.
    if (field == QLatin1String("TOTSPESA")) field = QStringLiteral("SPESAAMMISSIBILEMAX");
    // A column has only these two properties; others sent to it have no effect.
    if (Setting.Property == PageProperty::Visible) SetGridColumnShown(view, field, on);
    if (Setting.Property == PageProperty::Caption)
      if (DatasetTableModel* model = DatasetModelOf(view)) model->SetCaption(field, Setting.Value.toString());
    return;
  }
  switch (Setting.Property) {
    case PageProperty::Enabled: widget->setEnabled(on); break;
    case PageProperty::Visible: {
      // A tab page: its tab.
      auto* tabs = widget->parentWidget() != nullptr
                       ? qobject_cast<QTabWidget*>(widget->parentWidget()->parentWidget())
                       : nullptr;
      // QTabWidget keeps its pages in an inner stack, so the tab widget is the page's grandparent.
      // indexOf confirms that the widget really is a page. Only the tab is switched then: hiding
      // the page itself would leave its tab standing.
      if (tabs != nullptr && tabs->indexOf(widget) >= 0)
        tabs->setTabVisible(tabs->indexOf(widget), on);
      else
        widget->setHidden(!on);
      break;
    }
    // A group box carries its caption as its title. For a form item, the label is looked up below
    // the item by the shared label name.
    case PageProperty::Caption: {
      const QString text = Setting.Value.toString();
      if (auto* group = qobject_cast<QGroupBox*>(widget))
        group->setTitle(text);
      else if (auto* label = widget->findChild<QLabel*>(QString::fromLatin1(kCaptionLabel)))
        label->setText(text);
      break;
    }
    case PageProperty::AlignTop:
      // With stretch 0 the group keeps its natural height; with 1 it takes a share of the height
      // left over, as its neighbours with a stretch do.
      if (QBoxLayout* box = BoxOf(widget->parentWidget())) box->setStretchFactor(widget, on ? 0 : 1);
      break;
    case PageProperty::TabStrip:
      // Only the row of tabs goes; the current page stays on show and CurrentTab can still change
      // it.
      if (auto* tabs = qobject_cast<QTabWidget*>(widget)) tabs->tabBar()->setHidden(!on);
      break;
    case PageProperty::CurrentTab:
      // The name may belong to a tab widget or to a plain stack, and one of the two casts fits. Qt
      // ignores an index outside the pages, so the page on show then stays.
      if (auto* tabs = qobject_cast<QTabWidget*>(widget)) tabs->setCurrentIndex(Setting.Value.toInt());
      if (auto* stack = qobject_cast<QStackedWidget*>(widget)) stack->setCurrentIndex(Setting.Value.toInt());
      break;
    // Already dealt with above; the case is here so that the switch covers every property.
    case PageProperty::Footer: break;
  }
}

}  // namespace arv
