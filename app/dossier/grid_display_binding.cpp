/*
 * Connects the table of display rules to the live grids of a window. InstallGridDisplayRules walks
 * the table once, finds each view by object name and puts text rules straight on its model, while
 * style flags and the models with unit columns are gathered first and installed after the loop.
 * The installed callbacks run later, as the grids are read, and hold the document by reference.
 * Unit descriptions come from one look-up table of the document, opened on first use and refreshed
 * before the rows are read.
 */
#include "app/dossier/grid_display_binding.h"

#include <QHeaderView>
#include <QTableView>
#include <QWidget>
#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "app/dossier/grid_display_rules.h"
#include "app/store/dossier_tables.h"
#include "app/store/pratica_document.h"
#include "app/store/record_helpers.h"
#include "app/ui/dataset_table_model.h"
#include "app/ui/grid_footer.h"
#include "app/ui/grid_helpers.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

namespace {

using corvane::TDataSet;
using corvane::TField;
using Style = DatasetTableModel::CellStyle;

// A field's value as the rules take it: null for a missing or null field.
QVariant ValueOf(TDataSet& Record, const char* Name) {
  TField* field = Record.FindField(Name);
  if (field == nullptr || field->IsNull()) return {};
  // Integer types widen to qlonglong and the decimal ones to double, so the rules can convert them
  // without parsing text. Types not listed travel as their string.
  switch (field->DataType()) {
    case corvane::ftSmallint:
    case corvane::ftInteger:
    case corvane::ftWord:
    case corvane::ftAutoInc:
    case corvane::ftLargeint: return QVariant(qlonglong(field->AsLargeInt()));
    case corvane::ftFloat:
    case corvane::ftCurrency:
    case corvane::ftBCD: return QVariant(field->AsFloat());
    case corvane::ftBoolean: return QVariant(field->AsBoolean());
    default: return QVariant(QString::fromStdString(field->AsString()));
  }
}

// The units look-up table, open (on UNITA by "CodIndex") or refreshed.
TDataSet* UnitsLookup(PraticaDocument& Doc, bool Refresh) {
  corvane::TCorvaneTable* units = Doc.CorvaneTableUNITAFORLOOKUP;
  if (units == nullptr || Doc.CorvaneSessionPRATICA == nullptr) return nullptr;
  // A table opened just now is not refreshed as well. The cell callback passes false for Refresh,
  // so painting many cells does not refresh the table for each one; the hook that runs before a
  // reading passes true.
  if (!units->Active())
    OpenDossierTable(*units, Doc.CorvaneSessionPRATICA, Doc.cArchivioPath.toStdString(), "UNITA", "CodIndex", false);
  else if (Refresh)
    units->Refresh();
  return units;
}

// The style rules a model gathers from the entries of its views.
struct StyleRules {
  // One object per model: entries from several views or rules set flags here, and the model then
  // gets a single style callback that honours them together.
  bool TotalRowBold = false;
  bool QualificaBold = false;
  bool TechnicalReadOnly = false;
};

Style StyleOf(const StyleRules& Rules, TDataSet& Record, const QString& Key) {
  Style style;
  // Key is not tested here, so the whole row turns bold, not just its DESCRIZIONE cell.
  if (Rules.TotalRowBold) {
    TField* description = Record.FindField("DESCRIZIONE");
    style.Bold = description != nullptr && IsTotalRow(QString::fromStdString(description->AsString()));
  }
  // This can only add bold. Assigning the result of the comparison instead would clear what the
  // total-row rule has just set.
  if (Rules.QualificaBold && Key.compare(QStringLiteral("QUALIFICA"), Qt::CaseInsensitive) == 0) style.Bold = true;
  if (Rules.TechnicalReadOnly) {
    TField* writer = Record.FindField("TECNICOREDATTORE");
    // A missing or null flag counts as false and leaves the cells editable. When it is true, just
    // the keys listed by TechnicalWriterRows are locked.
    if (writer != nullptr && !writer->IsNull() && writer->AsBoolean()) {
      const auto rows = TechnicalWriterRows();
      style.ReadOnly = std::any_of(rows.begin(), rows.end(), [&](const char* Row) {
        return Key.compare(QLatin1String(Row), Qt::CaseInsensitive) == 0;
      });
    }
  }
  return style;
}

// Columns of rates, which have no sum.
constexpr const char* kUnsummed[] = {"ALIQUOTAIVA", "PERCLAVORI", "PERCDETRAZIONE"};

// The footer of Column: the sum of an amount column (thousandths with
// MILLESIMIDECIMALI decimals), "" for other columns and for a sum of 0.
QString FooterSum(const DatasetTableModel& Model, PraticaDocument& Doc, int Column) {
  // Works by elimination: columns without a field, with a type other than float, currency or BCD,
  // or holding a rate give an empty footer. An integer column such as an id is therefore not added
  // up.
  const TField* field = Model.FieldAt(Column);
  if (field == nullptr) return {};
  const auto type = field->DataType();
  if (type != corvane::ftFloat && type != corvane::ftCurrency && type != corvane::ftBCD) return {};
  const QString key = Model.ColumnKey(Column);
  for (const char* rate : kUnsummed)
    if (key.compare(QLatin1String(rate), Qt::CaseInsensitive) == 0) return {};
  double sum = 0;
  // Adds the edit text of the model's rows, not the text made by the display rules, so a suffix or
  // dash put on for show cannot enter the sum.
  for (int row = 0; row < Model.rowCount(); ++row) sum += LenientTextToFloat(Model.EditText(row, Column).toStdString());
  const bool thousandths = key.startsWith(QStringLiteral("MILLESIMI"), Qt::CaseInsensitive);
  // Stays at 2 when DATI is absent or closed, or when its setting is null. The setting is read at
  // each call, so a changed number of decimals shows the next time the footer is computed.
  int decimals = 2;
  TDataSet* dati = Doc.CorvaneTableDATI;
  if (thousandths && dati != nullptr && dati->Active())
    if (const TField* places = dati->FindField("MILLESIMIDECIMALI"); places != nullptr && !places->IsNull())
      decimals = places->AsInteger();
  return FooterText(QVariant(sum), thousandths, decimals);
}

}  // namespace

void InstallGridDisplayRules(QWidget& Window, PraticaDocument& Doc, std::function<bool()> UnitColumnsDisplay) {
  std::map<DatasetTableModel*, StyleRules> styles;
  std::set<DatasetTableModel*> withUnits;
  for (const GridDisplayEntry& entry : GridDisplayRules()) {
    auto* view = Window.findChild<QTableView*>(QLatin1String(entry.View));
    DatasetTableModel* model = view != nullptr ? DatasetModelOf(view) : nullptr;
    // Entries whose view is not in this window, or has no dataset model, are passed over, so the
    // table may name more grids than a window holds.
    if (model == nullptr) continue;
    const QString column = QLatin1String(entry.Column);
    switch (entry.Rule) {
      case GridDisplayRule::RowNumber:
        model->SetRowNumberColumn(column);
        // The "#" column numbers the rows instead of the row headers.
        view->verticalHeader()->hide();
        break;
      case GridDisplayRule::UnitDescription:
        withUnits.insert(model);
        model->SetCellText(column, [&Doc, UnitColumnsDisplay](TDataSet& Record, const QString& Display) {
          // An empty function means that descriptions are always shown. When it answers false the
          // stored text stays and the look-up table is not touched, which keeps this callback from
          // opening it while the tables are being opened or closed.
          if (UnitColumnsDisplay != nullptr && !UnitColumnsDisplay()) return Display;
          TDataSet* units = UnitsLookup(Doc, false);
          return units != nullptr ? UnitColumnText(*units, ValueOf(Record, "IDUNITA")) : QString();
        });
        break;
      case GridDisplayRule::DocumentKind:
        model->SetCellText(column, [](TDataSet& Record, const QString& Display) {
          return DocumentKindText(ValueOf(Record, "TIPO"), ValueOf(Record, "ALTRO"), Display);
        });
        break;
      case GridDisplayRule::CapDash:
        model->SetCellText(column, [](TDataSet&, const QString& Display) { return CapText(Display); });
        break;
      case GridDisplayRule::WorksPercentage:
        model->SetCellText(column, [model](TDataSet& Record, const QString& Display) {
          // The field behind PERCLAVORI is looked up at each reading instead of once at
          // installation, so the percentage follows the column if it is bound to another field.
          // With no field bound, the description stays plain.
          const QString bound = model->ColumnFieldName(QStringLiteral("PERCLAVORI"));
          const QVariant percentage = bound.isEmpty() ? QVariant() : ValueOf(Record, bound.toLatin1().constData());
          return WorksPercentageText(Display, ValueOf(Record, "CAMPO"), percentage, !bound.isEmpty());
        });
        break;
      case GridDisplayRule::TotalRowBold: styles[model].TotalRowBold = true; break;
      case GridDisplayRule::QualificaBold: styles[model].QualificaBold = true; break;
      case GridDisplayRule::TechnicalReadOnly: styles[model].TechnicalReadOnly = true; break;
      case GridDisplayRule::FooterSum:
        // The units grid's thousandths have a footer of the building page.
        if (view->objectName() != QLatin1String("cxGridUNITADBTableView1"))
          new GridFooter(*view, [model, &Doc](int Column) { return FooterSum(*model, Doc, Column); });
        break;
      // Our grids group no rows.
      case GridDisplayRule::GroupBold: break;
    }
  }
  for (const auto& entry : styles) {
    // Copied into the callback because the map is gone once this function returns; a reference to
    // its entry would dangle.
    const auto rules = entry.second;
    entry.first->SetCellStyle([rules](TDataSet& Record, const QString& Key) { return StyleOf(rules, Record, Key); });
  }
  // The look-up copy follows the units before each reading of the rows.
  for (DatasetTableModel* model : withUnits)
    model->SetBeforeRead([&Doc, UnitColumnsDisplay] {
      if (UnitColumnsDisplay == nullptr || UnitColumnsDisplay()) UnitsLookup(Doc, true);
    });
}

}  // namespace arv
