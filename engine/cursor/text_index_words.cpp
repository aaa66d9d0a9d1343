/*
 * Keeps word lists sorted for binary search, and builds, reads and orders the keys of the
 * full-text index. Add and IndexOf both rely on LowerBound, which works just as long as the
 * entries stay in the order of the same case-blind comparison. TextIndexKey writes the layout that
 * TextIndexKeyWord and TTextKeyOrder read, so the three must change together.
 */
#include "engine/cursor/text_index_words.h"

#include <cstring>

#include "engine/storage/locale_compare.h"

namespace corvane {

namespace {

constexpr uint32_t kWordStart = kTextKeyWordStart;
constexpr uint32_t kWordSize = kTextKeyWordSize;
constexpr uint32_t kRecordIDStart = kTextKeyRecordIDStart;

std::string KeyWord(const uint8_t* key) { return TextIndexKeyWord(key); }

}  // namespace

std::string TextIndexKeyWord(const uint8_t* Key) {
  const char* text = reinterpret_cast<const char*>(Key + kTextKeyWordStart);
  // A word of the full 61 characters has no zero after it; the limit keeps the read out of the
  // RecordID bytes.
  return std::string(text, strnlen(text, kTextKeyWordSize));
}

size_t TLocaleWordList::LowerBound(const std::string& Word) const {
  size_t low = 0, high = FEntries.size();
  while (low < high) {
    const size_t mid = (low + high) / 2;
    if (CompareLocaleText(FLocaleID, FEntries[mid].Word, Word, true) < 0) low = mid + 1;
    else high = mid;
  }
  return low;
}

// A word already present keeps its first spelling, and a new one starts with 0. The reference
// points into the vector, so use it before the next Add or Delete.
uint32_t& TLocaleWordList::Add(const std::string& Word, bool& Added) {
  const size_t at = LowerBound(Word);
  Added = at == FEntries.size() || CompareLocaleText(FLocaleID, FEntries[at].Word, Word, true) != 0;
  if (Added) FEntries.insert(FEntries.begin() + ptrdiff_t(at), TEntry{Word, 0});
  return FEntries[at].Value;
}

int TLocaleWordList::IndexOf(const std::string& Word) const {
  const size_t at = LowerBound(Word);
  if (at < FEntries.size() && CompareLocaleText(FLocaleID, FEntries[at].Word, Word, true) == 0) return int(at);
  return -1;
}

TTextIndexKey TextIndexKey(int32_t LocaleID, uint16_t FieldNum, const std::string& Word, int32_t RecordID) {
  TTextIndexKey key{};
  key[0] = 1;
  WordToKey(FieldNum, key.data() + 1);
  std::string upper = Word.substr(0, kWordSize);
  LocaleUpperText(LocaleID, upper);
  // The length is limited again after upper-casing, so that the copy cannot reach the RecordID at
  // byte 64.
  std::memcpy(key.data() + kWordStart, upper.data(), std::min<size_t>(upper.size(), kWordSize));
  IntegerToKey(RecordID, key.data() + kRecordIDStart);
  return key;
}

int TTextKeyOrder::CompareKeys(const uint8_t* A, const uint8_t* B, uint32_t /*Length*/) const {
  int r = CompareBytes(A, B, kWordStart);
  if (r != 0) return r;
  // Locale 0 orders the padded bytes raw; other locales need the text without its padding.
  r = FLocaleID == 0 ? CompareBytes(A + kWordStart, B + kWordStart, kWordSize)
                     : CompareLocaleText(FLocaleID, KeyWord(A), KeyWord(B), false, int32_t(kWordSize));
  if (r != 0) return r < 0 ? -1 : 1;
  return CompareBytes(A + kRecordIDStart, B + kRecordIDStart, kTextIndexKeySize - kRecordIDStart);
}

}  // namespace corvane
