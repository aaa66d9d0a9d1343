// A field of the old record a TCorvaneRecord shows, read as a handler
// reads it: in the old-value state.
#pragma once

#include <string>

#include "engine/dataset/corvane_record_dataset.h"

namespace corvane::testing_support {

inline std::string OldText(TCorvaneRecord* R, const std::string& Field) {
  TCorvaneRecordDataSet* d = R->RecordDataSet();
  const TDataSetState saved = d->SetTempState(dsOldValue);
  std::string text;
  try {
    text = d->FieldByName(Field)->AsString();
  } catch (...) {
    d->RestoreState(saved);
    throw;
  }
  d->RestoreState(saved);
  return text;
}

}  // namespace corvane::testing_support
