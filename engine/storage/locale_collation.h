// ICU-backed collation and casing of one engine locale, built once per
// locale id on first use and kept for the life of the process.
//
// Strengths: "locale" compares at primary strength (accents ignored) with the
// case level on, or without it when case is ignored; "user" compares at
// secondary strength (accents count) ignoring case, or at tertiary strength.
// Every method is const and safe from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct UCollator;

namespace corvane {

enum class TCollationKind : uint8_t {
  LocaleCaseSensitive,
  LocaleCaseInsensitive,
  UserCaseInsensitive,
  UserCaseSensitive,
};

class TLocaleCollation {
 public:
  explicit TLocaleCollation(const char* icu_name);
  ~TLocaleCollation();
  TLocaleCollation(const TLocaleCollation&) = delete;
  TLocaleCollation& operator=(const TLocaleCollation&) = delete;

  // False when ICU could not open the locale's collation.
  bool Available() const { return available_; }

  // -1, 0 or 1 for two 8-bit texts.
  int Compare(std::string_view a, std::string_view b, TCollationKind kind) const;

  // The ICU sort key of an 8-bit text: two keys are equal exactly when
  // Compare gives 0 for the texts under the same kind.
  std::string SortKey(std::string_view a, TCollationKind kind) const;

  // Order of one character against another, from a table built once.
  int CompareChars(uint8_t a, uint8_t b, TCollationKind kind) const;

  uint8_t Upper(uint8_t c) const { return upper_[c]; }
  uint8_t Lower(uint8_t c) const { return lower_[c]; }

  // Bytes 0-31 as themselves, then 32-255 in collating order.
  const std::array<uint8_t, 256>& CharMap() const { return char_map_; }

 private:
  void BuildCharTables(const char* icu_name);

  bool available_ = false;
  UCollator* collators_[4] = {};
  std::array<uint16_t, 256> rank_[4] = {};
  std::array<uint8_t, 256> upper_{}, lower_{}, char_map_{};
};

// The collation of a locale id of the locale table; nullptr for id 0, for
// unknown ids and for locales ICU cannot open.
const TLocaleCollation* LocaleCollation(int32_t id);

}  // namespace corvane
