/*
 * Connects the expression evaluator, the parser and the verifier to the custom functions
 * registered with the engine's hooks. A function is first looked up by name, as the engine's own
 * record or copied into a TCustomFunctionInfo; the evaluator then runs it through CustomFunction
 * and returns the result buffer to FreeResultBuffer.
 */
#include "engine/expression/exp_engine_functions.h"

#include <cstdlib>
#include <cstring>

#include "engine/storage/corvane_engine_instance.h"
#include "engine/storage/data_engine.h"

namespace corvane {

TEngineHooks& TEngineCustomFunctions::Hooks() const { return FHooks ? *FHooks : CurrentDataEngine()->Hooks(); }

const TFunctionDefinition* TEngineCustomFunctions::GetFunctionDefinitionByName(const std::string& Name) {
  return Hooks().GetFunctionDefinitionByName(Name);
}

void TEngineCustomFunctions::CustomFunction(const std::string& FunctionName, uint16_t InParamCount,
                                            const TCustomParamDefinitions& InParamDefinitions,
                                            const uint8_t* InRecordBuffer, uint8_t ResultDataType,
                                            uint8_t ResultSubType, int32_t& ResultSize, uint8_t*& ResultBuffer) {
  void* result = nullptr;
  // Cleared before the call so that a hook that throws leaves the caller a null pointer and
  // nothing to free.
  ResultBuffer = nullptr;
  Hooks().CustomFunction(FunctionName, InParamCount, InParamDefinitions.data(), InRecordBuffer, ResultDataType,
                        ResultSubType, ResultSize, result);
  ResultBuffer = static_cast<uint8_t*>(result);
}

void TEngineCustomFunctions::FreeResultBuffer(uint8_t* ResultBuffer) { std::free(ResultBuffer); }

bool EngineCustomFunctionLookup(void* /*ClientData*/, const std::string& Name, TCustomFunctionInfo& Info) {
  const TFunctionDefinition* d = CurrentDataEngine()->Hooks().GetFunctionDefinitionByName(Name);
  if (d == nullptr) return false;
  Info.Definition = d;
  Info.ResultType = d->ResultType;
  Info.ResultSubType = d->ResultSubType;
  Info.ParamCount = d->ParamCount;
  // Copies the full 128 bytes whatever ParamCount is; with 2 parameters only bytes 0 to 3 carry
  // meaning.
  std::memcpy(Info.ParamDefinitions, d->ParamDefinitions, sizeof Info.ParamDefinitions);
  return true;
}

TCustomFunctionHost* EngineCustomFunctions() {
  // Built on the first call and owned here; callers must not delete it.
  static TEngineCustomFunctions functions;
  return &functions;
}

}  // namespace corvane
