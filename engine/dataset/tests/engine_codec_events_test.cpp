// The compression and full-text events of the engine events, on engine
// tables through the engine's own hooks.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "corvane_table_fixture.h"
#include "engine/dataset/dataset_messages.h"
#include "engine/dataset/engine_events.h"
#include "engine/storage/data_engine.h"

namespace corvane {
namespace {

class EngineCodecEventsTest : public CorvaneTableTest {
 protected:
  void SetUp() override {
    CorvaneTableTest::SetUp();
    // The text index on TESTO makes inserts run through the text and token filters as well.
    Run("CREATE TABLE NOTE (K INTEGER, TESTO MEMO, TEXT INDEX (TESTO))");
  }
  void TearDown() override {
    // Handlers set by the tests refer to their locals, so they are removed before the base class
    // takes the tables down.
    Events().ResetDefaults();
    CorvaneTableTest::TearDown();
  }
  static TCorvaneEngineEvents& Events() { return GetEngine()->Events(); }
  bool Backup(const std::string& Name) {
    return Directory->Backup((Folder / Name), "copia", 6, {"NOTE"}, false, false);
  }
};

// A compression handler of its own, in the zlib format the built-in reader
// restores.
void ZlibCompress(const void* In, int32_t InBytes, uint8_t Level, void*& Out, int32_t& OutBytes) {
  // compressBound gives the largest size the result can have, so the buffer fits even data that
  // does not shrink.
  uLongf size = compressBound(uLong(InBytes));
  Out = std::malloc(size);
  compress2(static_cast<Bytef*>(Out), &size, static_cast<const Bytef*>(In), uLong(InBytes), Level);
  // compress2 has replaced the buffer size in size with the number of bytes written.
  OutBytes = int32_t(size);
}

TEST_F(EngineCodecEventsTest, ACompressedBackupGoesThroughTheHandlerWhileItIsSet) {
  Run("INSERT INTO NOTE VALUES (1, 'prima nota')");
  int calls = 0;
  Events().SetOnCompress([&](TEventSender Sender, const void* In, int32_t InBytes, uint8_t Level, void*& Out,
                             int32_t& OutBytes) {
    EXPECT_EQ(Sender, &GetEngineInstance());
    ++calls;
    ZlibCompress(In, InBytes, Level, Out, OutBytes);
  });
  EXPECT_TRUE(Backup("uno.bkp"));
  EXPECT_GT(calls, 0);
  const int through_handler = calls;
  Events().SetOnCompress(nullptr);
  EXPECT_TRUE(Backup("due.bkp"));
  // With the handler removed the backup still succeeds and the count stands still, so the engine's
  // own compression did the work.
  EXPECT_EQ(calls, through_handler);
  Run("DELETE FROM NOTE");
  // The table was emptied first, so the row counted below can come only from the backup written
  // through the handler.
  EXPECT_TRUE(Directory->Restore((Folder / "uno.bkp"), {"NOTE"}, false, false));
  EXPECT_EQ(Run("SELECT K FROM NOTE"), 1);
}

TEST_F(EngineCodecEventsTest, ARaisingCompressionHandlerGives15001) {
  Events().SetOnCompress([](TEventSender, const void*, int32_t, uint8_t, void*&, int32_t&) {
    throw std::runtime_error("guasto");
  });
  const std::string data(1000, 'a');
  void* out = nullptr;
  int32_t out_bytes = 0;
  try {
    // Calls the hook directly, because Backup reports a failure as false and would hide the error
    // code.
    GetEngineInstance().FHandle->Hooks().Compress(data.data(), int32_t(data.size()), 6, out, out_bytes);
    ADD_FAILURE() << "the compression passed";
  } catch (const ECorvaneEngineError& e) {
    EXPECT_EQ(e.ErrorCode, 15001);
  }
  // The failed call hands over no buffer, so the caller has nothing to free.
  EXPECT_EQ(out, nullptr);
  Run("INSERT INTO NOTE VALUES (1, 'nota')");
  // The raising handler is still set; Backup turns its error into a false result.
  EXPECT_FALSE(Backup("tre.bkp"));
}

TEST_F(EngineCodecEventsTest, ATokenFilterKeepsWordsOutOfTheFullTextIndex) {
  std::vector<std::string> tokens;
  Events().SetOnTextIndexTokenFilter([&](TEventSender, const std::string& Table, const std::string& Field,
                                         const std::string& Token, bool& Include) {
    EXPECT_TRUE(SameText(Table, "NOTE"));
    EXPECT_TRUE(SameText(Field, "TESTO"));
    tokens.push_back(Token);
    // Clearing Include drops this one word; "lungo" from the same memo is still indexed.
    if (SameText(Token, "caffè")) Include = false;
  });
  // The statement goes in as Windows-1252, while the handler receives its names and tokens as
  // UTF-8.
  Run(Utf8ToWin1252("INSERT INTO NOTE VALUES (1, 'caffè lungo')"));
  EXPECT_NE(std::find(tokens.begin(), tokens.end(), "caffè"), tokens.end());
  // Searched without the filter, which would drop the search word too.
  Events().SetOnTextIndexTokenFilter(nullptr);
  EXPECT_EQ(Run(Utf8ToWin1252("SELECT K FROM NOTE WHERE TEXTSEARCH('caffè' IN TESTO)")), 0);
  EXPECT_EQ(Run("SELECT K FROM NOTE WHERE TEXTSEARCH('lungo' IN TESTO)"), 1);
}

TEST_F(EngineCodecEventsTest, ARaisingTokenFilterLeavesTheWordIn) {
  Events().SetOnTextIndexTokenFilter([](TEventSender, const std::string&, const std::string&, const std::string&,
                                        bool& Include) {
    // Include is cleared before the throw on purpose: the raised exception must outweigh the
    // answer already given, and the word is indexed.
    Include = false;
    throw std::runtime_error("guasto");
  });
  Run("INSERT INTO NOTE VALUES (1, 'lungo')");
  EXPECT_EQ(Run("SELECT K FROM NOTE WHERE TEXTSEARCH('lungo' IN TESTO)"), 1);
  Events().SetOnTextIndexTokenFilter(nullptr);
  Run("INSERT INTO NOTE VALUES (2, 'lungo')");
  // Row 2 was indexed without a handler; finding both rows shows that row 1 got the same entry.
  EXPECT_EQ(Run("SELECT K FROM NOTE WHERE TEXTSEARCH('lungo' IN TESTO)"), 2);
}

TEST_F(EngineCodecEventsTest, ATextFilterChangesWhatIsIndexed) {
  Events().SetOnTextIndexFilter([](TEventSender, const std::string&, const std::string&, std::string& Text) {
    // The handler edits the text that goes to the index. The inserted memo is just 'lungo', so a
    // hit for 'però' proves that the changed text was indexed.
    Text += " però";
  });
  Run("INSERT INTO NOTE VALUES (1, 'lungo')");
  EXPECT_EQ(Run(Utf8ToWin1252("SELECT K FROM NOTE WHERE TEXTSEARCH('però' IN TESTO)")), 1);
}

}  // namespace
}  // namespace corvane
