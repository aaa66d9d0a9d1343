// TabellaComuniLogic: the municipalities window (TTabellaComuniForm)
// without its widgets: the grid's model over the frame's CorvaneTableCOMUNI
// (ComuniTableModel: captions, upper-case provinces, suppressed towns in
// silver), the search box, appending and deleting a municipality. The
// table belongs to the frame and stays open; closing posts a pending edit.
//
// Threads: the user-interface thread.
#pragma once

#include <QColor>
#include <QItemSelectionModel>
#include <QString>
#include <memory>

#include "app/store/app_context.h"
#include "app/store/app_services.h"
#include "app/ui/dataset_table_model.h"

namespace arv {

inline constexpr const char* kNewComune = "Nuovo comune ...";
inline constexpr const char* kNewComuneQuestion = "Inserire un nuovo comune?";
// Rows of suppressed municipalities.
inline const QColor kSuppressedColor(0xC0, 0xC0, 0xC0);

// The columns "Codice", "Comune", "Provincia", "C.A.P." and SOPPRESSO
// (which the grid hides). A row whose SOPPRESSO is true has a silver
// foreground; a Null SOPPRESSO counts as false. Provinces are stored in
// upper case.
class ComuniTableModel : public DatasetTableModel {
  Q_OBJECT

 public:
  explicit ComuniTableModel(corvane::TDataSet* DataSet, QObject* Parent = nullptr);
  QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& Index, const QVariant& Value, int Role = Qt::EditRole) override;
  // The grid's width of Column ("Codice" 70, ...); 0 for the hidden one.
  int ColumnWidth(int Column) const;
};

class TabellaComuniLogic {
 public:
  // REQUIRES: Context.CorvaneTableCOMUNI is open; the arguments outlive
  // the logic.
  TabellaComuniLogic(AppContext& Context, IAppServices& Services);
  ~TabellaComuniLogic();

  ComuniTableModel& Model() { return *model_; }
  QItemSelectionModel& Selection() { return *selection_; }
  corvane::TDataSet& Comuni() { return *context_.CorvaneTableCOMUNI; }

  // "Ricerca:" changed: the first record whose COMUNE begins with Text
  // ignoring case, in the table's order (a pending edit is posted first),
  // or the first record for an empty text; the focused row is then the
  // only one selected, also when the search raised (the error passes on).
  void SearchChanged(const QString& Text);
  // "Appendi nuovo comune": asks, then appends "Nuovo comune ..." and
  // posts; true when appended.
  bool AppendComune();
  // "Elimina comune": asks about the current municipality, then deletes
  // the selected records; true when deleted.
  bool DeleteComune();
  // Posts a pending edit of COMUNI.
  void FormClose();

 private:
  AppContext& context_;
  IAppServices& services_;
  std::unique_ptr<ComuniTableModel> model_;
  std::unique_ptr<QItemSelectionModel> selection_;
  // The last search, while the rows stay as they were: a text that extends
  // it finds its row at or after the last one found.
  QString lastText_;
  int lastRow_ = -1;
};

}  // namespace arv
