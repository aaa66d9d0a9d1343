/*
 * Holds a cursor's filters and merges them, with the cursor's key range, into one bitmap of
 * accepted records, a record count and, for small results, a sorted list of keys. Filter text is
 * parsed, bound to the host's fields and rated when added, but its bitmap is built only on
 * activation. Each change runs in one order: the filters' own bitmaps, then
 * UpdateFilterRecordCount to intersect them, then the key list, which reads the merged bitmap and
 * count. Changes to a single record adjust its bits and key instead of rebuilding everything.
 */
#include "engine/expression/exp_engine_functions.h"
#include "engine/cursor/filter_list.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "engine/cursor/filter_optimizer.h"
#include "engine/expression/exp_filter_tree.h"
#include "engine/expression/exp_token_tree.h"
#include "engine/expression/exp_tree_utils.h"
#include "engine/storage/engine_error.h"

namespace corvane {

namespace {

// Gives the token the field number and type of the host's field, which the later type check and
// the index lookup by number depend on. False means the name has no usable field.
bool BindFilterField(void* ClientData, TExpToken* FieldToken) {
  TFilterHost& host = *static_cast<TFilterHost*>(ClientData);
  const TFieldDefinition* d = host.FilterFieldByName(FieldToken->FieldName());
  if (!d || d->FieldNum == 0) return false;
  FieldToken->SetSourceAlias("");
  FieldToken->SetDataSource(&host);
  FieldToken->SetFieldNumber(d->FieldNum);
  FieldToken->SetDataType(d->DataType);
  FieldToken->SetSubType(d->SubType);
  FieldToken->SetDataSize(d->DataSize);
  FieldToken->SetDataDecimals(d->DataDecimals);
  return true;
}

bool GetFilterFieldValue(void* ClientData, const uint8_t* RecordData, TExpToken* FieldToken) {
  static_cast<TFilterHost*>(ClientData)->GetFilterFieldValue(RecordData, *FieldToken);
  return true;
}

bool IsComparison(TExpOperator Op) {
  return Op == eoEQ || Op == eoNE || Op == eoGT || Op == eoLT || Op == eoGE || Op == eoLE;
}

// The monotonic clock keeps elapsed times right when the system time is changed.
int64_t TickMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

TFilterList::TFilterList(TFilterHost& Host)
    : FHost(Host), FFilterExpressionVerifier(&Host), FFilterHandles(kMaxFilters, false) {
  FFilterExpressionParser.SetErrorCode(CORVANE_INVALIDFILTER);
  FFilterExpressionParser.SetErrorContext("filter expression");
  FFilterExpressionVerifier.SetErrorCode(CORVANE_INVALIDFILTER);
  FFilterExpressionVerifier.SetErrorContext("filter expression");
  FFilterExpressionVerifier.SetFieldCallback(&Host, BindFilterField);
  FFilterExpressionParser.SetCustomFunctionLookup(nullptr, &EngineCustomFunctionLookup);
  FFilterExpressionVerifier.SetCustomFunctionLookup(nullptr, &EngineCustomFunctionLookup);
}

// The handles are removed while the filters still exist; FFilters owns them and frees them
// afterwards.
TFilterList::~TFilterList() {
  for (auto& f : FFilters) FFilterHandles.RemoveObject(f.get(), false);
  FFilters.clear();
}

void TFilterList::RaiseFilterError(uint16_t Code, const std::string& Message) const {
  TErrorContext context = FHost.FilterErrorContext();
  context.Message = Message;
  RaiseError(Code, context);
}

// The caller owns the returned tree. Parsing, binding, the boolean check and the mirroring run in
// this order because each works on the result of the one before.
TExpToken* TFilterList::ParseFilterText(const char* FilterExpr, bool CaseInsensitive, bool NoPartialMatch) {
  const TErrorContext context = FHost.FilterErrorContext();
  FFilterExpressionParser.SetErrorTableName(context.TableName);
  FFilterExpressionParser.SetErrorDBName(context.DatabaseName);
  FFilterExpressionVerifier.SetErrorTableName(context.TableName);
  FFilterExpressionVerifier.SetErrorDBName(context.DatabaseName);
  TExpressionParser& p = FFilterExpressionParser;
  p.SetExpression(FilterExpr);
  p.NextToken();
  TExpTokenTreePtr parsed = p.ParseExpression1(TParseOptions{pmAllowExtPredicates});
  // Text left over after a complete expression is an error, so "A = 1 B" is not accepted as "A =
  // 1".
  if (p.Token() != TExpressionParser::kEndOfText) p.ExpectedExpressionError("end of filter expression", false);
  FFilterExpressionVerifier.VerifyExpression(parsed.get(), true, true);
  if (parsed->DataType() != dtBoolean)
    RaiseError(CORVANE_INVALIDFILTER, {.DatabaseName = context.DatabaseName,
                                       .TableName = context.TableName,
                                       .Message = "filter expression must be a boolean expression",
                                       .Line = uint32_t(parsed->Line()),
                                       .Column = uint32_t(parsed->Column())});
  // Looks through leading unary operators for a comparison with a constant on the left and a field
  // on the right, such as 5 < A. A < 5 and A = B are left alone, and so are comparisons inside an
  // AND or OR.
  TExpToken* node = parsed.get();
  while (node && node->TokenType() == etUNARY) node = node->LeftExpToken();
  if (node && (node->TokenType() == etBINARY || node->TokenType() == etCOMPARE) &&
      IsComparison(node->TokenOperator()) && !ExpTokenReferencesFields(node->LeftExpToken()) &&
      ExpTokenReferencesFields(node->RightExpToken()))
    MirrorComparisonToken(node);
  return BuildFilterTokenTree(parsed.get(), &FHost, GetFilterFieldValue, NoPartialMatch, CaseInsensitive,
                              FHost.FilterLocaleID());
}

// Takes text, a ready tree or a callback; text wins over a tree. The filter starts inactive with
// an empty bitmap, so it has no effect until it is activated.
int32_t TFilterList::AddFilter(void* ClientData, const char* FilterExpr, TExpToken* NextToken, bool FreeTokens,
                               pFilterFunction FilterCallBack, bool UseExisting, bool CalculateCosts,
                               bool CaseInsensitive, bool NoPartialMatch, const TRemoteRegistration& Register) {
  if (FFilters.size() >= kMaxFilters) RaiseFilterError(CORVANE_INTERNALLIMIT);
  TExpToken* tree = NextToken;
  bool free_tokens = FreeTokens;
  std::string text;
  TExpTokenTreePtr owned;
  if (FilterExpr) {
    text = FilterExpr;
    owned.reset(ParseFilterText(FilterExpr, CaseInsensitive, NoPartialMatch));
    tree = owned.get();
    // A tree parsed here belongs to the filter whatever the caller passed as FreeTokens.
    free_tokens = true;
  } else if (!NextToken && !FilterCallBack) {
    RaiseFilterError(CORVANE_INVALIDFILTER, "invalid filter specified");
  }
  auto filter = std::make_unique<TFilter>(FHost, text, tree, free_tokens, UseExisting, CalculateCosts, ClientData,
                                          FilterCallBack);
  // Ownership is given up only once the filter exists; if its construction throws, owned still
  // frees the tree.
  owned.release();
  filter->FilterBitmap().SetBitCount(0);
  // With a registration callback the rating comes from its answer, and the tree is not rated here.
  if (Register) {
    const auto [remote_id, level] = Register(filter->FilterTokens());
    filter->SetRemote(remote_id, level);
  } else {
    filter->SetOptimizeLevel();
  }
  FFilterHandles.AddObject(filter.get(), false);
  auto place = FFilters.end();
  // Filters that use existing bitmaps stay behind all others, because UpdateFilterBitmap narrows
  // them by the filters before them. With A and a reusing B in the list, a plain C goes between
  // them and a reusing D goes last.
  if (!UseExisting)
    place = std::find_if(FFilters.begin(), FFilters.end(), [](const auto& f) { return f->UseExistingBitmaps(); });
  // Read before the move, which leaves filter null.
  const int32_t handle = filter->Handle();
  FFilters.insert(place, std::move(filter));
  return handle;
}

// Zero, which the callers take as "all filters", is not a valid handle here and raises the error
// like an unknown one.
TFilter* TFilterList::FindFilter(int32_t FilterHandle) {
  if (FilterHandle > 0 && FFilterHandles.ObjectExists(FilterHandle))
    return static_cast<TFilter*>(FFilterHandles.FindObject(FilterHandle));
  RaiseFilterError(CORVANE_NOSUCHFILTER);
}

// The remaining filters keep their bitmaps; only the intersection and the keys change.
void TFilterList::DropFilter(int32_t FilterHandle) {
  RemoveFilter(FilterHandle);
  UpdateFilterRecordCount();
  BuildFilterKeys();
}

// Leaves the merged bitmap, count and keys as they were; the caller has to refresh them. Zero
// removes every filter.
void TFilterList::RemoveFilter(int32_t FilterHandle) {
  if (FilterHandle == 0) {
    for (auto& f : FFilters) FFilterHandles.RemoveObject(f.get(), false);
    FFilters.clear();
  } else {
    TFilter* f = FindFilter(FilterHandle);
    auto it = std::find_if(FFilters.begin(), FFilters.end(), [&](const auto& p) { return p.get() == f; });
    // Must come before the erase, which destroys the filter f points to.
    FFilterHandles.RemoveObject(f, false);
    FFilters.erase(it);
  }
}

// Sets the flags only and builds no bitmap, so the caller has to refresh before the change shows
// in the results.
void TFilterList::MarkActive(int32_t FilterHandle, bool Active) {
  TFilter* one = FilterHandle == 0 ? nullptr : FindFilter(FilterHandle);
  for (auto& f : FFilters) {
    if (one != nullptr && f.get() != one) continue;
    if (Active) f->Activate();
    else f->Deactivate();
  }
}

// A null Filter builds all active ones. The time is kept in seconds with millisecond resolution:
// 250 ms become 0.25.
void TFilterList::TimedBitmapBuild(TFilter* Filter) {
  const int64_t start = TickMilliseconds();
  if (Filter) UpdateFilterBitmap(*Filter);
  else UpdateAllFilterBitmaps();
  FFilterExecutionTime = double(TickMilliseconds() - start) / 1000.0;
}

// All flags are set before the first bitmap is built, since UpdateFilterBitmap skips inactive
// filters, both as the one to build and as a source to narrow by.
void TFilterList::ActivateFilter(int32_t FilterHandle) {
  TFilter* one = FilterHandle == 0 ? nullptr : FindFilter(FilterHandle);
  if (one) one->Activate();
  else for (auto& f : FFilters) f->Activate();
  TimedBitmapBuild(one);
  UpdateFilterRecordCount();
  BuildFilterKeys();
}

void TFilterList::DeactivateFilter(int32_t FilterHandle) {
  if (FilterHandle == 0) for (auto& f : FFilters) f->Deactivate();
  else FindFilter(FilterHandle)->Deactivate();
  UpdateFilterRecordCount();
  BuildFilterKeys();
}

// The new constants affect this filter's own bitmap, so that one is rebuilt before the merge.
void TFilterList::ResetFilter(int32_t FilterHandle, const uint8_t* RecordBuffer, void* ClientData,
                              pEvaluateFieldCallback FieldCallback, int32_t LocaleID, TExpSourceServices* Sources) {
  TFilter* f = FindFilter(FilterHandle);
  f->ResetFilterExpression(RecordBuffer, ClientData, FieldCallback, LocaleID, Sources);
  UpdateFilterBitmap(*f);
  UpdateFilterRecordCount();
  BuildFilterKeys();
}

// Combines the ratings as if the filters were joined by AND; inactive ones count too.
TOptimizeLevel TFilterList::FilterOptimizeLevel() const {
  if (FFilters.empty()) return olNone;
  TOptimizeLevel level = FFilters.front()->OptimizeLevel();
  for (size_t i = 1; i < FFilters.size(); ++i)
    level = TFilterOptimizer::EvaluateAndOptimizeLevels(level, FFilters[i]->OptimizeLevel());
  return level;
}

bool TFilterList::AnyActiveFilter() const {
  return std::any_of(FFilters.begin(), FFilters.end(), [](const auto& f) { return f->IsActive(); });
}

// Physical order counts even without an active filter. While this is false the refresh methods
// return at once, so the merged bitmap, count and keys may be out of date and must not be used.
bool TFilterList::FiltersInEffect() const {
  return AnyActiveFilter() || FHost.ActiveIndexPos() == kPhysicalOrderPos;
}

// REQUIRES: a range in effect, as the host's begin and end keys are read without a check.
void TFilterList::BuildRangeBitmap() {
  FRangeBitmap.SetBitCount(FHost.PhysicalRecordsUsed());
  TFilterOptimizer(FHost).ScanKeyRangeIntoBitmap(FHost.RangeBeginKey(), FHost.RangeEndKey(), FRangeBitmap);
}

void TFilterList::UpdateFilterBitmap(TFilter& Filter) {
  const uint32_t used = FHost.PhysicalRecordsUsed();
  if (!Filter.IsActive() || used == 0) return;
  FFilterBitmap.SetBitCount(used);
  TDataBitmap& b = Filter.FilterBitmap();
  TExpOperator upper = eoNOTDEFINED;
  const bool range = FHost.RangeInEffect();
  // With a range the filter starts from the records inside it and a scan reads only those. Its
  // bitmap may therefore lack matches outside the range and has to be rebuilt when the range
  // changes.
  if (range) {
    BuildRangeBitmap();
    b.Assign(FRangeBitmap);
    upper = eoAND;
  } else {
    b.SetBitCount(used);
    b.SetBits();
  }
  // A fully optimised filter skips this narrowing. For another, if an earlier active filter
  // accepts records 2, 5 and 9 and no range is set, only these three are left to test.
  if (Filter.OptimizeLevel() != olFull && Filter.UseExistingBitmaps()) {
    // With a range b already holds a restriction, so even the first earlier filter must be ANDed
    // in rather than assigned.
    bool first = !range;
    for (auto& f : FFilters) {
      // Only filters before this one are used; in a full rebuild those behind it have not been
      // built yet.
      if (f.get() == &Filter) break;
      if (!f->IsActive()) continue;
      f->FilterBitmap().SetBitCount(used);
      if (first) b.Assign(f->FilterBitmap());
      else b.AndBits(f->FilterBitmap());
      first = false;
      upper = eoAND;
    }
  }
  Filter.Update(upper);
}

void TFilterList::UpdateAllFilterBitmaps() {
  for (auto& f : FFilters) UpdateFilterBitmap(*f);
}

// Intersects the range bitmap and the bitmaps of the active filters as they stand; it reads no
// records and rebuilds none of them.
void TFilterList::UpdateFilterRecordCount() {
  if (!FiltersInEffect()) return;
  const uint32_t used = FHost.PhysicalRecordsUsed();
  if (used == 0) {
    FFilterBitmap.SetBitCount(0);
    FFilterRecordCount = 0;
    return;
  }
  FFilterBitmap.SetBitCount(used);
  const bool range = FHost.RangeInEffect();
  bool first = true;
  if (range) {
    FRangeBitmap.SetBitCount(used);
    FFilterBitmap.Assign(FRangeBitmap);
    first = false;
  }
  for (auto& f : FFilters) {
    if (!f->IsActive()) continue;
    f->FilterBitmap().SetBitCount(used);
    if (first) FFilterBitmap.Assign(f->FilterBitmap());
    else FFilterBitmap.AndBits(f->FilterBitmap());
    first = false;
  }
  // Nothing restricted the result, so every physical record is let through, free ones included.
  if (first) FFilterBitmap.SetBits();
  FFilterRecordCount = FFilterBitmap.TotalBitsSet();
  if (range) FFilterRecordCount = std::min(FFilterRecordCount, FHost.TotalRecordCount());
  // Here all bits are set, whether or not a record is in use, so the host's count replaces the
  // number of bits.
  if (FFilters.empty() && !range) FFilterRecordCount = FHost.TotalRecordCount();
}

// A binary search that needs FFilterKeys sorted by the comparer of the index active now. When
// Found is false the result is the place to insert the key.
size_t TFilterList::FilterKeyPlace(const uint8_t* Key, bool& Found) const {
  const TKeyImageComparer& keys = FHost.FilterKeyComparer();
  const uint32_t size = keys.FullKeySize();
  auto it = std::lower_bound(FFilterKeys.begin(), FFilterKeys.end(), Key, [&](const auto& entry, const uint8_t* k) {
    return keys.CompareKeys(entry.data(), k, size) < 0;
  });
  Found = it != FFilterKeys.end() && keys.CompareKeys(it->data(), Key, size) == 0;
  return size_t(it - FFilterKeys.begin());
}

// Keeps the accepted records' keys in index order when they are few enough; otherwise the list
// stays empty, which the update methods take as not in use.
void TFilterList::BuildFilterKeys() {
  if (!FiltersInEffect()) return;
  FFilterKeys.clear();
  FFilterKeyPos = 0;
  const uint32_t used = FHost.PhysicalRecordsUsed();
  if (used == 0 || FHost.ActiveIndexPos() == kPhysicalOrderPos || FHost.RangeInEffect() || FFilterRecordCount == 0)
    return;
  // The threshold is a percentage of the physical records. At 1 with 10000 records, 100 accepted
  // ones still get a list and 101 do not.
  if (double(FFilterRecordCount) * 100.0 / double(used) > double(FHost.FilterIndexThreshhold())) return;
  FFilterKeys.reserve(FFilterRecordCount);
  FFilterKeyIndexPos = FHost.ActiveIndexPos();
  const uint32_t key_size = FHost.FilterKeyComparer().FullKeySize();
  FRecordBuffer.assign(FHost.PhysicalRecordSize(), 0);
  uint32_t n = 0;
  while (FFilterBitmap.NextBitSet(n)) {
    TFilterRecordRead read = FHost.ReadFilterRecord(n, FRecordBuffer.data());
    if (read == frFailed) read = FHost.ReadFilterRecord(n, FRecordBuffer.data());
    if (read != frOK) continue;
    std::vector<uint8_t> key(std::max<uint32_t>(key_size, 1), 0);
    FHost.FilterGetKeyValues(FRecordBuffer.data(), key.data());
    FFilterKeys.push_back(std::move(key));
  }
  const TKeyImageComparer& keys = FHost.FilterKeyComparer();
  // Sorted with the same comparison as FilterKeyPlace, whose binary search depends on it.
  std::sort(FFilterKeys.begin(), FFilterKeys.end(),
            [&](const auto& a, const auto& b) { return keys.CompareKeys(a.data(), b.data(), key_size) < 0; });
}

// Both ends are inclusive and the full key size is compared. REQUIRES: a range in effect.
bool TFilterList::KeyInRange(const uint8_t* RecordBuffer) {
  const TKeyImageComparer& keys = FHost.FilterKeyComparer();
  const uint32_t size = keys.FullKeySize();
  std::vector<uint8_t> key(std::max<uint32_t>(size, 1), 0);
  FHost.FilterGetKeyValues(RecordBuffer, key.data());
  return keys.CompareKeys(key.data(), FHost.RangeBeginKey(), size) >= 0 &&
         keys.CompareKeys(key.data(), FHost.RangeEndKey(), size) <= 0;
}

void TFilterList::UpdateFilterKey(uint32_t RecordNumber, const uint8_t* RecordBuffer, const uint8_t* OldRecordBuffer) {
  if (FFilterKeys.empty()) return;
  const uint32_t size = std::max<uint32_t>(FHost.FilterKeyComparer().FullKeySize(), 1);
  // The old key is found through the old record image, since the changed record may have a
  // different key. Without an old image nothing is removed.
  if (OldRecordBuffer) {
    std::vector<uint8_t> old(size, 0);
    FHost.FilterGetKeyValues(OldRecordBuffer, old.data());
    bool found = false;
    const size_t at = FilterKeyPlace(old.data(), found);
    if (found) FFilterKeys.erase(FFilterKeys.begin() + ptrdiff_t(at));
  }
  // Tests the merged bitmap, so UpdateFilterRecordCount has to run before this method.
  if (!FFilterBitmap.BitSet(RecordNumber)) return;
  std::vector<uint8_t> key(size, 0);
  FHost.FilterGetKeyValues(RecordBuffer, key.data());
  bool found = false;
  const size_t at = FilterKeyPlace(key.data(), found);
  FFilterKeys.insert(FFilterKeys.begin() + ptrdiff_t(at), std::move(key));
}

void TFilterList::DeleteFilterKey(const uint8_t* RecordBuffer) {
  if (FFilterKeys.empty() || !RecordBuffer) return;
  std::vector<uint8_t> key(std::max<uint32_t>(FHost.FilterKeyComparer().FullKeySize(), 1), 0);
  FHost.FilterGetKeyValues(RecordBuffer, key.data());
  bool found = false;
  const size_t at = FilterKeyPlace(key.data(), found);
  if (found) FFilterKeys.erase(FFilterKeys.begin() + ptrdiff_t(at));
}

void TFilterList::RefreshRangeAndFilters() {
  if (!FiltersInEffect()) return;
  UpdateAllFilterBitmaps();
  UpdateFilterRecordCount();
  BuildFilterKeys();
}

// Re-tests just the changed record against the range and each active filter, then merges again
// before the key list is adjusted.
void TFilterList::RefreshRangeAndFilterUpdate(uint32_t RecordUpdated, const uint8_t* RecordBuffer,
                                              const uint8_t* OldRecordBuffer) {
  if (!FiltersInEffect()) return;
  const uint32_t used = FHost.PhysicalRecordsUsed();
  if (FHost.RangeInEffect()) {
    FRangeBitmap.SetBitCount(used);
    if (KeyInRange(RecordBuffer)) FRangeBitmap.SetBit(RecordUpdated);
    else FRangeBitmap.ClearBit(RecordUpdated);
  }
  for (auto& f : FFilters)
    if (f->IsActive()) f->UpdateRecord(RecordUpdated, RecordBuffer);
  UpdateFilterRecordCount();
  UpdateFilterKey(RecordUpdated, RecordBuffer, OldRecordBuffer);
}

// The bit goes from the range and from each active filter before the merge, so the merged bitmap
// and the count drop the record too.
void TFilterList::RefreshRangeAndFilterDelete(uint32_t RecordDeleted, const uint8_t* RecordBuffer) {
  if (!FiltersInEffect()) return;
  FRangeBitmap.ClearBit(RecordDeleted);
  for (auto& f : FFilters)
    if (f->IsActive()) f->DeleteRecord(RecordDeleted);
  UpdateFilterRecordCount();
  DeleteFilterKey(RecordBuffer);
}

// Tests one record afresh and stores the answers in the range and filter bitmaps. The merged
// bitmap, count and keys are not touched.
bool TFilterList::RecordPassesRangeAndFilters(uint32_t RecordNumber, const uint8_t* RecordBuffer) {
  const uint32_t used = FHost.PhysicalRecordsUsed();
  if (used == 0) return false;
  if (FHost.ActiveIndexPos() == kPhysicalOrderPos && !AnyActiveFilter()) return true;
  const bool in_effect = FiltersInEffect();
  // Without a record image there is nothing to test: the record fails and its bits are cleared.
  if (!RecordBuffer) {
    if (in_effect) {
      FRangeBitmap.ClearBit(RecordNumber);
      for (auto& f : FFilters)
        if (f->IsActive()) f->DeleteRecord(RecordNumber);
    }
    return false;
  }
  const bool range = FHost.RangeInEffect();
  // No filter is active here, so the range alone decides and no bitmap is updated.
  if (!in_effect) return !range || KeyInRange(RecordBuffer);
  bool passes = true;
  if (range) {
    FRangeBitmap.SetBitCount(used);
    passes = KeyInRange(RecordBuffer);
    if (passes) FRangeBitmap.SetBit(RecordNumber);
    else FRangeBitmap.ClearBit(RecordNumber);
  }
  // There is no early exit: VerifyRecord also updates the filter's bit, so it has to run for every
  // active filter even after one has failed.
  for (auto& f : FFilters)
    if (f->IsActive() && !f->VerifyRecord(RecordNumber, RecordBuffer)) passes = false;
  return passes;
}

}  // namespace corvane
