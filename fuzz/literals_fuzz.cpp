// Literal, import and packed-decimal readers on arbitrary bytes: every input
// either converts or raises EConvertError; nothing else may happen.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/storage/ansi_literals.h"
#include "engine/storage/bcd.h"
#include "engine/storage/convert_error.h"
#include "engine/storage/import_export.h"
#include "engine/storage/like_match.h"
#include "engine/storage/locale_compare.h"

namespace {

template <typename F>
void Try(F f) {
  try {
    f();
  } catch (const corvane::EConvertError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace corvane;
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string c_text = text.c_str();  // up to the first NUL
  Try([&] { ParseAnsiDateTime(text); });
  Try([&] { ParseAnsiTime(text); });
  Try([&] { ParseAnsiCurrency(text); });
  Try([&] { ParseAnsiFloat(text); });
  Try([&] { ImportDateTimeText(text, "dd/mm/yyyy", "hh:mm:ss.zzz AM/PM"); });
  if (size >= ENGINE_BCD_SIZE) {
    TCurrency c;
    TryEngineBCDToCurrency(data, c);
  }
  size_t half = c_text.size() / 2;
  MatchLikePattern(0x0410, c_text.substr(0, half), c_text.substr(half), '\\');
  CompareLocaleText(0x0410, c_text.substr(0, half), c_text.substr(half), true);
  return 0;
}
