// The bitmap builder of the filter optimiser and the record scans.
#include <algorithm>

#include "engine/cursor/filter_optimizer.h"
#include "engine/expression/exp_tree_utils.h"
#include "engine/storage/error_catalogue.h"

namespace corvane {

namespace {

bool FilterFieldCallback(void* ClientData, const uint8_t* RecordData, TExpToken* FieldToken) {
  static_cast<TFilterHost*>(ClientData)->GetFilterFieldValue(RecordData, *FieldToken);
  return true;
}

// A NULL result, or a value shorter than two bytes, counts as false, so a condition that evaluates
// to NULL rejects the record. Either byte being nonzero means true.
bool BooleanResult(const TExpToken& Token) {
  if (Token.IsNull() || Token.ValueBufferSize() < 2) return false;
  return (Token.Value()[0] | Token.Value()[1]) != 0;
}

}  // namespace

// The result is written into the root token of Tree itself, so each call overwrites the previous
// one. RecordBuffer may be null only for a tree that references no fields.
bool TFilterOptimizer::EvaluateFilterTree(TExpToken& Tree, const uint8_t* RecordBuffer) {
  TEvaluateContext context;
  context.RecordData = RecordBuffer;
  context.ClientData = &FHost;
  context.LocaleID = FHost.FilterLocaleID();
  context.FieldCallback = FilterFieldCallback;
  context.Sources = FHost.FilterSourceServices();
  context.CustomFunctions = FHost.FilterCustomFunctions();
  EvaluateExpToken(Tree, context);
  return BooleanResult(Tree);
}

// With eoAND the bits already set are the candidates and only those records are read; with another
// operator every bit is set first and all records are read. Either way the scan only clears bits
// from there on.
void TFilterOptimizer::ScanRecordsIntoBitmap(TDataBitmap& Bitmap, const TFilterRecordTest& Test,
                                             TExpOperator UpperOperator) {
  const uint32_t size = Bitmap.BitCount();
  if (size == 0) return;
  const bool restricted = UpperOperator == eoAND;
  if (!restricted) Bitmap.SetBits();
  const uint32_t to_visit = restricted ? Bitmap.TotalBitsSet() : size;
  // Spreads the lock releases over the scan: 1000 records with a MaxReadLockCount of 100 give a
  // release after every 10th record, 50 records one after each. Both max calls keep a zero out of
  // the division and the modulo below.
  const uint32_t step = std::max<uint32_t>(1, to_visit / std::max<uint16_t>(1, FHost.MaxReadLockCount()));
  FRecordBuffer.assign(FHost.PhysicalRecordSize(), 0);
  uint32_t visited = 0;
  uint32_t n = 0;
  while (restricted ? Bitmap.NextBitSet(n) : ++n <= size) {
    TFilterRecordRead read = FHost.ReadFilterRecord(n, FRecordBuffer.data());
    // A second failure is treated like a deleted record and the bit is cleared.
    if (read == frFailed) read = FHost.ReadFilterRecord(n, FRecordBuffer.data());
    if (read != frOK) {
      Bitmap.ClearBit(n);
    } else {
      try {
        if (!Test(n, FRecordBuffer.data())) Bitmap.ClearBit(n);
      } catch (const ECorvaneEngineError& e) {
        // A record that vanishes while its condition is evaluated just fails the test; other
        // errors end the scan.
        if (e.ErrorCode != CORVANE_KEYORRECDELETED) throw;
        Bitmap.ClearBit(n);
      }
    }
    if (++visited % step == 0) FHost.ReleaseFilterReadLock();
  }
  FHost.ReleaseFilterReadLock();
}

void TFilterOptimizer::RemoveDeletedRecordsFromBitmap(TDataBitmap& Bitmap) {
  ScanRecordsIntoBitmap(Bitmap, [](uint32_t, const uint8_t*) { return true; }, eoAND);
}

// Under eoAND a condition that is true for every record removes no candidate, so the bitmap stays
// as it came.
void TFilterOptimizer::SetAllLive(TDataBitmap& Bitmap, TExpOperator UpperOperator) {
  if (UpperOperator == eoAND) return;
  Bitmap.SetBits();
  RemoveDeletedRecordsFromBitmap(Bitmap);
}

// An unknown field, or a comparison no key can satisfy, leaves the ranges empty, and
// RangesIntoBitmap then clears every bit.
void TFilterOptimizer::IndexRangeBitmap(TDataBitmap& Bitmap, TExpOperator Operator, int32_t PartialLength,
                                        const TExpToken* ConstantToken, const TExpToken& FieldToken) {
  const TFieldDefinition* d = FHost.FilterFieldByNumber(FieldToken.FieldNumber());
  TFilterKeyRanges ranges;
  if (d) SetOptimizationRange(Operator, *d, ConstantToken, PartialLength, ranges);
  RangesIntoBitmap(ranges, Bitmap);
}

// The high bound comes before the low one here, while SetBetweenRange takes the low one first.
void TFilterOptimizer::BetweenRangeBitmap(TDataBitmap& Bitmap, TExpOperator Operator, const TExpToken* HighToken,
                                          const TExpToken* LowToken, const TExpToken& FieldToken) {
  const TFieldDefinition* d = FHost.FilterFieldByNumber(FieldToken.FieldNumber());
  TFilterKeyRanges ranges;
  if (d) SetBetweenRange(Operator, *d, LowToken, HighToken, ranges);
  RangesIntoBitmap(ranges, Bitmap);
}

void TFilterOptimizer::BuildFilterBitmap(TDataBitmap& Bitmap, TExpToken* Node, TExpOperator UpperOperator) {
  if (Bitmap.BitCount() == 0 || !Node) return;
  if (!ExpTokenReferencesFields(Node)) {
    // Without fields the value is the same for every record, so one evaluation without a record
    // decides for all of them.
    if (EvaluateFilterTree(*Node, nullptr)) SetAllLive(Bitmap, UpperOperator);
    else Bitmap.ClearBits();
    return;
  }
  if (Node->OptimizeLevel() == olNone) {
    ScanRecordsIntoBitmap(
        Bitmap, [&](uint32_t, const uint8_t* record) { return EvaluateFilterTree(*Node, record); }, UpperOperator);
    return;
  }
  const TExpOperator op = Node->TokenOperator();
  if (Node->TokenType() == etUNARY) {
    TDataBitmap operand;
    operand.Assign(Bitmap);
    if (op == eoNOT) {
      // Passing eoNOT instead of eoAND keeps a scan below from testing only the candidates, since
      // the complement needs the operand's answer for the others too.
      BuildFilterBitmap(operand, Node->LeftExpToken(), eoNOT);
      operand.NotBits();
      // The complement also sets the bits of free records. With records 1 to 5, 4 deleted and the
      // operand true for 1 and 2, NotBits gives 3, 4, 5 and this leaves 3 and 5.
      RemoveDeletedRecordsFromBitmap(operand);
    } else {
      BuildFilterBitmap(operand, Node->LeftExpToken(), UpperOperator);
    }
    Bitmap.Assign(operand);
    return;
  }
  if (Node->TokenType() == etBINARY && (op == eoAND || op == eoOR)) {
    TDataBitmap left;
    left.Assign(Bitmap);
    TDataBitmap right;
    if (op == eoAND) {
      BuildFilterBitmap(left, Node->LeftExpToken(), eoAND);
      // An indexed operand replaces the bitmap without regard to the candidates, so they are
      // intersected again. The right side then starts from what the left kept: if that is records
      // 2 and 5, an unindexed right side reads two records.
      left.AndBits(Bitmap);
      right.Assign(left);
      BuildFilterBitmap(right, Node->RightExpToken(), eoAND);
      right.AndBits(left);
    } else {
      BuildFilterBitmap(left, Node->LeftExpToken(), eoOR);
      right.SetBitCount(left.BitCount());
      // The right side starts from all records, because one the left side rejected may still pass
      // here.
      right.SetBits();
      BuildFilterBitmap(right, Node->RightExpToken(), eoOR);
      right.OrBits(left);
    }
    Bitmap.Assign(right);
    return;
  }
  // An indexed condition (TEXTSEARCH, comparison, compare, IN, BETWEEN).
  TActiveIndexRestorer restore(FHost);
  TExpToken* text_column = nullptr;
  std::string words;
  TFilterKeyRanges ranges;
  if (TextSearchCondition(Node, text_column, words)) {
    // When the text index cannot answer, Bitmap is unchanged, so the scan at the end still has its
    // candidates.
    if (FHost.TextSearchBitmap(Bitmap, text_column->FieldNumber(), text_column->FieldName(), words)) return;
  } else if (ConditionRanges(Node, &ranges)) {
    RangesIntoBitmap(ranges, Bitmap);
    return;
  }
  // Rated against indexes that are no longer there: evaluate instead.
  ScanRecordsIntoBitmap(
      Bitmap, [&](uint32_t, const uint8_t* record) { return EvaluateFilterTree(*Node, record); }, UpperOperator);
}

}  // namespace corvane
