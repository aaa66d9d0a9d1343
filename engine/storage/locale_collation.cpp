/*
 * Compares Windows-1252 text by converting it to UTF-16 and handing it to ICU, with one collator
 * per comparison kind in each locale object. LocaleCollation builds that object on the first
 * request for its table slot; the constructor opens the four collators and then derives the case,
 * rank and character-map tables from them. Whole texts go through Compare or SortKey, while single
 * characters are answered from the tables without calling ICU. IsLocaleInstalled works separately,
 * from ICU's own list of languages, and opens no collator.
 */
#include "engine/storage/locale_collation.h"

#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <numeric>
#include <string>
#include <vector>

#include "engine/storage/locale_compare.h"
#include "engine/storage/locale_table.h"
#include "engine/storage/win1252.h"

namespace corvane {
namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

// UTF-16 copy of 8-bit text on the stack, on the heap only for long texts.
class TWideText {
 public:
  // data_ starts at local_ and moves to the heap above 256 characters. Each byte becomes one
  // UTF-16 unit, so Size() equals the byte count. An instance must not be copied, as the copy's
  // data_ would still point into the source.
  explicit TWideText(std::string_view s) {
    if (s.size() > sizeof(local_) / sizeof(local_[0])) {
      heap_.resize(s.size());
      data_ = heap_.data();
    }
    for (size_t i = 0; i < s.size(); ++i) data_[i] = Win1252ToUnicode(uint8_t(s[i]));
    size_ = int32_t(s.size());
  }
  const UChar* Data() const { return data_; }
  int32_t Size() const { return size_; }

 private:
  UChar local_[256];
  std::vector<UChar> heap_;
  UChar* data_ = local_;
  int32_t size_ = 0;
};

UCollator* OpenCollator(const char* icu_name, TCollationKind kind) {
  UErrorCode status = U_ZERO_ERROR;
  UCollator* c = ucol_open(icu_name, &status);
  if (U_FAILURE(status)) return nullptr;
  switch (kind) {
    case TCollationKind::LocaleCaseSensitive:
      // Primary strength alone would also ignore case; the case level puts that one difference
      // back. In English, "resume" then equals "résumé" but differs from "Resume".
      ucol_setStrength(c, UCOL_PRIMARY);
      ucol_setAttribute(c, UCOL_CASE_LEVEL, UCOL_ON, &status);
      break;
    case TCollationKind::LocaleCaseInsensitive:
      ucol_setStrength(c, UCOL_PRIMARY);
      break;
    case TCollationKind::UserCaseInsensitive:
      ucol_setStrength(c, UCOL_SECONDARY);
      break;
    case TCollationKind::UserCaseSensitive:
      ucol_setStrength(c, UCOL_TERTIARY);
      break;
  }
  if (U_FAILURE(status)) {
    ucol_close(c);
    return nullptr;
  }
  return c;
}

// Simple case mapping of one character under the locale; a character whose
// mapping is not one character of the code page stays as it is.
uint8_t MapCase(uint8_t c, const char* icu_name, bool upper) {
  // The buffer has room for mappings that grow: "ß" upper-cases to "SS", n is 2, and the byte is
  // returned unchanged. The micro sign upper-cases to a Greek letter outside the code page and
  // stays too.
  UChar in[1] = {Win1252ToUnicode(c)};
  UChar out[4];
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = upper ? u_strToUpper(out, 4, in, 1, icu_name, &status)
                    : u_strToLower(out, 4, in, 1, icu_name, &status);
  if (U_FAILURE(status) || n != 1) return c;
  int b = UnicodeToWin1252(out[0]);
  return b < 0 ? c : uint8_t(b);
}

}  // namespace

TLocaleCollation::TLocaleCollation(const char* icu_name) {
  available_ = true;
  // The loop index doubles as the TCollationKind value, so the enumerators must stay 0 to 3 in
  // step with collators_ and rank_.
  for (int k = 0; k < 4; ++k) {
    collators_[k] = OpenCollator(icu_name, TCollationKind(k));
    if (!collators_[k]) available_ = false;
  }
  // The table builder passes every collator to ICU, so it runs only when all four are open.
  if (available_) BuildCharTables(icu_name);
}

TLocaleCollation::~TLocaleCollation() {
  for (UCollator* c : collators_)
    if (c) ucol_close(c);
}

void TLocaleCollation::BuildCharTables(const char* icu_name) {
  for (int c = 0; c < 256; ++c) {
    upper_[c] = MapCase(uint8_t(c), icu_name, true);
    lower_[c] = MapCase(uint8_t(c), icu_name, false);
  }
  for (int k = 0; k < 4; ++k) {
    std::vector<uint8_t> order(256);
    std::iota(order.begin(), order.end(), 0);
    auto cmp = [&](uint8_t a, uint8_t b) {
      UChar x = Win1252ToUnicode(a), y = Win1252ToUnicode(b);
      return ucol_strcoll(collators_[k], &x, 1, &y, 1) == UCOL_LESS;
    };
    // A stable sort leaves characters that collate as equal in byte order, which makes the result
    // repeatable.
    std::stable_sort(order.begin(), order.end(), cmp);
    uint16_t rank = 0;
    for (size_t i = 0; i < order.size(); ++i) {
      // The rank rises only on a strict increase, so equal characters share one. Ignoring case,
      // "a" and "A" get the same rank and CompareChars gives 0, while "b" gets a higher one.
      if (i > 0 && cmp(order[i - 1], order[i])) ++rank;
      rank_[k][order[i]] = rank;
    }
    if (TCollationKind(k) == TCollationKind::LocaleCaseSensitive) {
      for (int c = 0; c < 32; ++c) char_map_[c] = uint8_t(c);
      // The 224 bytes from 32 up are sorted apart from the control bytes; one sort over all 256
      // could move controls out of positions 0-31.
      std::vector<uint8_t> printable(order.size() - 32);
      std::iota(printable.begin(), printable.end(), 32);
      std::stable_sort(printable.begin(), printable.end(), cmp);
      std::copy(printable.begin(), printable.end(), char_map_.begin() + 32);
    }
  }
}

int TLocaleCollation::Compare(std::string_view a, std::string_view b, TCollationKind kind) const {
  TWideText wa(a), wb(b);
  return int(ucol_strcoll(collators_[int(kind)], wa.Data(), wa.Size(), wb.Data(), wb.Size()));
}

std::string TLocaleCollation::SortKey(std::string_view a, TCollationKind kind) const {
  TWideText wa(a);
  std::string key(64, '\0');
  for (;;) {
    auto* out = reinterpret_cast<uint8_t*>(key.data());
    const int32_t n = ucol_getSortKey(collators_[int(kind)], wa.Data(), wa.Size(), out, int32_t(key.size()));
    // ICU returns the length the key needs even when it did not fit. A 100-byte key makes the
    // first pass return 100 against 64; the string grows to 100 and the second pass fills it. The
    // length includes the key's closing zero byte.
    if (n <= int32_t(key.size())) {
      key.resize(size_t(n));
      return key;
    }
    key.resize(size_t(n));
  }
}

int TLocaleCollation::CompareChars(uint8_t a, uint8_t b, TCollationKind kind) const {
  return Sign(int(rank_[int(kind)][a]) - int(rank_[int(kind)][b]));
}

const TLocaleCollation* LocaleCollation(int32_t id) {
  if (id == 0) return nullptr;
  int index = LocaleTableIndex(id);
  if (index < 0) return nullptr;
  struct TSlot {
    std::once_flag Once;
    std::unique_ptr<TLocaleCollation> Collation;
  };
  static TSlot slots[kLocaleTableSize];
  TSlot& slot = slots[index];
  // Concurrent first callers wait here for one construction. A locale that failed to open keeps
  // its object with Available() false, so later calls return nullptr without trying again.
  std::call_once(slot.Once, [&] {
    slot.Collation = std::make_unique<TLocaleCollation>(FindLocaleTableEntry(id)->IcuName);
  });
  return slot.Collation->Available() ? slot.Collation.get() : nullptr;
}

}  // namespace corvane

namespace corvane {

bool IsLocaleInstalled(int32_t LocaleID) {
  const TLocaleTableEntry* entry = FindLocaleTableEntry(LocaleID);
  if (!entry) return false;
  // ICU's collation data lists each language it carries; the table's
  // locales inherit from their language.
  static const std::vector<std::string> languages = [] {
    std::vector<std::string> out;
    for (int32_t i = 0, n = ucol_countAvailable(); i < n; ++i) {
      char lang[16];
      UErrorCode status = U_ZERO_ERROR;
      uloc_getLanguage(ucol_getAvailable(i), lang, sizeof lang, &status);
      if (U_SUCCESS(status)) out.emplace_back(lang);
    }
    return out;
  }();
  char lang[16];
  UErrorCode status = U_ZERO_ERROR;
  // Only the language is compared: "es_ES@collation=traditional" is looked up as "es".
  uloc_getLanguage(entry->IcuName, lang, sizeof lang, &status);
  if (U_FAILURE(status)) return false;
  return std::find(languages.begin(), languages.end(), std::string(lang)) != languages.end();
}

}  // namespace corvane
