// IProviderSupport: what a dataset offers to a provider that publishes it
// to clients: whether it takes SQL, its table and command text, key fields,
// indexes and default order, parameters, statements and transactions, and
// the application of one changed record with the error that stands for a
// failure. TCorvaneDataSet, TCorvaneDBDataSet, TCorvaneTable and
// TCorvaneQuery implement it; no provider is built here, so callers use
// the interface directly.
//
// Threads: the dataset's thread.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "engine/dataset/field_defs.h"
#include "engine/storage/engine_error.h"

namespace corvane {

class TCorvaneParams;
class TDataSet;

// What became of a change, and the kind of that change.
enum TUpdateAction : uint8_t { uaFail, uaAbort, uaSkip, uaRetry, uaApplied };
enum TUpdateKind : uint8_t { ukModify, ukInsert, ukDelete };

// A change a provider could not apply: the message and code of the error
// that stopped it, the code of the update error before it (0 when none)
// and that error itself.
class EUpdateError : public EDatabaseError {
 public:
  EUpdateError(const std::string& Message, const std::string& Context, int ErrorCode, int PreviousError,
               std::exception_ptr OriginalException)
      : EDatabaseError(Message),
        FContext(Context),
        FErrorCode(ErrorCode),
        FPreviousError(PreviousError),
        FOriginalException(std::move(OriginalException)) {}
  const std::string& Context() const { return FContext; }
  int ErrorCode() const { return FErrorCode; }
  int PreviousError() const { return FPreviousError; }
  const std::exception_ptr& OriginalException() const { return FOriginalException; }

 private:
  std::string FContext;
  int FErrorCode, FPreviousError;
  std::exception_ptr FOriginalException;
};

class IProviderSupport {
 public:
  virtual ~IProviderSupport() = default;

  virtual bool PSIsSQLBased() = 0;
  virtual bool PSIsSQLSupported() = 0;
  // The character that quotes a name in SQL text; empty when none.
  virtual std::string PSGetQuoteChar() = 0;
  virtual void PSReset() = 0;

  // True when the change of UpdateKind that Delta's current record holds
  // was applied.
  virtual bool PSUpdateRecord(TUpdateKind UpdateKind, TDataSet* Delta) = 0;
  // The update error that stands for E; Prev is the one before (nullptr
  // when none).
  virtual std::unique_ptr<EUpdateError> PSGetUpdateException(const std::exception_ptr& E,
                                                             const EUpdateError* Prev) = 0;

  virtual bool PSInTransaction() = 0;
  virtual void PSStartTransaction() = 0;
  virtual void PSEndTransaction(bool Commit) = 0;
  virtual void PSExecute() = 0;
  // The rows SQL affected; with ResultSet, a dataset over its result that
  // the caller owns.
  virtual int32_t PSExecuteStatement(const std::string& SQL, const TCorvaneParams* Params,
                                     std::unique_ptr<TDataSet>* ResultSet) = 0;

  virtual std::string PSGetTableName() = 0;
  virtual void PSSetCommandText(const std::string& CommandText) = 0;
  // The indexes whose options include any of IndexTypes (every index when
  // IndexTypes is empty), as a list the caller owns.
  virtual std::unique_ptr<TIndexDefs> PSGetIndexDefs(const TIndexOptions& IndexTypes) = 0;
  // A list the caller owns holding the one index of the default order;
  // nullptr when there is none.
  virtual std::unique_ptr<TIndexDefs> PSGetDefaultOrder() = 0;
  // The key fields separated by ";"; empty when none are known.
  virtual std::string PSGetKeyFields() = 0;
  // A copy the caller may change without changing the dataset's own;
  // nullptr for a dataset without parameters.
  virtual const TCorvaneParams* PSGetParams() = 0;
  virtual void PSSetParams(const TCorvaneParams* Params) = 0;
};

// What a provider reads from the text of a SELECT: the one table after FROM
// (empty when there are several, or a subquery, or none), and the columns
// after ORDER BY separated by ";" (empty when one is not a plain column),
// with those ordered descending in DescFields.
std::string TableNameFromSQL(const std::string& SQL);
std::string OrderFieldsFromSQL(const std::string& SQL, std::string& DescFields);

}  // namespace corvane
