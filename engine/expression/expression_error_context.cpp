/*
 * Sets the default error code and context text and raises engine errors from the stored code and
 * names; FErrorContext is not passed on, so callers put it into Text.
 */
#include "engine/expression/expression_error_context.h"

#include "engine/storage/engine_error.h"

namespace corvane {

TExpressionErrorContext::TExpressionErrorContext()
    : FErrorCode(CORVANE_SQLPARSE), FErrorContext("SQL statement") {}

void TExpressionErrorContext::RaiseAt(int32_t Line, int32_t Column, const std::string& Text) const {
  RaiseError(FErrorCode, {.DatabaseName = FErrorDBName,
                          .TableName = FErrorTableName,
                          .Message = Text,
                          .Line = uint32_t(Line),
                          .Column = uint32_t(Column)});
}

}  // namespace corvane
