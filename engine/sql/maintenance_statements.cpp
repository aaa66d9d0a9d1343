// Execution of the table statements: each maps onto one cursor operation
// on the result object's cursor, which is opened for the statement and
// closed again on every path.
#include "engine/cursor/data_cursor.h"
#include "engine/sql/cursor_close_guard.h"
#include "engine/sql/prepared_query.h"
#include "engine/sql/query_statement.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/table_names.h"

namespace corvane {

namespace {

// Most columns an EXPORT or IMPORT statement names.
constexpr size_t kMaxTransferFields = 1023;

}  // namespace

// Each flag names a hook the coming operation should get, and a hook the statement has no callback
// for is not touched. Call it before the cursor operation starts.
void TQueryStatement::ForwardCallbacks(TDataCursor& Cursor, bool Progress, bool SteppedProgress, bool DataLost,
                                       bool Log) const {
  if (Progress && FProgressCallback) Cursor.SetProgressCallback(FProgressClientData, FProgressCallback);
  if (SteppedProgress && FSteppedProgressCallback)
    Cursor.SetSteppedProgressCallback(FSteppedProgressClientData, FSteppedProgressCallback);
  if (DataLost && FDataLostCallback) Cursor.SetDataLostCallback(FDataLostClientData, FDataLostCallback);
  if (Log && FLogCallback) Cursor.SetLogCallback(FLogClientData, FLogCallback);
}

// Runs the statement from the definitions PrepareMaintenance left in the query. The early returns
// are the cases with nothing to do; they leave FRowsAffected at 0, and the guard covers them as
// well as errors.
void TPreparedQuery::ExecuteMaintenance() {
  TDataQuery& q = FQuery;
  TDataCursor& cursor = *FResultCursor;
  TCursorCloseGuard close(cursor);
  // Preparation may have left the cursor set for a system opening, so its flags are set afresh.
  // Exclusive use is the starting point; cases that need otherwise change it before they open the
  // cursor.
  cursor.SetSystemOpen(false);
  cursor.SetExclusive(true);
  cursor.SetTemporary(false);
  cursor.SetResultSet(false);
  q.FRowsAffected = 0;
  // With IF EXISTS a missing table is left alone.
  if (q.FOnlyIfExists && q.FQueryType != qtDropIndex && !cursor.TableExists()) return;

  switch (q.FQueryType) {
    case qtCreateTable: {
      if (q.FOnlyIfNotExists && cursor.TableExists()) return;
      const bool text_settings = q.FStopWordsSet || q.FSpaceCharsSet || q.FIncludeCharsSet;
      // Unset options get fixed defaults here, as there is no table to take them from; ALTER TABLE
      // had its values filled in during preparation.
      cursor.CreateTable(q.FLocaleIDSet ? q.FLocaleID : 0, q.FUserMajorVersionSet ? q.FUserMajorVersion : 1,
                         q.FUserMinorVersionSet ? q.FUserMinorVersion : 0, q.FEncrypted, q.FEncryptionPassword,
                         q.FDescription, q.FIndexPageSizeSet ? q.FIndexPageSize : 4096,
                         q.FBlobBlockSizeSet ? q.FBlobBlockSize : 512, q.FLastAutoInc,
                         text_settings ? &q.FStopWords : nullptr, q.FSpaceChars, q.FIncludeChars, false,
                         FFieldDefinitions, FIndexCount, FIndexDefinitions, false);
      break;
    }
    case qtCreateIndex: {
      // Preparation leaves the count at 0 when the statement holds no index clause.
      if (FIndexCount == 0) break;
      // The check for an existing index runs on a shared opening. The cursor is then closed and
      // opened again, so that the exclusive setting is in place before the opening that adds the
      // index.
      cursor.SetExclusive(false);
      cursor.OpenCursor();
      if (q.FOnlyIfNotExists && cursor.IndexExists(FIndexDefinitions[1].IndexName)) return;
      cursor.CloseCursor(false);
      cursor.SetExclusive(true);
      cursor.OpenCursor();
      FStatement.ForwardCallbacks(cursor, true, false, true, false);
      // A stop answered by the data-lost hook leaves the index file as it was.
      if (!cursor.AddSecondaryIndex(FIndexDefinitions[1], false, true, true))
        FStatement.ExecuteError("CREATE INDEX " + FIndexDefinitions[1].IndexName + " on " + cursor.TableName() +
                                " was stopped; the index was not added");
      break;
    }
    case qtAlterTable: {
      // False when no clause took effect, for instance when the only one was an ADD IF NOT EXISTS
      // for a column already there.
      if (!q.FStructureAltered) return;
      const bool text_settings = q.FStopWordsSet || q.FSpaceCharsSet || q.FIncludeCharsSet;
      FStatement.ForwardCallbacks(cursor, true, false, true, false);
      // Preparation completed these values, so unchanged settings are passed as the table had
      // them. Only the text settings depend on whether the statement gave one.
      const bool done = cursor.AlterTable(
          q.FLocaleID, q.FUserMajorVersion, q.FUserMinorVersion, q.FEncrypted, q.FEncryptionPassword,
          q.FDescription, q.FIndexPageSize, q.FBlobBlockSize, q.FLastAutoInc, text_settings ? &q.FStopWords : nullptr,
          text_settings ? q.FSpaceChars : TCharSet(), text_settings ? q.FIncludeChars : TCharSet(), q.FNoBackups,
          false, false, FFieldDefinitions, FIndexCount, FIndexDefinitions);
      // A stop answered by the data-lost hook leaves the table unchanged.
      if (!done) FStatement.ExecuteError("ALTER TABLE of " + cursor.TableName() + " was stopped; the table is unchanged");
      break;
    }
    case qtExportTable:
    case qtImportTable: {
      // Unlike the other statements, a transfer takes its exclusive setting from the statement.
      cursor.SetExclusive(q.FResultExclusive);
      cursor.OpenCursor();
      const bool import = q.FQueryType == qtImportTable;
      // The named columns, or every visible one in position order; an
      // import with headers takes its columns from the file.
      std::vector<TFieldDefinition> fields;
      if (q.FFields) {
        for (const std::string& name : *q.FFields) fields.push_back(*cursor.GetFieldDefinitionByName(name));
      } else if (!(import && q.FHeaders)) {
        for (uint16_t pos = 1; pos <= cursor.FieldCount(); ++pos) {
          const TFieldDefinition& field = *cursor.GetFieldDefinitionByPos(pos);
          if (!field.Hidden) fields.push_back(field);
        }
      }
      // Columns beyond the limit are cut from the end: of 1100, the first 1023 remain.
      if (fields.size() > kMaxTransferFields) fields.resize(kMaxTransferFields);
      FStatement.ForwardCallbacks(cursor, true, false, false, false);
      // Both calls return the number reported as rows affected, and take the same arguments in the
      // same order.
      q.FRowsAffected = int32_t(
          import ? cursor.ImportTable(q.FResultFile, q.FDelimiter, fields, q.FDateFormat, q.FTimeFormat,
                                      q.FDecSeparator, q.FHeaders, FStatement.SendProgress())
                 : cursor.ExportTable(q.FResultFile, q.FDelimiter, fields, q.FDateFormat, q.FTimeFormat,
                                      q.FDecSeparator, q.FHeaders, FStatement.SendProgress()));
      break;
    }
    case qtEmptyTable: {
      cursor.OpenCursor();
      // Read before emptying, as the count would be gone afterwards.
      const int32_t count = cursor.RecordCount();
      cursor.EmptyTable();
      q.FRowsAffected = count;
      break;
    }
    case qtOptimizeTable:
      // Optimizing reports plain progress, whereas verify, repair and upgrade use the stepped
      // progress and log hooks.
      FStatement.ForwardCallbacks(cursor, true, false, false, false);
      q.FRowsAffected = cursor.OptimizeTable(q.FResultIndexName, q.FNoBackups, FStatement.SendProgress());
      break;
    // Both share one call: the first argument is true for a verify, and a forced index rebuild is
    // passed on only for a repair.
    case qtVerifyTable:
    case qtRepairTable:
      FStatement.ForwardCallbacks(cursor, false, true, false, true);
      // Progress and log on: the statement's callbacks, when it has them,
      // receive the repair's log and phases; without callbacks set they
      // reach no one and cost nothing.
      cursor.RepairTable(q.FQueryType == qtVerifyTable, false, true, true,
                         q.FQueryType == qtRepairTable && q.FForceIndexRebuild, false);
      break;
    case qtUpgradeTable:
      FStatement.ForwardCallbacks(cursor, false, true, false, true);
      cursor.UpgradeTable(true, true);
      break;
    case qtDropTable:
      cursor.DeleteTable();
      break;
    case qtRenameTable:
      cursor.RenameTable(q.FNewResultTableName);
      break;
    case qtDropIndex: {
      // Tested before OpenCursor, so that IF EXISTS also covers a missing table.
      if (q.FOnlyIfExists && !cursor.TableExists()) return;
      cursor.OpenCursor();
      // PRIMARY, in any letter case, stands for the index at position 0, which is deleted by
      // position rather than by name.
      if (SameNameIgnoringCase(q.FResultIndexName, "PRIMARY")) {
        // An automatic primary index counts as none, so with IF EXISTS there is nothing to drop.
        if (q.FOnlyIfExists && cursor.AutoPrimaryIndex()) return;
        cursor.DeleteIndexByPos(0, true, true);
        cursor.SelectIndex(0);
      } else {
        if (q.FOnlyIfExists && !cursor.IndexExists(q.FResultIndexName)) return;
        cursor.DeleteIndex(q.FResultIndexName);
      }
      break;
    }
    default:
      // A statement type without a case above ends in an error that names it, rather than passing
      // as done.
      FStatement.ExecuteError(std::string("Execution of ") + QueryTypeName(q.FQueryType) +
                              " statements is not available");
  }
}

}  // namespace corvane
