/*
 * Builds error texts, throws them as EDatabaseError and compares names without case by way of
 * Windows-1252.
 */
#include "engine/dataset/dataset_messages.h"

#include "engine/storage/locale_compare.h"
#include "engine/storage/win1252.h"

namespace corvane {

std::string FormatMessage(const char* message, const std::string& arg) {
  std::string text = message;
  const size_t at = text.find("%s");
  // Only the first %s is filled; a text without one comes back unchanged and the argument is
  // dropped.
  if (at != std::string::npos) text.replace(at, 2, arg);
  return text;
}

void DatabaseError(const std::string& message) { throw EDatabaseError(message); }

void DatabaseErrorFmt(const char* message, const std::string& arg) {
  throw EDatabaseError(FormatMessage(message, arg));
}

bool SameText(const std::string& a, const std::string& b) {
  return CompareLocaleText(0, Utf8ToWin1252(a), Utf8ToWin1252(b), true) == 0;
}

}  // namespace corvane
