/*
 * Gives TStringList a locale's order by overriding CompareStrings, while the partial searches hand
 * FindWith comparisons of their own. Each comparison puts the stored item first.
 */
#include "engine/storage/locale_string_list.h"

#include "engine/storage/locale_compare.h"

namespace corvane {

TLocaleStringList::TLocaleStringList(int32_t LocaleID) : FLocaleID(LocaleID) {
  FSorted = true;
  FDuplicates = dupIgnore;
}

void TLocaleStringList::SetLocaleID(int32_t Value) {
  FLocaleID = Value;
  // The old order need not hold under the new locale, and searches rely on it.
  if (FSorted) Sort();
}

int TLocaleStringList::CompareStrings(const std::string& A, const std::string& B) const {
  return CompareLocaleText(FLocaleID, A, B, true);
}

bool TLocaleStringList::FindUsingPartials(const std::string& S, int& Index) const {
  return FindWith(0, [&](const std::string& item) {
    if (!item.empty() && item.back() == '*') {
      std::string stem = item.substr(0, item.size() - 1);
      // A lone "*" matches any text; its stem length 0 would otherwise mean "no limit". For
      // "comp*" the limit is 4, so "computer" is cut to "comp" and matches.
      if (stem.empty()) return 0;
      return CompareLocaleText(FLocaleID, stem, S, true, int32_t(stem.size()));
    }
    return CompareLocaleText(FLocaleID, item, S, true);
  }, Index);
}

bool TLocaleStringList::FindPartial(const std::string& S, int& Index, int PartialLength) const {
  return FindWith(Index, [&](const std::string& item) {
    return CompareLocaleText(FLocaleID, item, S, true, PartialLength);
  }, Index);
}

bool SameLocaleStringLists(int32_t LocaleID, const TStringList* A, const TStringList* B) {
  if (!A || !B) return A == B;
  if (A->Count() != B->Count()) return false;
  for (int i = 0; i < A->Count(); ++i)
    if (CompareLocaleText(LocaleID, A->Strings(i), B->Strings(i), true) != 0) return false;
  return true;
}

}  // namespace corvane
