// Filters of a remote cursor against the test peer: a new filter's tree
// travels packed (in the older token numbering to old peers), the peer
// rates it and keeps its bitmap; activating, deactivating and dropping are
// requests that move the cursor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/cursor/data_cursor.h"
#include "engine/cursor/filter_list.h"
#include "engine/expression/exp_pack.h"
#include "remote_cursor_fixture.h"

namespace corvane::testpeer {
namespace {

// The peer's number for an expression filter; a callback filter gets the next one, 32. Requests
// about a filter must name it by this number, while callers use the cursor's local handle.
constexpr uint32_t kPeerFilter = 31;
// Where an activation leaves the cursor: on record 3, with one record passing the filter.
const TInfo kFiltered{.Sequence = 1, .Record = 3, .Count = 1, .Bookmark = LE32(3)};

// Scripts a peer of a chosen version that answers each filter request, and reads back the trees it
// was sent.
class RemoteFilterTest : public RemoteCursorTest {
 protected:
  // The version shapes the open's description and is also what the peer reports, so the two must
  // agree. The level is the rating returned with an expression filter's number; a callback filter
  // gets a number alone. Of the replies that move the cursor, only the activation's puts a time in
  // front of the cursor information.
  void StartAt(int64_t version, uint8_t level = olFull) {
    Start({{REQUEST_ADDEXPRFILTER, {ValuesReply({LE32(kPeerFilter), {level}})}},
           {REQUEST_ADDCALLBACKFILTER, {ValuesReply({LE32(kPeerFilter + 1)})}},
           {REQUEST_ACTIVATEFILTER, {ValuesReply(Join({{Double(0.25)}, CursorInfo(kFiltered)}))}},
           {REQUEST_DEACTIVATEFILTER, {ValuesReply(CursorInfo(kOpened))}},
           {REQUEST_DROPFILTER, {ValuesReply(CursorInfo(kOpened))}}},
          OpenReply(version), {}, version);
    Open();
  }
  // The open's description: peers before 4.16 send no table password.
  static TBytes OpenReply(int64_t version) {
    std::vector<TBytes> info = StaticInfo(false, TableFields());
    // StaticInfo gives the current layout with the password at index 3. 41000 and 40500 lose it,
    // 44400 keeps it; a value too many or too few would shift all those after it.
    if (version < 41600) info.erase(info.begin() + 3);
    return ValuesReply(Join({info, CursorInfo(kOpened), {{0}}}));
  }
  // Adds a filter from its text alone and returns the local handle, not the peer's number.
  int32_t AddText(const char* text) {
    return Cursor->AddFilter(nullptr, text, nullptr, false, nullptr, false, true, false, false);
  }
  // The packed tree the peer got, renumbered to the current token types.
  static TBytes CurrentTree(const TBytes& packed, bool older) {
    TExpToken* tree = nullptr;
    // The unpacking must use up every byte: a shorter result would mean that something follows the
    // tree.
    EXPECT_EQ(UnpackExpTokenTree(packed.data(), int32_t(packed.size()), tree, older), int32_t(packed.size()));
    std::vector<uint8_t> again;
    // The returned size, not the vector's, says how many bytes belong to the tree. The unpacked
    // tree is the caller's and is freed once it is packed again.
    const int32_t size = PackExpTokenTree(tree, again);
    FreeExpTokenTree(tree);
    return TBytes(again.begin(), again.begin() + size);
  }
};

// The packed tree as the peer gets it: in the older numbering (with the
// zero byte) to peers of 4.05, which reads back as the cursor's own tree.
struct TExpressionFilterCase {
  const char* Name;
  int64_t Version;
  bool Older;
  // Three flags for the current peer, four for those before 4.11.
  std::vector<TBytes> Flags;  // after the tree
};

class RemoteExpressionFilterTest : public RemoteFilterTest,
                                   public testing::WithParamInterface<TExpressionFilterCase> {};

// Compares bytes and not trees: the filter's own tokens are packed in the current numbering and
// set against what was sent, once directly and once after renumbering.
TEST_P(RemoteExpressionFilterTest, TravelsPackedAndThePeerRatesIt) {
  const TExpressionFilterCase& c = GetParam();
  StartAt(c.Version);
  const int32_t handle = AddText("Codice > 2 AND Nome = 'Anna'");
  std::vector<uint8_t> own;
  const int32_t own_size = PackExpTokenTree(Cursor->FindFilter(handle)->FilterTokens(), own);
  const TBytes current(own.begin(), own.begin() + own_size);
  const std::vector<TBytes> sent = Sent(REQUEST_ADDEXPRFILTER);
  // An assertion that stops the test, since the lines below index into the values. The 3 are the
  // cursor's handle, the tree's size and the tree.
  ASSERT_EQ(sent.size(), 3 + c.Flags.size());
  EXPECT_EQ(sent[0], LE32(kCursorID));
  EXPECT_EQ(sent[1], LE32(uint32_t(sent[2].size())));
  // The older form must really differ on the wire, and the next check then shows that it still
  // means the same tree.
  if (c.Older) EXPECT_NE(sent[2], current);
  else EXPECT_EQ(sent[2], current);
  EXPECT_EQ(CurrentTree(sent[2], c.Older), current);
  EXPECT_EQ(std::vector<TBytes>(sent.begin() + 3, sent.end()), c.Flags);
  EXPECT_EQ(Cursor->FindFilter(handle)->RemoteID(), int32_t(kPeerFilter));
  EXPECT_EQ(Cursor->FilterOptimizeLevel(), olFull);
}

// The middle case keeps two version limits apart: 41000 already takes the current numbering but
// still gets the fourth flag, while 40500 has both the older numbering and the fourth flag.
INSTANTIATE_TEST_SUITE_P(Peers, RemoteExpressionFilterTest,
                         testing::Values(TExpressionFilterCase{"Current", 44400, false, {{1}, {0}, {1}}},
                                         TExpressionFilterCase{"Before411", 41000, false, {{1}, {0}, {0}, {1}}},
                                         TExpressionFilterCase{"Of405", 40500, true, {{1}, {0}, {0}, {1}}}),
                         [](const testing::TestParamInfo<TExpressionFilterCase>& i) {
                           return std::string(i.param.Name);
                         });

struct TCallbackFilterCase {
  const char* Name;
  int64_t Version;
  std::vector<TBytes> Values;  // after the cursor's handle
};

class RemoteCallbackFilterTest : public RemoteFilterTest, public testing::WithParamInterface<TCallbackFilterCase> {};

// Passes every record; the test looks at the request and the stored filter, not at which records
// remain.
bool KeepAll(void*, TFilterHost*, uint32_t, const uint8_t*, uint32_t) { return true; }

TEST_P(RemoteCallbackFilterTest, SendsItsFlags) {
  StartAt(GetParam().Version);
  // Neither text nor tree is given, so the function makes this a callback filter, and no tree is
  // sent, only the flags.
  const int32_t handle = Cursor->AddFilter(nullptr, nullptr, nullptr, false, KeepAll, true, false, false, false);
  std::vector<TBytes> expected = {LE32(kCursorID)};
  expected.insert(expected.end(), GetParam().Values.begin(), GetParam().Values.end());
  EXPECT_EQ(Sent(REQUEST_ADDCALLBACKFILTER), expected);
  EXPECT_EQ(Cursor->FindFilter(handle)->RemoteID(), int32_t(kPeerFilter + 1));
  EXPECT_TRUE(Cursor->FindFilter(handle)->IsCallbackFilter());
}

// A peer before 4.11 gets one more zero flag, as with expression filters.
INSTANTIATE_TEST_SUITE_P(Peers, RemoteCallbackFilterTest,
                         testing::Values(TCallbackFilterCase{"Current", 44400, {{1}, {0}}},
                                         TCallbackFilterCase{"Before411", 41000, {{1}, {0}, {0}}}),
                         [](const testing::TestParamInfo<TCallbackFilterCase>& i) { return std::string(i.param.Name); });

// Each step starts from the position the previous reply set: the second value sent is 0 at first,
// 3 once the activation has moved the cursor to record 3, and 0 again after the deactivation's
// kOpened.
TEST_F(RemoteFilterTest, ActivatingDeactivatingAndDroppingMoveTheCursor) {
  StartAt(44400);
  const int32_t handle = AddText("Codice > 2");
  Cursor->ActivateFilter(handle);
  EXPECT_EQ(Sent(REQUEST_ACTIVATEFILTER), (std::vector<TBytes>{LE32(kCursorID), LE32(0), {1}, {0}, LE32(kPeerFilter)}));
  EXPECT_TRUE(Cursor->FindFilter(handle)->IsActive());
  EXPECT_EQ(Cursor->FilterList().FilterExecutionTime(), 0.25);
  EXPECT_EQ(Cursor->CurRecordNumber(), 3u);
  EXPECT_EQ(Cursor->RecordCount(), 1);
  Cursor->DeactivateFilter(handle);
  EXPECT_EQ(Sent(REQUEST_DEACTIVATEFILTER),
            (std::vector<TBytes>{LE32(kCursorID), LE32(3), {0}, {0}, LE32(kPeerFilter)}));
  EXPECT_FALSE(Cursor->FindFilter(handle)->IsActive());
  // Handle 0 stands for all filters: it goes out as 0, with no peer number looked up, and the
  // local list is emptied.
  Cursor->DropFilter(0);
  EXPECT_EQ(Sent(REQUEST_DROPFILTER), (std::vector<TBytes>{LE32(kCursorID), LE32(0), {1}, {0}, LE32(0)}));
  EXPECT_TRUE(Cursor->FilterList().Filters().empty());
  // The dropped handle is refused here before anything is sent, so the peer has still seen one
  // activation.
  EXPECT_EQ(CodeOf([&] { Cursor->ActivateFilter(handle); }), CORVANE_NOSUCHFILTER);
  EXPECT_EQ(FramesWithCode(REQUEST_ACTIVATEFILTER).size(), 1u);
}

// The reply does carry a filter number, 31, but its rating 3 is no known level. The filter must
// not stay in the list after the error, or it would be one the caller has no handle for.
TEST_F(RemoteFilterTest, ARatingBeyondTheLevelsKeepsNoFilter) {
  StartAt(44400, 3);
  EXPECT_EQ(CodeOf([&] { AddText("Codice > 2"); }), CORVANE_UNCOMPRESS);
  EXPECT_TRUE(Cursor->FilterList().Filters().empty());
}

TEST_F(RemoteFilterTest, AnActivationFromA405PeerCarriesNoTime) {
  // Does not use StartAt, whose activation reply begins with a time. Here the cursor information
  // comes first, and reading a time from it would misplace every value after it.
  Start({{REQUEST_ADDEXPRFILTER, {ValuesReply({LE32(kPeerFilter), {1}})}},
         {REQUEST_ACTIVATEFILTER, {ValuesReply(CursorInfo(kFiltered))}}},
        OpenReply(40500), {}, 40500);
  Open();
  const int32_t handle = AddText("Codice > 2");
  Cursor->ActivateFilter(handle);
  // With no time in the reply the execution time is 0, while the position is still taken over. The
  // rating 1 from the add reads as olPartial.
  EXPECT_EQ(Cursor->FilterList().FilterExecutionTime(), 0);
  EXPECT_EQ(Cursor->CurRecordNumber(), 3u);
  EXPECT_EQ(Cursor->FilterOptimizeLevel(), olPartial);
}

}  // namespace
}  // namespace corvane::testpeer
