// The words of a text, as the full-text index takes them: runs of include
// characters between space characters, each cut to its first 61 characters.
// A character in neither set is dropped from a word without ending it. With
// partial words a "*" is kept as part of the word ("data*").
//
// Also the default full-text parameters (stop words, space and include
// characters). Pure functions and plain values; safe from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/storage/text_utils.h"

namespace corvane {


inline constexpr size_t kMaxTextIndexWordLength = 61;

struct TTextIndexParams {
  std::vector<std::string> StopWords;
  TCharSet SpaceChars;
  TCharSet IncludeChars;
};

// The 22 default stop words, in order, and the default character sets.
TTextIndexParams DefaultTextIndexParams();

// Calls on_word for every word of buffer, in order, with the offset of its
// first kept character.
// REQUIRES: buffer points to size bytes (may be null when size is 0).
void SplitWords(const void* buffer, size_t size, const TCharSet& space_chars,
                const TCharSet& include_chars, bool partial_words,
                const std::function<void(const std::string& word, uint32_t offset)>& on_word);

// A list of words with one number each (an offset or an occurrence count).
// The full-text index keeps its words in a locale-ordered list; this is the
// interface BuildWordList fills.
class TWordList {
 public:
  virtual ~TWordList() = default;
  virtual void Clear() = 0;
  // The value of word: added with value 0 (added true), or, in a list that
  // ignores duplicates, the value of the equal word already held.
  virtual uint32_t& Add(const std::string& word, bool& added) = 0;
};

// Words in the order added; with ignore_duplicates an equal word (bytes
// compared) is not added again.
class TPlainWordList : public TWordList {
 public:
  struct TEntry {
    std::string Word;
    uint32_t Value;
  };
  explicit TPlainWordList(bool ignore_duplicates) : FIgnoreDuplicates(ignore_duplicates) {}
  void Clear() override { FEntries.clear(); }
  uint32_t& Add(const std::string& word, bool& added) override;
  const std::vector<TEntry>& Entries() const { return FEntries; }

 private:
  bool FIgnoreDuplicates;
  std::vector<TEntry> FEntries;
};

}  // namespace corvane
