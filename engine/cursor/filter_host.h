// TFilterHost: what filters and the filter optimiser need of their cursor.
//
// The data cursor implements it over its table, its active index and the
// B-tree: reading a physical record, the field values of a record image,
// the index definitions and the active index's key layout, and the two
// B-tree walks over an inclusive range of key images (count and collect).
// Everything filters compute (ratings, key ranges, bitmaps, counts, the
// filtered key list) is built on these calls only.
//
// Threads: called on the cursor's thread only.
#pragma once

#include <cstdint>
#include <string>

#include "engine/expression/exp_engine_functions.h"
#include "engine/expression/exp_evaluator.h"
#include "engine/expression/exp_token.h"
#include "engine/storage/data_bitmap.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/field_definition.h"
#include "engine/storage/index_header.h"
#include "engine/storage/key_encoding.h"
#include "engine/storage/locales.h"

namespace corvane {

// Outcome of reading one physical record for a filter.
enum TFilterRecordRead : uint8_t {
  frOK = 0,       // a record in use
  frDeleted = 1,  // a free (deleted) record
  frFailed = 2,   // the read reported failure (the caller retries once)
};

class TFilterHost {
 public:
  // --- Table ---
  virtual uint32_t PhysicalRecordsUsed() = 0;
  virtual uint32_t TotalRecordCount() = 0;
  virtual uint16_t PhysicalRecordSize() = 0;
  virtual int32_t FilterLocaleID() = 0;
  // The table and directory names errors of the cursor carry.
  virtual TErrorContext FilterErrorContext() = 0;
  // Reads physical record RecordNumber (1-based) into Buffer.
  // REQUIRES: Buffer holds PhysicalRecordSize() bytes.
  virtual TFilterRecordRead ReadFilterRecord(uint32_t RecordNumber, uint8_t* Buffer) = 0;
  // Releases the table read lock between parts of a long scan (nothing with
  // strict change detection).
  virtual void ReleaseFilterReadLock() = 0;
  virtual uint16_t MaxReadLockCount() { return 100; }
  virtual uint8_t FilterIndexThreshhold() { return 1; }

  // --- Fields ---
  // The physical field of that name (ignoring case) or number; nullptr when none.
  virtual const TFieldDefinition* FilterFieldByName(const std::string& FieldName) = 0;
  virtual const TFieldDefinition* FilterFieldByNumber(uint16_t FieldNum) = 0;
  // Fills FieldToken's value (resized for strings and BLOBs) and IsNull from
  // the record image; binds its DataSource when it has none.
  virtual void GetFilterFieldValue(const uint8_t* RecordBuffer, TExpToken& FieldToken) = 0;
  // Services of the evaluation walk (sub-selects, text search, custom
  // functions); nullptr behaves as unbound.
  virtual TExpSourceServices* FilterSourceServices() { return nullptr; }
  // The engine's custom functions unless a host answers otherwise.
  virtual TCustomFunctionHost* FilterCustomFunctions() { return EngineCustomFunctions(); }

  // --- Indexes ---
  // Secondary indexes 1..count exist besides the primary index 0.
  virtual uint8_t SecondaryIndexCount() = 0;
  // REQUIRES: Pos is 0..SecondaryIndexCount().
  virtual const TIndexDefinition& FilterIndexDefinition(uint8_t Pos) = 0;
  virtual uint8_t ActiveIndexPos() = 0;
  // Makes Pos (an index slot or 255 physical order) the active index
  // without positioning the cursor.
  virtual void SetActiveIndexPos(uint8_t Pos) = 0;

  // --- Full-text index ---
  // Whether the full-text index holds the words of field FieldNum.
  virtual bool TextIndexHoldsField(uint16_t /*FieldNum*/) { return false; }
  // -1 when the index cannot answer a search for Words in the field (no
  // searchable word); else the keys of the rarest word (0 without counts).
  virtual int32_t GetTextSearchOptimizationCount(uint16_t /*FieldNum*/, const std::string& /*FieldName*/,
                                                 const std::string& /*Words*/) {
    return -1;
  }
  // Bitmap (sized to the records used) := the records whose field holds
  // every searchable word of Words; false, with Bitmap unchanged, when the
  // index cannot answer.
  virtual bool TextSearchBitmap(TDataBitmap& /*Bitmap*/, uint16_t /*FieldNum*/, const std::string& /*FieldName*/,
                                const std::string& /*Words*/) {
    return false;
  }

  // --- Key images of the active index ---
  virtual const TKeyImageComparer& FilterKeyComparer() = 0;
  // Everything of Key from byte Length on: lowest / highest in index order.
  virtual void FilterSetKeyLowValues(uint8_t* Key, uint32_t Length) = 0;
  virtual void FilterSetKeyHighValues(uint8_t* Key, uint32_t Length) = 0;
  // The record's key image in the active index.
  virtual void FilterGetKeyValues(const uint8_t* RecordBuffer, uint8_t* Key) = 0;
  virtual const TLocaleCharMap& FilterCharMap() = 0;

  // --- B-tree over the active index ---
  // Keys k with Low <= k <= High over the full key size, from the lower-key
  // counts (0 when the index keeps no statistics).
  // REQUIRES: Low does not compare above High.
  virtual uint32_t CountKeysInRange(const uint8_t* Low, const uint8_t* High) = 0;
  // Sets the bit of the record of every key k with Low <= k <= High.
  // REQUIRES: as CountKeysInRange; Bitmap sized to the records used.
  virtual void SetFilterBitsInRange(const uint8_t* Low, const uint8_t* High, TDataBitmap& Bitmap) = 0;

  // --- The cursor's key range (navigation) ---
  virtual bool RangeInEffect() { return false; }
  // REQUIRES: RangeInEffect(); images of the active index.
  virtual const uint8_t* RangeBeginKey() { return nullptr; }
  virtual const uint8_t* RangeEndKey() { return nullptr; }

 protected:
  ~TFilterHost() = default;
};

// Puts back the host's active index when it leaves scope.
class TActiveIndexRestorer {
 public:
  explicit TActiveIndexRestorer(TFilterHost& Host) : FHost(Host), FPos(Host.ActiveIndexPos()) {}
  ~TActiveIndexRestorer() {
    if (FHost.ActiveIndexPos() != FPos) FHost.SetActiveIndexPos(FPos);
  }
  TActiveIndexRestorer(const TActiveIndexRestorer&) = delete;
  TActiveIndexRestorer& operator=(const TActiveIndexRestorer&) = delete;

 private:
  TFilterHost& FHost;
  uint8_t FPos;
};

}  // namespace corvane
