/*
 * Turns a command code counted from 1 into an entry of the action list, so code 1 runs entry 0.
 */
#include "app/shell/dossier_action_list.h"

#include "app/shell/command_catalogue.h"

namespace arv {

DossierActionList::DossierActionList() {
  actions_.reserve(kDossierActions.size());
  for (const char* name : kDossierActions) actions_.push_back({QString::fromLatin1(name), {}, 0, {}});
}

void DossierActionList::Trafficator(int nAction, const QString& cFileName) {
  if (nAction < 1 || nAction > Count()) return;
  DossierAction& action = actions_[static_cast<size_t>(nAction - 1)];
  action.Hint = cFileName;
  ++action.Runs;
  RunLog << action.Name + u'|' + cFileName;
  // Called last, so the callback sees the new hint and run count.
  if (action.OnExecute) action.OnExecute(action);
}

}  // namespace arv
