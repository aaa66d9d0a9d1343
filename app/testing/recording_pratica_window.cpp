/*
 * Appends one line per call to Log, so a test can compare the whole sequence of calls with
 * expected text. Setters also store what they are given in public fields, where it can be read
 * without parsing the log. Choosers and picture imports return ChosenText or PictureStored, which
 * a test sets before the call. The grid rebuilds walk the table they are given and log its row
 * order instead of building a grid.
 */
#include "app/testing/recording_pratica_window.h"

#include "engine/dataset/dataset.h"

namespace arv {

namespace {

// Other and values outside the enumeration both reach the last return; with no default label, a
// compiler can warn when a new enumerator lacks a case.
QString ItemName(SalNavItem Item) {
  switch (Item) {
    case SalNavItem::dxNavBar1ItemSAL1: return QStringLiteral("SAL1");
    case SalNavItem::dxNavBar1ItemSAL2: return QStringLiteral("SAL2");
    case SalNavItem::dxNavBar1ItemSALF: return QStringLiteral("SALF");
    case SalNavItem::Other: break;
  }
  return QStringLiteral("Other");
}

// The ORDINE values of Table's rows, blank-separated; the cursor ends on the
// first row.
QString OrderValues(corvane::TDataSet& Table) {
  QStringList values;
  // Looked up once for all rows. If the lookup gives null, each row still leaves a mark: three
  // rows read "? ? ?", and an empty table gives an empty string.
  const corvane::TField* order = Table.FindField("ORDINE");
  for (Table.First(); !Table.Eof(); Table.Next())
    values << (order == nullptr ? QStringLiteral("?") : QString::fromStdString(order->AsString()));
  Table.First();
  return values.join(u' ');
}

}  // namespace

void RecordingPraticaWindow::Trafficator(int nAction, const QString& cFileName) {
  // The file name goes in last, so a %1 or %2 inside it is not taken for a placeholder.
  Log << QStringLiteral("Trafficator %1 %2").arg(nAction).arg(cFileName);
}
void RecordingPraticaWindow::PopupMenuOPERAZIONIPopup() { Log << QStringLiteral("PopupMenuOPERAZIONIPopup"); }
void RecordingPraticaWindow::MenuItemALLINEAMENTOALLEGATOClick() {
  Log << QStringLiteral("MenuItemALLINEAMENTOALLEGATOClick");
}
void RecordingPraticaWindow::CaricaDatiFromNCD(const QString& cFileNCD) {
  Log << QStringLiteral("CaricaDatiFromNCD ") + cFileNCD;
}
QString RecordingPraticaWindow::ChooseBaseText() {
  Log << QStringLiteral("ChooseBaseText");
  return ChosenText;
}
QString RecordingPraticaWindow::ChooseChecklistModel(bool New) {
  Log << QStringLiteral("ChooseChecklistModel %1").arg(int(New));
  return ChosenText;
}
QString RecordingPraticaWindow::ShowSuppliersTable(bool Select) {
  Log << QStringLiteral("ShowSuppliersTable %1").arg(int(Select));
  // Without Select nothing is being chosen, so ChosenText is ignored and a null string returned.
  return Select ? ChosenText : QString();
}
bool RecordingPraticaWindow::ExtractPdfImage(corvane::TField*, const QString& FileName) {
  Log << QStringLiteral("ExtractPdfImage ") + FileName;
  return PictureStored;
}
bool RecordingPraticaWindow::ImportCadDrawing(corvane::TField*, const QString& FileName) {
  Log << QStringLiteral("ImportCadDrawing ") + FileName;
  return PictureStored;
}
void RecordingPraticaWindow::OnTwainAcquire(const QByteArray& Image) {
  Log << QStringLiteral("OnTwainAcquire %1").arg(Image.size());
}
void RecordingPraticaWindow::cxDBImageComboBoxTIPOLOGIAPropertiesEditValueChanged() {
  Log << QStringLiteral("cxDBImageComboBoxTIPOLOGIAPropertiesEditValueChanged");
}
void RecordingPraticaWindow::SetSalProgress(double Position, const QString& Text) {
  ProgressPosition = Position;
  ProgressText = Text;
  // Text is substituted last because it carries percent signs: 37.5 with "37,50%" logs "Progress
  // 37.5 37,50%".
  Log << QStringLiteral("Progress %1 %2").arg(Position).arg(Text);
}
void RecordingPraticaWindow::SetNavItemCaption(SalNavItem Item, const QString& Caption) {
  Captions[Item] = Caption;
  // The two-string arg fills both markers in one pass, so a percent sequence in Caption stays as
  // it is.
  Log << QStringLiteral("Caption %1 %2").arg(ItemName(Item), Caption);
}
void RecordingPraticaWindow::SetDetailGroupVisible(const QString& Group, bool Visible) {
  GroupVisible[Group] = Visible;
  Log << QStringLiteral("Group %1 %2").arg(Group).arg(int(Visible));
}
void RecordingPraticaWindow::CorvaneTableAfterScroll(corvane::TDataSet* DataSet) {
  // A null DataSet is accepted and logs "AfterScroll " with its trailing blank.
  Log << QStringLiteral("AfterScroll ") + QString::fromStdString(DataSet == nullptr ? "" : DataSet->Name());
}
void RecordingPraticaWindow::FieldTECNICOREDATTOREChange(corvane::TField*) {
  Log << QStringLiteral("FieldTECNICOREDATTOREChange");
}
void RecordingPraticaWindow::HookSharedProcedures() { Log << QStringLiteral("HookSharedProcedures"); }
void RecordingPraticaWindow::SelectFirstPages() { Log << QStringLiteral("SelectFirstPages"); }
void RecordingPraticaWindow::ExpandNavGroup(const QString& Group) {
  ExpandedNavGroups << Group;
  Log << QStringLiteral("ExpandNavGroup ") + Group;
}
void RecordingPraticaWindow::ExpandGridGroups(const QString& View) {
  ExpandedGridViews << View;
  Log << QStringLiteral("ExpandGridGroups ") + View;
}
void RecordingPraticaWindow::SelectFocusedRowOnly(const QString& View) {
  FocusedRowViews << View;
  Log << QStringLiteral("SelectFocusedRowOnly ") + View;
}
void RecordingPraticaWindow::SetUnitColumnsDisplay(bool On) {
  UnitColumnsDisplay = On;
  Log << QStringLiteral("UnitColumnsDisplay %1").arg(int(On));
}
void RecordingPraticaWindow::RebuildCheckListGrid(corvane::TDataSet& Table) {
  Log << QStringLiteral("CheckListGrid ") + OrderValues(Table);
}
void RecordingPraticaWindow::RebuildCILASGrid(corvane::TDataSet& Table, int PageIndex) {
  // arg applies to the literal alone, before the values are joined on: page 1 with ORDINE 10 and
  // 20 logs "CILASGrid 1 10 20".
  Log << QStringLiteral("CILASGrid %1 ").arg(PageIndex) + OrderValues(Table);
}

}  // namespace arv
