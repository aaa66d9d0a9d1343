// Branches of the function evaluation shared between the function files:
// each computes one group of built-in functions into its node.
// One thread per tree.
#pragma once

#include "engine/expression/exp_evaluator.h"

namespace corvane {

// Evaluates argument Index (raising for an absent one) and returns it.
TExpToken& EvaluatedArgument(TExpToken& Token, int32_t Index, const TEvaluateContext& Context);
// Marks the node NULL with its value zero-filled over its size.
void SetNullValue(TExpToken& Token);

bool EvaluateTextFunction(TExpToken& Token, const TEvaluateContext& Context);
bool EvaluateNumericFunction(TExpToken& Token, const TEvaluateContext& Context);
bool EvaluateDateFunction(TExpToken& Token, const TEvaluateContext& Context);
bool EvaluateSourceFunction(TExpToken& Token, const TEvaluateContext& Context);

}  // namespace corvane
