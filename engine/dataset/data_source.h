// TDataSource: the point where controls and detail datasets watch a
// dataset; TDataLink: one watcher, hearing the dataset's data events as
// calls (DataSetChanged, DataSetScrolled, RecordChanged, ...); and the
// master link a detail dataset uses to follow its master's current record.
//
// A source refuses a dataset that would link back to itself through its
// masters ("Circular data links are not allowed").
//
// Threads: a source, its links and its dataset belong to one thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/dataset/component.h"
#include "engine/dataset/dataset.h"

namespace corvane {

class TDataLink;

class TDataSource : public TComponent {
 public:
  explicit TDataSource(TComponent* AOwner);
  ~TDataSource() override;

  TDataSet* DataSet() const { return FDataSet; }
  // Raises EDatabaseError "Circular data links are not allowed" when Value
  // follows this source as a detail (directly or through others).
  void SetDataSet(TDataSet* Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  TDataSetState State() const { return FState; }
  // True when DataSet's chain of masters passes through this source.
  bool IsLinkedTo(const TDataSet* DataSet) const;
  // Puts the dataset in edit when AutoEdit allows and it is browsing.
  void Edit();
  bool AutoEdit = true;
  int DataLinkCount() const { return int(FDataLinks.size()); }

  std::function<void(TDataSource* Sender)> OnStateChange, OnUpdateData;
  std::function<void(TDataSource* Sender, TField* Field)> OnDataChange;

 private:
  friend class TDataSet;
  friend class TDataLink;
  void DataEvent(TDataEvent Event, intptr_t Info);
  void NotifyLinks(TDataEvent Event, intptr_t Info);
  void AddDataLink(TDataLink* Link);
  void RemoveDataLink(TDataLink* Link);

  TDataSet* FDataSet = nullptr;
  std::vector<TDataLink*> FDataLinks;
  TDataSetState FState = dsInactive;
  bool FEnabled = true;
};

class TDataLink {
 public:
  TDataLink() = default;
  virtual ~TDataLink();
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;

  TDataSource* DataSource() const { return FDataSource; }
  void SetDataSource(TDataSource* Value);
  TDataSet* DataSet() const { return FDataSource ? FDataSource->DataSet() : nullptr; }
  bool Active() const { return FActive; }
  bool Editing() const { return FEditing; }
  // The dataset's active record within this link's window of BufferCount
  // records.
  int ActiveRecord() const;
  int BufferCount() const { return FBufferCount; }
  void SetBufferCount(int Value);
  // Records in this link's window.
  int RecordCount() const;
  bool ReadOnly = false;
  // Puts the dataset in edit (through the source's AutoEdit); true when editing.
  bool Edit();
  // Writes the control's pending value (UpdateData) once.
  void UpdateRecord();

 protected:
  virtual void ActiveChanged() {}
  virtual void CheckBrowseMode() {}
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  virtual void DataSetScrolled(int Distance) { DataSetChanged(); }
  virtual void EditingChanged() {}
  virtual void LayoutChanged() { DataSetChanged(); }
  virtual void RecordChanged(TField* Field) {}
  virtual void UpdateData() {}

 private:
  friend class TDataSource;
  void DataEvent(TDataEvent Event, intptr_t Info);
  void UpdateState();
  void SetActive(bool Value);
  void SetEditing(bool Value);
  void UpdateRange();

  TDataSource* FDataSource = nullptr;
  int FBufferCount = 1, FFirstRecord = 0;
  bool FActive = false, FEditing = false, FUpdating = false;
};

// The link by which a detail dataset follows its master: OnMasterChange
// runs whenever the master scrolls, changes or edits one of Fields;
// OnMasterDisable when the master closes.
class TMasterDataLink : public TDataLink {
 public:
  explicit TMasterDataLink(TDataSet* ADetail) : FDetail(ADetail) {}
  TDataSet* Detail() const { return FDetail; }
  const std::string& FieldNames() const { return FFieldNames; }
  // The ";"-separated master fields; resolved while the master is active.
  void SetFieldNames(const std::string& Value);
  const std::vector<TField*>& Fields() const { return FFields; }

  std::function<void(TMasterDataLink* Sender)> OnMasterChange, OnMasterDisable;

 protected:
  void ActiveChanged() override;
  void CheckBrowseMode() override;
  void LayoutChanged() override;
  void RecordChanged(TField* Field) override;

 private:
  void ResolveFields();
  TDataSet* FDetail;
  std::string FFieldNames;
  std::vector<TField*> FFields;
};

}  // namespace corvane
