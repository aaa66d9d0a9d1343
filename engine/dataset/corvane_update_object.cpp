// TCorvaneDataSet's side of the update object link.
#include "engine/dataset/corvane_update_object.h"

#include "engine/dataset/corvane_dataset.h"

namespace corvane {

void TCorvaneDataSet::SetUpdateObject(TCorvaneDataSetUpdateObject* Value) {
  if (Value == FUpdateObject) return;
  if (FUpdateObject != nullptr) {
    // The old object is unlinked only while it still names this dataset; one that already serves
    // another keeps that link.
    if (FUpdateObject->GetDataSet() == this) FUpdateObject->SetDataSet(nullptr);
    FUpdateObject->RemoveFreeNotification(this);
  }
  FUpdateObject = Value;
  if (Value == nullptr) return;
  Value->FreeNotification(this);
  TCorvaneDataSet* served = Value->GetDataSet();
  if (served != nullptr && served != this) {
    // When the other dataset also holds Value, its own setter drops its pointer, its free
    // notification and Value's link together.
    if (served->FUpdateObject == Value) served->SetUpdateObject(nullptr);
    else Value->SetDataSet(nullptr);
  }
  Value->SetDataSet(this);
}

void TCorvaneDataSet::Notification(TComponent* AComponent, TOperation Operation) {
  TCorvaneBaseDataSet::Notification(AComponent, Operation);
  // Only the pointer is dropped, as the component is going away.
  if (Operation == opRemove && AComponent != nullptr && AComponent == FUpdateObject) FUpdateObject = nullptr;
}

}  // namespace corvane
