#include "app/ui/professionals_register.h"

#include <utility>

namespace arv {

namespace {

ProfessionalsRegisterOpener& Opener() {
  static ProfessionalsRegisterOpener opener;
  return opener;
}

}  // namespace

void SetProfessionalsRegisterOpener(ProfessionalsRegisterOpener Opener_) { Opener() = std::move(Opener_); }

bool ProfessionalsRegisterAvailable() { return static_cast<bool>(Opener()); }

bool OpenProfessionalsRegister(AppContext& Context, IAppServices& Services, corvane::TDataSet* Target,
                               QWidget* Parent) {
  // A copy: the opener may be replaced while its window is open.
  const ProfessionalsRegisterOpener opener = Opener();
  if (!opener) return false;
  opener(Context, Services, Target, Parent);
  return true;
}

}  // namespace arv
