// TComponent: the base of the dataset layer's components (engine, session,
// database, datasets). A component has a Name and an Owner; the owner frees
// the components it owns when it is freed, last first, and hears of every
// component inserted into it or leaving it through Notification, as do the
// components that asked for a free notice with FreeNotification.
//
// Threads: a component and its owner tree belong to one thread.
#pragma once

#include <string>
#include <vector>

namespace corvane {

enum TOperation { opInsert, opRemove };

class TComponent {
 public:
  // Inserted into AOwner's components when AOwner is given.
  explicit TComponent(TComponent* AOwner);
  // Sends the removal notices, frees the owned components (last first) and
  // leaves the owner.
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  const std::string& Name() const { return FName; }
  // Raises EDatabaseError "A component named <name> already exists" when a
  // sibling bears the name (compared without regard to case).
  virtual void SetName(const std::string& value);
  TComponent* Owner() const { return FOwner; }

  int ComponentCount() const { return int(FComponents.size()); }
  // REQUIRES: 0 <= index < ComponentCount().
  TComponent* Components(int index) const { return FComponents[size_t(index)]; }
  // The owned component of that name (without regard to case), or nullptr.
  TComponent* FindComponent(const std::string& name) const;

  // Moves AComponent under this owner; Notification(opInsert) follows.
  void InsertComponent(TComponent* AComponent);
  // Takes AComponent out of this owner without freeing it.
  void RemoveComponent(TComponent* AComponent);

  // AComponent hears Notification(this, opRemove) when this one is freed.
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

  // True from the start of the destructor.
  bool IsDestroying() const { return FDestroying; }

 protected:
  // The default passes the notice on to the owned components.
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  // Marks the component as being destroyed; the destructor calls it too.
  void Destroying() { FDestroying = true; }

 private:
  void Insert(TComponent* AComponent);
  void Remove(TComponent* AComponent);
  void NotifyOwnerTree(TComponent* AComponent, TOperation Operation);

  std::string FName;
  TComponent* FOwner = nullptr;
  std::vector<TComponent*> FComponents;
  std::vector<TComponent*> FFreeNotifies;
  bool FDestroying = false;
};

}  // namespace corvane
