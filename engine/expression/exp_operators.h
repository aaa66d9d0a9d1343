// The operators of expressions over already computed operand nodes:
// comparisons, AND, OR, arithmetic, unary NOT, minus and plus, and the
// text comparison of compare nodes (partial length, case flag).
//
// NULL follows the dialect: NULL = NULL is true, one NULL operand makes =
// false and <> true; ordering comparisons of two texts treat a NULL text as
// empty; arithmetic with a NULL operand is NULL, except that + of two texts
// concatenates; a zero divisor makes / and MOD NULL. Integer arithmetic
// wraps in 32 bits (64 with a large integer) without undefined behaviour.
// BCD values are computed as currency counts (1/10000), products and
// quotients rounded to the nearest, ties to even.
//
// Results are written into Result, whose type, size and decimals the type
// verifier has set; a pair of types the verifier does not admit leaves the
// result as it was. One thread per tree; nothing here allocates except the
// growth of a concatenation result.
#pragma once

#include <cstdint>

#include "engine/expression/exp_token.h"

namespace corvane {

// Only the low 7 bits of Operator are used.
void EvaluateBinaryOperator(TExpOperator Operator, TExpToken& Left, TExpToken& Right, int32_t LocaleID,
                            TExpToken& Result);
void EvaluateUnaryOperator(TExpOperator Operator, TExpToken& Operand, TExpToken& Result);
// = and <> between texts under LocaleID; PartialLength 0 compares whole texts.
void EvaluateStringComparison(TExpOperator Operator, int32_t PartialLength, bool CaseInsensitive,
                              int32_t LocaleID, TExpToken& Result, TExpToken& Right, TExpToken& Left);

// Compares two non-NULL operands (texts case-sensitively under LocaleID)
// into Sign (-1, 0, 1). Byte and boolean pairs are compared only when
// EqualityOnly is set (they know = and <> only). False when the pair is not
// compared; Sign is then left as it was.
bool CompareExpValues(TExpToken& Left, TExpToken& Right, int32_t LocaleID, bool EqualityOnly, int& Sign);

}  // namespace corvane
