// EconomicPages: the economic summary page (cxTabSheetQUADROECONOMICOSAL)
// and the allocation page (cxTabSheetRIPARTIZIONESPESE) of a dossier
// window, built once into the pages TPraticaForm made and shared by the
// four stages: the navigation binds their grid columns and editors to the
// fields of the stage a link stands for (NavigationHost applies
// NavigationLogic's settings by component name).
//
// Each of the four grids gets a DatasetTableModel of its own with named
// columns, so that rebinding them leaves the other grids of the same table
// alone; the window binds these models with its own (AddModel). The
// summary page holds the information group dxLayoutGroupTOPSALQE with the
// labels dxLayoutLabeledItemQE and dxLayoutLabeledItemSAL, the progress
// item dxLayoutItemPROGRESSBAR_SAL around cxProgressBarSAL, the grid group
// dxLayoutControlINTERVENTI_QESALGroupGRID around both grids, the sixteen
// DATI editors cxDBCurrencyEdit<SUFFIX>, the mode label
// dxLayoutLabeledItemRIPARTIZIONE and the information group
// dxLayoutGroupINFOQESAL. The allocation page puts the units grid in
// dxLayoutGroupGRIDUNITA_RIPARTIZIONE and the detail grid in
// dxLayoutGroupGRIDDETTAGLIOUNITA. At first everything is bound to the
// project stage, the works percentage to no field.
//
// Threads: the user-interface thread.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QWidget;

namespace corvane {
class TDataSource;
}

namespace arv {

class DatasetTableModel;

class EconomicPages : public QObject {
  Q_OBJECT

 public:
  using DataSourceOf = std::function<corvane::TDataSource*(const QString&)>;
  using ModelSink = std::function<void(DatasetTableModel* Model, const QString& DataSource)>;
  // Builds into Window's pages (after the building pages and the commands
  // added their groups). REQUIRES: the arguments outlive this object.
  EconomicPages(QWidget& Window, const DataSourceOf& Sources, const ModelSink& AddModel);

 private:
  void GiveOwnModels();
  void BuildSummaryPage();
  void BuildAllocationPage();

  QWidget& window_;
  DataSourceOf sources_;
  ModelSink addModel_;
};

}  // namespace arv
