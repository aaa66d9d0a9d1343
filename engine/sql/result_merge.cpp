#include "engine/sql/result_merge.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/cursor/data_cursor.h"
#include "engine/expression/exp_value.h"
#include "engine/storage/blob_buffer.h"
#include "engine/storage/field_definition.h"
#include "engine/storage/index_header.h"
#include "engine/storage/record_image.h"

namespace corvane {

namespace {

constexpr const char* kMergeIndexName = "Merge";
constexpr size_t kValueBufferSize = 600;

class TMerger {
 public:
  TMerger(TDataCursor& Result, uint16_t VisibleColumns, uint16_t IntersectFlagField,
          void (*RaiseExecuteError)(void*, const std::string&), void* Context)
      : FResult(Result),
        FVisible(VisibleColumns),
        FFlagField(IntersectFlagField),
        FRaise(RaiseExecuteError),
        FContext(Context),
        FRow(Result.RecordSize()),
        FFound(Result.RecordSize()) {}

  void Merge(const TMergeMember& Member, bool KeepIndex, bool MoreMembers) {
    const bool all = Member.MergeType == mtUnionAll || Member.MergeType == mtIntersectAll ||
                     Member.MergeType == mtExceptAll;
    if (!KeepIndex) AddMergeIndex(!all);
    TDataCursor& member = *Member.Result;
    std::vector<uint8_t> source(member.RecordSize());
    member.SelectIndex(0);
    member.SetToBegin();
    while (member.GetNextRecord(source.data()) == 0) {
      if (GetRecordStatus(source.data()) != 0) continue;
      BuildRow(member, source.data());
      switch (Member.MergeType) {
        case mtUnion:
          if (!Find()) Append();
          break;
        case mtUnionAll:
          Append();
          if (FTrackDuplicates) NoteAppended();
          break;
        case mtIntersect:
          if (Find() && FlagBlank(FFound.data())) SetFlag();
          break;
        case mtIntersectAll:
          IntersectOne();
          break;
        case mtExcept:
        case mtExceptAll:
          if (Find()) FResult.DeleteRecord(FFound.data(), false);
          break;
        default:
          break;
      }
      if (FResult.RangeInEffect()) FResult.ResetRange();
    }
    if (Member.MergeType == mtIntersect || Member.MergeType == mtIntersectAll) KeepFlagged(MoreMembers);
  }

  // The index kept from the member before is selected again.
  void AddMergeIndex(bool Unique) {
    if (HasMergeIndex()) return FResult.SetIndexName(kMergeIndexName);
    TIndexDefinition index;
    index.IndexName = kMergeIndexName;
    index.KeyUnique = Unique;
    index.KeyCompressionType = 1;
    index.NoKeyStatistics = true;
    index.KeyFieldCount = 1;
    index.KeyFields[0] = kRecordHashFieldNum;
    FResult.AddSecondaryIndex(index, true, false, false);
    FResult.SetIndexName(kMergeIndexName);
  }

  void RemoveMergeIndex() {
    if (FResult.RangeInEffect()) FResult.ResetRange();
    if (HasMergeIndex()) FResult.DeleteIndex(kMergeIndexName);
    FResult.SelectIndex(0);
  }

  bool HasMergeIndex() const { return FResult.IndexExists(kMergeIndexName); }

  // A chain whose members want different indexes keeps one plain index
  // from start to end instead of building one at each change of kind: the
  // rows a distinct member may meet twice (all rows at the start, then the
  // ones UNION ALL appended) are made distinct through it first.
  void TrackDuplicates() {
    FTrackDuplicates = true;
    FAllMaybeDuplicated = true;
    AddMergeIndex(false);
  }

  // REQUIRES: TrackDuplicates. Every hash kept at most once.
  void MakeDistinct() {
    FResult.SetIndexName(kMergeIndexName);
    if (FAllMaybeDuplicated) {
      // The index holds equal hashes next to each other.
      std::vector<uint8_t> previous(kHashBytes, 0);
      bool first = true;
      FResult.SetToBegin();
      while (FResult.GetNextRecord(FFound.data()) == 0) {
        const uint8_t* hash = RecordHashBytes(FFound.data());
        const bool repeated = !first && std::equal(hash, hash + kHashBytes, previous.begin());
        if (repeated && (FMaybeDuplicated.empty() || FMaybeDuplicated.back() != previous))
          FMaybeDuplicated.push_back(previous);
        previous.assign(hash, hash + kHashBytes);
        first = false;
      }
      FAllMaybeDuplicated = false;
    }
    for (const std::vector<uint8_t>& hash : FMaybeDuplicated) KeepOne(hash.data());
    FMaybeDuplicated.clear();
    if (FResult.RangeInEffect()) FResult.ResetRange();
  }

  static constexpr size_t kHashBytes = 16;

 private:
  // Member's visible columns into a zeroed row of the result, with its hash.
  void BuildRow(TDataCursor& Member, uint8_t* Source) {
    std::fill(FRow.begin(), FRow.end(), 0);
    std::vector<uint8_t> value(kValueBufferSize);
    for (uint16_t pos = 1; pos <= FVisible; ++pos) {
      const TFieldDefinition& to = *FResult.GetFieldDefinitionByPos(pos);
      const TFieldDefinition& from = *Member.GetFieldDefinitionByPos(pos);
      if (to.DataType == dtBlob || from.DataType == dtBlob) {
        CopyBlob(Member, Source, from, to);
        continue;
      }
      std::fill(value.begin(), value.end(), 0);
      bool blank = true;
      Member.GetField(from.FieldNum, Source, value.data(), blank);
      if (blank) continue;
      if (from.DataType != to.DataType &&
          !ConvertFieldValue(from.DataType, from.DataSize, from.DataDecimals, value.data(), to.DataDecimals,
                             to.DataSize, to.DataType))
        FRaise(FContext, "Internal error: type mismatch between columns in UNION, INTERSECT, or EXCEPT operation");
      FResult.PutField(to.FieldNum, FRow.data(), value.data());
    }
    TMD5Digest digest;
    FResult.CalcRecordHash(FRow.data(), digest);
    TCursorFields::PutRecordHash(FRow.data(), digest);
  }

  void CopyBlob(TDataCursor& Member, uint8_t* Source, const TFieldDefinition& From, const TFieldDefinition& To) {
    if (From.DataType != dtBlob || To.DataType != dtBlob)
      FRaise(FContext, "Internal error: type mismatch between columns in UNION, INTERSECT, or EXCEPT operation");
    int32_t size = 0;
    Member.OpenBlob(From.FieldNum, Source, bomRead, false, false, size);
    std::vector<uint8_t> bytes(size_t(std::max(size, 0)));
    uint32_t read = 0;
    if (size > 0) Member.GetBlob(From.FieldNum, Source, 0, bytes.data(), uint32_t(size), read, false);
    Member.FreeBlob(From.FieldNum, Source, false, false);
    if (read == 0) return;
    int32_t open_size = 0;
    FResult.OpenBlob(To.FieldNum, FRow.data(), bomReadWrite, false, false, open_size);
    FResult.PutBlob(To.FieldNum, FRow.data(), 0, bytes.data(), read, false);
  }

  void Append() { FResult.AppendRecord(FRow.data(), false, FRowHashUnset, true, true, false); }

  void NoteAppended() {
    const uint8_t* hash = RecordHashBytes(FRow.data());
    FMaybeDuplicated.emplace_back(hash, hash + kHashBytes);
  }

  // Of the rows with Hash the first stays (the Merge index is selected).
  void KeepOne(const uint8_t* Hash) {
    std::vector<uint8_t> key(FResult.RecordSize(), 0);
    SetRecordHashBytes(key.data(), Hash);
    while (true) {
      FResult.SetRange(false, key.data(), 1, key.data(), 1);
      FResult.SetToBegin();
      if (FResult.GetNextRecord(nullptr) != 0 || FResult.GetNextRecord(FFound.data()) != 0) return;
      FResult.DeleteRecord(FFound.data(), false);
    }
  }

  // The first row with the row's hash (the Merge index is selected); the
  // range stays on that hash until the row is done.
  bool Find() {
    FResult.SetRange(false, FRow.data(), 1, FRow.data(), 1);
    FResult.SetToBegin();
    return FResult.GetNextRecord(FFound.data()) == 0;
  }

  bool FlagBlank(const uint8_t* Row) {
    uint8_t flag[8] = {};
    bool blank = true;
    FResult.GetField(FFlagField, Row, flag, blank);
    return blank;
  }

  void SetFlag() {
    FResult.GetCurrentRecord(FFound.data(), true);
    const uint8_t flag[8] = {1};
    FResult.PutField(FFlagField, FFound.data(), flag);
    FResult.ModifyRecord(FFound.data(), true, false, true);
  }

  // The first row with the hash whose flag is still blank is flagged.
  void IntersectOne() {
    FResult.SetRange(false, FRow.data(), 1, FRow.data(), 1);
    FResult.SetToBegin();
    bool done = false;
    while (!done && FResult.GetNextRecord(FFound.data()) == 0) {
      if (!FlagBlank(FFound.data())) continue;
      SetFlag();
      done = true;
    }
  }

  // Rows the member did not flag go; ClearFlags: the others are cleared for
  // the next member. The flags are cleared in a pass of their own: the
  // step back after a delete may meet a row a second time, and a flag
  // already cleared would then read as unmatched.
  void KeepFlagged(bool ClearFlags) {
    FResult.SelectIndex(0);
    FResult.SetToBegin();
    while (FResult.GetNextRecord(FFound.data()) == 0) {
      if (!FlagBlank(FFound.data())) continue;
      FResult.DeleteRecord(FFound.data(), false);
      FResult.GetPriorRecord(nullptr);
    }
    FResult.SetToBegin();
    while (ClearFlags && FResult.GetNextRecord(FFound.data()) == 0) {
      if (FlagBlank(FFound.data())) continue;
      FResult.GetCurrentRecord(FFound.data(), true);
      FResult.PutField(FFlagField, FFound.data(), nullptr);
      FResult.ModifyRecord(FFound.data(), true, false, true);
    }
    if (HasMergeIndex()) FResult.SetIndexName(kMergeIndexName);
  }

  TDataCursor& FResult;
  uint16_t FVisible;
  uint16_t FFlagField;
  void (*FRaise)(void*, const std::string&);
  void* FContext;
  std::vector<uint8_t> FRow, FFound;
  bool FTrackDuplicates = false;
  bool FAllMaybeDuplicated = false;
  std::vector<std::vector<uint8_t>> FMaybeDuplicated;
  // The row carries the hash computed beforehand.
  static constexpr bool FRowHashUnset = false;
};

}  // namespace

void MergeResultTables(TDataCursor& Result, const std::vector<TMergeMember>& Members, uint16_t VisibleColumns,
                       uint16_t IntersectFlagField, int32_t TopRows,
                       void (*RaiseExecuteError)(void* Context, const std::string& Message), void* Context) {
  if (Members.empty()) return;
  Result.ForceRefresh();
  TMerger merger(Result, VisibleColumns, IntersectFlagField, RaiseExecuteError, Context);
  // The merge index member i needs: none for UNION ALL (it only appends),
  // a unique one for the distinct operations (building it also makes the
  // rows so far distinct) and a plain one for INTERSECT ALL and EXCEPT ALL.
  enum TWanted { wNone, wUnique, wPlain };
  const auto wanted = [&](size_t i) {
    const TMergeType type = Members[i].MergeType;
    if (type == mtUnionAll) return wNone;
    return type == mtIntersectAll || type == mtExceptAll ? wPlain : wUnique;
  };
  bool mixed = false;
  for (size_t i = 1; i < Members.size(); ++i) mixed = mixed || wanted(i) != wanted(0);
  try {
    if (mixed) {
      merger.TrackDuplicates();
      for (size_t i = 0; i < Members.size(); ++i) {
        if (wanted(i) == wUnique) merger.MakeDistinct();
        merger.Merge(Members[i], false, i + 1 < Members.size());
      }
      merger.RemoveMergeIndex();
    }
    for (size_t i = 0; !mixed && i < Members.size(); ++i) {
      const TMergeMember& member = Members[i];
      // The row hash covers the intersection flag: every member after an
      // INTERSECT, of whatever kind, must meet the rows with it cleared.
      const bool more_members = i + 1 < Members.size();
      merger.Merge(member, wanted(i) == wNone, more_members);
      // The index follows every change of the result, so the next member
      // that wants the same one keeps it: a chain stays linear.
      if (wanted(i) == wNone || i + 1 == Members.size() || wanted(i + 1) != wanted(i)) merger.RemoveMergeIndex();
    }
  } catch (...) {
    try {
      merger.RemoveMergeIndex();
    } catch (...) {
    }
    throw;
  }
  if (TopRows >= 0) {
    std::vector<uint8_t> row(Result.RecordSize());
    Result.SelectIndex(0);
    while (Result.RecordCount() > TopRows) {
      Result.SetToEnd();
      if (Result.GetPriorRecord(row.data()) != 0) break;
      Result.DeleteRecord(row.data(), false);
    }
  }
}

}  // namespace corvane
