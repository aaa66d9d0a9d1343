#include "app/ui/suppliers_table.h"

#include <utility>

namespace arv {

namespace {

SuppliersTableOpener& Opener() {
  static SuppliersTableOpener opener;
  return opener;
}

}  // namespace

void SetSuppliersTableOpener(SuppliersTableOpener Opener_) { Opener() = std::move(Opener_); }

bool SuppliersTableAvailable() { return static_cast<bool>(Opener()); }

QString OpenSuppliersTable(AppContext& Context, IAppServices& Services, bool Select, QWidget* Parent) {
  // A copy: the opener may be replaced while its window is open.
  const SuppliersTableOpener opener = Opener();
  if (!opener) return {};
  return opener(Context, Services, Select, Parent);
}

}  // namespace arv
