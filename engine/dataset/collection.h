// TCollection: an owned, ordered list of items with update brackets, and
// TNamedItem, an item with a name. Changes made inside BeginUpdate/EndUpdate
// are announced once, by the last EndUpdate.
//
// Threads: a collection belongs to one thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace corvane {

class TCollection;

class TCollectionItem {
 public:
  // Appended to ACollection when given.
  explicit TCollectionItem(TCollection* ACollection);
  virtual ~TCollectionItem();
  TCollectionItem(const TCollectionItem&) = delete;
  TCollectionItem& operator=(const TCollectionItem&) = delete;

  TCollection* Collection() const { return FCollection; }
  int Index() const;
  // Moves the item to Value within its collection.
  void SetIndex(int Value);
  virtual std::string DisplayName() const { return ""; }

 protected:
  // Tells the collection that this item (AllItems: the whole list) changed.
  void Changed(bool AllItems);

 private:
  friend class TCollection;
  TCollection* FCollection = nullptr;
};

class TCollection {
 public:
  TCollection() = default;
  virtual ~TCollection();
  TCollection(const TCollection&) = delete;
  TCollection& operator=(const TCollection&) = delete;

  int Count() const { return int(FItems.size()); }
  // REQUIRES: 0 <= Index < Count().
  TCollectionItem* Item(int Index) const { return FItems[size_t(Index)]; }
  int IndexOf(const TCollectionItem* Item) const;
  void Delete(int Index);
  void Clear();
  void BeginUpdate() { ++FUpdateCount; }
  // The last EndUpdate announces the changes made inside the bracket once.
  void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }

  // Heard once per announced change, with the changed item or nullptr for
  // the whole list.
  std::function<void(TCollection* Sender, TCollectionItem* Item)> OnChange;

 protected:
  // Runs on each announced change; the default calls OnChange.
  virtual void Update(TCollectionItem* Item);
  void Changed(TCollectionItem* Item = nullptr);

 private:
  friend class TCollectionItem;
  std::vector<TCollectionItem*> FItems;
  int FUpdateCount = 0;
  bool FPending = false;
};

// BeginUpdate now, EndUpdate when it goes.
class TUpdateBracket {
 public:
  explicit TUpdateBracket(TCollection* C) : FC(C) {
    if (FC != nullptr) FC->BeginUpdate();
  }
  ~TUpdateBracket() {
    if (FC != nullptr) FC->EndUpdate();
  }
  TUpdateBracket(const TUpdateBracket&) = delete;
  TUpdateBracket& operator=(const TUpdateBracket&) = delete;

 private:
  TCollection* FC;
};

class TNamedItem : public TCollectionItem {
 public:
  using TCollectionItem::TCollectionItem;
  const std::string& Name() const { return FName; }
  virtual void SetName(const std::string& Value);
  std::string DisplayName() const override { return FName; }

 private:
  std::string FName;
};

}  // namespace corvane
