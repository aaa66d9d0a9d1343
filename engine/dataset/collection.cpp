/*
 * Keeps an ordered list that items join and leave by themselves: an item's constructor appends it
 * and its destructor erases it, so deleting through the collection is a plain delete. Changes to
 * the list or a name end in Changed, which notifies at once or, inside a bracket, sets a flag that
 * the last EndUpdate turns into one whole-list notice.
 */
#include "engine/dataset/collection.h"

#include <algorithm>

namespace corvane {

TCollectionItem::TCollectionItem(TCollection* ACollection) : FCollection(ACollection) {
  if (FCollection != nullptr) {
    FCollection->FItems.push_back(this);
    FCollection->Changed();
  }
}

TCollectionItem::~TCollectionItem() {
  if (FCollection == nullptr) return;
  auto& items = FCollection->FItems;
  items.erase(std::find(items.begin(), items.end(), this));
  FCollection->Changed();
}

int TCollectionItem::Index() const { return FCollection == nullptr ? -1 : FCollection->IndexOf(this); }

void TCollectionItem::SetIndex(int Value) {
  const int current = Index();
  if (current < 0 || Value == current || Value < 0 || Value >= FCollection->Count()) return;
  auto& items = FCollection->FItems;
  items.erase(items.begin() + current);
  // Value is the index after the removal: in A B C D, moving A to 2 first leaves B C D, then gives
  // B C A D.
  items.insert(items.begin() + Value, this);
  Changed(true);
}

void TCollectionItem::Changed(bool AllItems) {
  if (FCollection != nullptr) FCollection->Changed(AllItems ? nullptr : this);
}

TCollection::~TCollection() {
  FUpdateCount = 1;  // no notices while the items go
  Clear();
}

int TCollection::IndexOf(const TCollectionItem* Item) const {
  auto it = std::find(FItems.begin(), FItems.end(), Item);
  return it == FItems.end() ? -1 : int(it - FItems.begin());
}

void TCollection::Delete(int Index) { delete FItems[size_t(Index)]; }

void TCollection::Clear() {
  if (FItems.empty()) return;
  BeginUpdate();
  while (!FItems.empty()) delete FItems.back();
  EndUpdate();
}

void TCollection::EndUpdate() {
  if (FUpdateCount == 0) return;
  if (--FUpdateCount == 0 && FPending) {
    // Reset before the notice, so that a bracket opened by a handler does not announce the same
    // change again.
    FPending = false;
    Update(nullptr);
  }
}

void TCollection::Changed(TCollectionItem* Item) {
  if (FUpdateCount > 0) FPending = true;
  else Update(Item);
}

void TCollection::Update(TCollectionItem* Item) {
  if (OnChange) OnChange(this, Item);
}

void TNamedItem::SetName(const std::string& Value) {
  if (Value == FName) return;
  FName = Value;
  Changed(false);
}

}  // namespace corvane
