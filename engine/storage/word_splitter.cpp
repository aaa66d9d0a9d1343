/*
 * Cuts a byte buffer into words in a single pass and supplies the default character sets that
 * steer it. SplitWords hands each finished word to a callback with its offset, and TPlainWordList
 * is a simple store for such words and a number.
 */
#include "engine/storage/word_splitter.h"

#include <algorithm>

namespace corvane {

TTextIndexParams DefaultTextIndexParams() {
  TTextIndexParams params;
  params.StopWords = {"A",  "AN", "AND",  "BE",  "FOR",  "HOW",  "IN",   "IS",
                      "IT", "OF", "ON",   "OR",  "THAT", "THE",  "THIS", "TO",
                      "WAS", "WHAT", "WHEN", "WHICH", "WHY", "WILL"};
  // Byte 0 is left out of both sets, so a NUL inside a word is dropped without splitting it.
  for (int c = 1; c <= 32; ++c) params.SpaceChars.set(size_t(c));
  for (char c : std::string("*+,-./:;<=>\\`")) params.SpaceChars.set(uint8_t(c));
  for (int c = '0'; c <= '9'; ++c) params.IncludeChars.set(size_t(c));
  for (int c = 'A'; c <= 'Z'; ++c) params.IncludeChars.set(size_t(c));
  for (int c = 'a'; c <= 'z'; ++c) params.IncludeChars.set(size_t(c));
  params.IncludeChars.set('_');
  for (int c = 128; c <= 254; ++c) params.IncludeChars.set(size_t(c));
  return params;
}

void SplitWords(const void* buffer, size_t size, const TCharSet& space_chars,
                const TCharSet& include_chars, bool partial_words,
                const std::function<void(const std::string& word, uint32_t offset)>& on_word) {
  const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
  std::string word;
  word.reserve(kMaxTextIndexWordLength);
  uint32_t start = 0;
  auto end_word = [&] {
    if (word.empty()) return;
    on_word(word, start);
    word.clear();
  };
  for (size_t i = 0; i < size; ++i) {
    uint8_t c = bytes[i];
    // "*" is a default space character, so it needs this exception to stay in a word.
    bool partial_star = c == '*' && partial_words;
    if (!space_chars.test(c) || partial_star) {
      if (include_chars.test(c) || partial_star) {
        if (word.empty()) start = uint32_t(std::min<size_t>(i, UINT32_MAX));
        // Characters beyond the limit are dropped but the word stays open, so 70 letters give one
        // word of 61 and no second word from the rest.
        if (word.size() < kMaxTextIndexWordLength) word.push_back(char(c));
      }
    } else {
      end_word();
    }
  }
  // Delivers a last word that no space character follows.
  end_word();
}

// The returned reference points into the vector, so use it before the next Add or Clear.
uint32_t& TPlainWordList::Add(const std::string& word, bool& added) {
  if (FIgnoreDuplicates) {
    auto it = std::find_if(FEntries.begin(), FEntries.end(),
                           [&word](const TEntry& e) { return e.Word == word; });
    if (it != FEntries.end()) {
      added = false;
      return it->Value;
    }
  }
  added = true;
  FEntries.push_back({word, 0});
  return FEntries.back().Value;
}

}  // namespace corvane
