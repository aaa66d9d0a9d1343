// The engine component's full-text word lists and locale table, forwarded
// to the engine with its texts converted at the edge.
#include "engine/cursor/text_index_words.h"
#include "engine/dataset/corvane_engine.h"
#include "engine/storage/memory_errors.h"
#include "engine/storage/string_list.h"
#include "engine/storage/text_utils.h"
#include "engine/storage/win1252.h"
#include "engine/storage/word_splitter.h"

namespace corvane {

void TCorvaneEngine::BuildWordList(const std::string& table_name, const std::string& field_name,
                                   const std::string& word_buffer, TCorvaneStringList& word_list,
                                   const std::string& space_chars,
                                   const std::string& include_chars, bool occurrences,
                                   bool partial_words) const try {
  // The converted text is kept in a local because the hook takes a bare pointer and a length,
  // which must stay valid through the call. The length counts converted bytes: an "é" is two bytes
  // in UTF-8 but one here.
  const std::string text = Utf8ToWin1252(word_buffer);
  // The words are gathered under the locale of the caller's own list.
  TLocaleWordList words(word_list.LocaleID());
  Instance().FHandle->Hooks().BuildWordList(
      Utf8ToWin1252(table_name), Utf8ToWin1252(field_name), text.data(), int32_t(text.size()),
      words, TextToCharSet(Utf8ToWin1252(space_chars)), TextToCharSet(Utf8ToWin1252(include_chars)),
      occurrences, partial_words);
  // Clearing waits until the hook has returned, so an exception raised before this point leaves
  // the caller's list as it was.
  word_list.Clear();
  // The entry's number is stored in the object slot by a cast. It is not an address and must not
  // be dereferenced or freed.
  for (const TLocaleWordList::TEntry& entry : words.Entries())
    word_list.AddObject(entry.Word, reinterpret_cast<void*>(uintptr_t(entry.Value)));
} CORVANE_MEMORY_ERRORS

void TCorvaneEngine::GetDefaultTextIndexParams(std::vector<std::string>& stop_words,
                                               std::string& text_space_chars,
                                               std::string& text_include_chars) const try {
  const TTextIndexParams params = DefaultTextIndexParams();
  // Stop words are appended to whatever the vector already holds, while the two character strings
  // below are replaced.
  for (const std::string& word : params.StopWords) stop_words.push_back(Win1252ToUtf8(word));
  text_space_chars = Win1252ToUtf8(CharSetToText(params.SpaceChars));
  text_include_chars = Win1252ToUtf8(CharSetToText(params.IncludeChars));
} CORVANE_MEMORY_ERRORS

bool TCorvaneEngine::IsValidLocale(int32_t locale_id) const {
  // This check is a static call that needs no engine instance, unlike the locale lookups below,
  // which go through the handle's locale list.
  return TLocaleList::IsValidLocale(locale_id);
}

bool TCorvaneEngine::IsValidLocaleConstant(const std::string& locale_constant) const try {
  return Instance().FHandle->LocaleList().IsValidLocaleConstant(Utf8ToWin1252(locale_constant));
} CORVANE_MEMORY_ERRORS

int32_t TCorvaneEngine::ConvertLocaleConstantToID(const std::string& locale_constant) const try {
  // Only the constant's text needs converting on the way in; the numeric id comes back as it is.
  return Instance().FHandle->LocaleList().ConvertLocaleConstantToID(Utf8ToWin1252(locale_constant));
} CORVANE_MEMORY_ERRORS

std::string TCorvaneEngine::ConvertIDToLocaleConstant(int32_t locale_id) const try {
  return Win1252ToUtf8(Instance().FHandle->LocaleList().ConvertIDToLocaleConstant(locale_id));
} CORVANE_MEMORY_ERRORS

std::vector<std::string> TCorvaneEngine::GetLocaleNames() const try {
  // The engine fills a list of its own kind with Windows-1252 names; each is then converted into
  // the result, in the same order.
  TStringList list;
  Instance().FHandle->LocaleList().GetLocaleNames(list);
  std::vector<std::string> names;
  for (int i = 0; i < list.Count(); ++i) names.push_back(Win1252ToUtf8(list.Strings(i)));
  return names;
} CORVANE_MEMORY_ERRORS

}  // namespace corvane
