/*
 * Exercises the full-text index of a data cursor from word keys to stored parameters, against real
 * tables. Memo tests depend on the order of calls: the words are taken from a dirty blob buffer,
 * so keys are changed before the record is posted, and later checks read the record back first.
 * Parameter tests close the writing cursor and open a fresh one, so that the values come from the
 * index pages and not from memory. The search tests need no keys, since they match two given texts
 * against each other.
 */
#include <gtest/gtest.h>

#include "blob_table_support.h"

namespace corvane {
namespace {

class TextIndex : public TextTableTest {
 protected:
  // A new record with the memo text, its words added, posted.
  std::vector<uint8_t> PostMemo(const std::string& text, int32_t& number) {
    // The words are added before the post, while the memo still has a dirty buffer to read them
    // from. The record number is therefore worked out in advance as the next physical one.
    auto record = NewRecord(*A);
    SetBlob(*A, record, kNotes, text);
    number = A->PhysicalRecordsUsed() + 1;
    A->AddTextWords(record.data(), number);
    Post(*A, record);
    return Stored(*A, number);
  }
  // Passes both texts directly, so the answer depends on the cursor's parameters and not on the
  // keys in the index.
  bool Search(const std::string& search, const std::string& value) {
    return A->TextSearch(kName, "Name", search.data(), int32_t(search.size()), value.data(), int32_t(value.size()));
  }
  int32_t Occurs(const std::string& search, const std::string& value) {
    return A->TextOccurs(kName, "Name", search.data(), int32_t(search.size()), value.data(), int32_t(value.size()));
  }
};

TEST_F(TextIndex, DefaultStopWordsMakeNoKeys) {
  EXPECT_EQ(A->TextStopWords().Count(), 22);
  int index = 0;
  EXPECT_TRUE(A->TextStopWords().Find("the", index));
  int32_t number = 0;
  const auto stored = PostMemo("the red", number);
  EXPECT_TRUE(HasKey(kNotes, "red", stored));
  EXPECT_FALSE(HasKey(kNotes, "the", stored));
  A->RemoveTextWords(stored.data(), number);  // no dirty buffer: the memo stays
  EXPECT_TRUE(HasKey(kNotes, "red", stored));
  auto deleting = stored;
  // Deleting the blobs makes the old content available to RemoveTextWords, so this second call
  // removes the key that the first one left. The word "the" is tried too and, having no key,
  // changes nothing.
  A->DeleteAllBlobs(deleting.data());
  A->RemoveTextWords(deleting.data(), number);
  EXPECT_FALSE(HasKey(kNotes, "red", stored));
}

TEST_F(TextIndex, AChangedMemoMovesOnlyTheWordsThatChanged) {
  int32_t number = 0;
  auto record = PostMemo("red green", number);
  // The copy keeps the old record apart from the new one, as the update needs both.
  auto changed = record;
  SetBlob(*A, changed, kNotes, "green blue");
  // "green" is in both word lists and cancels out, which leaves "red" to remove and "blue" to
  // insert.
  EXPECT_TRUE(A->UpdateTextWords(record.data(), changed.data(), number));
  EXPECT_FALSE(HasKey(kNotes, "red", record));
  EXPECT_TRUE(HasKey(kNotes, "green", record));
  EXPECT_TRUE(HasKey(kNotes, "blue", record));
  Post(*A, changed, number);

  auto recased = Stored(*A, number);
  auto next = recased;
  SetBlob(*A, next, kNotes, "GREEN Blue");
  // Words that differ only in case match and have equal lengths, so both pairs cancel and no key
  // is touched.
  EXPECT_FALSE(A->UpdateTextWords(recased.data(), next.data(), number));
  EXPECT_TRUE(HasKey(kNotes, "green", record));
  EXPECT_TRUE(HasKey(kNotes, "blue", record));
}

TEST_F(TextIndex, AStringFieldIsIndexedAndVerified) {
  auto record = NewRecord(*A);
  A->PutField(kName, record.data(), "Alpha beta");
  const int32_t number = Post(*A, record);
  // Posting has made no text keys here, so the check must fail until AddStoredTextWords has run.
  EXPECT_FALSE(A->VerifyTextWords(record.data(), number));
  A->AddStoredTextWords(record.data(), number);
  EXPECT_TRUE(HasKey(kName, "ALPHA", record));
  EXPECT_TRUE(A->VerifyTextWords(record.data(), number));
  auto changed = record;
  A->PutField(kName, changed.data(), "beta gamma");
  // Both versions of a string come from the two record buffers, so no dirty blob buffer is
  // involved.
  EXPECT_TRUE(A->UpdateTextWords(record.data(), changed.data(), number));
  EXPECT_FALSE(HasKey(kName, "alpha", record));
  EXPECT_TRUE(HasKey(kName, "gamma", record));
}

TEST_F(TextIndex, ATableCreatedWithoutStopWordsStoresTheDefaults) {
  auto fields = Layout({Field(1, "ID", dtInteger, 0, stAutoInc), Field(kNotes, "Notes", dtBlob, 0, stMemo),
                        Field(kName, "Name", dtString, 20), Field(kPic, "Pic", dtBlob)});
  TIndexDefinitions indexes{};
  indexes[kTextIndexPos].KeyFieldCount = 1;
  indexes[kTextIndexPos].KeyFields[0] = kNotes;
  auto made = NewCursor("Made");
  made->SetExclusive(true);
  made->CreateTable(0, 1, 0, false, "", "", 1024, 512, 0, nullptr, {}, {}, true, fields, 0, indexes, false);
  made.reset();

  auto reader = NewCursor("Made");
  reader->OpenCursor();
  // Without this check the test could pass with nothing stored, because a root page number of 0
  // makes the reader fall back to the same defaults.
  EXPECT_GT(reader->DataTable()->GetDataRootPageNumber(kTextIndexPos), 0);
  ASSERT_EQ(reader->TextStopWords().Count(), 22);
  EXPECT_EQ(reader->TextStopWords().Strings(0), "A");
  EXPECT_EQ(reader->TextStopWords().Strings(21), "WILL");
  const TTextIndexParams defaults = TEngineHooks::GetDefaultTextIndexParams();
  EXPECT_EQ(reader->TextSpaceChars(), defaults.SpaceChars);
  EXPECT_EQ(reader->TextIncludeChars(), defaults.IncludeChars);
  reader->CloseCursor(false);

  A = NewCursor("Made");
  A->OpenCursor();
  EXPECT_EQ(A->GetIndexDefinition(kTextIndexPos).KeyFieldCount, 1);
  auto record = NewRecord(*A);
  SetBlob(*A, record, kNotes, "the red");
  A->AddTextWords(record.data(), 1);
  EXPECT_TRUE(HasKey(kNotes, "red", record));
  EXPECT_FALSE(HasKey(kNotes, "the", record));
}

TEST_F(TextIndex, GivenParametersAreStoredAndEmptyingKeepsThem) {
  // Loads the 22 default words into A, so that the count of 2 at the end shows they were not kept
  // across the reopening.
  EXPECT_EQ(A->TextStopWords().Count(), 22);
  A->CloseCursor(false);
  auto fields = Layout({Field(1, "ID", dtInteger, 0, stAutoInc), Field(kNotes, "Notes", dtBlob, 0, stMemo)});
  TIndexDefinitions indexes{};
  const std::vector<std::string> words = {"alpha", "beta"};
  TCharSet space;
  space.set(';');
  auto made = NewCursor("Docs");
  made->SetExclusive(true);
  // The include characters are passed empty, and the check below expects the default ones to be
  // stored in their place.
  made->CreateTable(0, 1, 0, false, "", "", 1024, 512, 0, &words, space, {}, true, fields, 0, indexes, false);

  // Opens a new cursor each time to read from the table. A failed ASSERT leaves only this lambda,
  // and the text in "when" tells which call it was.
  const auto expect_stored = [&](const char* when) {
    auto reader = NewCursor("Docs");
    reader->OpenCursor();
    ASSERT_EQ(reader->TextStopWords().Count(), 2) << when;
    EXPECT_EQ(reader->TextStopWords().Strings(1), "beta") << when;
    EXPECT_EQ(reader->TextSpaceChars(), space) << when;
    EXPECT_EQ(reader->TextIncludeChars(), TEngineHooks::GetDefaultTextIndexParams().IncludeChars) << when;
    reader->CloseCursor(false);
  };
  expect_stored("created");
  auto emptier = NewCursor("Docs");
  emptier->SetExclusive(true);
  emptier->OpenCursor();
  emptier->EmptyTable();
  emptier->CloseCursor(false);
  expect_stored("emptied");

  // A cursor reopened on another table reads that table's parameters.
  A->SetTableName("Docs");
  A->OpenCursor();
  EXPECT_EQ(A->TextStopWords().Count(), 2);
  A->CloseCursor(false);
}

struct TSearchCase {
  const char* Search;
  const char* Value;
  bool Found;
};

TEST_F(TextIndex, SearchMatchesWholeWordsPrefixesAndIgnoresStopWords) {
  // A stop word or an empty search demands nothing and so matches. "gre" fails because it is no
  // whole word, and "green blue" fails because each word must be found.
  const TSearchCase cases[] = {
      {"gre*", "Green fields", true}, {"gre", "Green fields", false}, {"the", "Green fields", true},
      {"", "Green fields", true},     {"GREEN", "green", true},       {"green blue", "green fields", false},
  };
  for (const TSearchCase& c : cases) EXPECT_EQ(Search(c.Search, c.Value), c.Found) << c.Search;
  // "a*" counts "apple" twice and "fields" counts once, which gives 3; "field" matches neither.
  EXPECT_EQ(Occurs("a* fields", "apple apple field fields"), 3);
  EXPECT_EQ(Occurs("a*", "a an"), 2);  // a word ending in "*" is no stop word
}

TEST_F(TextIndex, AParameterChainLongerThanAPageSurvivesReopening) {
  TStringList words;
  // Each word takes 16 bytes, a 4-byte length and 12 characters, so the 150 words need 2400 bytes
  // and run on to a further page.
  for (int i = 0; i < 150; ++i) words.Add("stopword" + std::to_string(1000 + i));
  TCharSet space, include;
  space.set(' ');
  for (int c = 'a'; c <= 'z'; ++c) include.set(size_t(c));
  A->SetTextIndexParams(&words, space, include);
  A->CloseCursor(true);

  auto b = NewCursor("Docs");
  b->OpenCursor();
  ASSERT_EQ(b->TextStopWords().Count(), 150);
  EXPECT_EQ(b->TextStopWords().Strings(149), "stopword1149");
  EXPECT_EQ(b->TextSpaceChars(), space);
  EXPECT_EQ(b->TextIncludeChars(), include);
  const int32_t first = b->DataTable()->GetDataRootPageNumber(kTextIndexPos);
  ASSERT_GT(first, 0);

  // A negative stored count is a damaged chain.
  TIndexFile& file = b->DataTable()->IndexFile();
  TPage* page = nullptr;
  ASSERT_TRUE(file.GetPage(nullptr, kTextIndexPos, first, page));
  EXPECT_NE(page->RightNumber(), 0);
  PutLEInt32(page->Data(), -1);
  page->SetDirty(true);
  file.PutBuffer(page);
  auto c = NewCursor("Docs");
  // Opening succeeds because the parameters are read on first use. A new cursor is needed, since b
  // keeps what it has already read and would not look at the page again.
  c->OpenCursor();
  EXPECT_EQ(RaisedCode([&] { c->TextStopWords(); }), CORVANE_INDEXCORRUPT);
}

}  // namespace
}  // namespace corvane
