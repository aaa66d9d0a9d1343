// Helpers shared by the expression tests: parse a text into a tree and
// capture the engine error a call raises.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "engine/expression/expression_parser.h"
#include "engine/storage/engine_error.h"

namespace corvane::testing {

inline const TParseOptions kAllOptions = {pmAllowAggregates, pmAllowAllFields, pmAllowExtPredicates,
                                          pmAllowParameters, pmAllowTableQualifier};

// Pass a parser when the test wants to look at its state afterwards; otherwise a local one serves
// for this call.
inline TExpTokenTreePtr Parse(const std::string& text, TParseOptions options = kAllOptions,
                              TExpressionParser* parser = nullptr) {
  TExpressionParser local;
  TExpressionParser& p = parser ? *parser : local;
  p.SetExpression(text.c_str());
  // Makes the first token current, which is where ParseExpression1 starts.
  p.NextToken();
  TExpTokenTreePtr tree = p.ParseExpression1(options);
  // Records a test failure but does not throw, so the tree parsed so far is still returned.
  if (p.Token() != TExpressionParser::kEndOfText) ADD_FAILURE() << "text left after " << text;
  return tree;
}

struct TRaised {
  uint16_t Code = 0;
  std::string Message;
  uint32_t Line = 0;
  uint32_t Column = 0;
};

// Catches ECorvaneEngineError alone; another exception passes through to the test. An empty result
// means the call returned normally.
inline std::optional<TRaised> RaisedBy(const std::function<void()>& call) {
  try {
    call();
  } catch (const ECorvaneEngineError& e) {
    return TRaised{e.ErrorCode, e.ErrorMessage, e.ErrorLine, e.ErrorColumn};
  }
  return std::nullopt;
}

// The tree is dropped. Text that parses gives an empty result, and text left over also fails the
// test inside Parse.
inline std::optional<TRaised> ParseError(const std::string& text, TParseOptions options = kAllOptions) {
  return RaisedBy([&] { Parse(text, options); });
}

}  // namespace corvane::testing
