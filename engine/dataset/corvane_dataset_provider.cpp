// TCorvaneDataSet's provider support: reset, the application of one record
// through OnUpdateRecord and the update error of a failure.
#include "engine/cursor/data_cursor.h"
#include "engine/dataset/corvane_dataset.h"
#include "engine/dataset/dataset_messages.h"

namespace corvane {

inline constexpr const char* SProviderNotSupported = "Operation not supported by this dataset";

void TCorvaneDataSet::PSReset() {
  if (FHandle != nullptr) FHandle->Refresh();
}

// The action starts as uaFail, so a handler that does not set it gives false, the same answer as
// having no handler. Only uaApplied reports the record as done.
bool TCorvaneDataSet::PSUpdateRecord(TUpdateKind UpdateKind, TDataSet* Delta) {
  if (!OnUpdateRecord) return false;
  TUpdateAction action = uaFail;
  OnUpdateRecord(Delta, UpdateKind, action);
  return action == uaApplied;
}

// Rethrows the stored exception to learn its type. E must hold one, since rethrowing a null
// exception_ptr is undefined. Only an engine error supplies an error code; the others get 0. The
// original exception travels along in the result.
std::unique_ptr<EUpdateError> TCorvaneDataSet::PSGetUpdateException(const std::exception_ptr& E,
                                                                    const EUpdateError* Prev) {
  const int previous = Prev != nullptr ? Prev->ErrorCode() : 0;
  try {
    std::rethrow_exception(E);
  } catch (const ECorvaneEngineError& error) {
    return std::make_unique<EUpdateError>(error.MessageUtf8(), std::string(), error.ErrorCode, previous, E);
  } catch (const std::exception& error) {
    return std::make_unique<EUpdateError>(error.what(), std::string(), 0, previous, E);
  } catch (...) {
    return std::make_unique<EUpdateError>(std::string(), std::string(), 0, previous, E);
  }
}

void TCorvaneDataSet::PSExecute() { DatabaseError(ComponentMessage(this, SProviderNotSupported)); }

int32_t TCorvaneDataSet::PSExecuteStatement(const std::string&, const TCorvaneParams*, std::unique_ptr<TDataSet>*) {
  DatabaseError(ComponentMessage(this, SProviderNotSupported));
}

// Joins the names of the fields flagged pfInKey with semicolons, such as "ID;LineNo", in field
// order. The result is empty when no field has the flag.
std::string TCorvaneDataSet::PSGetKeyFields() {
  std::string names;
  for (TField* field : Fields()) {
    if (!field->ProviderFlags.Contains(pfInKey)) continue;
    if (!names.empty()) names += ';';
    names += field->FieldName();
  }
  return names;
}

}  // namespace corvane
