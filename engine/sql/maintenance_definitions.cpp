// Preparation of the table statements: the field and index definitions of
// CREATE TABLE, CREATE INDEX and ALTER TABLE, and the result object every
// table statement acts on.
#include <algorithm>

#include "engine/cursor/data_cursor.h"
#include "engine/expression/expression_verifier.h"
#include "engine/sql/cursor_close_guard.h"
#include "engine/sql/prepared_query.h"
#include "engine/sql/query_statement.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/table_names.h"

namespace corvane {

namespace {

// Turns the parsed clauses of a table statement into the field and index definitions that
// ExecuteMaintenance later hands to the cursor. PrepareMaintenance makes the result object and
// clears old definitions before it branches by statement type, so each helper starts from an empty
// set. In the index array slot 0 is the primary index, slots 1 to FIndexCount are the secondary
// ones, and the text index sits apart at kTextIndexPos. CREATE TABLE works from the statement
// alone, while CREATE INDEX and ALTER TABLE first open the table to resolve column names against
// its fields.
std::string Clip(const std::string& Text, size_t Length) { return Text.substr(0, std::min(Text.size(), Length)); }


}  // namespace

void TPreparedQuery::PrepareMaintenance() {
  MakeResultObject();
  // These members outlive one preparation. PrepareCreateTable appends to the field list and leaves
  // FIndexCount alone when no index is given, so it depends on this reset.
  FFieldDefinitions.clear();
  FIndexDefinitions = {};
  FIndexCount = 0;
  switch (FQuery.FQueryType) {
    case qtCreateTable:
      PrepareCreateTable();
      break;
    case qtCreateIndex:
      PrepareCreateIndex();
      break;
    case qtAlterTable:
      PrepareAlterTable();
      break;
    default:
      break;
  }
}

// The caller picks FieldNum, the number index keys refer to. Texts over their limit are cut, not
// rejected.
TFieldDefinition TPreparedQuery::MakeFieldDefinition(const TCreateField& Field, uint16_t FieldNum) const {
  TFieldDefinition d;
  d.FieldNum = FieldNum;
  d.FieldName = Clip(Field.FFieldName, kMaxFieldNameLength);
  d.Description = Clip(Field.FDescription, kMaxFieldDescriptionLength);
  d.DataType = Field.FDataType;
  d.SubType = Field.FSubType;
  d.Length = Field.FLength;
  d.Decimals = Field.FDecimals;
  d.Required = Field.FRequired;
  d.CharCase = Field.FCharCase;
  d.Minimum = Clip(Field.FMinimumValue, kMaxFieldConstantLength);
  d.Maximum = Clip(Field.FMaximumValue, kMaxFieldConstantLength);
  d.Default = Clip(Field.FDefaultValue, kMaxFieldConstantLength);
  d.Compression = Field.FCompression;
  d.ExpressionField = false;
  return d;
}

// Key columns are looked up by name in Fields but stored by field number, so Fields must already
// hold every column the index names.
TIndexDefinition TPreparedQuery::MakeIndexDefinition(const TCreateIndex& Index,
                                                     const std::vector<TFieldDefinition>& Fields) const {
  TIndexDefinition d;
  d.IndexName = Clip(Index.FIndexName, kMaxIndexNameLength);
  d.KeyUnique = Index.FUnique;
  d.KeyCaseInsensitive = Index.FCaseInsensitive;
  d.KeyCompressionType = Index.FCompressionLevel;
  d.NoKeyStatistics = Index.FNoKeyStats;
  d.KeyDescending = false;
  uint8_t count = 0;
  for (const auto& column : Index.FFieldsList) {
    // Keeps count within the key arrays; columns beyond the limit are left out of the key.
    if (count >= kMaxKeyFields) break;
    uint16_t number = 0;
    // The two record pseudo-columns carry reserved numbers and are tried before the table's own
    // fields.
    if (SameNameIgnoringCase(column->FFieldName, "RecordID")) {
      number = kRecordIDFieldNum;
    } else if (SameNameIgnoringCase(column->FFieldName, "RecordHash")) {
      number = kRecordHashFieldNum;
    } else {
      for (const TFieldDefinition& field : Fields) {
        if (SameNameIgnoringCase(field.FieldName, column->FFieldName)) {
          number = field.FieldNum;
          break;
        }
      }
    }
    // Zero means that no name matched, as field numbers are handed out from 1.
    if (number == 0) FStatement.ExpressionVerifier().ExpectedTokenTypesError(column->FExpressionTokens.get(), {etFIELD});
    // KeyDescending tells that at least one column descends, the array tells which. For (A, B
    // DESC) it becomes true and only KeyDescendingFields[1] is set.
    if (column->FDescending) {
      d.KeyDescending = true;
      d.KeyDescendingFields[count] = true;
    }
    d.KeyFields[count++] = number;
  }
  d.KeyFieldCount = count;
  return d;
}

void TPreparedQuery::PrepareCreateTable() {
  uint16_t number = 0;
  // Numbers run from 1 in clause order. The fields come before the indexes because the index
  // definitions look them up.
  for (const auto& field : FQuery.FCreateFields) FFieldDefinitions.push_back(MakeFieldDefinition(*field, ++number));
  if (FQuery.FCreateIndexes.empty()) {
    FIndexDefinitions[0] = AutoPrimaryIndexDefinition();
  } else {
    // The bound is inclusive because slot 0 holds the primary index and does not count as
    // secondary.
    for (size_t i = 0; i < FQuery.FCreateIndexes.size() && i <= kMaxSecondaryIndexes; ++i) {
      FIndexDefinitions[i] = MakeIndexDefinition(*FQuery.FCreateIndexes[i], FFieldDefinitions);
      // The first index given becomes the primary one and is made unique even if the statement did
      // not say so.
      if (i == 0) FIndexDefinitions[0].KeyUnique = true;
    }
    // Counts secondary indexes only: three index clauses fill slots 0 to 2 and give 2. The
    // subtraction cannot wrap, as this branch has at least one clause.
    FIndexCount = uint8_t(std::min<size_t>(FQuery.FCreateIndexes.size() - 1, kMaxSecondaryIndexes));
  }
  if (FQuery.FCreateTextIndex) {
    FIndexDefinitions[kTextIndexPos] = MakeIndexDefinition(*FQuery.FCreateTextIndex, FFieldDefinitions);
  }
}

// The settings go in before OpenCursor. Callers place a TCursorCloseGuard right after this call;
// ExecuteMaintenance later resets the system-open flag.
void TPreparedQuery::OpenTargetForDefinitions() {
  TDataCursor& cursor = *FResultCursor;
  cursor.SetExclusive(true);
  cursor.SetSystemOpen(true);
  cursor.OpenCursor();
}

// The table's fields in position order, up to the first hidden one.
static std::vector<TFieldDefinition> VisibleFields(TDataCursor& Cursor) {
  std::vector<TFieldDefinition> fields;
  for (uint16_t pos = 1; pos <= Cursor.FieldCount(); ++pos) {
    const TFieldDefinition* field = Cursor.GetFieldDefinitionByPos(pos);
    if (!field || field->Hidden) break;
    fields.push_back(*field);
  }
  return fields;
}

void TPreparedQuery::PrepareCreateIndex() {
  if (FQuery.FCreateIndexes.empty()) return;
  OpenTargetForDefinitions();
  TCursorCloseGuard close(*FResultCursor);
  // Slot 1 is merely the hand-over place to ExecuteMaintenance, whatever indexes the table already
  // has; an FIndexCount of 1 tells it that there is one to add.
  FIndexDefinitions[1] = MakeIndexDefinition(*FQuery.FCreateIndexes.front(), VisibleFields(*FResultCursor));
  FIndexCount = 1;
}

// Starts from the table as it stands, applies the clauses to a copy of its fields and indexes, and
// leaves the complete wanted structure in the query. FStructureAltered records whether a clause or
// setting took effect; if it stays false, ExecuteMaintenance does nothing.
void TPreparedQuery::PrepareAlterTable() {
  TDataCursor& cursor = *FResultCursor;
  FQuery.FStructureAltered = false;
  if (FQuery.FOnlyIfExists && !cursor.TableExists()) return;
  OpenTargetForDefinitions();
  TCursorCloseGuard close(cursor);
  TDataQuery& q = FQuery;
  bool& altered = q.FStructureAltered;

  // 1. Table settings: the table's own unless the statement sets them.
  if (q.FEncryptedSet) altered = true;
  else {
    // Unset settings are filled from the table because AlterTable receives the full set of values,
    // not just the changes.
    q.FEncrypted = cursor.Encrypted();
    q.FEncryptionPassword = cursor.Password();
  }
  if (q.FLocaleIDSet) altered = true;
  else q.FLocaleID = cursor.LocaleID();
  if (q.FIndexPageSizeSet) altered = true;
  else q.FIndexPageSize = cursor.IndexPageSize();
  if (q.FBlobBlockSizeSet) altered = true;
  else q.FBlobBlockSize = cursor.BlobBlockSize();
  if (q.FDescriptionSet) altered = true;
  else q.FDescription = cursor.Description();
  if (q.FUserMajorVersionSet) altered = true;
  else q.FUserMajorVersion = cursor.UserMajorVersion();
  if (q.FUserMinorVersionSet) altered = true;
  else q.FUserMinorVersion = cursor.UserMinorVersion();
  // Text settings are not filled in from the table; when none is set, execution passes a null stop
  // word list instead.
  if (q.FStopWordsSet || q.FSpaceCharsSet || q.FIncludeCharsSet) altered = true;

  // 2. Fields.
  std::vector<TFieldDefinition> fields = VisibleFields(cursor);
  // New fields are numbered above the highest visible number at the start, so dropping a field
  // does not free its number for this statement: with 1, 2, 3, dropping 3 and adding one gives 4.
  uint16_t highest = 0;
  for (const TFieldDefinition& field : fields) highest = std::max(highest, field.FieldNum);
  auto find = [&fields](const std::string& name) {
    return std::find_if(fields.begin(), fields.end(),
                        [&name](const TFieldDefinition& f) { return SameNameIgnoringCase(f.FieldName, name); });
  };
  TExpressionVerifier& verifier = FStatement.ExpressionVerifier();

  // 3. Column clauses in order.
  for (const auto& clause : q.FCreateFields) {
    // Each clause sees the list as earlier ones left it, so a column can be dropped and its name
    // added again, and a renamed column is then found by its new name.
    const TCreateField& c = *clause;
    if (c.FAddField) {
      if (find(c.FFieldName) != fields.end()) {
        if (c.FOnlyIfNotExists) continue;
        verifier.GeneralError("Duplicate " + c.FFieldName + " column not allowed", c.FExpressionTokens.get());
      }
      altered = true;
      TFieldDefinition added = MakeFieldDefinition(c, ++highest);
      // FAtPos counts from 1 and affects only the order, not the field number. Zero or a position
      // past the end appends.
      if (c.FAtPos >= 1 && c.FAtPos <= fields.size())
        fields.insert(fields.begin() + (c.FAtPos - 1), std::move(added));
      else
        fields.push_back(std::move(added));
    } else if (c.FRedefineField) {
      auto it = find(c.FFieldName);
      if (it == fields.end()) {
        if (c.FOnlyIfExists) continue;
        verifier.ExpectedTokenTypesError(c.FExpressionTokens.get(), {etFIELD});
      }
      // The target position is counted after the field is taken out. Moving B to 3 in A, B, C, D
      // leaves A, C, D, then inserts at index 2 for A, C, B, D. Position 9 is cut to the end.
      if (c.FAtPos >= 1) {
        TFieldDefinition moved = *it;
        fields.erase(it);
        const size_t at = std::min<size_t>(c.FAtPos - 1, fields.size());
        it = fields.insert(fields.begin() + at, std::move(moved));
        altered = true;
      }
      // Bound after the move, because erase and insert invalidate earlier iterators and references
      // into the vector.
      TFieldDefinition& f = *it;
      // A data type of 0 means the clause gives no type; otherwise type, subtype, length and
      // decimals are replaced together.
      if (c.FDataType != 0) {
        f.DataType = c.FDataType;
        f.SubType = c.FSubType;
        f.Length = c.FLength;
        f.Decimals = c.FDecimals;
        altered = true;
      }
      if (!c.FNewFieldName.empty()) {
        f.FieldName = Clip(c.FNewFieldName, kMaxFieldNameLength);
        altered = true;
      }
      if (c.FDescriptionSet) {
        f.Description = Clip(c.FDescription, kMaxFieldDescriptionLength);
        altered = true;
      }
      if (c.FCharCaseSet) {
        f.CharCase = c.FCharCase;
        altered = true;
      }
      if (c.FRequiredSet) {
        f.Required = c.FRequired;
        altered = true;
      }
      if (c.FDefaultValueSet) {
        f.Default = Clip(c.FDefaultValue, kMaxFieldConstantLength);
        altered = true;
      }
      if (c.FMinimumValueSet) {
        f.Minimum = Clip(c.FMinimumValue, kMaxFieldConstantLength);
        altered = true;
      }
      if (c.FMaximumValueSet) {
        f.Maximum = Clip(c.FMaximumValue, kMaxFieldConstantLength);
        altered = true;
      }
      if (c.FCompressionSet) {
        f.Compression = c.FCompression;
        altered = true;
      }
      f.ExpressionField = false;
    } else if (c.FDropField) {
      auto it = find(c.FFieldName);
      if (it == fields.end()) {
        if (c.FOnlyIfExists) continue;
        verifier.ExpectedTokenTypesError(c.FExpressionTokens.get(), {etFIELD});
      }
      fields.erase(it);
      altered = true;
    }
  }

  // 4. Indexes: every index clause concerns the primary index.
  FIndexCount = cursor.IndexCount();
  // Existing definitions are loaded first, so the secondary indexes pass through unchanged and
  // only slot 0 is replaced below.
  for (uint8_t pos = 0; pos <= FIndexCount && pos <= kMaxSecondaryIndexes; ++pos)
    FIndexDefinitions[pos] = cursor.GetIndexDefinition(pos);
  bool primary_dropped = false;
  for (const auto& clause : q.FCreateIndexes) {
    const TCreateIndex& index = *clause;
    altered = true;
    if (index.FAddIndex || index.FRedefineIndex) {
      // ADD is accepted if the current primary index is the automatic one or an earlier clause of
      // this statement dropped it.
      if (index.FAddIndex && !primary_dropped && !cursor.AutoPrimaryIndex())
        verifier.GeneralError("Cannot REDEFINE an existing primary index using the ADD keyword", index.FLine,
                             index.FColumn);
      FIndexDefinitions[0] = MakeIndexDefinition(index, fields);
      FIndexDefinitions[0].KeyUnique = index.FUnique || FIndexDefinitions[0].KeyUnique;
    } else {
      // Dropping the primary index puts the automatic one in its place, so slot 0 is never left
      // empty.
      FIndexDefinitions[0] = AutoPrimaryIndexDefinition();
      primary_dropped = true;
    }
  }

  // 5. Full-text index.
  FIndexDefinitions[kTextIndexPos] = cursor.GetIndexDefinition(kTextIndexPos);
  if (q.FCreateTextIndex) {
    altered = true;
    TIndexDefinition text = FIndexDefinitions[kTextIndexPos];
    // Only the key columns are replaced; the name and other attributes stay those of the existing
    // definition. Clearing the arrays first removes old columns and descending flags.
    text.KeyFields = {};
    text.KeyDescendingFields = {};
    const TIndexDefinition given = MakeIndexDefinition(*q.FCreateTextIndex, fields);
    text.KeyFieldCount = given.KeyFieldCount;
    text.KeyFields = given.KeyFields;
    FIndexDefinitions[kTextIndexPos] = text;
  }
  // Moved last, since the index clauses above still resolve names against this list.
  FFieldDefinitions = std::move(fields);
}

}  // namespace corvane
