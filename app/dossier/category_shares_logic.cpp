#include "app/dossier/category_shares_logic.h"

#include <algorithm>

#include "app/store/number_texts.h"
#include "engine/dataset/dataset.h"

namespace arv {

CategorySharesLogic::CategorySharesLogic(const QString& Text) : shares_(ReadCategoryShares(Text)) {}

void CategorySharesLogic::SetShare(int Category, double Share) {
  if (Category < 0 || Category >= static_cast<int>(shares_.size())) return;
  shares_[static_cast<size_t>(Category)] = std::clamp(Share, 0.0, 100.0);
}

double CategorySharesLogic::Total() const {
  double total = 0;
  for (const double s : shares_) total += s;
  return total;
}

bool CategorySharesLogic::OkEnabled() const { return RoundDecimals(2, Total()) == 100; }

void CategorySharesLogic::Ok(corvane::TDataSet& Expenses) {
  if (!OkEnabled()) return;
  // Pending edits are posted and the row is read again first, so what
  // another cursor wrote meanwhile is kept beside the new shares.
  Expenses.Refresh();
  Expenses.Edit();
  Expenses.FieldByName("CATEGORIETARIFFARIO")->SetAsString(Text().toStdString());
  lResult = true;
}

}  // namespace arv
