// TLocaleStringList: a sorted string list (duplicates ignored) whose
// comparisons are CompareLocaleText under LocaleID, ignoring case; the word
// lists of the full-text index use it, with stored partial words ending in
// "*".
//
// Not synchronised: one thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "engine/storage/string_list.h"

namespace corvane {

class TLocaleStringList : public TStringList {
 public:
  explicit TLocaleStringList(int32_t LocaleID = 0);

  int32_t LocaleID() const { return FLocaleID; }
  // Re-sorts a sorted list under the new locale.
  void SetLocaleID(int32_t Value);

  // As Find, but an item ending in "*" compares only its characters before
  // the "*" with the beginning of S.
  bool FindUsingPartials(const std::string& S, int& Index) const;
  // As Find over the first PartialLength characters, searching from Index.
  bool FindPartial(const std::string& S, int& Index, int PartialLength) const;

 protected:
  int CompareStrings(const std::string& A, const std::string& B) const override;

 private:
  int32_t FLocaleID;
};

// False when exactly one list is absent, true when both are; otherwise equal
// counts and items equal by position ignoring case under the locale.
bool SameLocaleStringLists(int32_t LocaleID, const TStringList* A, const TStringList* B);

}  // namespace corvane
