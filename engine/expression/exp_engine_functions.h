// The engine's custom functions as the evaluator reaches them: the
// definitions the get-functions hook registered and the function hook of
// TEngineHooks. Filters and SQL put EngineCustomFunctions() into their
// evaluation context.
//
// Threads: as the hooks themselves (engine_hooks.h).
#pragma once

#include "engine/expression/custom_function_info.h"
#include "engine/expression/exp_evaluator.h"
#include "engine/storage/engine_hooks.h"

namespace corvane {

class TEngineCustomFunctions : public TCustomFunctionHost {
 public:
  // Without hooks, those of the process's engine at each call.
  explicit TEngineCustomFunctions(TEngineHooks* Hooks = nullptr) : FHooks(Hooks) {}

  const TFunctionDefinition* GetFunctionDefinitionByName(const std::string& Name) override;
  // The hook receives the array of parameter definitions and frees nothing;
  // its result buffer (std::malloc) is released here.
  void CustomFunction(const std::string& FunctionName, uint16_t InParamCount,
                      const TCustomParamDefinitions& InParamDefinitions, const uint8_t* InRecordBuffer,
                      uint8_t ResultDataType, uint8_t ResultSubType, int32_t& ResultSize,
                      uint8_t*& ResultBuffer) override;
  void FreeResultBuffer(uint8_t* ResultBuffer) override;

 private:
  TEngineHooks& Hooks() const;
  TEngineHooks* FHooks;
};

// The custom functions of the process's engine (CurrentDataEngine()).
TCustomFunctionHost* EngineCustomFunctions();

// The parser's and verifier's lookup of the functions the process's engine
// registered (ClientData unused).
bool EngineCustomFunctionLookup(void* ClientData, const std::string& Name, TCustomFunctionInfo& Info);

}  // namespace corvane
