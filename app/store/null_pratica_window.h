// Do-nothing answers to IPraticaWindow, for the dossier logic where no
// window shows it: the headless frame, tests and benchmarks.
// NullWindowOperations<Base> answers the window's own operations and the
// display calls no widget name answers (S.A.L. progress and captions, the
// unit columns, the check-list and CILAS grids) over a Base that answers
// the rest, such as PraticaWindowDisplay; NullPraticaWindow answers every
// call: it shows nothing, chooses nothing and stores no picture.
//
// Threads: the user-interface thread.
#pragma once

#include "app/store/pratica_window.h"

namespace arv {

template <class Base>
class NullWindowOperations : public Base {
 public:
  using Base::Base;
  void Trafficator(int, const QString&) override {}
  void PopupMenuOPERAZIONIPopup() override {}
  void MenuItemALLINEAMENTOALLEGATOClick() override {}
  void CaricaDatiFromNCD(const QString&) override {}
  QString ChooseBaseText() override { return {}; }
  QString ChooseChecklistModel(bool) override { return {}; }
  QString ShowSuppliersTable(bool) override { return {}; }
  bool ExtractPdfImage(corvane::TField*, const QString&) override { return false; }
  bool ImportCadDrawing(corvane::TField*, const QString&) override { return false; }
  void OnTwainAcquire(const QByteArray&) override {}
  void cxDBImageComboBoxTIPOLOGIAPropertiesEditValueChanged() override {}
  void CorvaneTableAfterScroll(corvane::TDataSet*) override {}
  void FieldTECNICOREDATTOREChange(corvane::TField*) override {}
  void SetSalProgress(double, const QString&) override {}
  void SetNavItemCaption(SalNavItem, const QString&) override {}
  void SetUnitColumnsDisplay(bool) override {}
  void RebuildCheckListGrid(corvane::TDataSet&) override {}
  void WriteCheckListGrid(corvane::TDataSet&) override {}
  void RebuildCILASGrid(corvane::TDataSet&, int) override {}
};

class NullPraticaWindow : public NullWindowOperations<IPraticaWindow> {
 public:
  void HookSharedProcedures() override {}
  void SelectFirstPages() override {}
  void SetDetailGroupVisible(const QString&, bool) override {}
  void ExpandNavGroup(const QString&) override {}
  void ExpandGridGroups(const QString&) override {}
  void SelectFocusedRowOnly(const QString&) override {}
  int CILASPageIndex() override { return 0; }
};

}  // namespace arv
