// The logic of the two model editors, the check-list model editor
// (TModificaChecklistForm) and the CILAS model editor (TModificaCILASForm):
// one model table shown as a tree in a property grid, edited with the
// commands of the grid's popup menu, and written back at closing.
//
// Structural changes (append, insert, duplicate, delete, move) are posted
// at once; new labels ("Rinomina") and typed answers reach the table only
// at closing. The twins differ in their row names, the field of the label
// (ETICHETTA, DESCRIZIONE), the field of a check group's answer
// (RISPOSTACHECK, RISPOSTA), how the rows are loaded (table order; the
// CILAS tree from the top-level rows of model 1) and what only the check
// list has: read-only system models and formula entries.
//
// The logic reads and writes the grid through its PropertyGridModel; the
// form tells it the focused row (FocusChanged) and focuses the rows it asks
// for (OnFocusRow). Engine errors (a model that cannot be opened, a locked
// record) leave the handler that met them; the form reports them.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "app/store/app_services.h"
#include "app/ui/grid_row_append.h"
#include "app/ui/item_dialog.h"
#include "app/ui/model_grid_rows.h"
#include "app/ui/property_grid_model.h"
#include "app/ui/vertical_grid.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

class ModelEditorLogic {
 public:
  // The menu's three forms of "Categoria" and "Voce".
  using Command = RowCommand;

  virtual ~ModelEditorLogic();

  // Sets the caption and read-only mode, opens the table (the folder of
  // the path, its name up to ".DAT", primary index, shared) in the default
  // session and builds the rows, inside one update of Updates.
  void Open();
  const QString& Caption() const { return caption_; }
  bool ReadOnly() const { return readOnly_; }
  // The model's name: the file name up to ".DAT".
  QString ModelName() const;

  // The popup menu: none in read-only mode; "Appendi" and "Inserisci" need
  // a focused row, "Duplica" a focused editor row.
  bool PopupMenu() const { return !readOnly_; }
  bool AppendVisible() const { return !focused_.isEmpty(); }
  bool DuplicateVisible() const { return !focused_.isEmpty() && !grid_.IsCategoryRow(focused_); }

  void AppendCategory(Command Which);
  void AppendItem(Command Which);
  void Duplicate();
  void Delete();
  void Rename();
  void Move(bool Up);

  virtual void FocusChanged(const QString& Name) { focused_ = Name; }
  const QString& FocusedRow() const { return focused_; }
  // The form focuses Name in the grid (and calls FocusChanged); unset, the
  // logic only records it.
  std::function<void(const QString& Name)> OnFocusRow;
  // The grid widget's update bracket; may stay null.
  IVerticalGridRows* Updates = nullptr;

  // Writes every row's label when it changed and every editor row's answer
  // when it is not Null, then closes the table. Nothing in read-only mode.
  void Close();

  corvane::TCorvaneTable& Table() { return table_; }

 protected:
  ModelEditorLogic(IAppServices& Services, IItemDialogs& Dialogs, PropertyGridModel& Grid, const QString& TableName,
                   const GridRowPrefixes& Rows, const char* LabelField);

  virtual QString TitleFor(const QString& Name, bool ReadOnly) const = 0;
  virtual bool ReadOnlyModel(const QString& Name) const { return false; }
  virtual void LoadRows() = 0;
  // The grid row of the table's current record.
  virtual QString AddRow() = 0;
  virtual const char* AnswerField(const QString& RowName) const = 0;

  // Makes the record of row Name current; false when there is none.
  bool LocateRow(const QString& Name);
  bool LocateId(int64_t Id);
  int64_t RowId(const QString& Name) const { return GridRowId(rows_, Name); }
  void Focus(const QString& Name);
  QString RowNameOf(int64_t Id) const;

  IAppServices& services_;
  IItemDialogs& dialogs_;
  PropertyGridModel& grid_;
  corvane::TCorvaneTable table_{nullptr};
  QString tableName_;
  GridRowPrefixes rows_;
  const char* labelField_;
  QString focused_, caption_;
  bool readOnly_ = false;

};

// TModificaChecklistForm's logic.
class ChecklistModelEditorLogic : public ModelEditorLogic {
 public:
  // DeveloperMode: IsDeveloperMode() of the program. ViewOnly: the user
  // chose to view a system model read-only; the model is then read-only
  // also where its name alone would not make it so.
  ChecklistModelEditorLogic(IAppServices& Services, IItemDialogs& Dialogs, PropertyGridModel& Grid,
                            const QString& TableName, bool DeveloperMode, bool ViewOnly = false);

  // Remembers the boxes of a focused check entry ("1" = ticked; a value
  // that is not two characters: none).
  void FocusChanged(const QString& Name) override;
  // The change event of the check groups: Now made exclusive against the
  // remembered boxes of that group, which then become Now.
  QString CheckGroupChange(const QString& Name, const QString& Now);
  // The value-changed event of a number entry that feeds a formula: the
  // formula entry's value becomes the formula's result over the values of
  // the entries it names (0 for an entry without a row or a value).
  void FormulaInputChanged(const QString& Name);

 protected:
  QString TitleFor(const QString& Name, bool ReadOnly) const override;
  bool ReadOnlyModel(const QString& Name) const override;
  void LoadRows() override;
  QString AddRow() override;
  const char* AnswerField(const QString& RowName) const override;

 private:
  void RememberStates(const QString& Name);
  bool developerMode_, viewOnly_;
  QString state_, stateRow_;
};

// TModificaCILASForm's logic.
class CilasModelEditorLogic : public ModelEditorLogic {
 public:
  CilasModelEditorLogic(IAppServices& Services, IItemDialogs& Dialogs, PropertyGridModel& Grid,
                        const QString& TableName);

 protected:
  QString TitleFor(const QString& Name, bool ReadOnly) const override;
  void LoadRows() override;
  QString AddRow() override;
  const char* AnswerField(const QString&) const override { return "RISPOSTA"; }
};

}  // namespace arv
