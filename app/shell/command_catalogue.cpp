/*
 * Scans the constant command tables by exact name, for an item's command or an action's code.
 */
#include "app/shell/command_catalogue.h"

namespace arv {

const DossierCommand* FindDossierCommand(std::string_view Item) {
  for (const DossierCommand& c : kDossierCommands)
    if (Item == c.Item) return &c;
  return nullptr;
}

int DossierActionCode(std::string_view Action) {
  // Codes start at 1: index 0 gives 1, which leaves 0 free for no match.
  for (size_t i = 0; i < kDossierActions.size(); ++i)
    if (Action == kDossierActions[i]) return static_cast<int>(i) + 1;
  return 0;
}

}  // namespace arv
