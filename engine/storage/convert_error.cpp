/*
 * Puts Text in place of the first "%s" of Format and throws the result; a Format without "%s" is
 * thrown unchanged.
 */
#include "engine/storage/convert_error.h"

#include <cstring>

namespace corvane {

void RaiseConvertError(const char* Format, const std::string& Text) {
  std::string message = Format;
  size_t at = message.find("%s");
  if (at != std::string::npos) message.replace(at, 2, Text);
  throw EConvertError(message);
}

}  // namespace corvane
