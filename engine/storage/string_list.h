// A list of 8-bit strings, each with an attached object pointer, kept in
// insertion order or sorted. Sorted lists find by binary search; the
// comparison is virtual (the user's locale ignoring case here, a table's
// locale in TLocaleStringList).
//
// Not synchronised: one thread at a time.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace corvane {

enum TDuplicates { dupIgnore, dupAccept, dupError };

class EStringListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TStringList {
 public:
  TStringList() = default;
  virtual ~TStringList() = default;
  TStringList(const TStringList&) = default;
  TStringList& operator=(const TStringList&) = default;

  int Count() const { return int(FItems.size()); }
  // REQUIRES: 0 <= Index < Count() for the accessors below.
  const std::string& Strings(int Index) const { return FItems.at(size_t(Index)).Text; }
  const std::string& operator[](int Index) const { return Strings(Index); }
  void* Objects(int Index) const { return FItems.at(size_t(Index)).Object; }
  void SetObject(int Index, void* Object) { FItems.at(size_t(Index)).Object = Object; }

  // On a sorted list the item goes to its place; a duplicate is skipped
  // (dupIgnore, answering the existing index), added (dupAccept) or refused
  // with EStringListError (dupError).
  int Add(const std::string& S) { return AddObject(S, nullptr); }
  int AddObject(const std::string& S, void* Object);
  // REQUIRES: the list is not sorted, 0 <= Index <= Count().
  void Insert(int Index, const std::string& S, void* Object = nullptr);
  void Delete(int Index);
  void Clear() { FItems.clear(); }
  // Index of the first item equal to S by the list's comparison, or -1.
  int IndexOf(const std::string& S) const;

  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }

  // Binary search of a sorted list: true when an equal item exists; Index is
  // the first equal item, or where S would be inserted.
  virtual bool Find(const std::string& S, int& Index) const;
  virtual void Sort();

 protected:
  virtual int CompareStrings(const std::string& A, const std::string& B) const;
  // Lower-bound binary search with a comparison of an item against the key.
  template <typename Compare>
  bool FindWith(int Low, Compare compare, int& Index) const {
    int lo = Low < 0 ? 0 : Low, hi = Count();
    bool found = false;
    while (lo < hi) {
      int mid = lo + (hi - lo) / 2;
      int c = compare(FItems[size_t(mid)].Text);
      if (c < 0) {
        lo = mid + 1;
      } else {
        if (c == 0) found = true;
        hi = mid;
      }
    }
    Index = lo;
    return found;
  }

  struct TItem {
    std::string Text;
    void* Object = nullptr;
  };
  std::vector<TItem> FItems;
  bool FSorted = false;
  TDuplicates FDuplicates = dupIgnore;
};

}  // namespace corvane
