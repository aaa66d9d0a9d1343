// The state of the category-shares dialog of an expense row: the shares of
// the four categories of works, their total and whether OK may be pressed
// (the total is 100 at two decimals), read from and written back to the
// row's CATEGORIETARIFFARIO.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>

#include "app/store/category_shares.h"

namespace corvane {
class TDataSet;
}

namespace arv {

class CategorySharesLogic {
 public:
  // The shares of Text (a CATEGORIETARIFFARIO).
  explicit CategorySharesLogic(const QString& Text);

  void SetShare(int Category, double Share);
  double Share(int Category) const { return shares_[static_cast<size_t>(Category)]; }
  double Total() const;
  // True when the total, rounded to 2 decimals, is 100.
  bool OkEnabled() const;
  // The text of the shares above 0.
  QString Text() const { return WriteCategoryShares(shares_); }
  // OK: Expenses is refreshed (an edit in progress is posted first), then
  // its current row is in edit with CATEGORIETARIFFARIO set (posted by the
  // caller's next post); lResult true. Nothing when OK is disabled.
  // REQUIRES: Expenses is positioned on a row.
  void Ok(corvane::TDataSet& Expenses);

  bool lResult = false;

 private:
  CategoryShares shares_;
};

}  // namespace arv
