// RecordingPraticaWindow: the IPraticaWindow of tests. It keeps the display
// state it is given and logs every call ("Trafficator 5 a.pdf",
// "Caption SAL2 Quadro economico (25,00%)", ...); choosers answer the
// texts a test sets.
//
// Threads: one test thread.
#pragma once

#include <QMap>
#include <QStringList>

#include "app/store/pratica_window.h"

namespace arv {

class RecordingPraticaWindow : public IPraticaWindow {
 public:
  void Trafficator(int nAction, const QString& cFileName) override;
  void PopupMenuOPERAZIONIPopup() override;
  void MenuItemALLINEAMENTOALLEGATOClick() override;
  void CaricaDatiFromNCD(const QString& cFileNCD) override;
  QString ChooseBaseText() override;
  QString ChooseChecklistModel(bool New) override;
  QString ShowSuppliersTable(bool Select) override;
  bool ExtractPdfImage(corvane::TField* Field, const QString& FileName) override;
  bool ImportCadDrawing(corvane::TField* Field, const QString& FileName) override;
  void OnTwainAcquire(const QByteArray& Image) override;
  void cxDBImageComboBoxTIPOLOGIAPropertiesEditValueChanged() override;
  void SetSalProgress(double Position, const QString& Text) override;
  void SetNavItemCaption(SalNavItem Item, const QString& Caption) override;
  void SetDetailGroupVisible(const QString& Group, bool Visible) override;
  void CorvaneTableAfterScroll(corvane::TDataSet* DataSet) override;
  void FieldTECNICOREDATTOREChange(corvane::TField* Sender) override;
  void HookSharedProcedures() override;
  void SelectFirstPages() override;
  void ExpandNavGroup(const QString& Group) override;
  void ExpandGridGroups(const QString& View) override;
  void SelectFocusedRowOnly(const QString& View) override;
  void SetUnitColumnsDisplay(bool On) override;
  // Log "CheckListGrid <ORDINE values>" / "CILASGrid <page> <ORDINE
  // values>"; the table's cursor goes back to the first row.
  void RebuildCheckListGrid(corvane::TDataSet& Table) override;
  // Counted, not logged.
  void WriteCheckListGrid(corvane::TDataSet&) override { ++CheckListWrites; }
  int CheckListWrites = 0;
  void RebuildCILASGrid(corvane::TDataSet& Table, int PageIndex) override;
  int CILASPageIndex() override { return CilasPage; }

  // Answers of the choosers and picture imports.
  QString ChosenText;
  bool PictureStored = false;

  double ProgressPosition = 0;
  QString ProgressText;
  QMap<SalNavItem, QString> Captions;
  QMap<QString, bool> GroupVisible;
  QStringList ExpandedNavGroups, ExpandedGridViews, FocusedRowViews;
  bool UnitColumnsDisplay = false;
  int CilasPage = 0;
  QStringList Log;
};

}  // namespace arv
