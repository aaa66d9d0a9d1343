/*
 * Exercises appends, modifies, deletes, ranges, triggers and locks through a cursor on a table
 * with four index orders. RecordOps builds the table, and CheckIndexes walks each index and
 * compares it with a map from record ID to amount that the test keeps alongside. The two-process
 * tests run a second engine in a child and keep in step by single characters: the child sends 'r'
 * when its cursor is open, acts after 'g', reports 'd', and stays alive until the parent sends one
 * more. A parent therefore knows at which point the other process has changed or locked a record.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <map>
#include <set>
#include <vector>

#include "cursor_table_support.h"
#include "engine/storage/tests/child_process.h"

namespace corvane {
namespace {

// The key size grows by 5 for each field, and a non-unique index adds 4 more. (Grp, Amount) gives
// 5 * 2 + 4 = 14, the unique index on ID gives 5.
TIndexDefinition IntIndex(const char* name, std::vector<uint16_t> fields, bool unique) {
  TIndexDefinition d;
  d.IndexName = name;
  d.KeyUnique = unique;
  d.KeyFieldCount = uint8_t(fields.size());
  for (size_t i = 0; i < fields.size(); ++i) d.KeyFields[i] = fields[i];
  d.KeySize = uint16_t(5 * fields.size() + (unique ? 0 : 4));
  return d;
}

// Orders with a group: ID, Name, Amount, Grp; indexes on Amount, (Grp,
// Amount) and a unique one on ID.
class RecordOps : public CursorTableTest {
 protected:
  void SetUp() override {
    TDataTableCreateParams p;
    p.FieldDefinitions = Layout({Field(1, "ID", dtInteger, 0, stAutoInc), Field(2, "Name", dtString, 20),
                                 Field(3, "Amount", dtInteger), Field(4, "Grp", dtInteger)});
    // The order of this list fixes the positions passed to SetIndexPos: 0 is the primary index, 1
    // ByAmount, 2 ByGrpAmount and 3 ByID. CheckIndexes loops over exactly these four, so a new
    // index here needs a new bound there.
    p.IndexDefinitions = {AutoPrimaryIndexDefinition(), IntIndex("ByAmount", {3}, false),
                          IntIndex("ByGrpAmount", {4, 3}, false), IntIndex("ByID", {1}, true)};
    MakeTable("Orders", p);
    C = NewCursor("Orders");
    C->OpenCursor();
  }
  // ID and Name stay as InitRecord leaves them, so the ID is assigned by the append unless a test
  // puts one in.
  std::vector<uint8_t> Rec(int32_t amount, int32_t grp) {
    std::vector<uint8_t> r(C->RecordSize());
    C->InitRecord(r.data());
    C->PutField(3, r.data(), &amount);
    C->PutField(4, r.data(), &grp);
    return r;
  }
  int32_t Int(const std::vector<uint8_t>& r, uint16_t field) {
    int32_t v = 0;
    bool blank = false;
    C->GetField(field, r.data(), &v, blank);
    return blank ? -1 : v;
  }
  // Every index holds exactly the model's records, in key order.
  void CheckIndexes(TDataCursor& c, const std::map<int32_t, int32_t>& model) {
    // The walk switches the active index, so it is remembered here and put back at the end for the
    // caller.
    const uint8_t active = c.IndexPos();
    for (uint8_t pos = 0; pos <= 3; ++pos) {
      c.SetIndexPos(pos);
      c.SetToBegin();
      std::vector<uint8_t> r(c.RecordSize()), key(c.KeySize()), prior(c.KeySize());
      std::map<int32_t, int32_t> seen;
      bool first = true;
      while (c.GetNextRecord(r.data()) == 0) {
        c.GetKeyValues(r.data(), key.data());
        if (!first) {
          // Strictly less, not equal: records that share an amount must still have different keys
          // in a non-unique index, and no entry may be met twice.
          EXPECT_LT(c.CompareKeys(prior.data(), key.data(), c.KeySize()), 0) << int(pos);
        }
        first = false;
        prior = key;
        seen[TCursorFields::GetRecordID(r.data())] = Int(r, 3);
      }
      EXPECT_EQ(seen, model) << "index " << int(pos);
      EXPECT_EQ(c.RecordCount(), int32_t(model.size()));
    }
    c.SetIndexPos(active);
  }
  std::unique_ptr<TDataCursor> C;
};

TEST_F(RecordOps, AppendModifyDeleteKeepEveryIndexConsistent) {
  std::map<int32_t, int32_t> model;
  for (int i = 0; i < 300; ++i) {
    // The amounts run 0, 37, 74, 10 and so on through all 101 values before they repeat. Over 300
    // appends each value occurs two or three times, which puts duplicates into the non-unique
    // indexes.
    auto r = Rec((i * 37) % 101, i % 7);
    C->AppendRecord(r.data());
    EXPECT_EQ(C->CurRecordNumber(), TCursorFields::GetRecordNo(r.data()));
    model[TCursorFields::GetRecordID(C->CurrentRecord()->Data())] = (i * 37) % 101;
  }
  CheckIndexes(*C, model);
  // Modify every third record's amount, delete every fifth.
  C->SetIndexPos(1);
  C->SetToBegin();
  std::vector<uint8_t> r(C->RecordSize());
  int n = 0;
  // The IDs are gathered before anything is changed. A modify moves a record to an amount above
  // 1000, further along this very index, where a walk still in progress would meet it again.
  std::vector<int32_t> ids;
  while (C->GetNextRecord(r.data()) == 0) ids.push_back(TCursorFields::GetRecordID(r.data()));
  C->SetIndexPos(0);  // by RecordID
  for (int32_t id : ids) {
    std::vector<uint8_t> key(C->KeySize());
    // Searching from the beginning leaves the wanted record both in r and current in C, which the
    // delete and the locking read below depend on.
    C->SetToBegin();
    while (C->GetNextRecord(r.data()) == 0 && TCursorFields::GetRecordID(r.data()) != id) {
    }
    ASSERT_EQ(TCursorFields::GetRecordID(r.data()), id);
    // The test for five comes first, so number 15 is deleted and not modified. Of 300 records 60
    // are deleted and 80 modified; the third one gets amount 1003.
    if (++n % 5 == 0) {
      C->DeleteRecord(r.data());
      model.erase(id);
    } else if (n % 3 == 0) {
      // The locking read precedes the change, and ModifyRecord then writes the buffer it filled.
      ASSERT_EQ(C->GetCurrentRecord(r.data(), true), 0);
      const int32_t amount = 1000 + n;
      C->PutField(3, r.data(), &amount);
      C->ModifyRecord(r.data());
      model[id] = amount;
    }
  }
  CheckIndexes(*C, model);
  // Freed slots are reused.
  const int32_t used = C->PhysicalRecordsUsed();
  // The 60 deletes left more free slots than these 20 appends need, so the count of physical
  // records must not grow.
  for (int i = 0; i < 20; ++i) {
    auto a = Rec(i, 99);
    C->AppendRecord(a.data());
    model[TCursorFields::GetRecordID(C->CurrentRecord()->Data())] = i;
  }
  EXPECT_EQ(C->PhysicalRecordsUsed(), used);
  CheckIndexes(*C, model);
}

TEST_F(RecordOps, AModifyWithUnchangedKeysLeavesTheIndexFileAlone) {
  auto r = Rec(5, 1);
  C->AppendRecord(r.data());
  ASSERT_EQ(C->GetCurrentRecord(r.data(), false), 0);
  const int32_t stamp = C->DataTable()->LastIndexUpdateStamp();
  // The stamp and the file's bytes are both taken before the modify. Name is part of no index, so
  // neither may differ afterwards.
  const auto bytes = FileBytes(Folder.Path() + "/Orders.idx");
  ASSERT_EQ(C->GetCurrentRecord(r.data(), true), 0);
  const char name[] = "changed";
  C->PutField(2, r.data(), name);
  C->ModifyRecord(r.data());
  EXPECT_EQ(C->DataTable()->LastIndexUpdateStamp(), stamp);
  EXPECT_EQ(FileBytes(Folder.Path() + "/Orders.idx"), bytes);
  ASSERT_EQ(C->GetCurrentRecord(r.data(), false), 0);
  char got[21] = {};
  bool blank = false;
  C->GetField(2, r.data(), got, blank);
  EXPECT_STREQ(got, "changed");
}

// Trigger calls noted as kind, old amount, new amount.
struct TTriggerLog {
  RecordOps* Test;
  std::vector<std::vector<int32_t>> Calls;
  int Failures = 0;   // appends that fail in the before-insert trigger
  // What AnswerError replies to a failed append; a test changes it between appends.
  uint8_t Answer = erRetry;
  int Errors = 0;
};

// The call is noted before a failure is raised, so attempts that fail appear in the log too.
void LogTrigger(void* data, uint8_t kind, TDataSession*, TDataDirectoryBase*, TDataCursor* cursor, int32_t,
                void* record, void* old_record) {
  auto& log = *static_cast<TTriggerLog*>(data);
  // A blank amount is noted as -1, which is how an image without a value shows up, such as the old
  // one of an append.
  auto amount = [&](void* buffer) {
    int32_t v = 0;
    bool blank = true;
    cursor->GetField(3, static_cast<uint8_t*>(buffer), &v, blank);
    return blank ? -1 : v;
  };
  log.Calls.push_back({kind, amount(old_record), amount(record)});
  if (kind == 0 && log.Failures > 0) {
    // Counted down before raising, because the raise leaves this function; otherwise a retried
    // append would fail forever.
    --log.Failures;
    RaiseError(CORVANE_KEYVIOL);
  }
}

// The hook decides through response. Only appends are made to fail in these tests, so another kind
// of error is unexpected.
void AnswerError(void* data, uint8_t kind, TDataSession*, TDataDirectoryBase*, TDataCursor*, int32_t, void*,
                 const std::exception&, uint8_t& response) {
  auto& log = *static_cast<TTriggerLog*>(data);
  ++log.Errors;
  EXPECT_EQ(kind, ekAppend);
  response = log.Answer;
}

TEST_F(RecordOps, TriggersSeeTheOldAndNewImagesInOrderAndTheErrorHookDecides) {
  // The hooks keep a pointer to this local log, so both callbacks are removed before the test
  // returns.
  TTriggerLog log{this, {}};
  auto& hooks = Engine.Engine.Hooks();
  hooks.SetTriggerCallback(&log, &LogTrigger);
  hooks.SetErrorCallback(&log, &AnswerError);
  auto r = Rec(7, 1);
  C->AppendRecord(r.data());
  ASSERT_EQ(C->GetCurrentRecord(r.data(), false), 0);
  ASSERT_EQ(C->GetCurrentRecord(r.data(), true), 0);
  const int32_t eight = 8;
  C->PutField(3, r.data(), &eight);
  C->ModifyRecord(r.data());
  ASSERT_EQ(C->GetCurrentRecord(r.data(), false), 0);
  C->DeleteRecord(r.data());
  // Each operation calls a pair of triggers, before and after: kinds 0 and 1 for the append, 2 and
  // 3 for the modify, 4 and 5 for the delete. The modify shows 7 as old and 8 as new in both
  // calls, and the trigger after the delete has no new amount.
  const std::vector<std::vector<int32_t>> expected = {{0, -1, 7}, {1, -1, 7}, {2, 7, 8},
                                                      {3, 7, 8},  {4, 8, 8},  {5, 8, -1}};
  EXPECT_EQ(log.Calls, expected);

  // Retry: the whole append again from the before-insert trigger.
  log.Calls.clear();
  // Two failures make three calls of kind 0, and only the third attempt goes on to kind 1. One
  // record results, since the first one was deleted above.
  log.Failures = 2;
  auto a = Rec(9, 1);
  C->AppendRecord(a.data());
  EXPECT_EQ(log.Errors, 2);
  const std::vector<std::vector<int32_t>> retried = {{0, -1, 9}, {0, -1, 9}, {0, -1, 9}, {1, -1, 9}};
  EXPECT_EQ(log.Calls, retried);
  EXPECT_EQ(C->TotalRecordCount(), 1);

  // The trigger uses up its failure in each append, so the count is set again for the next answer.
  // erFail passes on the error that was raised, erAbort turns it into ECorvaneAbort, and neither
  // adds a record.
  log.Failures = 1;
  log.Answer = erFail;
  EXPECT_EQ(RaisedCode([&] { C->AppendRecord(a.data()); }), CORVANE_KEYVIOL);
  log.Failures = 1;
  log.Answer = erAbort;
  EXPECT_THROW(C->AppendRecord(a.data()), ECorvaneAbort);
  EXPECT_EQ(C->TotalRecordCount(), 1);
  hooks.SetTriggerCallback(nullptr, nullptr);
  hooks.SetErrorCallback(nullptr, nullptr);
}

TEST_F(RecordOps, RefusalsLeaveTheTableAsItWas) {
  auto r = Rec(1, 1);
  C->AppendRecord(r.data());
  // Read without a lock, so the other cursor is free to change the record while this copy keeps
  // the old contents.
  auto stale = std::vector<uint8_t>(C->RecordSize());
  ASSERT_EQ(C->GetCurrentRecord(stale.data(), false), 0);
  // Another cursor changes the record: our copy is stale.
  auto other = NewCursor("Orders");
  other->OpenCursor();
  std::vector<uint8_t> o(other->RecordSize());
  ASSERT_EQ(other->GetNextRecord(o.data()), 0);
  ASSERT_EQ(other->GetCurrentRecord(o.data(), true), 0);
  const int32_t two = 2;
  other->PutField(3, o.data(), &two);
  other->ModifyRecord(o.data());
  EXPECT_EQ(RaisedCode([&] { C->DeleteRecord(stale.data()); }), CORVANE_KEYORRECDELETED);
  EXPECT_EQ(C->TotalRecordCount(), 1);
  EXPECT_EQ(C->RecordIsLocked(), false);

  // Unique index.
  std::vector<uint8_t> dup = Rec(3, 3);
  // The ID of the existing record is put in explicitly, so the new record collides in ByID
  // although its amount and group differ.
  const int32_t id = Int(o, 1);
  C->PutField(1, dup.data(), &id);
  EXPECT_EQ(RaisedCode([&] { C->AppendRecord(dup.data()); }), CORVANE_KEYVIOL);
  EXPECT_EQ(C->TotalRecordCount(), 1);

  // A locking read without a current record.
  C->SetRange(false, Rec(500, 0).data(), 1, Rec(600, 0).data(), 1);  // Amount index is not active: primary
  C->SetIndexPos(1);
  // The range is set again now that ByAmount is active. The only record has amount 2, so nothing
  // lies between 500 and 600 and there is no current record to lock.
  C->SetRange(false, Rec(500, 0).data(), 1, Rec(600, 0).data(), 1);
  EXPECT_EQ(RaisedCode([&] { C->GetCurrentRecord(r.data(), true); }), CORVANE_NOCURRREC);

  auto ro = NewCursor("Orders");
  ro->SetReadOnly(true);
  ro->OpenCursor();
  EXPECT_EQ(RaisedCode([&] { ro->AppendRecord(r.data()); }), CORVANE_OSEACCES);
}

TEST_F(RecordOps, RangesRecordNumbersBookmarksAndEnds) {
  for (int grp = 1; grp <= 3; ++grp)
    for (int amount = 1; amount <= 4; ++amount) C->AppendRecord(Rec(amount * 10, grp).data());
  C->SetIndexName("ByGrpAmount");
  // Only the first key field counts for the range, so the amount of 0 plays no part and all four
  // records of group 2 fall inside.
  auto key = Rec(0, 2);
  C->SetRange(false, key.data(), 1, key.data(), 1);
  EXPECT_EQ(C->RecordCount(), 4);
  std::vector<uint8_t> r(C->RecordSize());
  C->SetToBegin();
  std::vector<int32_t> amounts;
  while (C->GetNextRecord(r.data()) == 0) {
    EXPECT_EQ(Int(r, 4), 2);
    amounts.push_back(Int(r, 3));
  }
  EXPECT_EQ(amounts, (std::vector<int32_t>{10, 20, 30, 40}));
  // Reading past the last record leaves the cursor at the end, and a step back from there gives
  // the last record again, not the one before it.
  EXPECT_EQ(C->GetNextRecord(r.data()), CORVANE_EOF);
  EXPECT_EQ(C->GetPriorRecord(r.data()), 0);
  EXPECT_EQ(Int(r, 3), 40);

  EXPECT_TRUE(C->SetToRecordNumber(2));
  ASSERT_EQ(C->GetCurrentRecord(r.data(), false), 0);
  EXPECT_EQ(Int(r, 3), 20);
  // Record numbers count within the range, which holds four records; a number beyond it fails and
  // leaves the cursor at the end.
  EXPECT_FALSE(C->SetToRecordNumber(5));
  EXPECT_TRUE(C->IsEOF());

  // A bookmark of a record that is deleted afterwards.
  EXPECT_TRUE(C->SetToRecordNumber(2));
  std::vector<uint8_t> mark(C->BookmarkSize());
  C->GetBookmark(mark.data());
  ASSERT_EQ(C->GetCurrentRecord(r.data(), false), 0);
  C->DeleteRecord(r.data());
  C->SetToBegin();
  // The bookmarked record, amount 20, is gone. The exact search fails, while the one that accepts
  // a neighbour stops at the next record, amount 30.
  EXPECT_FALSE(C->SetToBookmark(mark.data(), false));
  EXPECT_TRUE(C->SetToBookmark(mark.data(), true));
  ASSERT_EQ(C->GetCurrentRecord(r.data(), false), 0);
  EXPECT_EQ(Int(r, 3), 30);

  C->ResetRange();
  EXPECT_EQ(C->RecordCount(), 11);
  EXPECT_EQ(RaisedCode([&] { C->SetIndexName("NoSuch"); }), CORVANE_INVALIDINDEXNAME);
  // Physical order sees every record but the deleted one.
  C->SetIndexPos(kPhysicalOrderPos);
  C->SetToBegin();
  int count = 0;
  while (C->GetNextRecord(r.data()) == 0) ++count;
  EXPECT_EQ(count, 11);
  EXPECT_FALSE(C->SetToRecordNumber(12));
  EXPECT_TRUE(C->IsEOF());
}

TEST_F(RecordOps, AnExclusiveCursorNeverLocks) {
  C->CloseCursor(true);
  auto x = NewCursor("Orders");
  x->SetExclusive(true);
  x->OpenCursor();
  // Created after the cursor is open, so only the record operations below are counted and not the
  // opening itself.
  TLockCallCounter counter;
  std::vector<uint8_t> r(x->RecordSize());
  x->InitRecord(r.data());
  x->AppendRecord(r.data());
  ASSERT_EQ(x->GetCurrentRecord(r.data(), false), 0);
  ASSERT_EQ(x->GetCurrentRecord(r.data(), true), 0);
  x->ModifyRecord(r.data());
  x->SetToBegin();
  EXPECT_EQ(x->GetNextRecord(r.data()), 0);
  x->DeleteRecord(r.data());
  EXPECT_EQ(counter.Count(), 0);
}

// Lock and unlock calls that reach the OS, per handle.
std::map<TOSHandle, int>& LockCallsByHandle() {
  static std::map<TOSHandle, int> calls;
  return calls;
}
// The hook is a plain function without a data pointer, which is why the counts live in a static
// map that a test clears before use.
int CountLocksByHandle(TOSFileOperation operation, TOSHandle handle, int32_t&) {
  if (operation == foLock) ++LockCallsByHandle()[handle];
  return 0;
}

// Two processes on one folder; the child is B.
class TwoProcesses : public RecordOps {
 protected:
  // B: opens its own engine and cursor, waits for 'g', does Body, answers 'd'.
  template <typename F>
  static int Child(const TPipeChannel& pipe, const std::string& folder, F body) {
    // The engine, session and cursor belong to this process alone, so its locks meet the parent's
    // as those of a separate program would.
    TLockEngine engine;
    TDataSession* session = engine.Engine.StartDataSession();
    session->SetLockRetries(2);
    session->SetLockWait(1);
    auto* dir = static_cast<TDataDirectory*>(session->OpenDataDirectory("Tables", folder, false, false, false));
    TDataCursor c(*dir);
    c.SetTableName("Orders");
    c.OpenCursor();
    pipe.Send('r');
    if (pipe.Receive() != 'g') return 2;
    const int status = body(c);
    pipe.Send('d');
    // Waits before the cursor and engine are destroyed. A record lock taken in body is thus still
    // held while the parent makes its checks.
    pipe.Receive();
    return status;
  }
};

TEST_F(TwoProcesses, OptimisticModifyOfARecordChangedElsewhereRaises8708) {
  // Under this protocol the locking read below does not keep B from changing the record; the
  // conflict only comes out when C modifies with its older copy.
  Session->SetLockProtocol(lpOptimistic);
  auto r = Rec(1, 1);
  C->AppendRecord(r.data());
  ASSERT_EQ(C->GetCurrentRecord(r.data(), false), 0);
  ASSERT_EQ(C->GetCurrentRecord(r.data(), true), 0);
  const std::string folder = Folder.Path();
  TChildProcess b([&](const TPipeChannel& pipe) {
    return Child(pipe, folder, [](TDataCursor& c) {
      std::vector<uint8_t> o(c.RecordSize());
      if (c.GetNextRecord(o.data()) != 0) return 3;
      c.GetCurrentRecord(o.data(), true);
      const int32_t five = 5;
      c.PutField(3, o.data(), &five);
      c.ModifyRecord(o.data());
      return 0;
    });
  });
  ASSERT_EQ(b.Receive(), 'r');
  b.Send('g');
  ASSERT_EQ(b.Receive(), 'd');
  const int32_t two = 2;
  C->PutField(3, r.data(), &two);
  EXPECT_EQ(RaisedCode([&] { C->ModifyRecord(r.data()); }), CORVANE_KEYORRECDELETED);
  // B is blocked in its last Receive, so this has to be sent before Wait, which would otherwise
  // not return.
  b.Send('x');
  EXPECT_EQ(b.Wait(), 0);
}

TEST_F(TwoProcesses, PessimisticLockOfARecordHeldElsewhereFailsAfterTheRetries) {
  auto r = Rec(1, 1);
  C->AppendRecord(r.data());
  const std::string folder = Folder.Path();
  TChildProcess b([&](const TPipeChannel& pipe) {
    return Child(pipe, folder, [](TDataCursor& c) {
      std::vector<uint8_t> o(c.RecordSize());
      if (c.GetNextRecord(o.data()) != 0) return 3;
      return c.GetCurrentRecord(o.data(), true) == 0 ? 0 : 4;
    });
  });
  ASSERT_EQ(b.Receive(), 'r');
  b.Send('g');
  ASSERT_EQ(b.Receive(), 'd');
  Session->SetLockRetries(4);
  // Makes the record current beforehand, so that the locks of this plain read are not among those
  // counted.
  ASSERT_EQ(C->GetCurrentRecord(r.data(), false), 0);
  LockCallsByHandle().clear();
  SetOSFaultHook(&CountLocksByHandle);
  EXPECT_EQ(RaisedCode([&] { C->GetCurrentRecord(r.data(), true); }), CORVANE_RECLOCKFAILED);
  SetOSFaultHook(nullptr);
  // The data file sees only the record lock's tries; the lock file also
  // sees the read lock taken and released around each of them.
  int fewest = 1 << 30;
  // The handles do not tell which file they belong to. The data file is recognised as the one with
  // fewer calls, and it must show the first try plus four retries, 5 in all.
  for (const auto& [handle, calls] : LockCallsByHandle()) fewest = std::min(fewest, calls);
  EXPECT_EQ(LockCallsByHandle().size(), 2u);
  EXPECT_EQ(fewest, 4 + 1);
  b.Send('x');
  EXPECT_EQ(b.Wait(), 0);
}

TEST_F(TwoProcesses, AfterAnAppendElsewhereTheRangeCountIsNewAndThePositionKept) {
  Session->SetStrictChangeDetection(true);
  for (int i = 1; i <= 3; ++i) C->AppendRecord(Rec(i * 10, 1).data());
  // Ordered by amount, C stands on 20 as number 2 of 10, 20, 30. B adds 5, which sorts first, so
  // the same record becomes number 3 of 4.
  C->SetIndexPos(1);
  EXPECT_TRUE(C->SetToRecordNumber(2));
  const std::string folder = Folder.Path();
  TChildProcess b([&](const TPipeChannel& pipe) {
    return Child(pipe, folder, [](TDataCursor& c) {
      std::vector<uint8_t> o(c.RecordSize());
      c.InitRecord(o.data());
      const int32_t five = 5;
      c.PutField(3, o.data(), &five);
      c.AppendRecord(o.data());
      return 0;
    });
  });
  ASSERT_EQ(b.Receive(), 'r');
  b.Send('g');
  ASSERT_EQ(b.Receive(), 'd');
  std::vector<uint8_t> r(C->RecordSize());
  // This read comes before the count and the number are checked; it must still return the record
  // with 20, not whatever now has number 2.
  ASSERT_EQ(C->GetCurrentRecord(r.data(), false), 0);
  EXPECT_EQ(Int(r, 3), 20);
  EXPECT_EQ(C->RecordCount(), 4);
  EXPECT_EQ(C->RecordNumber(), 3);
  b.Send('x');
  EXPECT_EQ(b.Wait(), 0);
}

TEST_F(TwoProcesses, AFilterBitmapFollowsChangesMadeByAnotherProcess) {
  Session->SetStrictChangeDetection(true);
  for (int i = 1; i <= 10; ++i) C->AppendRecord(Rec(i, 1).data());
  // Of the amounts 1 to 10 only 9 and 10 pass. B's 20 and the 3 changed to 30 join them, while its
  // 2 stays out.
  const int32_t h = C->AddFilter(nullptr, "Amount > 8", nullptr, false, nullptr, false, true, false, false);
  C->ActivateFilter(h);
  EXPECT_EQ(C->RecordCount(), 2);
  const std::string folder = Folder.Path();
  TChildProcess b([&](const TPipeChannel& pipe) {
    return Child(pipe, folder, [](TDataCursor& c) {
      std::vector<uint8_t> o(c.RecordSize());
      for (int32_t amount : {20, 2}) {  // one that passes, one that does not
        c.InitRecord(o.data());
        c.PutField(3, o.data(), &amount);
        c.AppendRecord(o.data());
      }
      // Amount 3 becomes 30 and passes.
      c.SetToBegin();
      int32_t v = 0;
      bool blank = true;
      while (c.GetNextRecord(o.data()) == 0) {
        c.GetField(3, o.data(), &v, blank);
        if (v == 3) break;
      }
      // If the walk ends without a match, v holds the last amount read, so it is tested again
      // before the record is locked and changed.
      if (v != 3 || c.GetCurrentRecord(o.data(), true) != 0) return 3;
      const int32_t thirty = 30;
      c.PutField(3, o.data(), &thirty);
      c.ModifyRecord(o.data());
      return 0;
    });
  });
  ASSERT_EQ(b.Receive(), 'r');
  b.Send('g');
  ASSERT_EQ(b.Receive(), 'd');
  std::vector<int32_t> amounts;
  std::vector<uint8_t> r(C->RecordSize());
  for (C->SetToBegin(); C->GetNextRecord(r.data()) == 0;) amounts.push_back(Int(r, 3));
  // Sorted because the test is about which records pass the filter, not about the order in which
  // the active index gives them.
  std::sort(amounts.begin(), amounts.end());
  EXPECT_EQ(amounts, (std::vector<int32_t>{9, 10, 20, 30}));
  EXPECT_EQ(C->RecordCount(), 4);
  b.Send('x');
  EXPECT_EQ(b.Wait(), 0);
}

}  // namespace
}  // namespace corvane
