// Helpers shared by the SQL statement tests: parse a text into a query and
// capture the engine error a parse raises.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/sql/sql_statement_parser.h"
#include "engine/storage/engine_error.h"

namespace corvane::testing {

struct TRaised {
  uint16_t Code = 0;
  std::string Message;
  uint32_t Line = 0;
  uint32_t Column = 0;
};

// A parsed statement; the parser owns the query.
struct TParsed {
  std::unique_ptr<TSqlStatementParser> Parser = std::make_unique<TSqlStatementParser>();
  TDataQuery* Query = nullptr;
  TDataQuery* operator->() const { return Query; }
};

inline TParsed Parse(const std::string& text) {
  TParsed parsed;
  try {
    parsed.Query = &parsed.Parser->ParseStatement(text);
  } catch (const ECorvaneEngineError& e) {
    ADD_FAILURE() << text << "\n  raised " << e.ErrorCode << ": " << e.ErrorMessage << " at " << e.ErrorLine
                  << ":" << e.ErrorColumn;
    throw;
  }
  return parsed;
}

// The error the text raises, or none.
inline std::optional<TRaised> ParseError(const std::string& text) {
  TSqlStatementParser parser;
  try {
    parser.ParseStatement(text);
  } catch (const ECorvaneEngineError& e) {
    return TRaised{e.ErrorCode, e.ErrorMessage, e.ErrorLine, e.ErrorColumn};
  }
  return std::nullopt;
}

}  // namespace corvane::testing
