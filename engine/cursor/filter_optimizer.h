// TFilterOptimizer rates filter trees against the indexes of a cursor's
// table and turns rated trees into bitmaps of matching physical records.
//
// Rating (GetExpressionOptimizeLevel) marks every node olFull when an index
// answers it completely, olPartial when indexes only narrow it and olNone
// otherwise, and with costs estimates the keys touched and the bytes read.
// RewriteExpression moves the cheapest condition of an AND chain to the
// front. BuildFilterBitmap answers indexed conditions from key ranges of
// the B-tree, AND, OR and NOT with bitmap algebra, and evaluates the rest
// record by record over the records still possible.
//
// A comparison with NULL answers on the index path exactly what the
// evaluator answers without an index: an ordering comparison of a non-text
// column with NULL matches nothing, whether > or >=.
//
// Everything goes through the TFilterHost; the active index is put back
// after each operation. Threads: the cursor's thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/cursor/filter_host.h"
#include "engine/expression/exp_token.h"
#include "engine/storage/data_bitmap.h"

namespace corvane {

// A key image of the active index, sized to its key.
using TFilterKeyImage = std::vector<uint8_t>;

// Key ranges that together select the records of one condition: the
// records of the Include ranges (or of every key of the index when All),
// less the records of the Exclude ranges. Inclusive bounds in index order.
struct TFilterKeyRange {
  TFilterKeyImage Low;
  TFilterKeyImage High;
};
struct TFilterKeyRanges {
  bool All = false;
  std::vector<TFilterKeyRange> Include;
  std::vector<TFilterKeyRange> Exclude;
};

// Decides one record for a record scan: true keeps it.
using TFilterRecordTest = std::function<bool(uint32_t RecordNumber, const uint8_t* RecordBuffer)>;

class TFilterOptimizer {
 public:
  explicit TFilterOptimizer(TFilterHost& Host) : FHost(Host) {}

  static TOptimizeLevel EvaluateAndOptimizeLevels(TOptimizeLevel LeftLevel, TOptimizeLevel RightLevel);
  static TOptimizeLevel EvaluateOrOptimizeLevels(TOptimizeLevel LeftLevel, TOptimizeLevel RightLevel);
  // The better of two rated conditions.
  static TExpToken* CompareCosts(TExpToken* LeftToken, TExpToken* RightToken, bool UseCosts);

  // Rates Tree and every node below; returns the root's level.
  TOptimizeLevel GetExpressionOptimizeLevel(TExpToken* Tree, bool CalculateCosts);
  // Reorders AND chains so that the cheapest condition comes first; true
  // when anything moved.
  bool RewriteExpression(TExpToken* Tree, bool UseCosts);
  TExpToken* GetSmallestCost(TExpToken* UpperToken, TExpToken* NextToken, bool UseCosts);

  // Makes the best index whose first key field is FieldNum the active one.
  bool ChangeToIndexForFields(uint16_t FieldNum, bool IsCaseInsensitive, bool AnyIndex);
  // Keys of the active index that Operator with Constant (nullptr or NULL
  // for NULL) selects on FieldToken's column.
  uint32_t GetOptimizationCount(TExpOperator Operator, const TExpToken& FieldToken, const TExpToken* ConstantToken,
                                int32_t PartialLength);
  // Cost of reading Count keys of the active index.
  int64_t IndexCost(uint32_t Count);

  // Turns the rated node into Bitmap. UpperOperator eoAND: Bitmap holds the
  // records still possible.
  void BuildFilterBitmap(TDataBitmap& Bitmap, TExpToken* Node, TExpOperator UpperOperator);
  void IndexRangeBitmap(TDataBitmap& Bitmap, TExpOperator Operator, int32_t PartialLength,
                        const TExpToken* ConstantToken, const TExpToken& FieldToken);
  void BetweenRangeBitmap(TDataBitmap& Bitmap, TExpOperator Operator, const TExpToken* HighToken,
                          const TExpToken* LowToken, const TExpToken& FieldToken);

  // Record scans. UpperOperator eoAND visits only the set bits; otherwise
  // every record is visited. Deleted records are cleared; a record changed
  // by another session meanwhile (8708) is left out.
  void ScanRecordsIntoBitmap(TDataBitmap& Bitmap, const TFilterRecordTest& Test, TExpOperator UpperOperator);
  void RemoveDeletedRecordsFromBitmap(TDataBitmap& Bitmap);

  // --- Key ranges of the active index ---
  // Clears Bitmap, then sets the records of the keys Low..High.
  void ScanKeyRangeIntoBitmap(const uint8_t* Low, const uint8_t* High, TDataBitmap& Bitmap);
  uint32_t CountKeysInRange(const uint8_t* Low, const uint8_t* High);
  // The key ranges of Operator (=, <>, >, <, >=, <=) with Constant on
  // Field's column in the active index; false when nothing can match.
  bool SetOptimizationRange(TExpOperator Operator, const TFieldDefinition& Field, const TExpToken* Constant,
                            int32_t PartialLength, TFilterKeyRanges& Ranges);
  // The ranges of [NOT] BETWEEN Low AND High.
  bool SetBetweenRange(TExpOperator Operator, const TFieldDefinition& Field, const TExpToken* LowToken,
                       const TExpToken* HighToken, TFilterKeyRanges& Ranges);
  uint32_t CountRanges(const TFilterKeyRanges& Ranges);
  void RangesIntoBitmap(const TFilterKeyRanges& Ranges, TDataBitmap& Bitmap);
  // Every key field at its lowest / highest in index order.
  void SetLowestKey(uint8_t* Key);
  void SetHighestKey(uint8_t* Key);

  // Evaluates a filter tree on a record; false for a NULL result.
  bool EvaluateFilterTree(TExpToken& Tree, const uint8_t* RecordBuffer);

 private:
  struct TIndexedColumn {
    TExpToken* Field = nullptr;
    const TFieldDefinition* Definition = nullptr;
    bool FoldForm = false;  // UPPER or LOWER of the column
  };

  // Left is a column (or, when AllowFold, UPPER/LOWER of one) that an index
  // key can hold.
  bool FindIndexedColumn(TExpToken* Left, bool AllowFold, TIndexedColumn& Column);
  bool FirstKeyFieldDescending();
  bool ConstantFitsColumn(const TExpToken* Constant, const TFieldDefinition& Field, TExpOperator Operator) const;
  // Bytes of a key image of the active index (room for Field's key bytes).
  uint32_t KeyImageSize(const TFieldDefinition* Field);
  // Flag byte (1 value, 0 NULL) and the field's key bytes, the rest zero.
  TFilterKeyImage BuildConstantKeyImage(const TFieldDefinition& Field, const TExpToken* Constant);
  // Low..High over the first SignificantLength bytes of Image.
  TFilterKeyRange PrefixRange(const TFilterKeyImage& Image, uint32_t SignificantLength);
  TFilterKeyRange WholeIndexRange(bool PresentOnly);
  void SetAllLive(TDataBitmap& Bitmap, TExpOperator UpperOperator);
  void RateComparison(TExpToken* Node, bool CalculateCosts);
  void RateExtBinary(TExpToken* Node, bool CalculateCosts);
  void RateAndOr(TExpToken* Node, bool CalculateCosts);
  // TEXTSEARCH(words IN column) = TRUE (or <> FALSE) with constant words
  // on a column of the full-text index.
  bool TextSearchCondition(TExpToken* Node, TExpToken*& Column, std::string& Words);
  // True when an index answers the condition (the index then active);
  // fills Ranges, when given, with the condition's ranges.
  bool ConditionRanges(TExpToken* Node, TFilterKeyRanges* Ranges);

  TFilterHost& FHost;
  std::vector<uint8_t> FRecordBuffer;
};

}  // namespace corvane
