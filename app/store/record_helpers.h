// Helpers that every window uses to read and write dossier records the same
// way: posting pending edits, copying same-named fields, duplicating a
// record, keeping the integer display order ORDINE, collecting the
// descendants of a row by PADRE, and reading values out of variants safely.
// They work on any dataset of the dataset layer and keep no state; errors of
// the dataset (post, edit) reach the caller.
//
// Threads: the thread of the datasets.
#pragma once

#include <QStringList>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "engine/dataset/dataset.h"

namespace arv {

// ---- posting
// Posts a dataset that is open and in insert or edit state.
void PostIfEditing(corvane::TDataSet* DataSet);
// Cancels an edit or insert of DataSet that an error interrupted, so that
// it browses again; an error of the cancel itself is swallowed.
void CancelIfEditing(corvane::TDataSet& DataSet) noexcept;
// PostIfEditing on every table component (TCorvaneTable) Owner owns, in its
// component order; other datasets are left as they are.
void PostAllTables(corvane::TComponent& Owner);

// ---- copies
// Copies the current record of Source into Dest: Append true appends a new
// record, false edits Dest's current one; PostAfter posts Dest at the end.
// Fields of Dest without a same-named Source field and auto-increment
// fields are skipped; string and memo fields take the Source field's text,
// the others its value (Null stays Null).
void CopyRecordFields(corvane::TDataSet& Source, corvane::TDataSet& Dest, bool Append, bool PostAfter);

// While alive, a record inserted or appended into DataSet starts as a copy of
// the record that was current (every non-blank field except auto-increment
// fields), before the dataset's own OnNewRecord runs. Restores the
// dataset's handlers when it ends, also after a failure.
class CopyOnAppendScope {
 public:
  explicit CopyOnAppendScope(corvane::TDataSet& DataSet);
  ~CopyOnAppendScope();
  CopyOnAppendScope(const CopyOnAppendScope&) = delete;
  CopyOnAppendScope& operator=(const CopyOnAppendScope&) = delete;

 private:
  corvane::TDataSet& dataSet_;
  corvane::TDataSet::TDataSetNotifyEvent beforeInsert_, onNewRecord_;
  std::vector<std::pair<corvane::TField*, corvane::TVariant>> copy_;
};

// False when DataSet is empty; else inserts and posts a copy of the current
// record and, when it has an ORDINE field, gives the copy its IDUNICO as
// ORDINE.
bool DuplicateRecord(corvane::TDataSet& DataSet);

// ---- display order
// Posts pending edits, sets OrderField of the current record to its IdField
// value and posts; true when that value is not 0.
bool AssignOrderFromId(corvane::TDataSet& DataSet, const std::string& IdField, const std::string& OrderField);

// The grid whose rows mirror a dossier table's rows by IDUNICO (the
// check-list vertical grid): an editor row, else a category row, per record.
class IOrderedGridRows {
 public:
  virtual ~IOrderedGridRows() = default;
  // Index of the record's row; -1 when it has none.
  virtual int RowIndex(int64_t Id) = 0;
  virtual void SetRowIndex(int64_t Id, int Index) = 0;
};

// Swaps OrderField of the current record with that of the prior (Up) or next
// record, when that one exists and, if the dataset has GroupField, is in the
// same group. DataSet is ordered by OrderField. Grid may be null.
void MoveRecordOrder(corvane::TDataSet& DataSet, bool Up, IOrderedGridRows* Grid, const std::string& IdField,
                     const std::string& OrderField, const std::string& GroupField);
// Adds Delta to OrderField of the current record and of every later one
// (whose order is not below it), walking back from the last; returns the
// current record's order before the shift. DataSet is ordered by OrderField.
int64_t ShiftRecordOrder(corvane::TDataSet& DataSet, const std::string& OrderField, int64_t Delta);
// As ShiftRecordOrder, and moves each shifted record's grid row from index k
// to k + Delta. Grid may be null.
int64_t ShiftChecklistOrder(corvane::TDataSet& DataSet, const std::string& OrderField, IOrderedGridRows* Grid,
                            int64_t Delta);

// ---- trees
// Adds Id and the IDUNICO of every descendant of Id (by PADRE) to List as
// decimal texts, depth first, children in IDUNICO order. Every row whose
// PADRE is the id counts, wherever it lies in the dataset's order; ids
// already in List are not visited again, so a PADRE cycle ends. The
// dataset's current record is kept.
void CollectTreeChildIds(corvane::TDataSet& DataSet, int64_t Id, QStringList& List);
// The same within the rows whose IDMODELLO is ModelId.
void CollectModelTreeChildIds(corvane::TDataSet& DataSet, int64_t Id, int64_t ModelId, QStringList& List);

// ---- variants
// False for Null, else the variant's Boolean conversion.
bool VariantToBoolSafe(const corvane::TVariant& Value);
// 0 for Null; else the variant's text read leniently as a number, truncated.
int64_t VariantToIntSafe(const corvane::TVariant& Value);
// 0 unless the variant holds a floating-point value (double, currency or
// BCD); then its text read leniently. An integer variant gives 0.
double VariantToFloatSafe(const corvane::TVariant& Value);
// Text as a number, tolerating blanks, thousands separators and either
// decimal separator: with both "." and "," the last one is the decimal
// separator; a separator that occurs more than once separates thousands.
// 0 when the text is no number.
double LenientTextToFloat(const std::string& Text);

// ---- positions
// Disables the dataset's controls for its lifetime. Enabling them again
// tells the controls (which may raise): that error passes on, unless the
// scope ends by an exception already, which then wins.
class ControlsDisabled {
 public:
  explicit ControlsDisabled(corvane::TDataSet& DataSet)
      : dataSet_(DataSet), exceptions_(std::uncaught_exceptions()) {
    dataSet_.DisableControls();
  }
  ~ControlsDisabled() noexcept(false) {
    if (std::uncaught_exceptions() == exceptions_) {
      dataSet_.EnableControls();
      return;
    }
    try {
      dataSet_.EnableControls();
    } catch (...) {
    }
  }
  ControlsDisabled(const ControlsDisabled&) = delete;
  ControlsDisabled& operator=(const ControlsDisabled&) = delete;

 private:
  corvane::TDataSet& dataSet_;
  int exceptions_;
};

// Makes current the first record (from the first) whose Field has Value's
// integer value; false (and the cursor at the end) when there is none.
bool LocateInteger(corvane::TDataSet& DataSet, const std::string& Field, int64_t Value);

}  // namespace arv
