// Locate of a data cursor: a record found by the values of a list of
// fields, through an index that begins with those fields when there is one,
// otherwise by a temporary filter on an equality condition over them.
#include <array>
#include <cstring>
#include <vector>

#include "engine/cursor/btree_cursor.h"
#include "engine/cursor/data_cursor.h"
#include "engine/cursor/filter_list.h"
#include "engine/expression/exp_token_tree.h"
#include "engine/storage/data_table.h"
#include "engine/storage/memory_errors.h"
#include "engine/storage/record.h"
#include "engine/storage/record_image.h"

namespace corvane {

namespace {

// The token is owned by the returned pointer until Link hands it to a parent, so a tree half built
// when something throws is freed with its owners.
TExpTokenTreePtr NewToken(TExpTokenType Type, TExpOperator Operator) {
  TExpTokenTreePtr token(new TExpToken);
  token->SetTokenType(Type);
  token->SetTokenOperator(Operator);
  return token;
}

// The parent ends up owning both children. The upper pointers are set first, because release()
// leaves Left and Right null and they could no longer be followed. Parent is held by address and
// must stay where it is in memory.
void Link(TExpToken& Parent, TExpTokenTreePtr Left, TExpTokenTreePtr Right) {
  Left->SetUpperExpToken(&Parent);
  Right->SetUpperExpToken(&Parent);
  Parent.SetLeftExpToken(Left.release());
  Parent.SetRightExpToken(Right.release());
}

// Field = value of the record, for one field of the list.
TExpTokenTreePtr FieldEquality(const TFieldDefinition& Field, const uint8_t* RecordBuffer, bool IsCaseInsensitive,
                               int32_t PartialLength) {
  // The field token carries the field's own type, size and decimals, and the constant below gets
  // the same ones, so both sides of the comparison have one layout.
  TExpTokenTreePtr field = NewToken(etFIELD, eoNOTDEFINED);
  field->SetFieldName(Field.FieldName);
  field->SetFieldNumber(Field.FieldNum);
  field->SetDataType(Field.DataType);
  field->SetSubType(Field.SubType);
  field->SetDataSize(Field.DataSize);
  field->SetDataDecimals(Field.DataDecimals);

  TExpTokenTreePtr value = NewToken(etCONST, eoNOTDEFINED);
  value->SetDataType(Field.DataType);
  value->SetSubType(Field.SubType);
  value->SetDataSize(Field.DataSize);
  value->SetDataDecimals(Field.DataDecimals);
  // A null field gives a null constant, and its bytes are not copied. The DataSize test also keeps
  // the terminator write below from reaching index -1 when the size is 0.
  value->SetIsNull(FieldIsNull(RecordBuffer, Field));
  if (!value->IsNull() && Field.DataSize > 0) std::memcpy(value->Value(), FieldValue(RecordBuffer, Field), Field.DataSize);
  // A string value ends inside its field.
  if (Field.DataType == dtString && Field.DataSize > 0) value->Value()[Field.DataSize - 1] = 0;

  // PartialLength is 0 for a comparison of the whole value. The caller passes another length for a
  // string in last place only.
  TExpTokenTreePtr compare = NewToken(etCOMPARE, eoEQ);
  compare->SetDataType(dtBoolean);
  compare->SetDataSize(2);
  compare->SetCaseInsensitive(IsCaseInsensitive);
  compare->SetPartialLength(PartialLength);
  Link(*compare, std::move(field), std::move(value));
  return compare;
}

}  // namespace

bool TDataCursor::Locate(uint16_t NumberOfFields, const uint16_t* Fields, const uint8_t* RecordBuffer,
                         bool IsCaseInsensitive, uint16_t LastPartialLength, uint8_t* NewRecordBuffer) try {
  // Nothing to look for is answered as not found, with the position untouched and NewRecordBuffer
  // unwritten.
  if (RecordBuffer == nullptr || Fields == nullptr || NumberOfFields == 0) return false;
  if (NumberOfFields > kMaxLocateFields) RaiseCursorError(CORVANE_FLDLIMIT);
  // The remote side moves its own position even on a miss, so it is taken over whatever the
  // result.
  if (FRemote) {
    const bool found = FRemote->Locate(NumberOfFields, Fields, RecordBuffer, RecordSize(), IsCaseInsensitive,
                                       LastPartialLength, NewRecordBuffer);
    TakeRemotePosition();
    return found;
  }
  // Set up before CheckTableChanges, which may take the read lock, so that the lock is given back
  // even when a later call throws.
  TReleaseGuard unlock([this] { ReadUnlockTable(); });
  CheckTableChanges();
  TDataTable& table = Table();
  // Unknown fields raise 9985 before anything moves.
  const TFieldDefinition* last = nullptr;
  for (uint16_t i = 0; i < NumberOfFields; ++i) last = GetPhysicalFieldDefinitionByNumber(Fields[i]);
  // An index can serve only when the field count fits a key. With a range in effect it must also
  // be the active index: a tree attached for another slot starts without that range and could find
  // records outside it.
  uint8_t slot = 0;
  bool indexed = false;
  if (NumberOfFields <= kMaxKeyFields) {
    std::array<TIndexDefinition, kIndexPositions> definitions{};
    const uint8_t count = table.IndexCount();
    for (uint8_t pos = 0; pos <= count && pos < kIndexPositions; ++pos) definitions[pos] = table.GetIndexDefinition(pos);
    indexed = IndexAvailableForFields(definitions, count, uint8_t(NumberOfFields), Fields, IsCaseInsensitive, false,
                                      slot) &&
              (!FRangeInEffect || slot == FIndexPos);
  }
  bool result;
  if (indexed) {
    // Only a string last field is compared on its leading characters.
    const bool partial = LastPartialLength > 0 && last->DataType == dtString;
    // A partial search counts the last field out of the whole fields and passes its length
    // instead. For three fields and LastPartialLength 4 the call gets FieldCount 2 and
    // PartialLength 4; without a partial length it gets 3 and 0.
    result = partial ? SeekViaIndex(slot, RecordBuffer, NewRecordBuffer, LastPartialLength, false,
                                    int32_t(NumberOfFields) - 1)
                     : SeekViaIndex(slot, RecordBuffer, NewRecordBuffer, 0, false, int32_t(NumberOfFields));
  } else {
    result = LocateByScan(NumberOfFields, Fields, RecordBuffer, IsCaseInsensitive, LastPartialLength, NewRecordBuffer);
  }
  // The lock is held until the position has settled and the record has been copied out.
  unlock.Release();
  return result;
} CORVANE_MEMORY_ERRORS

bool TDataCursor::SeekViaIndex(uint8_t Slot, const uint8_t* RecordBuffer, uint8_t* NewRecordBuffer,
                               uint16_t PartialLength, bool SoftSeek, int32_t FieldCount) {
  // The slot to search may differ from the active index. In that case the search borrows the
  // slot's tree and key state, and the found record is then looked up again in the active order.
  const uint8_t active = FIndexPos;
  const bool switched = Slot != active;
  std::unique_ptr<TBTreeCursor> active_tree;
  const bool active_range = FRangeInEffect;
  bool result = false;
  uint32_t length = 0;
  std::vector<uint8_t> key(kKeyBufferSize, 0);
  {
    // The active index's tree, range and key state come back on every path.
    TReleaseGuard restore([&] {
      if (!switched) return;
      SelectKeyIndex(active);
      FTreeCursor = std::move(active_tree);
      FRangeInEffect = active_range;
    });
    if (switched) {
      // The active tree is moved aside first, because AttachTreeCursor replaces FTreeCursor and
      // would destroy it. ApplyFilterToTree is needed as well, since the new tree knows nothing of
      // the active filters.
      active_tree = std::move(FTreeCursor);
      SelectKeyIndex(Slot);
      AttachTreeCursor();
      ApplyFilterToTree();
    }
    // This has to follow the index switch, as GetKeyValues lays out the key for the index selected
    // at that moment.
    GetKeyValues(RecordBuffer, key.data());
    result = SeekSearchKey(key.data(), FieldCount, PartialLength, SoftSeek, length);
    // The active index must be back before the code below, which builds a key and seeks in the
    // active order.
    restore.Release();
  }
  if (!switched) {
    // Refreshing and verifying may have left the cursor on a neighbour of the key, so the current
    // record itself decides, over the length the seek reported.
    if (result) result = CompareCurrentRecordToKey(key.data(), length);
  } else if (FTreeCursor) {
    // The found record is sought again in the active index.
    std::vector<uint8_t> current(kKeyBufferSize, 0);
    // Both flags set together mean that there is no current record.
    const bool had_record = FCurRecordNumber != 0 && !(FBOF && FEOF);
    if (had_record) {
      // FCurrentRecord still holds the record found through the other index; its key is now built
      // in the active index's layout.
      GetKeyValues(FCurrentRecord->Data(), current.data());
      FTreeCursor->SeekKey(current.data(), true, false);
    } else {
      FTreeCursor->ClearPosition();
    }
    SyncFromTree();
    RefreshCurrentRecord(rdForward);
    VerifyCurrentRecord(rdForward);
    // VerifyCurrentRecord may step off a record that is not visible. Comparing the full key shows
    // whether the cursor still stands on the found one.
    if (result) result = had_record && CompareCurrentRecordToKey(current.data(), FKeySize);
  } else {
    // Physical order: the found record is the position.
    RefreshCurrentRecord(rdForward);
    VerifyCurrentRecord(rdForward);
    result = result && FCurRecordNumber != 0 && !FBOF && !FEOF;
  }
  // On a miss the caller's buffer keeps its former content.
  if (result && NewRecordBuffer != nullptr) CopyCurrentRecord(NewRecordBuffer);
  return result;
}

bool TDataCursor::LocateByScan(uint16_t NumberOfFields, const uint16_t* Fields, const uint8_t* RecordBuffer,
                               bool IsCaseInsensitive, uint16_t LastPartialLength, uint8_t* NewRecordBuffer) {
  // The end flags and record number are kept beside the bookmark, for the check after an
  // unsuccessful scan.
  std::vector<uint8_t> bookmark(BookmarkSize());
  GetBookmark(bookmark.data());
  const bool was_bof = FBOF, was_eof = FEOF;
  const uint32_t was_record = FCurRecordNumber;

  TExpTokenTreePtr condition;
  for (uint16_t i = 0; i < NumberOfFields; ++i) {
    const TFieldDefinition& field = *GetPhysicalFieldDefinitionByNumber(Fields[i]);
    const bool last = i + 1 == NumberOfFields;
    TExpTokenTreePtr compare = FieldEquality(field, RecordBuffer, IsCaseInsensitive,
                                             last && field.DataType == dtString ? LastPartialLength : 0);
    // The comparisons chain to the left: fields a, b and c give ((a AND b) AND c). A single field
    // needs no AND token.
    if (!condition) {
      condition = std::move(compare);
      continue;
    }
    TExpTokenTreePtr both = NewToken(etBINARY, eoAND);
    both->SetDataType(dtBoolean);
    both->SetDataSize(2);
    Link(*both, std::move(condition), std::move(compare));
    condition = std::move(both);
  }
  // The list refuses a 65th filter before it takes the tree; once made, the
  // filter owns it.
  if (FilterList().Filters().size() >= TFilterList::kMaxFilters)
    AddFilter(nullptr, nullptr, condition.get(), true, nullptr, true, true, IsCaseInsensitive, false);
  const int32_t handle =
      AddFilter(nullptr, nullptr, condition.release(), true, nullptr, true, true, IsCaseInsensitive, false);
  bool found = false;
  {
    // Placed before the activation, so that the temporary filter is dropped even if activating it
    // or moving throws.
    TReleaseGuard drop([this, handle] { DropFilter(handle); });
    ActivateFilter(handle);
    if (RecordCount() > 0) {
      MoveToFirst();
      // MoveToFirst sets both flags when it lands on nothing, and VerifyCurrentRecord returns at
      // once in that state. Clearing them makes it examine the position.
      FBOF = FEOF = false;
      RefreshCurrentRecord(rdForward);
      VerifyCurrentRecord(rdForward);
      found = !FBOF && !FEOF && FCurRecordNumber != 0;
      // Copied while the filter still holds the cursor on the match, before dropping it can touch
      // the position.
      if (found && NewRecordBuffer != nullptr) CopyCurrentRecord(NewRecordBuffer);
    }
    drop.Release();
  }
  if (!found) {
    // Runs after the filter is gone, since the old record need not satisfy the condition.
    SetToBookmark(bookmark.data(), true, true);
    // The old flags belong to the old record, so they come back only when the bookmark led to that
    // same record number.
    if ((was_bof || was_eof) && FCurRecordNumber == was_record) {
      FBOF = was_bof;
      FEOF = was_eof;
    }
  }
  return found;
}

}  // namespace corvane
