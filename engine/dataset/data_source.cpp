/*
 * Carries a dataset's data events to its watchers. An event enters the source's DataEvent, goes to
 * each attached link, which turns it into a virtual call, and then to the source's own handlers.
 * State takes the same path: the source keeps a copy of the dataset's state, and a link derives
 * its active and editing flags from that copy. Other events stop at an inactive source or link.
 * Attaching, detaching or resizing a link also makes the dataset recount its buffers.
 */
#include "engine/dataset/data_source.h"

#include <algorithm>

#include "engine/dataset/dataset_messages.h"

namespace corvane {

TDataSource::TDataSource(TComponent* AOwner) : TComponent(AOwner) {}

TDataSource::~TDataSource() {
  // Comes first so that RemoveDataLink does not resize the dataset's buffers for each link the
  // loop detaches.
  Destroying();
  while (!FDataLinks.empty()) FDataLinks.back()->SetDataSource(nullptr);
  SetDataSet(nullptr);
}

bool TDataSource::IsLinkedTo(const TDataSet* DataSet) const {
  // Climbs from detail to master: a dataset that follows source S continues with the dataset of S,
  // until a source is missing or is this one.
  while (DataSet != nullptr) {
    const TDataSource* source = DataSet->DataSource();
    if (source == nullptr) return false;
    if (source == this) return true;
    DataSet = source->DataSet();
  }
  return false;
}

void TDataSource::SetDataSet(TDataSet* Value) {
  if (Value == FDataSet) return;
  // Checked before any change, so a refused dataset leaves the present link as it was.
  if (IsLinkedTo(Value)) DatabaseError(ComponentMessage(this, SCircularDataLink));
  if (FDataSet != nullptr) {
    auto& list = FDataSet->FDataSources;
    list.erase(std::find(list.begin(), list.end(), this));
    FDataSet->UpdateBufferCount();
  }
  FDataSet = Value;
  if (FDataSet != nullptr) {
    FDataSet->FDataSources.push_back(this);
    FDataSet->UpdateBufferCount();
  }
  DataEvent(deUpdateState, 0);
}

void TDataSource::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  DataEvent(deUpdateState, 0);
}

void TDataSource::Edit() {
  if (AutoEdit && FState == dsBrowse) FDataSet->Edit();
}

void TDataSource::AddDataLink(TDataLink* Link) {
  FDataLinks.push_back(Link);
  if (FDataSet != nullptr) FDataSet->UpdateBufferCount();
}

void TDataSource::RemoveDataLink(TDataLink* Link) {
  auto it = std::find(FDataLinks.begin(), FDataLinks.end(), Link);
  if (it != FDataLinks.end()) FDataLinks.erase(it);
  if (FDataSet != nullptr && !IsDestroying()) FDataSet->UpdateBufferCount();
}

void TDataSource::NotifyLinks(TDataEvent Event, intptr_t Info) {
  // A copy, so a link that attaches or detaches during the calls does not disturb the loop.
  const std::vector<TDataLink*> links = FDataLinks;
  for (TDataLink* link : links) link->DataEvent(Event, Info);
}

void TDataSource::DataEvent(TDataEvent Event, intptr_t Info) {
  if (Event == deUpdateState) {
    const TDataSetState state = FEnabled && FDataSet != nullptr ? FDataSet->State() : dsInactive;
    if (state == FState) return;
    // Stored before the links are told, because their UpdateState reads it back through State().
    FState = state;
    NotifyLinks(deUpdateState, 0);
    if (OnStateChange) OnStateChange(this);
    return;
  }
  if (FState == dsInactive) return;
  NotifyLinks(Event, Info);
  switch (Event) {
    case deFieldChange:
    case deRecordChange:
      if (OnDataChange) OnDataChange(this, reinterpret_cast<TField*>(Info));
      break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
      if (OnDataChange) OnDataChange(this, nullptr);
      break;
    case deUpdateRecord:
      if (OnUpdateData) OnUpdateData(this);
      break;
    default: break;
  }
}

// ---- TDataLink

TDataLink::~TDataLink() { SetDataSource(nullptr); }

void TDataLink::SetDataSource(TDataSource* Value) {
  if (Value == FDataSource) return;
  if (FDataSource != nullptr) FDataSource->RemoveDataLink(this);
  FDataSource = Value;
  if (FDataSource != nullptr) FDataSource->AddDataLink(this);
  UpdateState();
}

void TDataLink::SetBufferCount(int Value) {
  if (Value < 1 || Value == FBufferCount) return;
  FBufferCount = Value;
  if (DataSet() != nullptr) DataSet()->UpdateBufferCount();
  UpdateRange();
}

int TDataLink::ActiveRecord() const {
  TDataSet* dataset = DataSet();
  return FActive && dataset != nullptr ? dataset->ActiveRecord() - FFirstRecord : 0;
}

int TDataLink::RecordCount() const {
  TDataSet* dataset = DataSet();
  if (!FActive || dataset == nullptr) return 0;
  return std::min(FBufferCount, dataset->BufferedRecordCount() - FFirstRecord);
}

void TDataLink::UpdateRange() {
  TDataSet* dataset = DataSet();
  if (!FActive || dataset == nullptr) {
    FFirstRecord = 0;
    return;
  }
  const int active = dataset->ActiveRecord();
  // Slides the window just far enough to hold the active record: with 3 rows, active 7 and first
  // 2, the range is 5 to 7 and first becomes 5.
  FFirstRecord = std::clamp(FFirstRecord, std::max(0, active - FBufferCount + 1), active);
}

bool TDataLink::Edit() {
  if (!ReadOnly && FDataSource != nullptr) FDataSource->Edit();
  return FEditing;
}

void TDataLink::UpdateRecord() {
  // While this is set, change events caused by the link's own write do not come back as
  // RecordChanged. The guard below clears it even when UpdateData throws.
  FUpdating = true;
  struct Done {
    bool& F;
    ~Done() { F = false; }
  } done{FUpdating};
  UpdateData();
}

void TDataLink::SetActive(bool Value) {
  if (Value == FActive) return;
  FActive = Value;
  FFirstRecord = 0;
  UpdateRange();
  ActiveChanged();
}

void TDataLink::SetEditing(bool Value) {
  if (Value == FEditing) return;
  FEditing = Value;
  EditingChanged();
}

void TDataLink::UpdateState() {
  const TDataSetState state = FDataSource ? FDataSource->State() : dsInactive;
  SetActive(state != dsInactive);
  SetEditing(state == dsEdit || state == dsInsert || state == dsSetKey);
}

void TDataLink::DataEvent(TDataEvent Event, intptr_t Info) {
  if (Event == deUpdateState) {
    UpdateState();
    return;
  }
  if (!FActive) return;
  switch (Event) {
    case deFieldChange:
    case deRecordChange:
      if (!FUpdating) RecordChanged(reinterpret_cast<TField*>(Info));
      break;
    case deDataSetChange:
      UpdateRange();
      DataSetChanged();
      break;
    case deDataSetScroll:
      // The buffered records moved by Info places, so the first row moves with them: after one
      // rotation forward Info is -1, and first row 2 becomes 1.
      FFirstRecord += int(Info);
      UpdateRange();
      DataSetScrolled(int(Info));
      break;
    case deLayoutChange:
      UpdateRange();
      LayoutChanged();
      break;
    case deUpdateRecord: UpdateRecord(); break;
    case deCheckBrowseMode: CheckBrowseMode(); break;
    default: break;
  }
}

// ---- TMasterDataLink

void TMasterDataLink::SetFieldNames(const std::string& Value) {
  FFieldNames = Value;
  ResolveFields();
}

void TMasterDataLink::ResolveFields() {
  FFields.clear();
  if (Active() && DataSet() != nullptr) FFields = GetFieldList(DataSet()->Fields(), FFieldNames);
}

void TMasterDataLink::ActiveChanged() {
  // Cleared first, so field pointers do not outlive the master's closing or a change of its
  // layout.
  FFields.clear();
  if (Active()) {
    ResolveFields();
    if (OnMasterChange) OnMasterChange(this);
  } else if (OnMasterDisable) {
    OnMasterDisable(this);
  }
}

void TMasterDataLink::CheckBrowseMode() {
  // Has the detail post or cancel its pending edit before the master leaves the record.
  if (FDetail != nullptr && FDetail->Active()) FDetail->CheckBrowseMode();
}

void TMasterDataLink::LayoutChanged() { ActiveChanged(); }

void TMasterDataLink::RecordChanged(TField* Field) {
  if (DataSource()->State() == dsSetKey || !OnMasterChange) return;
  // A null Field means the whole record changed; a single field matters only when the detail is
  // linked on it.
  if (Field == nullptr || std::find(FFields.begin(), FFields.end(), Field) != FFields.end()) OnMasterChange(this);
}

}  // namespace corvane
