/*
 * Reworks two pages of an already built window: it finds grids, groups and a progress bar by
 * object name, gives the grids models with their own columns, and regroups the widgets among new
 * labels and editors. The tables at the top drive the work, and their order counts, since some
 * entries are picked by index. Columns and editors that depend on the stage start on the first
 * stage's prefix. A grid that is not found is passed over, and a page that lacks one of its main
 * widgets is left as it was.
 */
#include "app/dossier/economic_pages.h"

#include <QBoxLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTableView>
#include <array>
#include <span>
#include <vector>

#include "app/dossier/navigation_logic.h"
#include "app/ui/dataset_table_model.h"
#include "app/ui/field_binder.h"
#include "app/ui/grid_helpers.h"

namespace arv {

namespace {

using Column = DatasetTableModel::GridColumn;

QString Latin(const char* Text) { return QString::fromLatin1(Text); }
// For captions: "Unità" read as Latin-1 would show two wrong characters in place of the à.
QString Utf8(const char* Text) { return QString::fromUtf8(Text); }

// The columns of a stage, bound to the project's fields at first.
struct StageColumn {
  // The name without the stage's prefix; it stays the column's key whichever stage's field is
  // bound to it.
  const char* Name;
  const char* Caption;
};

constexpr StageColumn kEconomicStageColumns[] = {
    {"IMPONIBILE", "Preventivo lavori impresa"}, {"ALIQUOTAIVA", "Aliquota IVA"},
    {"IVA", "IVA"},                               {"IMPORTOTOTALE", "Importo totale"},
    {"IMPORTOAMMESSO", "Importo ammesso"},        {"IMPORTONONAMMESSO", "Importo non ammesso"},
    {"DETRAZIONEAMMESSA", "Detrazione ammessa"},
};

// Split from the results below because the difference and the percentage columns stand between the
// two groups.
constexpr StageColumn kUnitStageAmounts[] = {
    {"IMPONIBILE", "Imponibile"}, {"IVA", "IVA"}, {"IVADETRAIBILE", "IVA detraibile"}, {"IMPORTOTOTALE", "Importo totale"}};
constexpr StageColumn kUnitStageResults[] = {
    {"IMPORTOAMMESSO", "Importo ammesso"}, {"IMPORTONONAMMESSO", "Importo non ammesso"},
    {"DETRAZIONEAMMESSA", "Detrazione ammessa"}};

// The name stays bare while the field gets the first stage's prefix, so other code can ask for
// IMPONIBILE without knowing the stage.
void AddStageColumns(std::vector<Column>& Columns, std::span<const StageColumn> Stage) {
  for (const StageColumn& c : Stage)
    Columns.push_back({Latin(c.Name), Latin(kStagePrefixes[0]) + Latin(c.Name), Utf8(c.Caption)});
}

// Both economic grids share this list; the unit grid adds the unit in front and the works
// percentage at the end. The project amount has a different column name in each grid but the same
// field.
std::vector<Column> EconomicColumns(bool Units) {
  std::vector<Column> columns;
  if (Units) columns.push_back({"IDUNITA", "IDUNITA", Utf8("Unità immobiliare")});
  columns.push_back({"DESCRIZIONE", "DESCRIZIONE", "Descrizione"});
  columns.push_back({"SPESAAMMISSIBILEMAX", "SPESAAMMISSIBILEMAX", "Spesa massima ammissibile"});
  // The project's amount, for the hint of the S.A.L. stages.
  columns.push_back({Units ? "PREVIMPONIBILE" : "PREVENTIVOIMPONIBILE", "PREVENTIVOIMPONIBILE",
                     "Preventivo lavori impresa"});
  AddStageColumns(columns, kEconomicStageColumns);
  // An empty field name leaves the column unbound; GiveOwnModels keeps it hidden for as long as
  // that lasts.
  if (Units) columns.push_back({"PERCLAVORI", QString(), "% lavori"});
  return columns;
}

// RECNO, DIFF and PERCLAVORI start without a field. PREVENTIVOIMPORTOTOT is a column name shorter
// than its field's, and it is this name that the Hidden list of kOwnGrids must use.
std::vector<Column> UnitsAllocationColumns() {
  std::vector<Column> columns = {
      {"RECNO", QString(), "#"},
      {"DESCRIZIONE", "DESCRIZIONE", "Descrizione"},
      {"MILLESIMI", "MILLESIMI", "Millesimi involucro"},
      {"MILLESIMIIMPIANTI", "MILLESIMIIMPIANTI", "Millesimi impianti"},
      {"PREVENTIVOIMPORTOTOT", "PREVENTIVOIMPORTOTOTALE", "Importo di progetto"},
  };
  AddStageColumns(columns, kUnitStageAmounts);
  columns.push_back({"DIFF", QString(), "Differenza"});
  columns.push_back({"PERCLAVORI", QString(), "% lavori"});
  AddStageColumns(columns, kUnitStageResults);
  return columns;
}

// A column per field, named after it, with its caption.
void AddFieldColumns(std::vector<Column>& Columns, std::span<const std::pair<const char*, const char*>> Fields) {
  // The texts are copied into QStrings, so the caller's local table may end before the columns do.
  for (const auto& [field, caption] : Fields) Columns.push_back({Latin(field), Latin(field), Utf8(caption)});
}

// The units' energy works and savings, as the building's tabs name them.
std::vector<Column> EnergyUnitColumns() {
  // RECNO has no field, so it cannot come from the table below, where name and field are the same.
  std::vector<Column> columns = {{"RECNO", QString(), "#"}};
  const std::pair<const char*, const char*> fields[] = {
      {"DESCRIZIONE", "Descrizione"},
      {"PARETIVERTICALI", "Pareti verticali"},
      {"COPERTURE", "Coperture"},
      {"PAVIMENTI", "Pavimenti"},
      {"INFISSI", "Infissi"},
      {"SCHERMATURE", "Schermature solari"},
      {"CALDAIECONDENSAZIONE", "Caldaie a condensazione"},
      {"GENERATORIARIACALDA", "Generatori di aria calda"},
      {"PDCELETTRICHE", "Pompe di calore elettriche"},
      {"PDCGAS", "Pompe di calore a gas"},
      {"SISTEMIIBRIDI", "Sistemi ibridi"},
      {"SCALDAACQUA", "Scaldacqua"},
      {"MICROGENERAZIONE", "Microcogeneratori"},
      {"BIOMASSE", "Generatori a biomasse"},
      {"COLLETTORISOLARI", "Collettori solari"},
      {"RISPARMIOOPACHE", "Risparmio superfici opache"},
      {"RISPARMIOINFISSI", "Risparmio infissi"},
      {"RISPARMIOSCHERMATURE", "Risparmio schermature"},
      {"RISPARMIOIMPIANTI", "Risparmio impianti"},
      {"RISPARMIOCOLLETTORI", "Risparmio collettori solari"},
      {"FOTOVOLTAICOKW", "Fotovoltaico kW"},
      {"ACCUMULOKW", "Accumulo kW"},
  };
  AddFieldColumns(columns, fields);
  return columns;
}

// These fields carry no stage prefix, and DIFF and PERCLAVORI are bound from the start, unlike in
// the allocation grid.
std::vector<Column> DetailColumns() {
  std::vector<Column> columns;
  const std::pair<const char*, const char*> fields[] = {
      {"IDUNITA", "Unità"},
      {"DESCRIZIONE", "Descrizione"},
      {"IMPONIBILE", "Imponibile"},
      {"IVA", "IVA"},
      {"IVADETRAIBILE", "IVA detraibile"},
      {"IMPORTOTOTALE", "Importo totale"},
      {"DIFF", "Differenza"},
      {"PERCLAVORI", "% lavori"},
      {"SPESAAMMISSIBILEMAX", "Spesa massima ammissibile"},
      {"IMPORTOAMMESSO", "Importo ammesso"},
      {"IMPORTONONAMMESSO", "Importo non ammesso"},
      {"DETRAZIONEAMMESSA", "Detrazione ammessa"},
  };
  AddFieldColumns(columns, fields);
  return columns;
}

// One grid to be given its own model. Columns is a plain function pointer, so a list that needs an
// argument has to be wrapped in a function without one.
struct OwnGrid {
  const char* View;
  const char* DataSource;
  std::vector<Column> (*Columns)();
  // Names left out of an initializer become null; a grid with more than three hidden columns needs
  // a larger array.
  std::array<const char*, 3> Hidden;  // at first; null: none
};

std::vector<Column> CommonEconomicColumns() { return EconomicColumns(false); }
std::vector<Column> UnitEconomicColumns() { return EconomicColumns(true); }

// The order is relied on: entry 1 is the unit view in GiveOwnModels, entries 2 and 3 are the grids
// of BuildAllocationPage. DataSourceUNITA appears twice, and each of its grids gets a model of its
// own.
const OwnGrid kOwnGrids[] = {
    {"cxGridINTERVENTI_QESALDBTableView1", "DataSourceINTERVENTI", CommonEconomicColumns, {"PREVENTIVOIMPONIBILE"}},
    {"cxGridINTERVENTI_QESALUNITADBTableView1", "DataSourceINTERVENTIUNITA", UnitEconomicColumns,
     {"PREVIMPONIBILE"}},
    {"cxGridUNITA_RIPARTIZIONEDBTableView1", "DataSourceUNITA", UnitsAllocationColumns,
     {"PREVENTIVOIMPORTOTOT", "DIFF", "PERCLAVORI"}},
    {"cxGridDETTAGLIOUNITADBTableView1", "DataSourceDETTAGLIOUNITA", DetailColumns, {"DIFF", "PERCLAVORI"}},
    {"cxGridUNITA_DATIENERGETICIDBTableView1", "DataSourceUNITA", EnergyUnitColumns, {}},
};

// The sixteen editors as a table: a row per expense, a column per amount.
struct EditRow {
  const char* Caption;
  const char* Suffixes[4];  // amount, VAT rate, VAT, total; null: none
};

// The three expenses come first and the totals after them, as BuildSummaryPage tells them apart by
// row number. They make 3 x 4 editors, then 3 and 1 for the totals: 16.
constexpr EditRow kEditRows[] = {
    {"Spese professionali",
     {"SPESEPROFESSIONALI", "SPESEPROFESSIONALIIVA", "SPESEPROFESSIONALIIVAIMPORTO", "SPESEPROFESSIONALIIVATO"}},
    {"Visto di conformità",
     {"VISTOCONFORMITA", "VISTOCONFORMITAIVA", "VISTOCONFORMITAIVAIMPORTO", "VISTOCONFORMITAIVATO"}},
    {"Altre spese", {"ALTRESPESE", "ALTRESPESEIVA", "ALTRESPESEIVAIMPORTO", "ALTRESPESEIVATO"}},
    {"Totale interventi", {"TOTALEINTERVENTI", nullptr, "TOTALEINTERVENTIIVAIMPORTO", "TOTALEINTERVENTIIVATO"}},
    {"Totale generale", {nullptr, nullptr, nullptr, "TOTALEGENERALE"}},
};
// One heading for each index of Suffixes, in the same order.
constexpr const char* kEditHeadings[] = {"Importo", "Aliquota IVA", "IVA", "Importo ivato"};

// Null when the widget has no layout or one that is not a box, such as a grid layout.
QBoxLayout* BoxOf(QWidget* Widget) { return qobject_cast<QBoxLayout*>(Widget->layout()); }

QLabel* NamedLabel(const char* Name, const QString& Text, QWidget* Parent) {
  auto* label = new QLabel(Text, Parent);
  label->setObjectName(Latin(Name));
  label->setWordWrap(true);
  return label;
}

QGroupBox* NamedGroup(const char* Name, const QString& Caption, QWidget* Parent) {
  auto* group = new QGroupBox(Caption, Parent);
  group->setObjectName(Latin(Name));
  return group;
}

// The page's own heading: the group captions say which stage is on show.
void HideHeading(QWidget* Layout) {
  // Only a label in first place is hidden, and it keeps its place in the box. A box must hold at
  // least one item here.
  if (QBoxLayout* box = BoxOf(Layout))
    if (auto* heading = qobject_cast<QLabel*>(box->itemAt(0)->widget())) heading->hide();
}

// Moves the widgets of Layout's box from First to Last (inclusive) into
// Group, which takes First's place.
void Gather(QWidget* Layout, QWidget* First, QWidget* Last, QGroupBox* Group, int Stretch) {
  QBoxLayout* box = BoxOf(Layout);
  const int from = box->indexOf(First), to = box->indexOf(Last);
  // indexOf gives -1 for a widget that is not in the box. A missing end or a reversed pair moves
  // nothing.
  if (from < 0 || to < from) return;
  std::vector<QWidget*> moved;
  // The widgets are collected before any is removed, because each removal shifts the later
  // indices. Spacers and nested layouts in the range stay in the box.
  for (int i = from; i <= to; ++i)
    if (QWidget* w = box->itemAt(i)->widget()) moved.push_back(w);
  auto* inner = new QVBoxLayout(Group);
  for (QWidget* w : moved) {
    box->removeWidget(w);
    // Grids and groups share the group's spare height; header rows and labels keep their own.
    inner->addWidget(w, qobject_cast<QGroupBox*>(w) != nullptr || qobject_cast<QTableView*>(w) != nullptr ? 1 : 0);
  }
  // With First at 2 and Last at 4, three widgets have gone and the group now stands at 2.
  box->insertWidget(from, Group, Stretch);
}

// The widget right before Widget in its parent's box (its header row).
QWidget* Before(QWidget* Widget) {
  QBoxLayout* box = BoxOf(Widget->parentWidget());
  const int at = box != nullptr ? box->indexOf(Widget) : -1;
  // Null for a widget that is first in its box or not in it at all.
  return at > 0 ? box->itemAt(at - 1)->widget() : nullptr;
}

}  // namespace

// Window must already hold its grids and groups, as they are looked up by name right here and not
// again later.
EconomicPages::EconomicPages(QWidget& Window, const DataSourceOf& Sources, const ModelSink& AddModel)
    : QObject(&Window), window_(Window), sources_(Sources), addModel_(AddModel) {
  GiveOwnModels();
  BuildSummaryPage();
  BuildAllocationPage();
}

void EconomicPages::GiveOwnModels() {
  for (const OwnGrid& grid : kOwnGrids) {
    auto* view = window_.findChild<QTableView*>(Latin(grid.View));
    if (view == nullptr) continue;
    // The view owns the model, which has no data yet. The sink receives it at the end of the loop
    // body, with its columns, current row binding and reset handler already in place.
    auto* model = new DatasetTableModel(nullptr, view);
    model->SetColumns(grid.Columns());
    // QAbstractItemView::setModel makes a new selection model and does not delete the old one, so
    // the old one is fetched before the call and deleted after it.
    QItemSelectionModel* shared = view->selectionModel();
    view->setModel(model);
    delete shared;
    // Must follow setModel: the selection model bound here is the one that call created.
    BindCurrentRow(*model, *view->selectionModel());
    for (const char* hidden : grid.Hidden)
      if (hidden != nullptr) SetGridColumnShown(view, Latin(hidden), false);
    // New rows or another stage's fields: the columns fit them again.
    connect(model, &QAbstractItemModel::modelReset, view, [view] { FitGridColumns(view); });
    addModel_(model, Latin(grid.DataSource));
  }
  // The works percentage of the unit view shows while it is bound.
  if (auto* units = window_.findChild<QTableView*>(Latin(kOwnGrids[1].View))) {
    DatasetTableModel* model = DatasetModelOf(units);
    // Shows the column only while a field is bound to it. It runs on each model reset and once
    // right away, since the sink already had the model before this handler was connected.
    const auto follow = [units, model] {
      SetGridColumnShown(units, QStringLiteral("PERCLAVORI"), !model->ColumnFieldName(QStringLiteral("PERCLAVORI")).isEmpty());
    };
    connect(model, &QAbstractItemModel::modelReset, units, follow);
    follow();
  }
}

void EconomicPages::BuildSummaryPage() {
  QWidget* layout = window_.findChild<QWidget*>(QStringLiteral("dxLayoutControlINTERVENTI_QESAL"));
  auto* common = window_.findChild<QGroupBox*>(QStringLiteral("dxLayoutGroupGRIDINTERVENTI_CM"));
  auto* units = window_.findChild<QGroupBox*>(QStringLiteral("dxLayoutGroupGRIDINTERVENTI_CMUNITA"));
  auto* progress = window_.findChild<QProgressBar*>(QStringLiteral("cxProgressBarSAL"));
  // Checked before anything is changed, so the page is rebuilt whole or not at all.
  if (layout == nullptr || common == nullptr || units == nullptr || progress == nullptr) return;
  HideHeading(layout);
  QBoxLayout* box = BoxOf(layout);

  // The grids in the stage's group.
  QGroupBox* grid = NamedGroup("dxLayoutControlINTERVENTI_QESALGroupGRID", Utf8("Quadro economico di progetto"), layout);
  // The group takes the place of the two grid groups and is the anchor for the insertions below,
  // each of which looks up its index afresh.
  Gather(layout, common, units, grid, 1);

  // Above them: what the page is for, and the progress of the works.
  auto* top = new QFrame(layout);
  top->setObjectName(QStringLiteral("dxLayoutGroupTOPSALQE"));
  top->setFrameShape(QFrame::StyledPanel);
  auto* topBox = new QVBoxLayout(top);
  topBox->addWidget(NamedLabel("dxLayoutLabeledItemQE",
                               Utf8("Indicare per ciascun intervento il preventivo dei lavori dell'impresa: importi "
                                    "ammessi, non ammessi e detrazioni sono calcolati sui massimali di spesa."),
                               top));
  QLabel* salLabel = NamedLabel("dxLayoutLabeledItemSAL",
                                Utf8("Indicare per ciascun intervento l'importo dei lavori eseguiti nello stato di "
                                     "avanzamento; la percentuale dei lavori è calcolata sul preventivo."),
                                top);
  // The page starts on the project stage, so this label and the progress row begin hidden.
  salLabel->hide();
  topBox->addWidget(salLabel);
  // Inserting at the grid's index pushes the grid down, so the later item lands between the two.
  // With the grid at 1, the order becomes top 1, progress 2, grid 3, expenses 4, mode 5.
  box->insertWidget(box->indexOf(grid), top);

  auto* item = new QWidget(layout);
  item->setObjectName(QStringLiteral("dxLayoutItemPROGRESSBAR_SAL"));
  auto* itemRow = new QHBoxLayout(item);
  itemRow->setContentsMargins(0, 0, 0, 0);
  auto* caption = new QLabel(Utf8("Avanzamento lavori:"), item);
  caption->setObjectName(QStringLiteral("arvCaption"));
  // The bar leaves the page's box before it joins the new row, as a widget belongs to one layout
  // at a time.
  box->removeWidget(progress);
  itemRow->addWidget(caption);
  itemRow->addWidget(progress, 1);
  item->hide();
  box->insertWidget(box->indexOf(grid), item);

  // Under them: the stage's expenses and totals of DATI.
  QGroupBox* expenses = NamedGroup("arvGroupSPESEQE", Utf8("Spese tecniche, altre spese e totali"), layout);
  auto* table = new QGridLayout(expenses);
  table->setHorizontalSpacing(10);
  table->setVerticalSpacing(3);
  // Column 0 holds the row captions, so amount c goes to table column c + 1.
  for (int c = 0; c < 4; ++c) {
    auto* heading = new QLabel(Utf8(kEditHeadings[c]), expenses);
    heading->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    table->addWidget(heading, 0, c + 1);
    table->setColumnStretch(c + 1, 1);
  }
  // This source must exist, because the binder takes it by reference.
  corvane::TDataSource* dati = sources_(QStringLiteral("DataSourceDATI"));
  FieldBinder binder(*dati);
  // Row 0 holds the headings. Rows 1 to 3 are the expenses, whose amount and rate can be typed;
  // rows 4 and 5 are the totals, read-only throughout. So column c = 0 is editable in row 1 but
  // not in row 4.
  int row = 1;
  for (const EditRow& spec : kEditRows) {
    table->addWidget(new QLabel(Utf8(spec.Caption), expenses), row, 0);
    for (int c = 0; c < 4; ++c) {
      // The cell stays empty, and the row's other editors keep their columns.
      if (spec.Suffixes[c] == nullptr) continue;
      auto* edit = new QLineEdit(expenses);
      edit->setObjectName(EconomicEditName(Latin(spec.Suffixes[c])));
      edit->setAlignment(Qt::AlignRight);
      // The amounts and the rates are typed; VAT and totals are computed.
      edit->setReadOnly(c >= 2 || row > 3);
      // The binding adds the first stage's prefix, while the object name above is made from the
      // bare suffix.
      binder.BindText(edit, std::string(kStagePrefixes[0]) + spec.Suffixes[c]);
      table->addWidget(edit, row, c + 1);
    }
    ++row;
  }
  box->insertWidget(box->indexOf(grid) + 1, expenses);
  // Starts without text but already has its place under the expenses.
  QLabel* mode = NamedLabel("dxLayoutLabeledItemRIPARTIZIONE", QString(), layout);
  box->insertWidget(box->indexOf(expenses) + 1, mode);

  auto* info = new QFrame(layout);
  info->setObjectName(QStringLiteral("dxLayoutGroupINFOQESAL"));
  info->setFrameShape(QFrame::StyledPanel);
  (new QVBoxLayout(info))
      ->addWidget(NamedLabel("arvLabelINFOQESAL",
                             Utf8("Nei S.A.L. il puntatore fermo su un importo mostra il preventivo lavori impresa e "
                                  "la spesa massima ammissibile dell'intervento."),
                             info));
  // Added at the end, below whatever else the page's box already holds.
  box->addWidget(info);
}

void EconomicPages::BuildAllocationPage() {
  QWidget* layout = window_.findChild<QWidget*>(QStringLiteral("dxLayoutControlRIPARTIZIONESPESE"));
  auto* units = window_.findChild<QTableView*>(Latin(kOwnGrids[2].View));
  auto* detail = window_.findChild<QTableView*>(Latin(kOwnGrids[3].View));
  if (layout == nullptr || units == nullptr || detail == nullptr) return;
  HideHeading(layout);
  // Each grid with its header row (the export button) in its group.
  const struct {
    QTableView* Grid;
    const char* Group;
    const char* Caption;
  } groups[] = {{units, "dxLayoutGroupGRIDUNITA_RIPARTIZIONE", "Ripartizione spese di progetto"},
                {detail, "dxLayoutGroupGRIDDETTAGLIOUNITA", "Dettaglio della ripartizione per unità immobiliare"}};
  for (const auto& g : groups) {
    // Looked up before Gather runs, while the grid still sits in the page's box.
    QWidget* header = Before(g.Grid);
    // The widget above the grid counts as its header only if it bears the group's name; otherwise
    // the grid is gathered alone and that widget stays outside. The new group takes the same
    // object name as the header.
    const bool own = header != nullptr && header->objectName() == Latin(g.Group);
    // The units' grid and the detail grid share spare height 3 to 2.
    Gather(layout, own ? header : g.Grid, g.Grid, NamedGroup(g.Group, Utf8(g.Caption), layout), g.Grid == units ? 3 : 2);
  }
}

}  // namespace arv
