/*
 * Carries out navigation requests on the dossier window and answers questions about the open
 * dossier. Widgets are looked up by object name at each call, and a name that matches no widget is
 * tried as a grid column and otherwise ignored. Answers are read from the document's tables at the
 * time of the call, with a missing or closed table mostly counting as no data. Pages and grid
 * display are passed to the view and display interfaces, while work belonging to other parts of
 * the window goes through Run to a handler or into the pending list.
 */
#include "app/dossier/navigation_host.h"

#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QTableView>
#include <QWidget>

#include "app/dossier/pratica_view.h"
#include "app/store/dossier_predicates.h"
#include "app/store/pratica_document.h"
#include "app/store/pratica_window.h"
#include "app/store/record_helpers.h"
#include "app/ui/dataset_table_model.h"
#include "app/ui/dossier_window.h"
#include "app/ui/field_binder.h"
#include "app/ui/grid_helpers.h"
#include "app/ui/nav_bar.h"
#include "app/ui/pratica_window_display.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

namespace {

// The order of the tests matters: IsEmpty is asked only of a table that exists and is open.
bool HasRecords(const corvane::TDataSet* Table) { return Table != nullptr && Table->Active() && !Table->IsEmpty(); }

// A null field becomes an invalid QVariant, so callers can tell it from 0 or an empty text. All
// integer types are widened to one 64-bit type, and types not listed, dates included, come back as
// text.
QVariant ValueOf(const corvane::TField& Field) {
  if (Field.IsNull()) return {};
  switch (Field.DataType()) {
    case corvane::ftSmallint:
    case corvane::ftInteger:
    case corvane::ftWord:
    case corvane::ftAutoInc:
    case corvane::ftLargeint: return QVariant::fromValue(static_cast<qlonglong>(Field.AsLargeInt()));
    case corvane::ftFloat:
    case corvane::ftCurrency:
    case corvane::ftBCD: return Field.AsFloat();
    case corvane::ftBoolean: return Field.AsBoolean();
    default: return QString::fromStdString(Field.AsString());
  }
}

}  // namespace

NavigationHost::NavigationHost(QWidget& Window, PraticaDocument& Doc, IPraticaView& View, IPraticaWindow& Display,
                               FrameWindowEvents& Frame)
    : window_(Window), doc_(Doc), view_(View), display_(Display), frame_(Frame) {}

// Splits at the last "Column": "cxViewColumnDATA" has it at 6, so the view is "cxView" and the
// column, from position 12, is "DATA". Position 0 is refused as well as -1, because no view name
// would be left.
bool NavigationHost::ApplyColumnSetting(const NavSetting& Setting) {
  const int at = Setting.Object.lastIndexOf(QLatin1String("Column"));
  if (at <= 0) return false;
  auto* view = window_.findChild<QTableView*>(Setting.Object.left(at));
  DatasetTableModel* model = DatasetModelOf(view);
  if (model == nullptr) return false;
  // 6 is the length of "Column".
  const QString column = Setting.Object.mid(at + 6);
  switch (Setting.Property) {
    case NavProperty::Field: model->BindColumn(column, Setting.Value.toString()); break;
    case NavProperty::Caption: model->SetCaption(column, Setting.Value.toString()); break;
    case NavProperty::Visible: SetGridColumnShown(view, column, Setting.Value.toBool()); break;
    // ApplyNavSetting deals with these two itself and returns before it gets here.
    case NavProperty::Tag:
    case NavProperty::Expanded: break;
  }
  return true;
}

// Expanded and Tag are handled first because they use their own widget lookups. The other
// properties go to every widget with the exact name, and only when there is none is the name read
// as a grid column.
void NavigationHost::ApplyNavSetting(const NavSetting& Setting) {
  if (Setting.Property == NavProperty::Expanded) {
    if (auto* group = window_.findChild<NavBarGroup*>(Setting.Object)) group->SetExpanded(Setting.Value.toBool());
    return;
  }
  // The search takes all widgets because a lookup by name would match whole names only. For
  // "cxGridDOCCONTABILE" it tags the widget so named and also the table view
  // "cxGridDOCCONTABILEDBTableView1", so GridTag can read the tag from either.
  if (Setting.Property == NavProperty::Tag) {
    // The grid and its views carry the tag.
    for (QWidget* widget : window_.findChildren<QWidget*>())
      if (widget->objectName() == Setting.Object ||
          (widget->objectName().startsWith(Setting.Object) && qobject_cast<QTableView*>(widget) != nullptr &&
           widget->objectName().mid(Setting.Object.size()).contains(QLatin1String("TableView"))))
        widget->setProperty(kGridTagProperty, Setting.Value);
    return;
  }
  const QList<QWidget*> widgets = window_.findChildren<QWidget*>(Setting.Object);
  if (widgets.isEmpty()) {
    ApplyColumnSetting(Setting);
    return;
  }
  for (QWidget* widget : widgets) {
    switch (Setting.Property) {
      case NavProperty::Field:
        // A widget without a binding is left as it is.
        if (FieldBinding* binding = FieldBinding::Of(widget)) binding->SetFieldName(Setting.Value.toString().toStdString());
        break;
      case NavProperty::Caption:
        // The widget's own type decides first; the inner "arvCaption" label is searched only when
        // the widget is neither a group box nor a label. With none of the three the caption is
        // dropped.
        if (auto* group = qobject_cast<QGroupBox*>(widget))
          group->setTitle(Setting.Value.toString());
        else if (auto* label = qobject_cast<QLabel*>(widget))
          label->setText(Setting.Value.toString());
        else if (auto* caption = widget->findChild<QLabel*>(QStringLiteral("arvCaption")))
          caption->setText(Setting.Value.toString());
        break;
      // The hidden flag is the widget's own, so it can be set while its page is not showing and
      // takes effect when the page appears.
      case NavProperty::Visible: widget->setHidden(!Setting.Value.toBool()); break;
      case NavProperty::Tag:
      case NavProperty::Expanded: break;
    }
  }
}

// Reads back what a Field setting bound, splitting the name just as ApplyColumnSetting does; empty
// when the name has no column part or the view has no model.
QString NavigationHost::ColumnField(const QString& Column) const {
  const int at = Column.lastIndexOf(QLatin1String("Column"));
  if (at <= 0) return {};
  const DatasetTableModel* model = DatasetModelOf(window_.findChild<QTableView*>(Column.left(at)));
  return model != nullptr ? model->ColumnFieldName(Column.mid(at + 6)) : QString();
}

// The view is tried only when no widget has the grid's own name, not when that widget merely lacks
// a tag.
QVariant NavigationHost::GridTag(const QString& Grid) const {
  const QWidget* widget = window_.findChild<QWidget*>(Grid);
  if (widget == nullptr) widget = window_.findChild<QWidget*>(Grid + QStringLiteral("DBTableView1"));
  return widget != nullptr ? widget->property(kGridTagProperty) : QVariant();
}

QString NavigationHost::CurrentPage() const { return view_.CurrentPage(); }

void NavigationHost::ShowPage(const QString& Page) { view_.ShowPage(Page); }

void NavigationHost::Focus(const QString& Control) {
  // A grid control is focused through its view.
  for (const QString& name : {Control, Control + QStringLiteral("DBTableView1")})
    if (QWidget* widget = window_.findChild<QWidget*>(name)) {
      // Stops at the first name found, so the control itself goes before its view; with neither
      // present the focus stays where it was.
      widget->setFocus();
      return;
    }
}

void NavigationHost::ExpandGrid(const QString& View) { display_.ExpandGridGroups(View); }

void NavigationHost::SelectFocusedRowOnly(const QString& View) { display_.SelectFocusedRowOnly(View); }

// A closed table, an unknown field and a null value all give the same invalid QVariant.
QVariant NavigationHost::DatiValue(const QString& Field) const {
  const corvane::TCorvaneTable* dati = doc_.CorvaneTableDATI;
  if (dati == nullptr || !dati->Active()) return {};
  const corvane::TField* field = dati->FindField(Field.toStdString());
  return field != nullptr ? ValueOf(*field) : QVariant();
}

void NavigationHost::SetDatiValue(const QString& Field, const QVariant& Value) {
  corvane::TCorvaneTable* dati = doc_.CorvaneTableDATI;
  if (dati == nullptr || !dati->Active()) return;
  // Edit is called only from browse state, so an edit or insert already under way simply
  // continues. Nothing is posted here: the row stays in edit until other code posts it.
  if (dati->State() == corvane::dsBrowse) dati->Edit();
  corvane::TField* field = dati->FieldByName(Field.toStdString());
  if (Value.isNull())
    field->Clear();
  else
    field->SetAsString(Value.toString().toStdString());
}

// 0 also stands for a table that is missing or closed.
int NavigationHost::UnitCount() const {
  const corvane::TCorvaneTable* units = doc_.CorvaneTableUNITA;
  return units != nullptr && units->Active() ? const_cast<corvane::TCorvaneTable*>(units)->RecordCount() : 0;
}

bool NavigationHost::HasInterventions() const {
  return HasRecords(doc_.CorvaneTableINTERVENTI) || HasRecords(doc_.CorvaneTableINTERVENTIUNITA);
}

bool NavigationHost::HasSismabonusIntervention() const {
  // The arv:: prefix is needed: inside the class the plain name finds this method, which takes no
  // arguments and hides the free function. The table bundle is built anew on each call, so it
  // follows the document's current session and path.
  return arv::HasSismabonusIntervention(
      DossierWindowTables{doc_.CorvaneSessionPRATICA, doc_.cArchivioPath.toStdString(), doc_.CorvaneTableUNITAFORLOOKUP});
}

bool NavigationHost::HasFacadeIntervention() const {
  return HasAltroAde18Intervention(
      DossierWindowTables{doc_.CorvaneSessionPRATICA, doc_.cArchivioPath.toStdString(), doc_.CorvaneTableUNITAFORLOOKUP});
}

bool NavigationHost::HasVatLiableUnitOwner() const {
  if (doc_.CorvaneTableUNITAFORLOOKUP == nullptr) return false;
  return AnyUnitVatSubject(
      DossierWindowTables{doc_.CorvaneSessionPRATICA, doc_.cArchivioPath.toStdString(), doc_.CorvaneTableUNITAFORLOOKUP});
}

void NavigationHost::PostUnitsIfEditing() { PostIfEditing(doc_.CorvaneTableUNITA); }

void NavigationHost::CalcolaTotaliInterventi(int Stage) { doc_.CalcolaTotaliInterventi(Stage, false, false); }

void NavigationHost::CalcolaRipartizioneSpese(int Stage) { doc_.CalcolaRipartizioneSpese(Stage, false); }

int NavigationHost::FrameHeight() const {
  const int height = frame_.FrameHeight();
  return height > 0 ? height : window_.window()->height();
}

// The second argument is the text kept in Pending when no handler is set, the rest are the
// handler's arguments. The text is the handler's name and not this method's, so it starts with
// "InterventionsWizard" without "Run".
void NavigationHost::RunInterventionsWizard(const QString& Sender) {
  Run(On.InterventionsWizard, QStringLiteral("InterventionsWizard ") + Sender, Sender);
}

void NavigationHost::SalPage(const QString& Sender) { Run(On.SalPage, QStringLiteral("SalPage ") + Sender, Sender); }

void NavigationHost::SaveCheckListGrid(const QString& Table) {
  Run(On.SaveCheckListGrid, QStringLiteral("SaveCheckListGrid ") + Table, Table);
}

void NavigationHost::FillChecklistHolder(const QString& Table) {
  Run(On.FillChecklistHolder, QStringLiteral("FillChecklistHolder ") + Table, Table);
}

void NavigationHost::LoadCheckListGrid(const QString& Table) {
  Run(On.LoadCheckListGrid, QStringLiteral("LoadCheckListGrid ") + Table, Table);
}

void NavigationHost::SaveCilasGrid() { Run(On.SaveCilasGrid, QStringLiteral("SaveCilasGrid")); }

// Force is recorded as a digit, so a forced call without a handler leaves "FillCilasFromDossier
// 1".
void NavigationHost::FillCilasFromDossier(bool Force) {
  Run(On.FillCilasFromDossier, QStringLiteral("FillCilasFromDossier %1").arg(Force ? 1 : 0), Force);
}

// A tab widget without pages reports -1; that and a missing widget both count as the first tab, 0.
int NavigationHost::CilasTab() const {
  auto* tabs = window_.findChild<QTabWidget*>(QString::fromLatin1(kPageGroupCilas));
  return tabs != nullptr && tabs->currentIndex() > 0 ? tabs->currentIndex() : 0;
}

void NavigationHost::LoadCilasGrid(const QString& Table, int Tab) {
  Run(On.LoadCilasGrid, QStringLiteral("LoadCilasGrid %1 %2").arg(Table).arg(Tab), Table, Tab);
}

void NavigationHost::SubjectAfterScroll() { Run(On.SubjectAfterScroll, QStringLiteral("SubjectAfterScroll")); }

void NavigationHost::LoadDocumentRegister() { Run(On.LoadDocumentRegister, QStringLiteral("LoadDocumentRegister")); }

void NavigationHost::SetTabSheetDatiEnergetici() {
  Run(On.SetTabSheetDatiEnergetici, QStringLiteral("SetTabSheetDatiEnergetici"));
}

void NavigationHost::SetDocContabileRange(int Sal) {
  corvane::TCorvaneTable* documents = doc_.CorvaneTableDOCCONTABILE;
  if (documents == nullptr || !documents->Active()) return;
  // A row being edited is posted before the range changes which rows the table shows.
  PostIfEditing(documents);
  // Start and end are the same, so Sal 2 gives the range 2 to 2 and holds that single value.
  documents->SetRange({corvane::TVariant(int32_t(Sal))}, {corvane::TVariant(int32_t(Sal))});
}

// An open table with at least one row is taken to have a current one.
bool NavigationHost::HasCurrentSubject() const { return HasRecords(doc_.CorvaneTableSOGGETTI); }

bool NavigationHost::HasCurrentDocContabile() const { return HasRecords(doc_.CorvaneTableDOCCONTABILE); }

}  // namespace arv
