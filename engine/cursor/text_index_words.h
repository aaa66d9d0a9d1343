// The word lists and key images of the full-text index (position 31).
//
// TLocaleWordList keeps the words of one text in the table locale's order,
// each distinct word (compared without regard to case) once, with one
// number: its first offset or its occurrence count. TextIndexKey builds the
// 68-byte key of a word of a field of a record; TTextKeyOrder orders such
// keys as the index does: field bytes raw, the word by the locale, the
// RecordID raw.
//
// Threads: plain values; used by the cursor's thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/cursor/btree_index.h"
#include "engine/storage/index_header.h"
#include "engine/storage/key_encoding.h"
#include "engine/storage/word_splitter.h"

namespace corvane {

class TLocaleWordList : public TWordList {
 public:
  struct TEntry {
    std::string Word;
    uint32_t Value;
  };
  explicit TLocaleWordList(int32_t LocaleID) : FLocaleID(LocaleID) {}
  void Clear() override { FEntries.clear(); }
  uint32_t& Add(const std::string& Word, bool& Added) override;
  // The index of the equal word, or -1.
  int IndexOf(const std::string& Word) const;
  void Delete(int Index) { FEntries.erase(FEntries.begin() + Index); }
  const std::vector<TEntry>& Entries() const { return FEntries; }
  int Count() const { return int(FEntries.size()); }

 private:
  // First entry not below Word.
  size_t LowerBound(const std::string& Word) const;

  int32_t FLocaleID;
  std::vector<TEntry> FEntries;
};

using TTextIndexKey = std::array<uint8_t, kTextIndexKeySize>;

// Where the parts of a full-text key lie.
constexpr uint32_t kTextKeyWordStart = 3, kTextKeyWordSize = 61;
constexpr uint32_t kTextKeyRecordIDStart = kTextKeyWordStart + kTextKeyWordSize;

// Byte 0 is 1, bytes 1-2 the field number, 3-63 the word upper-cased in
// the locale (cut to 61 characters, zero-padded), 64-67 the RecordID.
TTextIndexKey TextIndexKey(int32_t LocaleID, uint16_t FieldNum, const std::string& Word, int32_t RecordID);
// The B-tree state of the full-text index (position 31, no key statistics).
TBTreeIndexState TextIndexState();
// The word of a full-text key, without its padding.
std::string TextIndexKeyWord(const uint8_t* Key);

class TTextKeyOrder : public TKeyImageComparer {
 public:
  explicit TTextKeyOrder(int32_t LocaleID) : FLocaleID(LocaleID) {}
  int CompareKeys(const uint8_t* A, const uint8_t* B, uint32_t Length) const override;
  uint32_t FullKeySize() const override { return kTextIndexKeySize; }

 private:
  int32_t FLocaleID;
};

}  // namespace corvane
