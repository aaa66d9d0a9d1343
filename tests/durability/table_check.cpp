/*
 * Checks a table by building a picture of it from the data slots and then holding everything else
 * against that picture: the header's counts, the free chain, each index and the memos. The slot
 * scan therefore comes first, and the later steps only read what it collected. Findings are
 * gathered as text lines and the check goes on where it can, so one run may report several kinds
 * of damage. ProblemKind later folds such lines into groups.
 */
#include "tests/durability/table_check.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "engine/cursor/btree_index.h"
#include "engine/cursor/btree_pages.h"
#include "engine/cursor/data_cursor.h"
#include "engine/storage/data_table.h"
#include "engine/storage/record.h"
#include "engine/storage/record_image.h"
#include "tests/durability/sample_table.h"

namespace corvane {

namespace {

struct TSlot {
  int32_t Key;
  int32_t Value;
};

// ProblemKind finds the code by the words "error " right before it; a change of this text must be
// made there too.
std::string ErrorText(const ECorvaneEngineError& e) { return "engine error " + std::to_string(e.ErrorCode); }

// Serves a single Run: the collections are filled but not cleared, so a second scan would report
// every record id as doubled. The cursor must be open before construction, which takes the table
// from it.
class TChecker {
 public:
  TChecker(TDataCursor& Cursor, TTableState& State)
      : FCursor(Cursor), FTable(*Cursor.DataTable()), FState(State) {}

  void Run() {
    FState.HeaderRecordCount = FTable.RecordCount();
    FState.PhysicalRecordsUsed = FTable.PhysicalRecordsUsed();
    // These two steps run outside Guarded: an engine error here ends the whole check in
    // TTableCheck::Check, since the index checks would have no complete picture to compare with.
    ScanSlots();
    CheckFreeChain();
    // Only a header value that is too low is a problem; a higher one is normal once the newest
    // records are deleted.
    if (FMaxRecordID > FCursor.LastRecordID())
      Problem("record id " + std::to_string(FMaxRecordID) + " above the header's last record id " +
              std::to_string(FCursor.LastRecordID()));
    if (FState.HeaderRecordCount != int32_t(FSlots.size()))
      Problem("header record count " + std::to_string(FState.HeaderRecordCount) + ", records in use " +
              std::to_string(FSlots.size()));
    // The bound is inclusive: a count of 2 checks positions 0, 1 and 2. Each has its own guard, so
    // an error in one index does not keep the others from being checked.
    for (uint8_t pos = 0; pos <= FTable.IndexCount(); ++pos) Guarded("index " + std::to_string(pos), [&] {
        CheckIndex(pos);
      });
    Guarded("BLOBs", [&] { CheckBlobs(); });
  }

 private:
  void Problem(const std::string& Text) { FState.Problems.push_back(Text); }
  template <typename F>
  void Guarded(const std::string& What, const F& Body) {
    try {
      Body();
    } catch (const ECorvaneEngineError& e) {
      Problem(What + ": " + ErrorText(e));
    }
  }

  void ScanSlots() {
    std::map<int32_t, uint32_t> key_slot;
    for (int32_t n = 1; n <= FState.PhysicalRecordsUsed; ++n) {
      TRecord* record = nullptr;
      if (!FTable.GetRecord(nullptr, n, false, rdNone, record) || record == nullptr) {
        Problem("slot " + std::to_string(n) + " unreadable");
        continue;
      }
      const uint8_t status = record->Status();
      if (status == rsFree) {
        FFree.insert(n);
      } else if (status != rsInUse) {
        Problem("slot " + std::to_string(n) + " has status " + std::to_string(status));
      } else {
        const uint8_t* data = record->Data();
        const TSlot slot{TSampleTable::Key(FCursor, data), TSampleTable::Value(FCursor, data)};
        if (!TSampleTable::NoteMatches(FCursor, data))
          Problem("slot " + std::to_string(n) + " (key " + std::to_string(slot.Key) + ") torn: note does not match value");
        // emplace keeps the first slot of a key, so each later double is reported against that
        // one.
        auto [at, fresh] = key_slot.emplace(slot.Key, n);
        if (!fresh)
          Problem("key " + std::to_string(slot.Key) + " doubled in slots " + std::to_string(at->second) + " and " +
                  std::to_string(n));
        FSlots.emplace(uint32_t(n), slot);
        if (!FRecordIDs.insert(record->ID()).second)
          Problem("record id " + std::to_string(record->ID()) + " doubled (slot " + std::to_string(n) + ")");
        FMaxRecordID = std::max(FMaxRecordID, record->ID());
        // With a doubled key the last slot wins here, while FSlots keeps both; the two sizes then
        // differ.
        FState.Records[slot.Key] = slot.Value;
      }
      FTable.PutRecord(record);
    }
  }

  void CheckFreeChain() {
    int32_t next = FTable.GetNextFreeRecordNumber();
    std::set<int32_t> chained;
    // Follows the links from the header's first free slot. A link of 0 ends the chain, and so does
    // the slot just past the end: with 60 slots used, 61 is accepted and 62 reported. The chained
    // set stops a loop, which would otherwise run forever.
    while (next >= 1 && next <= FState.PhysicalRecordsUsed) {
      if (!FFree.count(next)) {
        Problem("free chain reaches slot " + std::to_string(next) + ", which is not free");
        break;
      }
      if (!chained.insert(next).second) {
        Problem("free chain loops at slot " + std::to_string(next));
        break;
      }
      TRecord* record = nullptr;
      if (!FTable.GetRecord(nullptr, next, false, rdNone, record) || record == nullptr) break;
      next = int32_t(record->NextFreeNumber());
      FTable.PutRecord(record);
      if (next == 0) break;
    }
    if (next > FState.PhysicalRecordsUsed + 1)
      Problem("free chain points past the end, at slot " + std::to_string(next));
    // Slots enter chained only after they were found in FFree, so the difference is never
    // negative. Three free slots with two chained give 1, which is counted but is no problem.
    FState.UnchainedFreeSlots = int32_t(FFree.size() - chained.size());
  }

  void CheckIndex(uint8_t Pos) {
    const std::string name = "index " + std::to_string(Pos);
    int32_t ic = 0, is = 0, ec = 0, es = 0, keys = 0;
    FCursor.GetIndexSpaceStats(Pos, ic, is, ec, es, keys);
    if (keys != int32_t(FSlots.size()))
      Problem(name + " holds " + std::to_string(keys) + " keys for " + std::to_string(FSlots.size()) + " records");
    FCursor.ResetRange();
    // The key size and the other index properties below are asked of the cursor without a
    // position, so the index must be selected first. WalkIndex relies on this selection and on the
    // cleared range too.
    FCursor.SetIndexPos(Pos);
    TIndexFilePages pages(FTable.IndexFile());
    TBTreeIndex tree(pages, FCursor,
                     {Pos, FCursor.KeySize(), FCursor.KeyUnique(), FCursor.NoKeyStatistics(), FCursor.IndexName()});
    const int32_t root = FTable.GetRootPageNumber(Pos);
    if (!FSlots.empty() && !tree.VerifyIndexPage(root, nullptr, int64_t(FSlots.size()), FState.PhysicalRecordsUsed))
      Problem(name + " pages fail the B-tree check");
    std::vector<uint8_t> key(FCursor.KeySize());
    int missing = 0;
    for (const auto& [number, slot] : FSlots) {
      TRecord* record = nullptr;
      if (!FTable.GetRecord(nullptr, int32_t(number), false, rdNone, record)) continue;
      FCursor.GetKeyValues(record->Data(), key.data());
      FTable.PutRecord(record);
      // The count goes on after three lines: five bad records give three lines and the total of 5
      // below.
      if (!tree.VerifyKeyPath(key.data(), int32_t(number)) && missing++ < 3)
        Problem(name + " has no sound key for slot " + std::to_string(number) + " (key " + std::to_string(slot.Key) +
                ")");
    }
    if (missing > 3) Problem(name + ": " + std::to_string(missing) + " records without a sound key in all");
    WalkIndex(name);
  }

  // Every record's Memo holds the bytes of its Value.
  void CheckBlobs() {
    FCursor.ResetRange();
    FCursor.SetIndexPos(0);
    std::vector<uint8_t> record(FCursor.RecordSize());
    FCursor.SetToBegin();
    int wrong = 0;
    while (FCursor.GetNextRecord(record.data()) == 0)
      if (!TSampleTable::MemoMatches(FCursor, record.data()) && wrong++ < 3)
        Problem("BLOB of key " + std::to_string(TSampleTable::Key(FCursor, record.data())) +
                " does not hold the bytes of its value");
    if (wrong > 3) Problem(std::to_string(wrong) + " BLOBs in all do not hold the bytes of their value");
  }

  // The walk meets every record once, in ascending key order.
  void WalkIndex(const std::string& Name) {
    std::vector<uint8_t> record(FCursor.RecordSize()), key(FCursor.KeySize()), prior(FCursor.KeySize());
    std::map<int32_t, int32_t> seen;
    FCursor.SetToBegin();
    bool first = true;
    // Stops a walk that goes round in circles. With 60 slots the budget is 62: a sound walk of 60
    // records ends with 1 left, while after 62 records the next test takes it from 0 to -1, which
    // is reported.
    int64_t budget = int64_t(FState.PhysicalRecordsUsed) + 2;
    while (budget-- > 0 && FCursor.GetNextRecord(record.data()) == 0) {
      FCursor.GetKeyValues(record.data(), key.data());
      // Equal keys count as out of order even in the index by Value, whose keys end with the
      // record id and so differ for equal values.
      if (!first && FCursor.CompareKeys(prior.data(), key.data(), FCursor.KeySize()) >= 0)
        Problem(Name + " walk out of order at key " + std::to_string(TSampleTable::Key(FCursor, record.data())));
      first = false;
      prior = key;
      if (!seen.emplace(TSampleTable::Key(FCursor, record.data()), TSampleTable::Value(FCursor, record.data())).second)
        Problem(Name + " walk meets key " + std::to_string(TSampleTable::Key(FCursor, record.data())) + " twice");
    }
    if (budget < 0) Problem(Name + " walk does not end");
    if (seen != FState.Records)
      Problem(Name + " walk meets " + std::to_string(seen.size()) + " records, the slots hold " +
              std::to_string(FState.Records.size()) + (seen.size() == FState.Records.size() ? " (other ones)" : ""));
  }

  TDataCursor& FCursor;
  TDataTable& FTable;
  TTableState& FState;
  // In-use slots by slot number, torn and doubled ones included, so its size is the number the
  // header and the indexes must match.
  std::map<uint32_t, TSlot> FSlots;
  std::set<int32_t> FFree;
  std::set<int32_t> FRecordIDs;
  int32_t FMaxRecordID = 0;
};

}  // namespace

TTableState TTableCheck::Check(TDataDirectory& Directory) {
  TTableState state;
  try {
    auto cursor = TSampleTable::Open(Directory, true);
    TChecker(*cursor, state).Run();
  } catch (const ECorvaneEngineError& e) {
    state.Problems.push_back("table check stopped: " + ErrorText(e));
  }
  return state;
}

// Each run of digits becomes one "#", so "slot 7 unreadable" and "slot 12 unreadable" are one
// kind. The code flag is renewed only at a non-digit, so all digits after "error " stay: "index 2:
// engine error 123" gives "index #: engine error 123".
std::string TTableCheck::ProblemKind(const std::string& Problem) {
  // Engine error codes are kept: they are the kind.
  std::string kind;
  bool code = false;
  for (char c : Problem) {
    if (!std::isdigit(static_cast<unsigned char>(c))) {
      kind += c;
      code = kind.size() >= 6 && kind.compare(kind.size() - 6, 6, "error ") == 0;
    } else if (code) {
      kind += c;
    } else if (kind.empty() || kind.back() != '#') {
      kind += '#';
    }
  }
  return kind;
}

}  // namespace corvane
