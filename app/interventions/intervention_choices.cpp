/*
 * Looks up measures in the choices table and derives their catalogue key and group from the CAMPO
 * code, mostly by its prefix.
 */
#include "app/interventions/intervention_choices.h"

namespace arv::interventions {

namespace {

constexpr std::string_view kDrivenUnitPrefix = "TRAINATI";
constexpr std::string_view kDrivenCommonPrefix = "TRAINATICOMUNI";

}  // namespace

const InterventionChoice* FindChoice(std::string_view Campo) {
  for (const InterventionChoice& choice : kInterventionChoices)
    if (choice.Campo == Campo) return &choice;
  return nullptr;
}

bool IsDrivenCommonCode(std::string_view Campo) { return Campo.starts_with(kDrivenCommonPrefix); }

// Codes of the common parts also begin with TRAINATI, so they have to be excluded explicitly.
bool IsDrivenUnitCode(std::string_view Campo) {
  return Campo.starts_with(kDrivenUnitPrefix) && !IsDrivenCommonCode(Campo);
}

std::string CatalogueKey(std::string_view Campo, bool MultiUnit) {
  if (Campo == "ECOBONUS2") return MultiUnit ? "ECOBONUS2_1" : "ECOBONUS2_2";
  // Common-part measures share the catalogue rows of the unit ones: TRAINATICOMUNI7 gives
  // TRAINATI7.
  if (IsDrivenCommonCode(Campo))
    return std::string(kDrivenUnitPrefix) + std::string(Campo.substr(kDrivenCommonPrefix.size()));
  return std::string(Campo);
}

// ECOBONUS1 and ECOBONUS2 share one group; codes not matched fall to the driven groups.
std::string_view GroupOf(std::string_view Campo, bool MultiUnit) {
  if (Campo.starts_with("ECOBONUS")) return kGroupEnergy;
  if (Campo == "SISMABONUS") return kGroupSeismic;
  if (IsDrivenCommonCode(Campo)) return kGroupDrivenCommon;
  return MultiUnit ? kGroupDrivenUnits : kGroupDriven;
}

}  // namespace arv::interventions
