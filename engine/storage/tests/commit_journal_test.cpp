/*
 * Exercises the side file that records images before they reach the table files, so that an
 * interrupted flush can be replayed. A journal goes through Begin, Add and Commit; Apply then
 * hands the images on, and Finish voids the record, while Abandon drops one that was not
 * committed. A second TCommitJournal on the same name plays the one that finds the file afterwards
 * and calls Load. The tests damage, shorten or mix the bytes to show that Parse accepts a whole
 * journal only, and run the same images under several staging limits.
 */
#include "engine/storage/commit_journal.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/storage/data_engine.h"
#include "test_folder.h"

namespace corvane {
namespace {

constexpr int64_t kMaxFileSize = 4'000'000'000;

struct TImage {
  TJournalFileKind Kind;
  int64_t Position;
  std::string Bytes;
};

// The data file's header image (jkData at 0) stands last, so a replay that merely kept the order
// of Add would fail. The first image lies at 0x6200 + 4096 = 0x7200, the second at 512 + 2304 +
// 185 = 3001 with 74 bytes.
const std::vector<TImage> kImages = {
    {jkIndex, 0x6200 + 4096, std::string(4096, 'i')},
    {jkData, 512 + 768 * 3 + 37 * 5, std::string(37 * 2, 'r')},
    {jkBlob, 512, std::string(512, 'b')},
    {jkIndex, 0, std::string(512, 'h')},
    {jkData, 0, std::string(512, 'H')},
};

class CommitJournalTest : public testing::Test {
 protected:
  // Writes kImages as one journal and answers its bytes.
  std::string WriteJournal(TCommitJournal& journal) {
    journal.Begin();
    for (const TImage& i : kImages) journal.Add(i.Kind, i.Position, i.Bytes.data(), int32_t(i.Bytes.size()));
    journal.Commit(false);
    return FileBytes();
  }
  // Reads the whole side file through a separate stream, so the result shows what has left the
  // journal object, including older bytes beyond the mark.
  std::string FileBytes() const {
    std::ifstream in(Name(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string Name() const { return FFolder / "orders.dat.jnl"; }

  TTestFolder FFolder;
  TDataEngine FEngine;
};

TEST_F(CommitJournalTest, SideFileIsNamedAfterTheDataFile) {
  EXPECT_EQ(TCommitJournal::NameFor("/db/Orders.DAT"), "/db/Orders.DAT.jnl");
}

TEST_F(CommitJournalTest, ACommittedJournalReplaysEveryImageDataHeaderFirst) {
  TCommitJournal journal(FEngine);
  journal.SetFileName(Name());
  WriteJournal(journal);
  journal.Close(false);

  TCommitJournal reader(FEngine);
  reader.SetFileName(Name());
  EXPECT_TRUE(reader.Pending());
  ASSERT_EQ(reader.Load(kMaxFileSize), jsComplete);
  std::vector<TImage> replayed;
  reader.Apply([&](TJournalFileKind kind, int64_t position, const uint8_t* bytes, int32_t size) {
    replayed.push_back({kind, position, std::string(reinterpret_cast<const char*>(bytes), size_t(size))});
  });
  ASSERT_EQ(replayed.size(), kImages.size());
  EXPECT_EQ(replayed[0].Kind, jkData);
  EXPECT_EQ(replayed[0].Position, 0);
  EXPECT_EQ(replayed[0].Bytes, kImages.back().Bytes);
  // The header moved from index 4 to index 0, which shifts the others by one: replayed[1] is
  // kImages[0], and replayed[4] is kImages[3].
  for (size_t i = 0; i + 1 < kImages.size(); ++i) {
    EXPECT_EQ(replayed[i + 1].Kind, kImages[i].Kind);
    EXPECT_EQ(replayed[i + 1].Position, kImages[i].Position);
    EXPECT_EQ(replayed[i + 1].Bytes, kImages[i].Bytes);
  }
  reader.Finish();
  EXPECT_FALSE(reader.Pending());
}

TEST_F(CommitJournalTest, EveryTruncationAndEveryFlippedByteIsIncomplete) {
  TCommitJournal journal(FEngine);
  journal.SetFileName(Name());
  const std::string bytes = WriteJournal(journal);
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  std::vector<TJournalEntry> entries;
  ASSERT_EQ(TCommitJournal::Parse(data, bytes.size(), kMaxFileSize, entries), jsComplete);
  EXPECT_EQ(entries.size(), kImages.size());
  // No bytes at all count as empty, not incomplete, so the loop below starts at length 1.
  EXPECT_EQ(TCommitJournal::Parse(data, 0, kMaxFileSize, entries), jsEmpty);
  for (size_t length = 1; length < bytes.size(); ++length)
    ASSERT_EQ(TCommitJournal::Parse(data, length, kMaxFileSize, entries), jsIncomplete) << "cut at " << length;
  std::string flipped = bytes;
  for (size_t at = 0; at < bytes.size(); ++at) {
    // XOR with 0x10 changes any byte value, and the end of the loop body restores it, so exactly
    // one byte is wrong at a time.
    flipped[at] = char(flipped[at] ^ 0x10);
    ASSERT_EQ(TCommitJournal::Parse(reinterpret_cast<const uint8_t*>(flipped.data()), flipped.size(),
                                    kMaxFileSize, entries),
              jsIncomplete)
        << "byte " << at << " flipped";
    // A rejected journal must leave no entries behind that a caller could replay.
    EXPECT_TRUE(entries.empty());
    flipped[at] = bytes[at];
  }
}

// The page ends at 0x7200 + 4096 = 0x8200, one byte past the limit of 0x81FF given here, so the
// rule covers the end of an image and not just its start.
TEST_F(CommitJournalTest, PositionsBeyondTheFileLimitAreIncomplete) {
  TCommitJournal journal(FEngine);
  journal.SetFileName(Name());
  const std::string bytes = WriteJournal(journal);
  std::vector<TJournalEntry> entries;
  // The index page lies at 0x7200 and is 4,096 bytes long.
  EXPECT_EQ(TCommitJournal::Parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0x7200 + 4095,
                                  entries),
            jsIncomplete);
}

TEST_F(CommitJournalTest, FinishVoidsTheHeaderAndCloseDeletesTheSideFile) {
  TCommitJournal journal(FEngine);
  journal.SetFileName(Name());
  const std::string first = WriteJournal(journal);
  EXPECT_TRUE(journal.Pending());
  journal.Finish();
  EXPECT_FALSE(journal.Pending());
  const std::string voided = FileBytes();
  EXPECT_EQ(voided.size(), first.size());
  // Finish overwrites the header with zeros and keeps the file's length; Parse takes such a header
  // as empty although bytes follow it.
  EXPECT_EQ(voided.substr(0, TCommitJournal::kHeaderSize), std::string(TCommitJournal::kHeaderSize, '\0'));
  std::vector<TJournalEntry> entries;
  EXPECT_EQ(TCommitJournal::Parse(reinterpret_cast<const uint8_t*>(voided.data()), voided.size(), kMaxFileSize,
                                  entries),
            jsEmpty);
  // A second flush overwrites the first in place, under a new number.
  const std::string again = WriteJournal(journal);
  EXPECT_EQ(again.size(), first.size());
  EXPECT_NE(again.substr(0, TCommitJournal::kHeaderSize), first.substr(0, TCommitJournal::kHeaderSize));
  journal.Finish();
  journal.Close(true);
  EXPECT_FALSE(std::ifstream(Name()).good());
}

TEST_F(CommitJournalTest, BytesAfterTheMarkAreIgnored) {
  {
    std::ofstream out(Name(), std::ios::binary);
    out << std::string(100000, 'x');
  }
  TCommitJournal journal(FEngine);
  journal.SetFileName(Name());
  const std::string bytes = WriteJournal(journal);
  // The length is unchanged, so the journal overwrote the start without truncating, and filler
  // still follows the mark when Parse runs.
  EXPECT_EQ(bytes.size(), 100000u);
  std::vector<TJournalEntry> entries;
  EXPECT_EQ(TCommitJournal::Parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), kMaxFileSize,
                                  entries),
            jsComplete);
}

// A new journal torn right after its header, over an older whole one: the
// older mark does not cover the new header, so nothing is replayed.
TEST_F(CommitJournalTest, ANewHeaderOverAnOlderJournalIsIncomplete) {
  TCommitJournal journal(FEngine);
  journal.SetFileName(Name());
  const std::string older = WriteJournal(journal);
  journal.Finish();
  const std::string newer = WriteJournal(journal);
  // Both journals hold the same images in the same order, so lengths and images fit together; a
  // mark that covered the images alone would accept this mix.
  const std::string torn = newer.substr(0, TCommitJournal::kHeaderSize) + older.substr(TCommitJournal::kHeaderSize);
  std::vector<TJournalEntry> entries;
  EXPECT_EQ(int(TCommitJournal::Parse(reinterpret_cast<const uint8_t*>(torn.data()), torn.size(), kMaxFileSize,
                                      entries)),
            int(jsIncomplete));
}

TEST_F(CommitJournalTest, AnOpenSideFileWithPendingBytesIsNotDeleted) {
  TCommitJournal journal(FEngine);
  journal.SetFileName(Name());
  WriteJournal(journal);
  // Finish was not called, so the images may not have reached the table files, and deleting the
  // side file would lose them.
  journal.Close(true);
  EXPECT_TRUE(std::ifstream(Name()).good());
}

// The images a journal hands to Apply, in order.
std::vector<TImage> Applied(TCommitJournal& journal) {
  std::vector<TImage> applied;
  journal.Apply([&](TJournalFileKind kind, int64_t position, const uint8_t* bytes, int32_t size) {
    applied.push_back({kind, position, std::string(reinterpret_cast<const char*>(bytes), size_t(size))});
  });
  return applied;
}

// ASSERT_EQ leaves only this helper, so it guards the indexing below while the calling test goes
// on.
void ExpectDataHeaderFirstThenInOrder(const std::vector<TImage>& applied) {
  ASSERT_EQ(applied.size(), kImages.size());
  EXPECT_EQ(applied[0].Position, 0);
  EXPECT_EQ(applied[0].Bytes, kImages.back().Bytes);
  for (size_t i = 0; i + 1 < kImages.size(); ++i) {
    EXPECT_EQ(applied[i + 1].Kind, kImages[i].Kind) << i;
    EXPECT_EQ(applied[i + 1].Position, kImages[i].Position) << i;
    EXPECT_EQ(applied[i + 1].Bytes, kImages[i].Bytes) << i;
  }
}

// Staging limits from every image on its own to the whole journal held.
class StreamedJournalTest : public CommitJournalTest, public testing::WithParamInterface<size_t> {};

TEST_P(StreamedJournalTest, TheSideFileHoldsOneWholeJournalAndApplyReadsBackWhatWentOn) {
  TCommitJournal journal(FEngine);
  journal.SetFileName(Name());
  journal.SetStagingLimit(GetParam());
  const std::string bytes = WriteJournal(journal);
  std::vector<TJournalEntry> entries;
  ASSERT_EQ(TCommitJournal::Parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), kMaxFileSize,
                                  entries),
            jsComplete);
  ASSERT_EQ(entries.size(), kImages.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    // Offsets kept by the writer must equal those parsed from the file, since Apply on the writer
    // reads images back from there once they have gone on.
    EXPECT_EQ(journal.Entries()[i].ImageOffset, entries[i].ImageOffset) << i;
    EXPECT_EQ(bytes.substr(entries[i].ImageOffset, size_t(entries[i].Size)), kImages[i].Bytes) << i;
  }
  ExpectDataHeaderFirstThenInOrder(Applied(journal));

  TCommitJournal reader(FEngine);
  reader.SetFileName(Name());
  ASSERT_EQ(reader.Load(kMaxFileSize), jsComplete);
  ExpectDataHeaderFirstThenInOrder(Applied(reader));
  journal.Finish();
  EXPECT_FALSE(reader.Pending());
}

TEST_P(StreamedJournalTest, ImagesThatWentOnWithoutACommitAreIncompleteAndAbandonVoidsThem) {
  TCommitJournal journal(FEngine);
  journal.SetFileName(Name());
  journal.SetStagingLimit(GetParam());
  journal.Begin();
  for (const TImage& i : kImages) journal.Add(i.Kind, i.Position, i.Bytes.data(), int32_t(i.Bytes.size()));
  TCommitJournal reader(FEngine);
  reader.SetFileName(Name());
  // Just not complete, since the limit decides the state: a limit of 1 sends images on early,
  // while 1 << 20 holds back all 5,706 bytes of them.
  EXPECT_NE(reader.Load(kMaxFileSize), jsComplete);
  journal.Abandon();
  EXPECT_FALSE(reader.Pending());
  EXPECT_TRUE(journal.Empty());
}

INSTANTIATE_TEST_SUITE_P(Limits, StreamedJournalTest, testing::Values(size_t(1), size_t(600), size_t(5000), size_t(1) << 20));

// A committed journal that was not applied and voided is the only record of
// what the table files may lack: the next one leaves it alone until its
// own mark is written.
TEST_F(CommitJournalTest, ACommittedJournalIsNotOverwrittenBeforeTheNextMark) {
  TCommitJournal journal(FEngine);
  journal.SetFileName(Name());
  // A limit of 1 would send each image on at once, as the end of this test shows, so only the
  // committed journal can hold them back.
  journal.SetStagingLimit(1);
  const std::string committed = WriteJournal(journal);
  journal.Begin();
  for (const TImage& i : kImages) journal.Add(i.Kind, i.Position, i.Bytes.data(), int32_t(i.Bytes.size()));
  EXPECT_EQ(FileBytes(), committed);
  journal.Commit(false);
  // The same images still give different bytes, because the next journal is written under a new
  // number.
  EXPECT_NE(FileBytes(), committed);
  ExpectDataHeaderFirstThenInOrder(Applied(journal));
  journal.Finish();
  // Voided: the next journal goes on to the side file as it is collected.
  journal.Begin();
  journal.Add(kImages[0].Kind, kImages[0].Position, kImages[0].Bytes.data(), int32_t(kImages[0].Bytes.size()));
  // One image was added and nothing committed, yet it is already in the side file: its 4,096 bytes
  // exceed the limit of 1.
  EXPECT_TRUE(journal.Pending());
  journal.Abandon();
}

}  // namespace
}  // namespace corvane
