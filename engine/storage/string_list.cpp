/*
 * Holds strings with attached pointers in a vector, sorted or in insertion order. While FSorted is
 * set, adding and searching go through Find, a binary search, so Sort and Find must agree on the
 * order; here both use CompareStrings. Insert is refused then, because a freely chosen position
 * could break that order.
 */
#include "engine/storage/string_list.h"

#include <algorithm>

#include "engine/storage/locale_compare.h"

namespace corvane {

int TStringList::AddObject(const std::string& S, void* Object) {
  int index = Count();
  if (FSorted) {
    if (Find(S, index)) {
      if (FDuplicates == dupIgnore) return index;
      if (FDuplicates == dupError) throw EStringListError("String list does not allow duplicates");
    }
  }
  // On a sorted list Find has set index to the first equal item or the insertion point, so an
  // accepted duplicate goes in front of its equals; an unsorted list still has Count() and
  // appends.
  FItems.insert(FItems.begin() + index, TItem{S, Object});
  return index;
}

void TStringList::Insert(int Index, const std::string& S, void* Object) {
  if (FSorted) throw EStringListError("Operation not allowed on sorted list");
  if (Index < 0 || Index > Count()) throw EStringListError("List index out of bounds");
  FItems.insert(FItems.begin() + Index, TItem{S, Object});
}

void TStringList::Delete(int Index) {
  if (Index < 0 || Index >= Count()) throw EStringListError("List index out of bounds");
  FItems.erase(FItems.begin() + Index);
}

int TStringList::IndexOf(const std::string& S) const {
  if (FSorted) {
    int index;
    return Find(S, index) ? index : -1;
  }
  for (int i = 0; i < Count(); ++i)
    if (CompareStrings(FItems[size_t(i)].Text, S) == 0) return i;
  return -1;
}

void TStringList::SetSorted(bool Value) {
  if (Value && !FSorted) Sort();
  // Clearing the flag leaves the items in their present order.
  FSorted = Value;
}

bool TStringList::Find(const std::string& S, int& Index) const {
  return FindWith(0, [&](const std::string& item) { return CompareStrings(item, S); }, Index);
}

void TStringList::Sort() {
  // Stable, so equal items keep their earlier order.
  std::stable_sort(FItems.begin(), FItems.end(),
                   [this](const TItem& a, const TItem& b) { return CompareStrings(a.Text, b.Text) < 0; });
}

int TStringList::CompareStrings(const std::string& A, const std::string& B) const {
  return CompareTextAnsi(A, B);
}

}  // namespace corvane
