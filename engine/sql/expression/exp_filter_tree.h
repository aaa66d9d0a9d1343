// Building the tree a filter evaluates from a verified condition: constant
// subtrees are folded into constants (a constant compared with a column
// takes the column's type), string equality with a trailing "*" and LIKE
// with a trailing "%" become partial compare nodes, and UPPER/LOWER on both
// sides become case-insensitive compares.
//
// A constant compared with a column of another type is never truncated or
// clamped into a different answer: when the column's type cannot hold the
// constant exactly, the comparison is rewritten to an equivalent one on the
// nearest value the column can hold (an integer column >= 2.5 becomes > 2,
// = 2.5 matches nothing, a SMALLINT column < 100000 becomes <= 32767), so
// that the result never depends on whether an index answers it. IN and
// BETWEEN items that do not convert exactly keep their own type.
//
// The source tree is left in place (its nodes hold the values computed
// while folding); the caller frees both. One thread per tree.
#pragma once

#include <cstdint>
#include <string>

#include "engine/sql/expression/exp_evaluator.h"
#include "engine/sql/expression/exp_token.h"

namespace corvane {

// A new tree for filtering Tree; nullptr for nullptr. Errors raised while
// folding (a field without a callback) reach the caller.
// Sources serves the functions folded with their arguments (LASTAUTOINC()
// of a query's extra table); without it they fold as unbound.
TExpToken* BuildFilterTokenTree(TExpToken* Tree, void* ClientData, pEvaluateFieldCallback FieldCallback,
                                bool NoPartialMatch, bool CaseInsensitive, int32_t LocaleID,
                                TExpSourceServices* Sources = nullptr);

// Evaluates ExpressionToken and returns a new constant holding its value,
// converted (clamped, with InvalidValue set) to TypeToken's type unless the
// value is a string or already of that type.
TExpToken* EvaluateToConstantToken(const TExpToken& TypeToken, TExpToken& ExpressionToken, const uint8_t* RecordData,
                                   int32_t LocaleID, pEvaluateFieldCallback FieldCallback, void* ClientData,
                                   TExpSourceServices* Sources = nullptr);

// True when Text ends with a run of unescaped Wildcard characters and holds
// no other unescaped one (a text made only of wildcards counts). EscapeChar
// '\0' is none.
bool HasTrailingWildcard(const std::string& Text, char Wildcard, char EscapeChar);

}  // namespace corvane
