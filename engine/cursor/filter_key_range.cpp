// Key ranges of the filter optimiser over the active index.
//
// Every condition becomes inclusive ranges of key images: = the keys whose
// leading bytes match, >= and <= a range open at one end, > and < the same
// range less the keys equal to the constant, <> every key less those equal.
// Working with "less the equal keys" instead of stepping a key image to its
// neighbour keeps the ranges exact under any key order, locales included.
#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/cursor/filter_optimizer.h"
#include "engine/storage/field_value.h"

namespace corvane {

namespace {

bool IsOrdering(TExpOperator Op) { return Op == eoGT || Op == eoLT || Op == eoGE || Op == eoLE; }

// A NULL constant that the evaluator compares as a text (typed text, met by
// a text column).
bool NullText(const TFieldDefinition& Field, const TExpToken* Constant) {
  return Field.DataType == dtString && Constant && Constant->DataType() == dtString;
}

TExpOperator Reversed(TExpOperator Op) {
  switch (Op) {
    case eoGT: return eoLT;
    case eoLT: return eoGT;
    case eoGE: return eoLE;
    case eoLE: return eoGE;
    default: return Op;
  }
}

}  // namespace

void TFilterOptimizer::SetLowestKey(uint8_t* Key) { FHost.FilterSetKeyLowValues(Key, 0); }
void TFilterOptimizer::SetHighestKey(uint8_t* Key) { FHost.FilterSetKeyHighValues(Key, 0); }

uint32_t TFilterOptimizer::KeyImageSize(const TFieldDefinition* Field) {
  uint32_t size = FHost.FilterKeyComparer().FullKeySize();
  // The flag byte, the field's key bytes and a NUL after a text.
  if (Field) size = std::max(size, uint32_t(FieldKeySize(*Field)) + 2u);
  return std::max(size, 1u);
}

TFilterKeyImage TFilterOptimizer::BuildConstantKeyImage(const TFieldDefinition& Field, const TExpToken* Constant) {
  TFilterKeyImage key(KeyImageSize(&Field), 0);
  if (!Constant || Constant->IsNull()) return key;
  const TIndexDefinition& d = FHost.FilterIndexDefinition(FHost.ActiveIndexPos());
  key[0] = 1;
  FieldValueToKey(Field, Constant->Value(), key.data(), FHost.FilterLocaleID(), d.KeyCaseInsensitive);
  return key;
}

TFilterKeyRange TFilterOptimizer::PrefixRange(const TFilterKeyImage& Image, uint32_t SignificantLength) {
  TFilterKeyRange r{Image, Image};
  FHost.FilterSetKeyLowValues(r.Low.data(), SignificantLength);
  FHost.FilterSetKeyHighValues(r.High.data(), SignificantLength);
  return r;
}

TFilterKeyRange TFilterOptimizer::WholeIndexRange(bool PresentOnly) {
  const uint32_t size = KeyImageSize(nullptr);
  TFilterKeyRange r{TFilterKeyImage(size, 0), TFilterKeyImage(size, 0)};
  SetLowestKey(r.Low.data());
  SetHighestKey(r.High.data());
  if (PresentOnly) {
    // Flag 1 and everything after it at its end: the first and the last
    // present value of the first key field.
    r.Low[0] = 1;
    r.High[0] = 1;
    FHost.FilterSetKeyLowValues(r.Low.data(), 1);
    FHost.FilterSetKeyHighValues(r.High.data(), 1);
  }
  return r;
}

bool TFilterOptimizer::SetOptimizationRange(TExpOperator Operator, const TFieldDefinition& Field,
                                            const TExpToken* Constant, int32_t PartialLength,
                                            TFilterKeyRanges& Ranges) {
  Ranges = TFilterKeyRanges();
  const bool text = Field.DataType == dtString;
  const bool is_null = !Constant || Constant->IsNull();
  // The evaluator: an ordering comparison with NULL is false (>= and <=
  // included) unless both sides are texts; then a NULL text counts as the
  // empty text, below every other.
  if (is_null && IsOrdering(Operator) && (!NullText(Field, Constant) || Operator == eoLT)) return false;
  const uint32_t significant =
      is_null ? 1u : PartialLength > 0 ? uint32_t(PartialLength) + 1 : uint32_t(FieldKeySize(Field)) + 1;
  TFilterKeyRange equal = PrefixRange(BuildConstantKeyImage(Field, Constant), significant);
  if (is_null) {
    // Sets that do not depend on the direction of the index: NULL keys for =
    // and <= (a text at most the empty text), present ones for <> and >,
    // every key for >= (every text is at least the empty text).
    switch (Operator) {
      case eoEQ: case eoLE: Ranges.Include.push_back(std::move(equal)); return true;
      case eoNE: case eoGT: Ranges.Include.push_back(WholeIndexRange(true)); return true;
      case eoGE: Ranges.All = true; return true;
      default: return false;
    }
  }
  const TExpOperator op = FirstKeyFieldDescending() ? Reversed(Operator) : Operator;
  switch (op) {
    case eoEQ:
      Ranges.Include.push_back(std::move(equal));
      return true;
    case eoNE:
      Ranges.All = true;
      Ranges.Exclude.push_back(std::move(equal));
      return true;
    case eoGT: case eoGE: case eoLT: case eoLE:
      break;
    default:
      return false;
  }
  // NULL keys take part in ordering comparisons only for text columns.
  TFilterKeyRange whole = WholeIndexRange(!text);
  if (op == eoGT || op == eoGE)
    Ranges.Include.push_back({equal.Low, std::move(whole.High)});
  else
    Ranges.Include.push_back({std::move(whole.Low), equal.High});
  if (op == eoGT || op == eoLT) Ranges.Exclude.push_back(std::move(equal));
  return true;
}

bool TFilterOptimizer::SetBetweenRange(TExpOperator Operator, const TFieldDefinition& Field,
                                       const TExpToken* LowToken, const TExpToken* HighToken,
                                       TFilterKeyRanges& Ranges) {
  Ranges = TFilterKeyRanges();
  const bool low_null = !LowToken || LowToken->IsNull();
  const bool high_null = !HighToken || HighToken->IsNull();
  const bool negated = Operator == eoNOTBETWEEN;
  if (negated) Ranges.All = true;
  // A NULL bound not compared as a text makes BETWEEN false for every record.
  if ((low_null && !NullText(Field, LowToken)) || (high_null && !NullText(Field, HighToken))) return negated;
  const uint32_t z = uint32_t(FieldKeySize(Field)) + 1;
  TFilterKeyRange lo = PrefixRange(BuildConstantKeyImage(Field, LowToken), low_null ? 1 : z);
  TFilterKeyRange hi = PrefixRange(BuildConstantKeyImage(Field, HighToken), high_null ? 1 : z);
  if (FirstKeyFieldDescending()) std::swap(lo, hi);
  (negated ? Ranges.Exclude : Ranges.Include).push_back({std::move(lo.Low), std::move(hi.High)});
  return true;
}

uint32_t TFilterOptimizer::CountKeysInRange(const uint8_t* Low, const uint8_t* High) {
  const TKeyImageComparer& keys = FHost.FilterKeyComparer();
  if (keys.CompareKeys(Low, High, keys.FullKeySize()) > 0) return 0;
  return FHost.CountKeysInRange(Low, High);
}

void TFilterOptimizer::ScanKeyRangeIntoBitmap(const uint8_t* Low, const uint8_t* High, TDataBitmap& Bitmap) {
  Bitmap.ClearBits();
  const TKeyImageComparer& keys = FHost.FilterKeyComparer();
  if (keys.CompareKeys(Low, High, keys.FullKeySize()) <= 0) FHost.SetFilterBitsInRange(Low, High, Bitmap);
  FHost.ReleaseFilterReadLock();
}

uint32_t TFilterOptimizer::CountRanges(const TFilterKeyRanges& Ranges) {
  int64_t n = 0;
  if (Ranges.All) {
    const TFilterKeyRange whole = WholeIndexRange(false);
    n = CountKeysInRange(whole.Low.data(), whole.High.data());
  }
  for (const TFilterKeyRange& r : Ranges.Include) n += CountKeysInRange(r.Low.data(), r.High.data());
  for (const TFilterKeyRange& r : Ranges.Exclude) n -= CountKeysInRange(r.Low.data(), r.High.data());
  return n < 0 ? 0 : n > INT32_MAX ? uint32_t(INT32_MAX) : uint32_t(n);
}

void TFilterOptimizer::RangesIntoBitmap(const TFilterKeyRanges& Ranges, TDataBitmap& Bitmap) {
  // One range (an equality, a bound on one side): its keys are the bitmap.
  if (!Ranges.All && Ranges.Exclude.empty() && Ranges.Include.size() == 1) {
    ScanKeyRangeIntoBitmap(Ranges.Include.front().Low.data(), Ranges.Include.front().High.data(), Bitmap);
    return;
  }
  TDataBitmap work;
  work.SetBitCount(Bitmap.BitCount());
  Bitmap.ClearBits();
  auto add = [&](const TFilterKeyRange& r) {
    ScanKeyRangeIntoBitmap(r.Low.data(), r.High.data(), work);
    Bitmap.OrBits(work);
  };
  if (Ranges.All) add(WholeIndexRange(false));
  for (const TFilterKeyRange& r : Ranges.Include) add(r);
  for (const TFilterKeyRange& r : Ranges.Exclude) {
    ScanKeyRangeIntoBitmap(r.Low.data(), r.High.data(), work);
    work.NotBits();
    Bitmap.AndBits(work);
  }
}

}  // namespace corvane
