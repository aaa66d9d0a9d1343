// What the parser and the verifier learn of a custom function registered
// with the engine, and the lookup routine through which they ask for it.
// The engine's registry answers the lookup; a parser or verifier without a
// lookup knows no custom functions. Plain data; no state.
#pragma once

#include <cstdint>
#include <string>

namespace corvane {

struct TFunctionDefinition;  // the engine's record of a custom function

struct TCustomFunctionInfo {
  const TFunctionDefinition* Definition = nullptr;  // stored on the node
  uint8_t ResultType = 0;
  uint8_t ResultSubType = 0;
  uint8_t ParamCount = 0;  // at most 64
  // Parameter i (from 0): data type at byte 2i, subtype at byte 2i + 1.
  uint8_t ParamDefinitions[128] = {};
};

// True and Info filled when Name (any case) is a registered function.
using pCustomFunctionLookup = bool (*)(void* ClientData, const std::string& Name,
                                       TCustomFunctionInfo& Info);

}  // namespace corvane
