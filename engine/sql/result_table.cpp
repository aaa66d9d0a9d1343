/*
 * Turns the prepared query's result columns into field and index definitions, then lays out the
 * record and creates the table. Create runs BuildDefinitions, which fills FFields with the result
 * columns and the extra hidden ones and then sets up FIndexes; offsets follow once that list is
 * complete. BuildPrimaryIndex comes last in BuildDefinitions because a grouped result copies its
 * key from index slot 1.
 */
#include "engine/sql/result_table.h"

#include <algorithm>

#include "engine/cursor/data_cursor.h"
#include "engine/cursor/table_definitions.h"
#include "engine/sql/prepared_query.h"
#include "engine/sql/query_statement.h"
#include "engine/storage/data_session.h"
#include "engine/storage/field_value.h"
#include "engine/storage/key_encoding.h"
#include "engine/storage/record_image.h"

namespace corvane {

namespace {

// Removes the password again when the statement added it for the creation.
class TPasswordGuard {
 public:
  // FPassword stays empty when the session already held the password, so the destructor takes away
  // only what this guard added, also when an exception leaves the scope.
  TPasswordGuard(TDataSession& Session, const std::string& Password) : FSession(Session) {
    if (!Password.empty() && !Session.CheckForPassword(Password)) {
      Session.AddPassword(Password);
      FPassword = Password;
    }
  }
  ~TPasswordGuard() {
    if (!FPassword.empty()) FSession.DeletePassword(FPassword);
  }
  TPasswordGuard(const TPasswordGuard&) = delete;
  TPasswordGuard& operator=(const TPasswordGuard&) = delete;

 private:
  TDataSession& FSession;
  std::string FPassword;
};

std::string CutTo(const std::string& Text, size_t Count) {
  return Text.size() > Count ? Text.substr(0, Count) : Text;
}

}  // namespace

// A plain column inherits the source field's definition; an aggregate or expression is described
// by the result type worked out for the select list. Number, name and visibility come from the
// result column in both cases.
TFieldDefinition TResultTable::ColumnDefinition(const TResultField& Column) const {
  TFieldDefinition field;
  const bool plain = !Column.FIsExpression && Column.FCalculationType == rcNone;
  if (plain && Column.FSourceTable) {
    field = FQuery.SourceField(*Column.FSourceTable, Column.FFieldNum);
    // Constraints of the source do not apply to a result row.
    field.Required = false;
    field.Minimum.clear();
    field.Maximum.clear();
    field.Default.clear();
    field.ExpressionField = false;
    field.ExpressionTokens = nullptr;
    const TPreparedSource* source = FQuery.Source(Column.FSourceTable);
    // Uses the source's field name, so this must come before FieldName is replaced by the result
    // name below.
    field.FieldOrigin = CutTo(Column.FSourceTable->TableName() + "." + field.FieldName, kMaxFieldOriginLength);
    field.FieldDatabaseOrigin =
        CutTo(source && source->DataDirectory ? source->DataDirectory->Directory() : std::string(),
                  kMaxFieldOriginLength);
  } else {
    field.DataType = Column.FResultDataType;
    field.SubType = Column.FResultSubType;
    if (field.SubType == stAutoInc) field.SubType = stNone;
    switch (field.DataType) {
      case dtString:
        // A string's data size counts one byte more than its length: size 21 gives Length 20. The
        // test for 0 keeps the subtraction from wrapping to 65535.
        field.Length = uint16_t(Column.FResultDataSize > 0 ? Column.FResultDataSize - 1 : 0);
        break;
      case dtBytes:
      case dtVarBytes:
        field.Length = Column.FResultDataSize;
        break;
      case dtBCD:
        field.Decimals = Column.FResultDataDecimals;
        break;
      default:
        break;
    }
    SetFieldDataSize(field);
    SetFieldDataDecimals(field);
  }
  field.FieldNum = Column.FResultNum;
  field.FieldName = CutTo(Column.FResultName, kMaxResultNameLength);
  field.Hidden = Column.FIsHidden;
  field.Offset = 0;
  return field;
}

// The number follows from the current length of FFields. With five fields present the next is
// number 6, and the prefix Sys__Avg__Count gives Sys__Avg__Count6, which keeps the columns of
// several averages apart.
void TResultTable::AddHiddenColumn(const std::string& Prefix, uint8_t DataType) {
  TFieldDefinition field;
  field.FieldNum = uint16_t(FFields.size() + 1);
  field.FieldName = Prefix + std::to_string(field.FieldNum);
  field.DataType = DataType;
  field.Hidden = true;
  SetFieldDataSize(field);
  FFields.push_back(field);
}

// The largest size wins: a setting of 512 with a source cursor at 1024 gives 1024, so an explicit
// setting is only a lower bound.
int32_t TResultTable::BlobBlockSize() const {
  const TDataQuery& query = FQuery.Query();
  int32_t size = query.FBlobBlockSizeSet ? query.FBlobBlockSize : 512;
  for (const auto& table : query.FSourceTables)
    if (const TPreparedSource* source = FQuery.Source(table.get()); source && source->DataCursor)
      size = std::max(size, source->DataCursor->BlobBlockSize());
  return size;
}

// Takes the first basis that applies: ORDER BY, then the grouping, then the driving table's
// primary key; with none of them the key is RecordID alone. The lambda add checks no bounds, so
// each branch has to leave a slot for RecordID.
void TResultTable::BuildPrimaryIndex() {
  TDataQuery& query = FQuery.Query();
  TIndexDefinition& primary = FIndexes[0];
  primary = TIndexDefinition{};
  auto add = [&](uint16_t FieldNum, bool Descending) {
    primary.KeyFields[primary.KeyFieldCount] = FieldNum;
    primary.KeyDescendingFields[primary.KeyFieldCount] = Descending;
    ++primary.KeyFieldCount;
  };
  const bool grouped_rows = query.FGroupedResult && !FQuery.FSingleRowResult;
  if (!query.FOrderByFields.empty()) {
    bool all_descending = true;
    for (const auto& item : query.FOrderByFields) {
      if (primary.KeyFieldCount >= kMaxOrderByKeyFields) break;
      add(item->FFieldNum, item->FDescending);
      all_descending = all_descending && item->FDescending;
    }
    primary.KeyCaseInsensitive = query.FOrderByCaseInsensitive;
    primary.KeyDescending = all_descending;
  } else if (grouped_rows) {
    const TIndexDefinition& group = FIndexes[1];
    // BuildDefinitions stops filling the group index at kMaxKeyFields columns, so a full index
    // means RecordID would have no slot. One column fewer still passes.
    if (group.KeyFieldCount >= kMaxKeyFields)
      FQuery.Statement().ExecuteError("Maximum number of GROUP BY columns (" + std::to_string(kMaxKeyFields - 1) +
                                      ") exceeded for a result without ORDER BY");
    for (uint8_t i = 0; i < group.KeyFieldCount; ++i) add(group.KeyFields[i], false);
  } else if (TSourceTable* driving = query.MasterSourceTable()) {
    // The driving table's primary key columns that the result shows as
    // plain columns, in key order.
    const TPreparedSource* source = FQuery.Source(driving);
    if (source && source->DataCursor) {
      TDataCursor& cursor = *source->DataCursor;
      const TIndexDefinition& key = cursor.GetIndexDefinition(0);
      // Key columns the result does not show are skipped: key (A, B, C) with A and C selected
      // gives A, C, RecordID. The break keeps a column selected twice from entering twice.
      for (uint8_t k = 0; k < key.KeyFieldCount && primary.KeyFieldCount < kMaxOrderByKeyFields; ++k) {
        for (const auto& column : query.FResultFields) {
          if (column->FIsHidden || column->FIsExpression || column->FCalculationType != rcNone) continue;
          if (column->FSourceTable != driving) continue;
          // FFieldNum is a position in the source table while the key lists field numbers, so the
          // comparison goes through the definition.
          const TFieldDefinition& field = FQuery.SourceField(*driving, column->FFieldNum);
          if (field.DataType == dtBlob || field.FieldNum != key.KeyFields[k]) continue;
          add(column->FResultNum, key.KeyDescendingFields[k]);
          break;
        }
      }
    }
  }
  // RecordID tells rows with equal sort values apart, which is what lets the key be declared
  // unique.
  add(kRecordIDFieldNum, false);
  primary.KeyUnique = true;
  primary.KeyCompressionType = kcFull;
}

void TResultTable::BuildDefinitions() {
  TDataQuery& query = FQuery.Query();
  FFields.clear();
  FIndexes = TIndexDefinitions{};
  FSecondaryIndexes = 0;
  if (query.FIdentityOnly) {
    TFieldDefinition field;
    field.FieldNum = 1;
    field.FieldName = kIdentityColumnName;
    field.DataType = dtInteger;
    SetFieldDataSize(field);
    FFields.push_back(field);
    BuildPrimaryIndex();
    return;
  }
  // List order is kept, so position i holds result number i + 1. Everything added below goes after
  // these columns and leaves their numbers unchanged.
  for (const auto& column : query.FResultFields) FFields.push_back(ColumnDefinition(*column));
  for (const auto& column : query.FResultFields) {
    if (column->FCalculationType != rcAvg) continue;
    AddHiddenColumn("Sys__Avg__Count", dtInteger);
    column->FCountNum = FFields.back().FieldNum;
  }
  for (const auto& column : query.FResultFields) {
    if (column->FCalculationType != rcStdDev) continue;
    AddHiddenColumn("Sys__StdDev__Count", dtInteger);
    column->FCountNum = FFields.back().FieldNum;
    AddHiddenColumn("Sys__StdDev__Sum", dtFloat);
    column->FSumNum = FFields.back().FieldNum;
  }
  // The 64-bit running sums of AVG over DATE and TIME columns.
  for (const auto& column : query.FResultFields) {
    if (column->FCalculationType != rcAvg || !AvgNeedsWideSum(column->FResultDataType)) continue;
    AddHiddenColumn("Sys__Avg__Sum", dtLargeInt);
    column->FSumNum = FFields.back().FieldNum;
  }
  for (const auto& merge : query.FMergeQueries) {
    if (merge->FMergeType == mtIntersect || merge->FMergeType == mtIntersectAll) {
      AddHiddenColumn("Sys__Intersect__Mark", dtBoolean);
      break;
    }
  }

  // Slot 1 holds either the group index or the distinct index; grouping takes precedence when both
  // flags are set.
  const bool grouped_rows = query.FGroupedResult && !FQuery.FSingleRowResult;
  if (grouped_rows) {
    TIndexDefinition& group = FIndexes[1];
    group.IndexName = kGroupByIndexName;
    for (const auto& item : query.FGroupByFields) {
      if (group.KeyFieldCount >= kMaxKeyFields) break;
      group.KeyFields[group.KeyFieldCount++] = item->FFieldNum;
    }
    group.KeyCompressionType = kcFull;
    FSecondaryIndexes = 1;
  } else if (query.FDistinctResult) {
    TIndexDefinition& distinct = FIndexes[1];
    distinct.IndexName = kDistinctIndexName;
    distinct.KeyFields[0] = kRecordHashFieldNum;
    distinct.KeyFieldCount = 1;
    distinct.KeyCompressionType = kcLeading;
    FSecondaryIndexes = 1;
  }
  BuildPrimaryIndex();
}

void TResultTable::Create() {
  TDataQuery& query = FQuery.Query();
  TDataCursor& cursor = *FQuery.ResultTable();
  BuildDefinitions();
  cursor.SetExclusive(true);
  cursor.SetResultSet(true);
  cursor.SetSuppressTriggers(true);
  cursor.SetTemporary(query.FResultTableName.empty());

  // Each field takes DataSize + 1 bytes. Sizes 4 and 21 put the second field at prefix + 5 and
  // whatever follows it at prefix + 27.
  uint16_t offset = kRecordPrefixSize;
  for (TFieldDefinition& field : FFields) {
    field.Offset = offset;
    offset = uint16_t(offset + field.DataSize + 1);
  }
  const int32_t page_size = GetMaxPageSize(FFields, FSecondaryIndexes, FIndexes);
  // Empty for an unencrypted result, which makes the guard do nothing. Otherwise the guard has to
  // live until CreateTable has returned.
  const std::string password = query.FEncrypted ? query.FEncryptionPassword : std::string();
  TPasswordGuard guard(FQuery.Statement().DataSession(), password);
  cursor.CreateTable(query.FLocaleID, query.FUserMajorVersion, query.FUserMinorVersion, query.FEncrypted, password,
                     query.FDescription, page_size, BlobBlockSize(), -1, nullptr, {}, {},
                     !query.FResultTableName.empty(), FFields, FSecondaryIndexes, FIndexes, true);
}

}  // namespace corvane
