// TFilterList: the filters of one cursor and the state they share: the
// handles, the ordered list, the combined filter bitmap and count, the
// range bitmap and the filtered key list (the sorted key images of the
// passing records when few pass).
//
// The data cursor owns one and forwards AddFilter, FindFilter, DropFilter,
// ActivateFilter, DeactivateFilter and ResetFilter to it, and calls the
// Refresh* entry points after its record operations. The cursor's own
// duties stay with it: the change check around these calls
// (CheckTableChanges ... ReadUnlockTable), the range bounds and the
// repositioning afterwards. Threads: the cursor's thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/cursor/filter.h"
#include "engine/cursor/filter_host.h"
#include "engine/expression/expression_parser.h"
#include "engine/expression/expression_verifier.h"
#include "engine/storage/data_bitmap.h"
#include "engine/storage/handle_objects.h"

namespace corvane {

class TFilterList {
 public:
  static constexpr uint32_t kMaxFilters = 64;

  explicit TFilterList(TFilterHost& Host);
  ~TFilterList();
  TFilterList(const TFilterList&) = delete;
  TFilterList& operator=(const TFilterList&) = delete;

  // A remote cursor's peer takes the filter's tree (nullptr for a
  // callback filter) and answers its handle and rating.
  using TRemoteRegistration = std::function<std::pair<int32_t, TOptimizeLevel>(TExpToken* Tree)>;

  // An inactive filter from the text (FilterExpr not nullptr), the ready
  // tree NextToken, or the callback, rated (by Register when given) and
  // placed in the list. Raises 9482 for a 65th filter and 10051 for a text
  // that does not parse, does not verify or is not boolean, and when
  // nothing is given.
  int32_t AddFilter(void* ClientData, const char* FilterExpr, TExpToken* NextToken, bool FreeTokens,
                    pFilterFunction FilterCallBack, bool UseExisting, bool CalculateCosts, bool CaseInsensitive,
                    bool NoPartialMatch, const TRemoteRegistration& Register = {});
  // Raises 10050 for an unknown handle.
  TFilter* FindFilter(int32_t FilterHandle);
  // Handle 0: every filter.
  void DropFilter(int32_t FilterHandle);
  // Without the rebuilds (a remote cursor's peer keeps the bitmaps):
  // the filter (0: every one) removed, or marked (in)active.
  void RemoveFilter(int32_t FilterHandle);
  void MarkActive(int32_t FilterHandle, bool Active);
  void SetFilterExecutionTime(double Seconds) { FFilterExecutionTime = Seconds; }
  // REQUIRES for these and the refreshes: the caller holds the change check.
  void ActivateFilter(int32_t FilterHandle);
  void DeactivateFilter(int32_t FilterHandle);
  void ResetFilter(int32_t FilterHandle, const uint8_t* RecordBuffer, void* ClientData,
                   pEvaluateFieldCallback FieldCallback, int32_t LocaleID, TExpSourceServices* Sources = nullptr);
  TOptimizeLevel FilterOptimizeLevel() const;

  // --- Bitmaps ---
  void UpdateFilterBitmap(TFilter& Filter);
  void UpdateAllFilterBitmaps();
  void UpdateFilterRecordCount();
  void BuildFilterKeys();

  // --- Entry points of the record operations and navigation ---
  void RefreshRangeAndFilters();
  // After an append (OldRecordBuffer nullptr) or a modify of RecordUpdated.
  void RefreshRangeAndFilterUpdate(uint32_t RecordUpdated, const uint8_t* RecordBuffer,
                                   const uint8_t* OldRecordBuffer);
  void RefreshRangeAndFilterDelete(uint32_t RecordDeleted, const uint8_t* RecordBuffer);
  // RecordBuffer nullptr: the record is deleted.
  bool RecordPassesRangeAndFilters(uint32_t RecordNumber, const uint8_t* RecordBuffer);

  // --- State ---
  bool FiltersInEffect() const;
  const std::vector<std::unique_ptr<TFilter>>& Filters() const { return FFilters; }
  const TDataBitmap& FilterBitmap() const { return FFilterBitmap; }
  const TDataBitmap& RangeBitmap() const { return FRangeBitmap; }
  uint32_t FilterRecordCount() const { return FFilterRecordCount; }
  // Key images of the passing records in index order (empty unless built).
  const std::vector<std::vector<uint8_t>>& FilterKeys() const { return FFilterKeys; }
  uint8_t FilterKeyIndexPos() const { return FFilterKeyIndexPos; }
  int32_t FilterKeyPos() const { return FFilterKeyPos; }
  void SetFilterKeyPos(int32_t v) { FFilterKeyPos = v; }
  double FilterExecutionTime() const { return FFilterExecutionTime; }

 private:
  TExpToken* ParseFilterText(const char* FilterExpr, bool CaseInsensitive, bool NoPartialMatch);
  [[noreturn]] void RaiseFilterError(uint16_t Code, const std::string& Message = "") const;
  bool AnyActiveFilter() const;
  void BuildRangeBitmap();
  bool KeyInRange(const uint8_t* RecordBuffer);
  void UpdateFilterKey(uint32_t RecordNumber, const uint8_t* RecordBuffer, const uint8_t* OldRecordBuffer);
  void DeleteFilterKey(const uint8_t* RecordBuffer);
  // Position of the key image in the filtered key list, or where it goes.
  size_t FilterKeyPlace(const uint8_t* Key, bool& Found) const;
  void TimedBitmapBuild(TFilter* Filter);

  TFilterHost& FHost;
  TExpressionParser FFilterExpressionParser;
  TExpressionVerifier FFilterExpressionVerifier;
  THandleObjects FFilterHandles;
  std::vector<std::unique_ptr<TFilter>> FFilters;
  TDataBitmap FFilterBitmap;
  uint32_t FFilterRecordCount = 0;
  std::vector<std::vector<uint8_t>> FFilterKeys;
  uint8_t FFilterKeyIndexPos = 0;
  int32_t FFilterKeyPos = 0;
  double FFilterExecutionTime = 0;
  TDataBitmap FRangeBitmap;
  std::vector<uint8_t> FRecordBuffer;
};

}  // namespace corvane
