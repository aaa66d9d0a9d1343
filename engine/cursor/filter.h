// TFilter: one filter of a cursor, an expression (a rated filter tree) or a
// caller's callback, with the bitmap of the physical records it accepts.
//
// Filters are made, activated and dropped by their cursor's TFilterList;
// the bitmap is built on activation and kept current record by record
// through UpdateRecord, VerifyRecord and DeleteRecord. Threads: the
// cursor's thread only.
#pragma once

#include <cstdint>
#include <string>

#include "engine/cursor/filter_host.h"
#include "engine/expression/exp_token.h"
#include "engine/storage/data_bitmap.h"
#include "engine/storage/handle_objects.h"

namespace corvane {

// A callback filter: true keeps the record.
using pFilterFunction = bool (*)(void* ClientData, TFilterHost* Cursor, uint32_t RecordSize,
                                 const uint8_t* RecordBuffer, uint32_t RecordNum);

class TFilter : public THandleObject {
 public:
  // Takes the tree (freed on destruction when FreeTokens) or the callback.
  TFilter(TFilterHost& Owner, const std::string& Expression, TExpToken* NextToken, bool FreeTokens,
          bool UseExisting, bool CalculateCosts, void* ClientFilterData, pFilterFunction CallbackFilterFunction);
  ~TFilter() override;

  // Rates the tree, rewrites its AND chains, rates again when rewritten.
  void SetOptimizeLevel();
  void Activate() { FIsActive = true; }
  void Deactivate() { FIsActive = false; }
  // Builds the bitmap; UpperOperator eoAND when it already holds the records
  // still possible.
  void Update(TExpOperator UpperOperator);
  // Sets the record's bit and clears it again when the record fails.
  bool VerifyRecord(uint32_t RecordToVerify, const uint8_t* RecordBuffer);
  void UpdateRecord(uint32_t RecordToUpdate, const uint8_t* RecordBuffer) { VerifyRecord(RecordToUpdate, RecordBuffer); }
  void DeleteRecord(uint32_t RecordDeleted) { FFilterBitmap.ClearBit(RecordDeleted); }
  // Recomputes the constants bound to parameters from the given record.
  void ResetFilterExpression(const uint8_t* RecordBuffer, void* ClientData, pEvaluateFieldCallback FieldCallback,
                             int32_t LocaleID, TExpSourceServices* Sources = nullptr);

  bool IsCallbackFilter() const { return FIsCallbackFilter; }
  bool IsActive() const { return FIsActive; }
  TOptimizeLevel OptimizeLevel() const { return FOptimizeLevel; }
  bool UseExistingBitmaps() const { return FUseExistingBitmaps; }
  const std::string& FilterExpr() const { return FFilterExpr; }
  TExpToken* FilterTokens() const { return FFilterTokens; }
  TDataBitmap& FilterBitmap() { return FFilterBitmap; }
  const TDataBitmap& FilterBitmap() const { return FFilterBitmap; }
  bool Rewritten() const { return FRewritten; }
  bool Costs() const { return FCosts; }
  void* ClientData() const { return FClientData; }
  void SetClientData(void* Value) { FClientData = Value; }
  pFilterFunction CallbackFunction() const { return FCallbackFunction; }
  int32_t RemoteID() const { return FRemoteID; }
  // A remote cursor's filter: the peer's handle and its rating.
  void SetRemote(int32_t RemoteID, TOptimizeLevel Level) {
    FRemoteID = RemoteID;
    FOptimizeLevel = Level;
  }

 private:
  bool VerifyRecordAgainstFilter(const uint8_t* RecordBuffer, uint32_t RecordNumber);

  TFilterHost& FDataCursor;
  bool FFreeFilterTokens;
  std::string FFilterExpr;
  TExpToken* FFilterTokens;
  void* FClientData;
  pFilterFunction FCallbackFunction;
  TDataBitmap FFilterBitmap;
  bool FIsActive = false;
  bool FIsCallbackFilter;
  TOptimizeLevel FOptimizeLevel = olNone;
  bool FUseExistingBitmaps;
  int32_t FRemoteID = 0;
  bool FRewritten = false;
  bool FCosts;
};

}  // namespace corvane
