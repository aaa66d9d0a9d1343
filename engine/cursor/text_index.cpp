// The full-text index of the data cursor: its parameters (stop words, space
// and include characters) stored in data pages of index position 31, the
// word keys kept in step with appends, changes and deletes, and the
// TextSearch / TextOccurs matches.
#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "engine/cursor/btree_index.h"
#include "engine/cursor/btree_pages.h"
#include "engine/cursor/data_cursor.h"
#include "engine/cursor/text_index_words.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_table.h"
#include "engine/storage/le_bytes.h"
#include "engine/storage/locale_compare.h"
#include "engine/storage/memory_errors.h"

namespace corvane {

namespace {

// One bit for each of the 256 character values. The number is also stored before each set and
// checked on reading.
constexpr size_t kCharSetBytes = 32;

// Character c becomes bit c % 8 of byte c / 8: ';' is 59, so it sets bit 3 of byte 7. The bytes
// are cleared first because bits are only added, and the caller uses one array for both sets.
void CharSetToBytes(const TCharSet& set, uint8_t* bytes) {
  std::memset(bytes, 0, kCharSetBytes);
  for (size_t c = 0; c < 256; ++c)
    if (set.test(c)) bytes[c / 8] = uint8_t(bytes[c / 8] | (1u << (c % 8)));
}

TCharSet CharSetFromBytes(const uint8_t* bytes) {
  TCharSet set;
  for (size_t c = 0; c < 256; ++c)
    if (bytes[c / 8] & (1u << (c % 8))) set.set(c);
  return set;
}

// The item stream over the chain of data pages: an item never straddles
// two pages.
class TParamPages {
 public:
  // No page is held yet, so Open or StartNew must come before the first read or write.
  TParamPages(TIndexFilePages& pages, int32_t data_size) : FPages(pages), FPage(pages), FDataSize(data_size) {}

  void Open(int32_t first) {
    FPage.MustGet(kTextIndexPos, first);
    CheckDataPage();
    FPos = 0;
  }
  // A new data page from the free chain, linked behind the current one
  // when there is one.
  void StartNew() {
    // A number just past the used pages extends the file; another one is the head of the free
    // chain.
    const int32_t number = FPages.GetNextFreePageNumber();
    const bool from_chain = number != FPages.PhysicalPagesUsed() + 1;
    TPageHold page(FPages);
    page.MustGet(kTextIndexPos, number);
    // The right link of a free page names the next free one, so the chain's head moves on before
    // the page is initialized for its new use.
    if (from_chain) FPages.SetNextFreePageNumber(page->RightNumber());
    page->Initialize(kTextIndexPos);
    page->SetPageType(ptData);
    page->AllocateBuffer();
    page->SetDirty(true);
    // Links the two pages both ways. The earlier page is changed as well and must be marked dirty,
    // or the chain would end there after a reload.
    if (FPage.Get() != nullptr) {
      FPage->SetRightNumber(number);
      FPage->SetDirty(true);
      page->SetLeftNumber(FPage.Number());
    }
    FPage.Swap(page);
    FPos = 0;
  }
  int32_t Number() const { return FPage.Number(); }

  // The count must lie between 0 and DataSize, because Fit moves on by one page at most and does
  // not check that the item fits there.
  void Read(uint8_t* bytes, int32_t count) {
    Fit(count, false);
    std::memcpy(bytes, FPage->Data() + FPos, size_t(count));
    FPos += count;
  }
  int32_t ReadInt() {
    uint8_t bytes[4];
    Read(bytes, 4);
    return GetLEInt32(bytes);
  }
  void Write(const uint8_t* bytes, int32_t count) {
    Fit(count, true);
    std::memcpy(FPage->Data() + FPos, bytes, size_t(count));
    FPage->SetDirty(true);
    FPos += count;
  }
  void WriteInt(int32_t value) {
    uint8_t bytes[4];
    PutLEInt32(bytes, value);
    Write(bytes, 4);
  }
  int32_t DataSize() const { return FDataSize; }

 private:
  // A shorter page would let the copies in Read and Write run past its buffer, so size and type
  // are checked before use.
  void CheckDataPage() {
    if (FPage->PageType() != ptData || FPage->Size() < FDataSize) FPages.RaiseCorrupt();
  }
  // Moves to the next page when the item does not fit in the rest of this one. With a data size of
  // 512 and position 500, 12 bytes still fit, while 13 go to the start of the next page. Reader
  // and writer must use the same counts in the same order, or they would skip different tails.
  void Fit(int32_t count, bool writing) {
    if (FPos + count <= FDataSize) return;
    const int32_t next = FPage->RightNumber();
    if (next > 0) {
      // Reaching a page by its link a second time means that the chain loops, which could
      // otherwise keep a read going without end.
      if (!FVisited.insert(next).second) FPages.RaiseCorrupt();
      FPage.MustGet(kTextIndexPos, next);
      CheckDataPage();
      FPos = 0;
    } else if (writing) {
      StartNew();
    } else {
      // A read past the last page means that a stored count or length promises more than the chain
      // holds.
      FPages.RaiseCorrupt();
    }
  }

  TIndexFilePages& FPages;
  TPageHold FPage;
  int32_t FDataSize;
  int32_t FPos = 0;
  std::unordered_set<int32_t> FVisited;
};

}  // namespace

TBTreeIndexState TextIndexState() { return {kTextIndexPos, kTextIndexKeySize, false, true, kTextIndexName}; }

// --- Parameters ---

void TDataCursor::GetTextIndexParams() try {
  // The parameters are read once and then kept. The flag is set only after everything has been
  // read, so a read that raises is started afresh by the next call.
  if (FTextParamsRead) return;
  if (FRemote) {
    const TRemoteCursor::TTextIndexParams params = FRemote->TextIndexParams();
    FTextStopWords.SetLocaleID(FRemote->TableInfo().DataHeader.LocaleID);
    FTextStopWords.Clear();
    for (const std::string& word : params.StopWords) FTextStopWords.Add(word);
    FTextSpaceChars = TextToCharSet(params.SpaceChars);
    FTextIncludeChars = TextToCharSet(params.IncludeChars);
    FTextParamsDirty = false;
    FTextParamsRead = true;
    return;
  }
  TDataTable& table = Table();
  FTextStopWords.SetLocaleID(table.LocaleID());
  FTextStopWords.Clear();
  FTextSpaceChars.reset();
  FTextIncludeChars.reset();
  CheckTableChanges();
  const int32_t first = table.GetDataRootPageNumber(kTextIndexPos);
  // A root page number of 0 means that no parameters are stored, and the defaults are used without
  // being written.
  if (first != 0) {
    TIndexFilePages pages(table.IndexFile(), this);
    if (first < 0 || first > pages.PhysicalPagesUsed()) pages.RaiseCorrupt();
    TParamPages stream(pages, table.IndexPageBufferSize());
    stream.Open(first);
    const int32_t count = stream.ReadInt();
    if (count < 0) pages.RaiseCorrupt();
    std::string word;
    for (int32_t i = 0; i < count; ++i) {
      const int32_t length = stream.ReadInt();
      // Checked before the resize and the read, so a damaged length can neither ask for a huge
      // string nor copy past the page.
      if (length < 0 || length > stream.DataSize()) pages.RaiseCorrupt();
      word.resize(size_t(length));
      stream.Read(reinterpret_cast<uint8_t*>(word.data()), length);
      FTextStopWords.Add(word);
    }
    uint8_t bytes[kCharSetBytes];
    // Space characters come first, then include characters, in the order in which
    // WriteTextIndexParams stores them.
    for (TCharSet* set : {&FTextSpaceChars, &FTextIncludeChars}) {
      if (stream.ReadInt() != int32_t(kCharSetBytes)) pages.RaiseCorrupt();
      stream.Read(bytes, int32_t(kCharSetBytes));
      *set = CharSetFromBytes(bytes);
    }
  } else {
    const TTextIndexParams defaults = TEngineHooks::GetDefaultTextIndexParams();
    for (const std::string& word : defaults.StopWords) FTextStopWords.Add(word);
    FTextSpaceChars = defaults.SpaceChars;
    FTextIncludeChars = defaults.IncludeChars;
  }
  FTextParamsDirty = false;
  FTextParamsRead = true;
} CORVANE_MEMORY_ERRORS

const TLocaleStringList& TDataCursor::TextStopWords() {
  // The reference is to the cursor's own list, which a later SetTextIndexParams changes in place.
  GetTextIndexParams();
  return FTextStopWords;
}
const TCharSet& TDataCursor::TextSpaceChars() {
  GetTextIndexParams();
  return FTextSpaceChars;
}
const TCharSet& TDataCursor::TextIncludeChars() {
  GetTextIndexParams();
  return FTextIncludeChars;
}

void TDataCursor::SetTextIndexParams(const TStringList* StopWords, const TCharSet& SpaceChars,
                                     const TCharSet& IncludeChars) try {
  // Changes only the cursor's copy; WriteTextIndexParams stores it later. A null list means no
  // stop words, not the defaults.
  FTextStopWords.SetLocaleID(Table().LocaleID());
  FTextStopWords.Clear();
  if (StopWords != nullptr)
    for (int i = 0; i < StopWords->Count(); ++i) FTextStopWords.Add(StopWords->Strings(i));
  FTextSpaceChars = SpaceChars;
  FTextIncludeChars = IncludeChars;
  // Marked as read so that the next getter does not replace the new values with the stored ones.
  FTextParamsRead = true;
  FTextParamsDirty = true;
} CORVANE_MEMORY_ERRORS

void TDataCursor::WriteTextIndexParams() {
  if (!FTextParamsDirty) return;
  TDataTable& table = Table();
  TReleaseGuard unlock([&] { table.WriteUnlockTable(); });
  table.WriteLockTable();
  {
    // The inner scope ends the stream's hold on its page before the buffers are flushed.
    TIndexFilePages pages(table.IndexFile(), this);
    TParamPages stream(pages, table.IndexPageBufferSize());
    const int32_t first = table.GetDataRootPageNumber(kTextIndexPos);
    // An existing chain is overwritten from its first page and keeps its root number. A shorter
    // list may leave later pages linked but unused, as the reader stops by the counts. A number
    // out of range, which the reader reports as corrupt, is replaced by a new chain.
    if (first > 0 && first <= pages.PhysicalPagesUsed()) {
      stream.Open(first);
    } else {
      stream.StartNew();
      table.SetDataRootPageNumber(kTextIndexPos, stream.Number());
    }
    const int32_t data_size = stream.DataSize();
    stream.WriteInt(FTextStopWords.Count());
    for (int i = 0; i < FTextStopWords.Count(); ++i) {
      const std::string& word = FTextStopWords.Strings(i);
      // An item must fit on one page, so a longer word is cut: with a data size of 512, a word of
      // 600 bytes is stored as its first 512.
      const int32_t length = std::min<int32_t>(int32_t(word.size()), data_size);
      stream.WriteInt(length);
      stream.Write(reinterpret_cast<const uint8_t*>(word.data()), length);
    }
    uint8_t bytes[kCharSetBytes];
    for (const TCharSet* set : {&FTextSpaceChars, &FTextIncludeChars}) {
      CharSetToBytes(*set, bytes);
      stream.WriteInt(int32_t(kCharSetBytes));
      stream.Write(bytes, int32_t(kCharSetBytes));
    }
  }
  table.FlushBuffers(true, true, true, false, false);
  // Cleared only after the flush, so that parameters whose write failed remain due for writing.
  FTextParamsDirty = false;
  unlock.Release();
}

// --- Word lists ---

bool TDataCursor::IsTextIndexField(uint16_t FieldNum) {
  if (FDataTable == nullptr) return false;
  const TIndexDefinition& definition = Table().GetIndexDefinition(kTextIndexPos);
  // The second limit keeps the loop inside KeyFields even when the count in the definition is too
  // large.
  for (uint8_t i = 0; i < definition.KeyFieldCount && i < kMaxKeyFields; ++i)
    if (definition.KeyFields[i] == FieldNum) return true;
  return false;
}

void TDataCursor::TextWordList(const TFieldDefinition& Field, const uint8_t* Text, int32_t Size,
                               TLocaleWordList& Words) {
  // Loads the stop words as well, which the callers then search directly in FTextStopWords without
  // calling a getter.
  GetTextIndexParams();
  const TEngineHooks& hooks = FDataDirectory.DataEngine().Hooks();
  std::string filtered;
  // When the filter hook accepts the text, its output replaces the raw bytes, even if that output
  // is empty.
  if (hooks.TextIndexFilter(ProperTableName(), Field.FieldName, Text, Size, filtered)) {
    hooks.BuildWordList(ProperTableName(), Field.FieldName, filtered.data(), int32_t(filtered.size()), Words,
                        FTextSpaceChars, FTextIncludeChars, false, false);
  } else {
    hooks.BuildWordList(ProperTableName(), Field.FieldName, Text, Size, Words, FTextSpaceChars,
                        FTextIncludeChars, false, false);
  }
}

void TDataCursor::ChangeTextKey(uint16_t FieldNum, const std::string& Word, int32_t RecordID,
                                int32_t RecordNumber, bool Insert) {
  TDataTable& table = Table();
  const TTextIndexKey key = TextIndexKey(table.LocaleID(), FieldNum, Word, RecordID);
  TIndexFilePages pages(table.IndexFile(), this);
  const TTextKeyOrder order(table.LocaleID());
  TBTreeIndex tree(pages, order, TextIndexState());
  // Removing a word that has no key does nothing, which lets callers pass words that were never
  // indexed, such as stop words.
  if (Insert) tree.AddKey(key.data(), RecordNumber);
  else if (tree.FindKeyExact(key.data())) tree.RemoveKey(key.data());
}

// The text of a string field, or the content of a memo read from its chain.
bool TDataCursor::StoredTextValue(const TFieldDefinition& Field, const uint8_t* RecordBuffer, std::string& Value) {
  Value.clear();
  // The byte at the field's offset is 0 for a null field; the value begins one byte after it.
  if (RecordBuffer[Field.Offset] == 0) return false;
  if (Field.DataType == dtString) {
    const char* text = reinterpret_cast<const char*>(RecordBuffer + Field.Offset + 1);
    // Text that fills the whole field has no terminating zero, so the length is limited to
    // DataSize.
    Value.assign(text, strnlen(text, Field.DataSize));
    return true;
  }
  if (Field.DataType != dtBlob || Field.SubType != stMemo) return false;
  // Opening the blob puts a negated handle into the record image, so this works on a copy and
  // leaves the caller's record unchanged.
  std::vector<uint8_t> image(RecordBuffer, RecordBuffer + PhysicalRecordSize());
  int32_t size = 0;
  OpenBlob(Field.FieldNum, image.data(), bomRead, true, true, size, true);
  // Frees the opened blob also when copying its content raises.
  TReleaseGuard free_blob([&] { FreeBlob(Field.FieldNum, image.data(), true, true); });
  TBlobBuffer* buffer = FindBlobBuffer(-GetLEInt32(image.data() + Field.Offset + 1));
  Value.assign(reinterpret_cast<const char*>(buffer->Buffer()), size_t(buffer->Size()));
  free_blob.Release();
  return true;
}

// Returns the first changed buffer of the field, leaving out those opened as copies. Null tells
// the callers that the memo has no pending change.
TBlobBuffer* TDataCursor::DirtyTextBuffer(uint16_t FieldNum) const {
  if (!FBlobBuffers) return nullptr;
  int32_t handle = 0;
  THandleObject* object = nullptr;
  while (FBlobBuffers->NextObject(handle, object)) {
    auto* buffer = static_cast<TBlobBuffer*>(object);
    if (buffer->IsDirty() && buffer->OpenMode() != bomCopy && buffer->FieldDefinition() != nullptr &&
        buffer->FieldDefinition()->FieldNum == FieldNum)
      return buffer;
  }
  return nullptr;
}

// --- Maintenance ---

namespace {

// Calls on_field for each physical field that the full-text index names.
template <typename F>
void ForEachTextField(TDataCursor& cursor, F&& on_field) {
  const TIndexDefinition& definition = cursor.GetIndexDefinition(kTextIndexPos);
  for (uint8_t i = 0; i < definition.KeyFieldCount && i < kMaxKeyFields; ++i) {
    const TFieldDefinition& field = *cursor.GetPhysicalFieldDefinitionByNumber(definition.KeyFields[i]);
    // Fields of other types are passed over, even when the index definition names them.
    if (field.DataType == dtString || (field.DataType == dtBlob && field.SubType == stMemo)) on_field(field);
  }
}

}  // namespace

// The words of one indexed field of a record: a string's text; a memo's
// content from its chain (stored), or from the dirty buffer of the field
// (its new or its old content). False when the field gives no value.
bool TDataCursor::FieldTextWords(const TFieldDefinition& Field, const uint8_t* RecordBuffer, uint8_t Source,
                                 TLocaleWordList& Words) {
  std::string text;
  // A string is read from the given record whatever the source, so for strings the caller picks
  // the old or new text by the record it passes.
  if (Field.DataType == dtString || Source == kTextFromChain) {
    if (!StoredTextValue(Field, RecordBuffer, text)) return false;
    TextWordList(Field, reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()), Words);
    return true;
  }
  const TBlobBuffer* buffer = DirtyTextBuffer(Field.FieldNum);
  // Without a dirty buffer the memo counts as unchanged, and its keys are left alone.
  if (buffer == nullptr) return false;
  if (Source == kTextFromOldBuffer) TextWordList(Field, buffer->OldBuffer().data(), buffer->OldSize(), Words);
  else TextWordList(Field, buffer->Buffer(), buffer->Size(), Words);
  return true;
}

void TDataCursor::InsertTextWords(const uint8_t* RecordBuffer, int32_t RecordNumber, uint8_t Source) {
  const int32_t id = GetRecordID(RecordBuffer);
  ForEachTextField(*this, [&](const TFieldDefinition& field) {
    TLocaleWordList words(Table().LocaleID());
    if (!FieldTextWords(field, RecordBuffer, Source, words)) return;
    int index = 0;
    // FieldTextWords has loaded the stop words by now. For "the red" only "red" gets a key when
    // "the" is a stop word.
    for (const auto& entry : words.Entries())
      if (!FTextStopWords.Find(entry.Word, index)) ChangeTextKey(field.FieldNum, entry.Word, id, RecordNumber, true);
  });
}

// Must run while the memo buffers are still dirty; a memo already stored needs AddStoredTextWords,
// which reads its chain.
void TDataCursor::AddTextWords(const uint8_t* RecordBuffer, int32_t RecordNumber) {
  InsertTextWords(RecordBuffer, RecordNumber, kTextFromNewBuffer);
}

void TDataCursor::AddStoredTextWords(const uint8_t* RecordBuffer, int32_t RecordNumber) {
  InsertTextWords(RecordBuffer, RecordNumber, kTextFromChain);
}

void TDataCursor::RemoveTextWords(const uint8_t* RecordBuffer, int32_t RecordNumber) {
  const int32_t id = GetRecordID(RecordBuffer);
  ForEachTextField(*this, [&](const TFieldDefinition& field) {
    TLocaleWordList words(Table().LocaleID());
    // Memo words come from the old content of a dirty buffer, so the blobs must be deleted before
    // this call or their keys stay.
    if (!FieldTextWords(field, RecordBuffer, kTextFromOldBuffer, words)) return;
    // Stop words too: the parameters may have changed since the insert.
    for (const auto& entry : words.Entries()) ChangeTextKey(field.FieldNum, entry.Word, id, RecordNumber, false);
  });
}

bool TDataCursor::UpdateTextWords(const uint8_t* OldRecordBuffer, const uint8_t* NewRecordBuffer,
                                  int32_t RecordNumber) {
  const int32_t new_id = GetRecordID(NewRecordBuffer);
  const bool same_record = GetRecordID(OldRecordBuffer) == new_id;
  bool changed = false;
  ForEachTextField(*this, [&](const TFieldDefinition& field) {
    TLocaleWordList old_words(Table().LocaleID()), new_words(Table().LocaleID());
    // An untouched memo is skipped, while strings are compared each time, since their text is in
    // the records.
    if (field.DataType == dtBlob && DirtyTextBuffer(field.FieldNum) == nullptr) return;
    FieldTextWords(field, NewRecordBuffer, kTextFromNewBuffer, new_words);
    FieldTextWords(field, OldRecordBuffer, kTextFromOldBuffer, old_words);
    if (same_record) {
      // Cancels the words found in both lists: "red green" changed to "green blue" leaves "red"
      // and "blue". Running backwards keeps the remaining indexes valid as entries are deleted.
      for (int i = old_words.Count() - 1; i >= 0; --i) {
        const std::string& word = old_words.Entries()[size_t(i)].Word;
        const int other = new_words.IndexOf(word);
        // The locale may treat words of different lengths as equal. Such a pair is not cancelled,
        // so the old key is removed and the new one inserted.
        if (other < 0 || new_words.Entries()[size_t(other)].Word.size() != word.size()) continue;
        new_words.Delete(other);
        old_words.Delete(i);
      }
    }
    int index = 0;
    // Removals come before insertions, because an old and a new word may compare as equal and a
    // later removal could then take the new key.
    for (const auto& entry : old_words.Entries()) {
      if (FTextStopWords.Find(entry.Word, index)) continue;
      ChangeTextKey(field.FieldNum, entry.Word, new_id, RecordNumber, false);
      changed = true;
    }
    for (const auto& entry : new_words.Entries()) {
      // Stop words are passed over before the flag is set, so a change in stop words alone returns
      // false.
      if (FTextStopWords.Find(entry.Word, index)) continue;
      ChangeTextKey(field.FieldNum, entry.Word, new_id, RecordNumber, true);
      changed = true;
    }
  });
  return changed;
}

bool TDataCursor::VerifyTextWords(const uint8_t* RecordBuffer, int32_t RecordNumber) {
  TDataTable& table = Table();
  const int32_t id = GetRecordID(RecordBuffer);
  bool sound = true;
  ForEachTextField(*this, [&](const TFieldDefinition& field) {
    TLocaleWordList words(table.LocaleID());
    // Returning from the lambda ends only one field, so the flag is tested here to skip the rest
    // after a failure.
    if (!sound || !FieldTextWords(field, RecordBuffer, kTextFromChain, words)) return;
    TIndexFilePages pages(table.IndexFile(), this);
    const TTextKeyOrder order(table.LocaleID());
    TBTreeIndex tree(pages, order, TextIndexState());
    int index = 0;
    for (const auto& entry : words.Entries()) {
      if (FTextStopWords.Find(entry.Word, index)) continue;
      const TTextIndexKey key = TextIndexKey(table.LocaleID(), field.FieldNum, entry.Word, id);
      // Checks that each word outside the stop list leads to its key with this record number. Keys
      // that the record should not have are not looked for.
      if (!tree.VerifyKeyPath(key.data(), RecordNumber)) {
        sound = false;
        return;
      }
    }
  });
  return sound;
}

// --- Searching ---

int32_t TDataCursor::MatchSearchWords(uint16_t /*FieldNum*/, const std::string& FieldName,
                                      const void* SearchWordBuffer, int32_t SearchWordBufferSize,
                                      const void* ValueWordBuffer, int32_t ValueWordBufferSize, bool Occurrences) {
  // Must come first, as the locale is then taken from the loaded stop word list. This way the
  // match works without asking for the local table.
  GetTextIndexParams();
  const TEngineHooks& hooks = FDataDirectory.DataEngine().Hooks();
  const int32_t locale = FTextStopWords.LocaleID();
  TLocaleWordList search(locale), values(locale);
  hooks.BuildWordList(ProperTableName(), FieldName, SearchWordBuffer, SearchWordBufferSize, search,
                      FTextSpaceChars, FTextIncludeChars, false, true);
  std::string filtered;
  // Only the value goes through the filter hook; the search text is used as given.
  if (hooks.TextIndexFilter(ProperTableName(), FieldName, ValueWordBuffer, ValueWordBufferSize, filtered))
    hooks.BuildWordList(ProperTableName(), FieldName, filtered.data(), int32_t(filtered.size()), values,
                        FTextSpaceChars, FTextIncludeChars, Occurrences, false);
  else
    hooks.BuildWordList(ProperTableName(), FieldName, ValueWordBuffer, ValueWordBufferSize, values,
                        FTextSpaceChars, FTextIncludeChars, Occurrences, false);
  // -1 when a search word is not satisfied; else the sum of the counts.
  int32_t total = 0;
  int index = 0;
  for (const auto& entry : search.Entries()) {
    const std::string& word = entry.Word;
    int32_t found = 0;
    bool satisfied = false;
    if (!word.empty() && word.back() == '*') {
      const std::string prefix = word.substr(0, word.size() - 1);
      for (const auto& value : values.Entries()) {
        // Compares just the length of the prefix and goes on after a match, so that "a*" adds up
        // the counts of all words that begin with "a".
        if (CompareLocaleText(locale, value.Word, prefix, true, int32_t(prefix.size())) != 0) continue;
        satisfied = true;
        found += int32_t(value.Value);
      }
    } else {
      // A stop word neither fails the search nor adds to the total. Words ending in "*" do not
      // reach this test.
      if (FTextStopWords.Find(word, index)) continue;
      const int at = values.IndexOf(word);
      satisfied = at >= 0;
      if (satisfied) found = int32_t(values.Entries()[size_t(at)].Value);
    }
    // One missing word settles a search, while a count treats it as 0 and carries on with the
    // others.
    if (!satisfied && !Occurrences) return -1;
    total += found;
  }
  return total;
}

bool TDataCursor::TextSearch(uint16_t FieldNum, const std::string& FieldName, const void* SearchWordBuffer,
                             int32_t SearchWordBufferSize, const void* ValueWordBuffer,
                             int32_t ValueWordBufferSize) try {
  // A search made up only of stop words gives a total of 0, which still counts as a match; only -1
  // means failure.
  return MatchSearchWords(FieldNum, FieldName, SearchWordBuffer, SearchWordBufferSize, ValueWordBuffer,
                          ValueWordBufferSize, false) >= 0;
} CORVANE_MEMORY_ERRORS

int32_t TDataCursor::TextOccurs(uint16_t FieldNum, const std::string& FieldName, const void* SearchWordBuffer,
                                int32_t SearchWordBufferSize, const void* ValueWordBuffer,
                                int32_t ValueWordBufferSize) try {
  // With occurrences asked for, -1 is not returned, so 0 means that nothing was counted.
  return MatchSearchWords(FieldNum, FieldName, SearchWordBuffer, SearchWordBufferSize, ValueWordBuffer,
                          ValueWordBufferSize, true);
} CORVANE_MEMORY_ERRORS

}  // namespace corvane
