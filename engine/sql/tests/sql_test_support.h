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

// A statement text and the parse error it must raise.
struct TErrorCase {
  const char* Text;
  const char* Message;
  uint32_t Line;
  uint32_t Column;
};

inline void PrintTo(const TErrorCase& c, std::ostream* os) { *os << c.Text; }

// The text raises the parse error with exactly that message and position.
inline void ExpectParseError(const TErrorCase& c) {
  auto e = ParseError(c.Text);
  ASSERT_TRUE(e) << c.Text;
  EXPECT_EQ(e->Code, CORVANE_SQLPARSE);
  EXPECT_EQ(e->Message, c.Message);
  EXPECT_EQ(e->Line, c.Line);
  EXPECT_EQ(e->Column, c.Column);
}

}  // namespace corvane::testing
