// TEXTSEARCH conditions of filters answered from the full-text index: the
// searchable words of a search text and the records the index holds for
// all of them.
#include <cstring>

#include "engine/cursor/btree_cursor.h"
#include "engine/cursor/btree_pages.h"
#include "engine/cursor/data_cursor.h"
#include "engine/cursor/text_index_words.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_table.h"
#include "engine/storage/locale_compare.h"

namespace corvane {

namespace {

// Sets the bit of every record the full-text index holds Word for in field
// FieldNum; a word ending in "*" matches every word it begins.
void ScanTextWord(TDataCursor& Cursor, TDataTable& Table, uint16_t FieldNum, const std::string& Word,
                  TDataBitmap& Bitmap) {
  const int32_t locale = Table.LocaleID();
  const bool prefix = !Word.empty() && Word.back() == '*';
  const std::string text = prefix ? Word.substr(0, Word.size() - 1) : Word;
  // The RecordID bytes are then zeroed, because TTextKeyOrder compares them raw and all zeros
  // sorts before any stored RecordID. The seek therefore starts no later than the first record of
  // the word.
  TTextIndexKey low = TextIndexKey(locale, FieldNum, text, 0);
  std::memset(low.data() + kTextKeyRecordIDStart, 0, kTextIndexKeySize - kTextKeyRecordIDStart);
  // Stored words are cut to 61 characters, so the search word is cut the same way; uncut, a
  // 70-character word would never equal its own key.
  std::string upper = text.substr(0, kTextKeyWordSize);
  LocaleUpperText(locale, upper);
  TIndexFilePages pages(Table.IndexFile(), &Cursor);
  const TTextKeyOrder order(locale);
  TBTreeCursor tree(pages, order, TextIndexState());
  tree.ClearRangeState(std::max(Table.RecordCount(), 1));
  tree.SeekKey(low.data(), true, false);
  for (; tree.HasPosition() && !tree.AtEOF(); tree.MoveBy(1)) {
    const uint8_t* key = tree.GetCurrentKey();
    // The first three bytes hold the leading 1 and the field number, so a difference means the
    // scan has run past the keys of this field.
    if (std::memcmp(key, low.data(), kTextKeyWordStart) != 0) break;
    const std::string word = TextIndexKeyWord(key);
    // For "data*" just the first 4 characters are compared, so DATABASE matches; without the star
    // the whole word must be equal.
    const bool match = prefix ? CompareLocaleText(locale, word, upper, true, int32_t(upper.size())) == 0
                              : CompareLocaleText(locale, word, upper, true) == 0;
    // Equal words and words with a common beginning lie together in key order, so the first
    // mismatch ends the scan.
    if (!match) break;
    const int32_t number = tree.PhysicalRecordNumber();
    // Bits are numbered from 1, and a number beyond the bitmap is skipped.
    if (number > 0 && uint32_t(number) <= Bitmap.BitCount()) Bitmap.SetBit(uint32_t(number));
  }
}

}  // namespace

bool TDataCursor::TextIndexHoldsField(uint16_t FieldNum) {
  const TIndexDefinition& text = GetIndexDefinition(kTextIndexPos);
  for (uint8_t i = 0; i < text.KeyFieldCount && i < text.KeyFields.size(); ++i)
    if (text.KeyFields[i] == FieldNum) return true;
  return false;
}

std::vector<std::string> TDataCursor::TextSearchIndexWords(const std::string& FieldName, const std::string& Words) {
  GetTextIndexParams();
  TLocaleWordList search(FTextStopWords.LocaleID());
  FDataDirectory.DataEngine().Hooks().BuildWordList(ProperTableName(), FieldName, Words.data(),
                                                    int32_t(Words.size()), search, FTextSpaceChars,
                                                    FTextIncludeChars, false, true);
  std::vector<std::string> words;
  int index = 0;
  for (const auto& entry : search.Entries()) {
    // Guards the back() call below, which is undefined on an empty string.
    if (entry.Word.empty()) continue;
    // As TEXTSEARCH matches: a prefix is searched even when it is a stop word.
    if (entry.Word.back() != '*' && FTextStopWords.Find(entry.Word, index)) continue;
    words.push_back(entry.Word);
  }
  return words;
}

// Gives -1 when no searchable word is left, the same texts for which TextSearchBitmap returns
// false, and 0 otherwise. A negative buffer size counts as empty.
int32_t TDataCursor::GetTextSearchOptimizationCount(uint16_t /*FieldNum*/, const std::string& FieldName,
                                                    const void* WordBuffer, int32_t WordBufferSize) {
  const std::string text(static_cast<const char*>(WordBuffer), size_t(std::max(WordBufferSize, 0)));
  return TextSearchIndexWords(FieldName, text).empty() ? -1 : 0;
}

// Intersects the records of the words: if "red" is in records 1, 4 and 7 and "car" in 4 and 9,
// just bit 4 remains. The caller must have sized Bitmap, since its bit count also limits the
// record numbers accepted. On false Bitmap is left untouched.
bool TDataCursor::TextSearchBitmap(TDataBitmap& Bitmap, uint16_t FieldNum, const std::string& FieldName,
                                   const std::string& Words) {
  const std::vector<std::string> words = TextSearchIndexWords(FieldName, Words);
  if (words.empty()) return false;
  TDataTable& table = Table();
  Bitmap.ClearBits();
  TDataBitmap work;
  for (size_t i = 0; i < words.size(); ++i) {
    // ScanTextWord sets bits but never clears them, so work must start empty for each word, or
    // records of the previous word would survive the AND.
    work.SetBitCount(0);
    work.SetBitCount(Bitmap.BitCount());
    ScanTextWord(*this, table, FieldNum, words[i], work);
    // The first result is copied, because an AND with the cleared Bitmap would stay empty.
    if (i == 0) Bitmap.Assign(work);
    else Bitmap.AndBits(work);
    // An empty intersection cannot grow again, so the other words need no scan. The result is
    // still true: the index has answered with no records.
    if (Bitmap.TotalBitsSet() == 0) break;
  }
  return true;
}

}  // namespace corvane
