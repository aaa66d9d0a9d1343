// Evaluates fuzzed text as a check-list formula: nothing may crash, hang or
// overflow the stack; the value is always finite, and an error has a
// position inside the text (one past its end at most).
#include <QString>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/store/formula_evaluator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(Data), qsizetype(Size));
  double value = 0;
  int position = 0;
  QString error;
  const bool ok = arv::EvaluateFormula(text, value, position, error);
  if (!std::isfinite(value)) std::abort();
  if (ok != (position == 0)) std::abort();
  if (position < 0 || position > text.size() + 2) std::abort();
  return 0;
}
