/*
 * Keeps one maker for the program and runs it per page; an empty one yields nullptr.
 */
#include "app/ui/cilas_page_maker.h"

namespace arv {

namespace {

CilasPageMaker& Maker() {
  static CilasPageMaker maker;
  return maker;
}

}  // namespace

void SetCilasPageMaker(CilasPageMaker Value) { Maker() = std::move(Value); }

std::unique_ptr<ICilasPage> MakeCilasPage(const CilasPageParts& Parts) {
  return Maker() ? Maker()(Parts) : nullptr;
}

}  // namespace arv
