/*
 * Holds one process-wide maker and calls it for each page requested.
 */
#include "app/ui/checklist_page_maker.h"

namespace arv {

namespace {

CheckListPageMaker& Maker() {
  // Built on first use, so it exists whenever the setter runs.
  static CheckListPageMaker maker;
  return maker;
}

}  // namespace

void SetCheckListPageMaker(CheckListPageMaker Value) { Maker() = std::move(Value); }

std::unique_ptr<ICheckListPage> MakeCheckListPage(PropertyGridModel& Grid, IItemDialogs& Dialogs) {
  if (!Maker()) return nullptr;
  return Maker()(Grid, Dialogs);
}

}  // namespace arv
