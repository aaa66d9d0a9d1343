/*
 * Maintains a tree of named components, where an owner frees what it owns, and a second set of
 * links for free notices that may cross the tree. Insert and Remove keep the owner's list and the
 * child's owner pointer in step, while the public calls add the notices around them. A notice
 * starts at the owner and is handed down through Notification.
 */
#include "engine/dataset/component.h"

#include <algorithm>

#include "engine/dataset/dataset_messages.h"

namespace corvane {
namespace {

void Erase(std::vector<TComponent*>& list, TComponent* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

}  // namespace

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner != nullptr) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  Destroying();
  // Those that asked for a notice forget this component first.
  while (!FFreeNotifies.empty()) {
    TComponent* listener = FFreeNotifies.back();
    FFreeNotifies.pop_back();
    // Both ends of the link are dropped before the call, so the loop shrinks even if the listener
    // changes its own links while it is told.
    Erase(listener->FFreeNotifies, this);
    listener->Notification(this, opRemove);
  }
  while (!FComponents.empty()) {
    TComponent* owned = FComponents.back();
    // Detached first, so the child's destructor finds no owner and does not call back into this
    // list.
    Remove(owned);
    delete owned;
  }
  if (FOwner != nullptr) FOwner->RemoveComponent(this);
}

void TComponent::SetName(const std::string& value) {
  if (value == FName) return;
  if (FOwner != nullptr && !value.empty()) {
    TComponent* other = FOwner->FindComponent(value);
    // Finding itself is allowed, so "orders" can become "ORDERS".
    if (other != nullptr && other != this) DatabaseErrorFmt(SDuplicateName, value);
  }
  FName = value;
}

TComponent* TComponent::FindComponent(const std::string& name) const {
  if (name.empty()) return nullptr;
  for (TComponent* c : FComponents)
    if (SameText(c->FName, name)) return c;
  return nullptr;
}

void TComponent::InsertComponent(TComponent* AComponent) {
  if (AComponent->FOwner != nullptr) AComponent->FOwner->RemoveComponent(AComponent);
  Insert(AComponent);
  NotifyOwnerTree(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  if (AComponent->FOwner != this) return;
  // Told before the removal, so listeners still see the component with its owner.
  NotifyOwnerTree(AComponent, opRemove);
  Remove(AComponent);
}

void TComponent::FreeNotification(TComponent* AComponent) {
  if (AComponent == nullptr || AComponent == this) return;
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) != FFreeNotifies.end())
    return;
  FFreeNotifies.push_back(AComponent);
  // Linked both ways: whichever component is freed first tells the other and removes itself from
  // its list.
  AComponent->FFreeNotifies.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  Erase(FFreeNotifies, AComponent);
  if (AComponent != nullptr) Erase(AComponent->FFreeNotifies, this);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  // A copy: a listener may free components while it is told.
  const std::vector<TComponent*> owned = FComponents;
  for (TComponent* c : owned)
    if (c != AComponent) c->Notification(AComponent, Operation);
}

void TComponent::Insert(TComponent* AComponent) {
  FComponents.push_back(AComponent);
  AComponent->FOwner = this;
}

void TComponent::Remove(TComponent* AComponent) {
  Erase(FComponents, AComponent);
  AComponent->FOwner = nullptr;
}

void TComponent::NotifyOwnerTree(TComponent* AComponent, TOperation Operation) {
  if (!FDestroying) Notification(AComponent, Operation);
}

}  // namespace corvane
