// Operations on whole expression trees shared by the filter code, the
// filter optimiser and the SQL engine: small structural edits used when
// conditions are reordered, predicates over trees, the SQL text of a tree
// and structural comparison. Ownership, copy and free are in
// exp_token_tree.h, packing in exp_pack.h.
//
// Nothing here locks; a tree is used by one thread at a time.
#pragma once

#include <string>

#include "engine/expression/exp_token.h"

namespace corvane {

// Exchanges the left and right operands; returns Node.
TExpToken* SwapExpTokenOperands(TExpToken* Node);
// >, <, >=, <= become <, >, <=, >=; = and <> stay.
TExpToken* MirrorComparisonOperator(TExpToken* Node);
// Mirrors the operator and swaps the operands (5 < x becomes x > 5).
TExpToken* MirrorComparisonToken(TExpToken* Node);
// Exchanges the places of two nodes in their parents (found through
// UpperExpToken), and their UpperExpToken links.
void ExchangeExpTokens(TExpToken* A, TExpToken* B);
// Tree := Condition when absent, else a new AND node (Tree AND Condition).
// The tree takes ownership of Condition.
void AppendAndCondition(TExpToken*& Tree, TExpToken* Condition);

bool ExpTokenReferencesFields(const TExpToken* Tree);
// A field outside the arguments of SUM, RUNSUM, COUNT, MIN, MAX, AVG, STDDEV, LIST.
bool ExpTokenReferencesOutsideAggregates(const TExpToken* Tree);
bool ExpTokenContainsNot(const TExpToken* Tree);
bool ExpTokenContainsConstants(const TExpToken* Tree);
bool ExpTokenContainsTextSearch(const TExpToken* Tree);
bool ExpTokenContainsAggregates(const TExpToken* Tree);
bool IsAggregateOperator(TExpOperator Operator);
// The first field node (unary operand, left before right, arguments in
// order), or nullptr.
TExpToken* FirstFieldToken(TExpToken* Tree);
// The node of the subtree standing last in the source text (by line, then column).
TExpToken* LastSourceToken(TExpToken* Tree);

// SQL text of a tree, built from the nodes' literals.
void ExpTokenToText(const TExpToken* Tree, std::string& Text);
std::string ExpTokenToText(const TExpToken* Tree);

// Structural equality: same shape and TExpToken::Compare of every node pair.
bool SameExpTokenTrees(const TExpToken* A, const TExpToken* B);

}  // namespace corvane
