/*
 * Keeps the set of records that pass a condition as a bitmap, where the condition is either an
 * expression tree or a callback function. SetOptimizeLevel grades the tree and may have it
 * rewritten, Update fills the bitmap through TFilterOptimizer, and VerifyRecord tests a single
 * record again and corrects its bit. ResetFilterExpression changes constants in the tree but not
 * the bitmap, which keeps its earlier results until Update runs.
 */
#include "engine/cursor/filter.h"

#include "engine/cursor/filter_optimizer.h"
#include "engine/sql/expression/exp_filter_tree.h"
#include "engine/sql/expression/exp_token_tree.h"

namespace corvane {

// NextToken decides the kind of filter: with a tree, a callback passed alongside is dropped;
// without one, the expression text and the cost setting are dropped. FreeTokens hands the tree
// over to this object, and the destructor then frees it; otherwise it stays the caller's.
TFilter::TFilter(TFilterHost& Owner, const std::string& Expression, TExpToken* NextToken, bool FreeTokens,
                 bool UseExisting, bool CalculateCosts, void* ClientFilterData,
                 pFilterFunction CallbackFilterFunction)
    : FDataCursor(Owner),
      FFreeFilterTokens(NextToken ? FreeTokens : false),
      FFilterExpr(NextToken ? Expression : std::string()),
      FFilterTokens(NextToken),
      FClientData(ClientFilterData),
      FCallbackFunction(NextToken ? nullptr : CallbackFilterFunction),
      FIsCallbackFilter(NextToken == nullptr),
      FUseExistingBitmaps(UseExisting),
      FCosts(NextToken ? CalculateCosts : false) {}

TFilter::~TFilter() {
  if (FFreeFilterTokens) FreeExpTokenTree(FFilterTokens);
  FIsActive = false;
  FOptimizeLevel = olNone;
}

void TFilter::SetOptimizeLevel() {
  if (FIsCallbackFilter || !FFilterTokens) {
    FOptimizeLevel = olNone;
    return;
  }
  TFilterOptimizer optimizer(FDataCursor);
  FOptimizeLevel = optimizer.GetExpressionOptimizeLevel(FFilterTokens, FCosts);
  FRewritten = optimizer.RewriteExpression(FFilterTokens, FCosts);
  // The first grade belongs to the tree as it was, so a rewritten tree is graded again.
  if (FRewritten) FOptimizeLevel = optimizer.GetExpressionOptimizeLevel(FFilterTokens, FCosts);
}

// A callback cannot be analysed, so it is run through a record scan at level olNone, while a tree
// is left to the optimizer. UpperOperator is passed on in both cases.
void TFilter::Update(TExpOperator UpperOperator) {
  TFilterOptimizer optimizer(FDataCursor);
  if (FIsCallbackFilter) {
    FOptimizeLevel = olNone;
    optimizer.ScanRecordsIntoBitmap(
        FFilterBitmap,
        [&](uint32_t n, const uint8_t* record) {
          return FCallbackFunction(FClientData, &FDataCursor, FDataCursor.PhysicalRecordSize(), record, n);
        },
        UpperOperator);
    return;
  }
  optimizer.BuildFilterBitmap(FFilterBitmap, FFilterTokens, UpperOperator);
}

// Clears the bit on a failed test but does not set it on a passed one, so the bit must already be
// set, as VerifyRecord does. A filter with neither callback nor tree keeps no record.
bool TFilter::VerifyRecordAgainstFilter(const uint8_t* RecordBuffer, uint32_t RecordNumber) {
  bool keep;
  if (FIsCallbackFilter) {
    keep = FCallbackFunction && FCallbackFunction(FClientData, &FDataCursor, FDataCursor.PhysicalRecordSize(),
                                                  RecordBuffer, RecordNumber);
  } else {
    keep = FFilterTokens && TFilterOptimizer(FDataCursor).EvaluateFilterTree(*FFilterTokens, RecordBuffer);
  }
  if (!keep) FFilterBitmap.ClearBit(RecordNumber);
  return keep;
}

bool TFilter::VerifyRecord(uint32_t RecordToVerify, const uint8_t* RecordBuffer) {
  const uint32_t used = FDataCursor.PhysicalRecordsUsed();
  // The table may have grown or shrunk since the bitmap was built, say from 100 to 101 records, so
  // the lengths are matched before the bit is set.
  if (FFilterBitmap.BitCount() != used) FFilterBitmap.SetBitCount(used);
  FFilterBitmap.SetBit(RecordToVerify);
  return VerifyRecordAgainstFilter(RecordBuffer, RecordToVerify);
}

namespace {

void RebindFilterConstants(TExpToken* Node, const uint8_t* RecordBuffer, void* ClientData,
                           pEvaluateFieldCallback FieldCallback, int32_t LocaleID, TExpSourceServices* Sources) {
  if (!Node) return;
  switch (Node->TokenType()) {
    case etCONST:
      // A constant without a parameter token is fixed and stays as it is.
      if (TExpToken* param = Node->ParamExpToken()) {
        TExpTokenTreePtr value(
            EvaluateToConstantToken(*Node, *param, RecordBuffer, LocaleID, FieldCallback, ClientData, Sources));
        // The new value is copied into the existing node, so the tree keeps its shape. If the
        // evaluation gives no token, the earlier value stays.
        if (value) Node->CopyValue(*value);
      }
      return;
    case etCOMPARE:
      return;
    case etUNARY: case etBINARY: case etEXTBINARY: case etFUNC:
      RebindFilterConstants(Node->LeftExpToken(), RecordBuffer, ClientData, FieldCallback, LocaleID, Sources);
      RebindFilterConstants(Node->RightExpToken(), RecordBuffer, ClientData, FieldCallback, LocaleID, Sources);
      for (TExpToken* a : Node->ArgumentExpTokens())
        RebindFilterConstants(a, RecordBuffer, ClientData, FieldCallback, LocaleID, Sources);
      return;
    default:
      return;
  }
}

}  // namespace

void TFilter::ResetFilterExpression(const uint8_t* RecordBuffer, void* ClientData,
                                    pEvaluateFieldCallback FieldCallback, int32_t LocaleID,
                                    TExpSourceServices* Sources) {
  // A callback filter has no tree, and the walk returns at once on the null root.
  RebindFilterConstants(FFilterTokens, RecordBuffer, ClientData, FieldCallback, LocaleID, Sources);
}

}  // namespace corvane
