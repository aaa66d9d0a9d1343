// TCursorFilterHost: the data cursor seen by its filters. It answers every
// TFilterHost call from the cursor's table, field definitions, active
// index and B-tree; the walks over a key range use a B-tree cursor of
// their own, so the cursor's position is never moved by a filter.
//
// A separate object rather than a base of TDataCursor because several of
// the cursor's own counters carry the same names with other types. Filter
// callbacks receive it as their TFilterHost; Cursor() leads back.
//
// Threads: the cursor's thread only, under the lock of the cursor
// operation that called the filters.
#pragma once

#include <memory>

#include "engine/cursor/filter_host.h"

namespace corvane {

class TDataCursor;

class TCursorFilterHost final : public TFilterHost {
 public:
  explicit TCursorFilterHost(TDataCursor& Cursor);
  TCursorFilterHost(const TCursorFilterHost&) = delete;
  TCursorFilterHost& operator=(const TCursorFilterHost&) = delete;
  ~TCursorFilterHost();

  TDataCursor& Cursor() const { return FCursor; }

  uint32_t PhysicalRecordsUsed() override;
  uint32_t TotalRecordCount() override;
  uint16_t PhysicalRecordSize() override;
  int32_t FilterLocaleID() override;
  TErrorContext FilterErrorContext() override;
  TFilterRecordRead ReadFilterRecord(uint32_t RecordNumber, uint8_t* Buffer) override;
  // Without strict change detection the table read lock that the scan's
  // reads took is released, so that other sessions can write during a long
  // scan; with it the lock stays with the operation that called the filters.
  void ReleaseFilterReadLock() override;
  // The engine's settings.
  uint16_t MaxReadLockCount() override;
  uint8_t FilterIndexThreshhold() override;

  const TFieldDefinition* FilterFieldByName(const std::string& FieldName) override;
  const TFieldDefinition* FilterFieldByNumber(uint16_t FieldNum) override;
  // A BLOB field is read whole (a memo with its terminator).
  void GetFilterFieldValue(const uint8_t* RecordBuffer, TExpToken& FieldToken) override;

  uint8_t SecondaryIndexCount() override;
  const TIndexDefinition& FilterIndexDefinition(uint8_t Pos) override;
  uint8_t ActiveIndexPos() override;
  // Only the key state changes: the cursor's navigation tree stays.
  void SetActiveIndexPos(uint8_t Pos) override;

  const TKeyImageComparer& FilterKeyComparer() override;
  void FilterSetKeyLowValues(uint8_t* Key, uint32_t Length) override;
  void FilterSetKeyHighValues(uint8_t* Key, uint32_t Length) override;
  void FilterGetKeyValues(const uint8_t* RecordBuffer, uint8_t* Key) override;
  const TLocaleCharMap& FilterCharMap() override;

  uint32_t CountKeysInRange(const uint8_t* Low, const uint8_t* High) override;
  void SetFilterBitsInRange(const uint8_t* Low, const uint8_t* High, TDataBitmap& Bitmap) override;

  bool TextIndexHoldsField(uint16_t FieldNum) override;
  int32_t GetTextSearchOptimizationCount(uint16_t FieldNum, const std::string& FieldName,
                                         const std::string& Words) override;
  bool TextSearchBitmap(TDataBitmap& Bitmap, uint16_t FieldNum, const std::string& FieldName,
                        const std::string& Words) override;

  // TEXTSEARCH and TEXTOCCURS of a filter go to the cursor's full-text
  // word lists; LASTAUTOINC is the cursor's last auto-increment value.
  TExpSourceServices* FilterSourceServices() override;

  bool RangeInEffect() override;
  const uint8_t* RangeBeginKey() override;
  const uint8_t* RangeEndKey() override;

 private:
  TDataCursor& FCursor;
  std::unique_ptr<TExpSourceServices> FServices;
};

}  // namespace corvane
