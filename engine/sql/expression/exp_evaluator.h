// The evaluation walk of expression trees: computes a verified TExpToken
// tree against one record, leaving every intermediate result in the nodes.
// Filters evaluate their condition per record through it; the SQL executor
// its select lists, conditions, SET values and defaults.
//
// Everything the walk needs from outside arrives in TEvaluateContext: the
// record, the field callback that fills column nodes from it, the locale of
// text comparisons, and the services of the layers above (sub-select
// results, text search and auto-increment values of bound sources, the
// engine's custom-function hook). A service left absent behaves as unbound:
// TEXTSEARCH is false, TEXTOCCURS and LASTAUTOINC 0, a custom function NULL,
// and a sub-select IN raises, as no query can be reached.
//
// A tree is evaluated by one thread at a time; separate trees may be
// evaluated concurrently as far as the callbacks and services allow.
// Exceptions of the field callback and the services pass through unchanged.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/sql/expression/exp_token.h"

namespace corvane {

struct TFieldDefinition;

// Fills FieldToken's value from the record (resizing it for strings and
// BLOBs), sets its IsNull and may bind its DataSource. The result is ignored.
using pEvaluateFieldCallback = bool (*)(void* ClientData, const uint8_t* RecordData, TExpToken* FieldToken);

// What the walk asks of the query engine and the cursors. Implemented by the
// SQL layer (queries) and the filter code (cursors).
class TExpSourceServices {
 public:
  virtual ~TExpSourceServices() = default;
  // Filters the sub-query's result for the current values of the outer row
  // (the sub-select IN node SubSelectInToken; SubQuery is the SourceObject
  // of its argument 1) and tells whether the result then holds a record.
  virtual bool SubSelectHasRecords(TExpToken& SubSelectInToken, void* SubQuery) = 0;
  // The table name of a bound source (a query's source table or a cursor);
  // "" when unknown. Names the parameters of custom functions.
  virtual std::string SourceTableName(void* DataSource) = 0;
  // Full-text search of the cursor of DataSource for Words in the column
  // value; Bound false when DataSource is neither a source table nor a cursor.
  virtual bool TextSearch(void* DataSource, uint16_t FieldNumber, const std::string& FieldName,
                          const std::string& ColumnValue, const std::string& Words, bool& Bound) = 0;
  virtual int32_t TextOccurs(void* DataSource, uint16_t FieldNumber, const std::string& FieldName,
                             const std::string& ColumnValue, const std::string& Words, bool& Bound) = 0;
  // The last auto-increment value given out by the cursor of DataSource; 0
  // when unbound.
  virtual int32_t LastAutoIncValue(void* DataSource) = 0;
};

// Opaque definition of a custom function registered with the engine.
struct TFunctionDefinition;

// Slots of the parameter-definition array handed to the custom-function hook.
inline constexpr int kCustomParamSlots = 1024;
using TCustomParamDefinitions = std::array<TFieldDefinition*, kCustomParamSlots>;

// The engine's custom functions: the registry lookup and the hook.
class TCustomFunctionHost {
 public:
  virtual ~TCustomFunctionHost() = default;
  // The first definition named Name ignoring case, or nullptr.
  virtual const TFunctionDefinition* GetFunctionDefinitionByName(const std::string& Name) = 0;
  // Calls the hook (when one is installed) with the upper-case name, the
  // parameter definitions and buffer and the wanted result type. No result
  // leaves ResultBuffer nullptr; otherwise it is released with
  // FreeResultBuffer. May throw: the evaluator turns that into NULL.
  virtual void CustomFunction(const std::string& FunctionName, uint16_t InParamCount,
                              const TCustomParamDefinitions& InParamDefinitions, const uint8_t* InRecordBuffer,
                              uint8_t ResultDataType, uint8_t ResultSubType, int32_t& ResultSize,
                              uint8_t*& ResultBuffer) = 0;
  virtual void FreeResultBuffer(uint8_t* ResultBuffer) = 0;
};

struct TEvaluateContext {
  const uint8_t* RecordData = nullptr;  // the current record, may be absent
  void* ClientData = nullptr;           // handed to the field callback
  int32_t LocaleID = 0;                 // text comparison, case folding, LIKE
  pEvaluateFieldCallback FieldCallback = nullptr;
  TExpSourceServices* Sources = nullptr;
  TCustomFunctionHost* CustomFunctions = nullptr;
};

// Computes Token and every node below it that the walk reaches.
void EvaluateExpToken(TExpToken& Token, const TEvaluateContext& Context);
// The same without services.
void EvaluateExpToken(TExpToken& Token, const uint8_t* RecordData, void* ClientData, int32_t LocaleID,
                      pEvaluateFieldCallback FieldCallback);

// The function branch of the walk.
void EvaluateFunction(TExpToken& Token, const TEvaluateContext& Context);
// EXTRACT of the part named by Function's operator from Argument's value.
void EvaluateExtract(TExpToken& Argument, TExpToken& Function);
void EvaluateCustomFunction(TExpToken& Token, const TEvaluateContext& Context);
// SUM, RUNSUM, AVG, STDDEV, MIN, MAX, COUNT, LIST in any case; eoNOTDEFINED
// for any other name.
TExpOperator AggregateOperatorByName(const std::string& Name);

// Raises the engine error of a failed floating-point operation (an invalid
// argument, an overflow): 11950 "SQL execution error - Invalid floating
// point operation".
[[noreturn]] void RaiseFloatingPointError();
// Raises 11950 "SQL execution error - Integer overflow" for a sum,
// difference or product of integers that leaves its width.
[[noreturn]] void RaiseIntegerOverflowError();

}  // namespace corvane
