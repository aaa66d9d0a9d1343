// Field and index names as the table headers compare them: case ignored
// under locale 0 (the built-in Windows-1252 mapping). Pure; any thread.
#pragma once

#include <string>

#include "engine/storage/locale_compare.h"

namespace corvane {

inline bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  return CompareLocaleText(0, a, b, true) == 0;
}

// Equal for two names exactly when SameNameIgnoringCase holds: the
// upper-cased text up to its first NUL.
inline std::string NameKeyIgnoringCase(const std::string& name) {
  std::string key(name.c_str());
  LocaleUpperText(0, key);
  return key;
}

inline std::string UpperName(std::string name) {
  LocaleUpperText(0, name);
  return name;
}

}  // namespace corvane
