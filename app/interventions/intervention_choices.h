// The incentive measures a dossier can choose, in one table that the
// interventions wizard's pages and the rebuild of INTERVENTI both read: the
// DATI field (also the INTERVENTI.CAMPO code), the caption of its check
// box, its legal reference and agency-code texts, its row order ORDINE and
// the rule that computes its caps. Also the other texts of the rebuild: the
// group names, the building types and the catalogue keys.
//
// Plain data without state; any thread.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace arv::interventions {

// How WriteInterventionRow computes a row's caps (interventions_caps.h).
enum class CapRule {
  Driving,   // per unit, eight units at SPESACONDO1 and the rest at SPESACONDO2
  Seismic,   // per unit, every unit at SPESACONDO1
  Charging,  // per charging point, tiered as Driving
  Catalogue  // by the catalogue row: per size unit when NUMCAMPO is set, else flat
};

struct InterventionChoice {
  std::string_view Campo;        // DATI field and INTERVENTI.CAMPO
  std::string_view Caption;      // caption of the check box, the new row's DESCRIZIONE
  std::string_view Reference;    // legal reference link; empty: none
  std::string_view AgencyCodes;  // agency-code link; empty: none
  int Ordine;
  CapRule Rule;
  bool HasCheckBox;
};

inline constexpr std::string_view kOpaqueCaption =
    "Interventi riguardanti strutture opache verticali, strutture opache orizzontali (coperture e pavimenti), "
    "finestre comprensive di infissi";
inline constexpr std::string_view kSolarCollectorsCaption =
    "Installazione di collettori solari per la produzione di acqua calda";
inline constexpr std::string_view kHeatingCaption = "Sostituzione di impianti di climatizzazione invernale";
inline constexpr std::string_view kRemoteControlCaption =
    "Installazione dispositivi multimediali per il controllo da remoto degli impianti";
inline constexpr std::string_view kShadingCaption = "Schermature solari e chiusure oscuranti";
inline constexpr std::string_view kMicroCogenerationCaption =
    "Micro-cogeneratori in sostituzione di impianti esistenti";
inline constexpr std::string_view kBiomassCaption = "Generatori di calore alimentati da biomasse combustibili";
inline constexpr std::string_view kPhotovoltaicCaption = "Installazione di impianti solari fotovoltaici";
inline constexpr std::string_view kStorageCaption =
    "Installazione di sistemi di accumulo integrati negli impianti solari fotovoltaici";
inline constexpr std::string_view kChargingCaption =
    "Installazione di infrastrutture per la ricarica di veicoli elettrici";
inline constexpr std::string_view kBarriersCaption = "Eliminazione delle barriere architettoniche";

inline constexpr std::string_view kRef345 = "Art. 1, comma 345, Legge 296/2006";
inline constexpr std::string_view kRef346 = "Art. 1, comma 346, Legge 296/2006";
inline constexpr std::string_view kRef347 = "Art. 1, comma 347, Legge 296/2006";
inline constexpr std::string_view kRef88 = "Art. 1, comma 88, Legge 208/2015";
inline constexpr std::string_view kRef14b = "Art. 14, comma 2, lettera b), D.L. 63/2013";
inline constexpr std::string_view kRef14bbis = "Art. 14, comma 2, lettera b-bis), D.L. 63/2013";
inline constexpr std::string_view kRef14bis = "Art. 14, comma 2-bis, D.L. 63/2013";
inline constexpr std::string_view kRef119c5 = "Art. 119, comma 5, D.L. 34/2020 convertito dalla Legge 77/2020";
inline constexpr std::string_view kRef119c6 = "Art. 119, comma 6, D.L. 34/2020 convertito dalla Legge 77/2020";
inline constexpr std::string_view kRef119c8 = "Art. 119, comma 8, D.L. 34/2020 convertito dalla Legge 77/2020";
inline constexpr std::string_view kRef16bis = "Art. 16-bis, comma 1), lettera e), T.U. 917/1986";

// ECOBONUS2's reference depends on the building (lettera b) multi-unit,
// lettera c) single-unit); this entry holds the multi-unit one.
inline constexpr std::string_view kEcobonus2MultiReference =
    "Art. 119, comma 1, lettera b), D.L. 34/2020 convertito dalla Legge 77/2020";
inline constexpr std::string_view kEcobonus2SingleReference =
    "Art. 119, comma 1, lettera c), D.L. 34/2020 convertito dalla Legge 77/2020";

using R = CapRule;

// Every measure in ORDINE order: the three driving ones, TRAINATI1 to 12
// (orders 4 to 15) and TRAINATICOMUNI1 to 12 (orders 16 to 27). Measure 4
// has no check box; its fields still take part in clearing and rebuilding.
inline constexpr std::array<InterventionChoice, 27> kInterventionChoices = {{
    {"ECOBONUS1",
     "Interventi di isolamento termico delle superfici opache verticali, orizzontali e inclinate che interessano "
     "l'involucro dell'edificio con un'incidenza superiore al 25 per cento della superficie disperdente lorda",
     "Art. 119, comma 1, lettera a), D.L. 34/2020 convertito dalla Legge 77/2020", "Codice AdE 1", 1, R::Driving,
     true},
    {"ECOBONUS2", "Sostituzione degli impianti di climatizzazione invernale", kEcobonus2MultiReference,
     "Codice AdE 2", 2, R::Driving, true},
    {"SISMABONUS", "Interventi volti alla riduzione del rischio sismico",
     "Art. 119, comma 4,  D.L. 34/2020 convertito dalla Legge 77/2020", "Codici AdE 13, 14 e 15", 3, R::Seismic,
     true},
    {"TRAINATI1", kOpaqueCaption, kRef345, "Codici AdE 4 e 5", 4, R::Catalogue, true},
    {"TRAINATI2", kSolarCollectorsCaption, kRef346, "Codice AdE 8", 5, R::Catalogue, true},
    {"TRAINATI3", kHeatingCaption, kRef347, "Codici AdE 6 e 7", 6, R::Catalogue, true},
    {"TRAINATI4", "", "", "", 7, R::Catalogue, false},
    {"TRAINATI5", kRemoteControlCaption, kRef88, "Codice AdE 12", 8, R::Catalogue, true},
    {"TRAINATI6", kShadingCaption, kRef14b, "Codice AdE 9", 9, R::Catalogue, true},
    {"TRAINATI7", kMicroCogenerationCaption, kRef14bbis, "Codice AdE 11", 10, R::Catalogue, true},
    {"TRAINATI8", kBiomassCaption, kRef14bis, "Codice AdE 10", 11, R::Catalogue, true},
    {"TRAINATI9", kPhotovoltaicCaption, kRef119c5, "Codice AdE 19", 12, R::Catalogue, true},
    {"TRAINATI10", kStorageCaption, kRef119c6, "Codice AdE 20", 13, R::Catalogue, true},
    {"TRAINATI11", kChargingCaption, kRef119c8, "Codice AdE 21", 14, R::Charging, true},
    {"TRAINATI12", kBarriersCaption, kRef16bis, "Codice AdE 28", 15, R::Catalogue, true},
    {"TRAINATICOMUNI1", kOpaqueCaption, kRef345, "Codici AdE 4 e 5", 16, R::Catalogue, true},
    {"TRAINATICOMUNI2", kSolarCollectorsCaption, kRef346, "Codice AdE 8", 17, R::Catalogue, true},
    {"TRAINATICOMUNI3", kHeatingCaption, kRef347, "Codici AdE 6 e 7", 18, R::Catalogue, true},
    {"TRAINATICOMUNI4", "", "", "", 19, R::Catalogue, false},
    {"TRAINATICOMUNI5", kRemoteControlCaption, kRef88, "Codice AdE 12", 20, R::Catalogue, true},
    {"TRAINATICOMUNI6", kShadingCaption, kRef14b, "Codice AdE 9", 21, R::Catalogue, true},
    {"TRAINATICOMUNI7", kMicroCogenerationCaption, kRef14bbis, "Codice AdE 11", 22, R::Catalogue, true},
    {"TRAINATICOMUNI8", kBiomassCaption, kRef14bis, "Codice AdE 10", 23, R::Catalogue, true},
    {"TRAINATICOMUNI9", kPhotovoltaicCaption, kRef119c5, "Codice AdE 19", 24, R::Catalogue, true},
    {"TRAINATICOMUNI10", kStorageCaption, kRef119c6, "Codice AdE 20", 25, R::Catalogue, true},
    {"TRAINATICOMUNI11", kChargingCaption, kRef119c8, "Codice AdE 21", 26, R::Charging, true},
    {"TRAINATICOMUNI12", kBarriersCaption, kRef16bis, "Codice AdE 28", 27, R::Catalogue, true},
}};

// The choice "Altre tipologie di intervento non riconducibili al
// Superbonus": a DATI field without a row of its own.
inline constexpr std::string_view kAltriBonusField = "ALTRIBONUS";
inline constexpr std::string_view kAltriBonusCaption =
    "Altre tipologie di intervento non riconducibili al Superbonus";
// The CAMPO of the other bonuses' rows.
inline constexpr std::string_view kAltro = "ALTRO";

// The choice of a driving measure (n 1 to 3), of TRAINATI{n} or of
// TRAINATICOMUNI{n} (n 1 to 12). REQUIRES: n in range.
inline constexpr const InterventionChoice& DrivingChoice(int n) { return kInterventionChoices[n - 1]; }
inline constexpr const InterventionChoice& DrivenUnitChoice(int n) { return kInterventionChoices[2 + n]; }
inline constexpr const InterventionChoice& DrivenCommonChoice(int n) { return kInterventionChoices[14 + n]; }
// The choice of CAMPO code Campo; none for ALTRO and unknown codes.
const InterventionChoice* FindChoice(std::string_view Campo);

// The group names, in their lettering order.
inline constexpr std::string_view kGroupEnergy = "INTERVENTI ENERGETICI TRAINANTI";
inline constexpr std::string_view kGroupSeismic = "INTERVENTI ANTISISMICI TRAINANTI";
inline constexpr std::string_view kGroupDriven = "INTERVENTI TRAINATI";
inline constexpr std::string_view kGroupDrivenCommon = "INTERVENTI TRAINATI SU PARTI COMUNI";
inline constexpr std::string_view kGroupDrivenUnits = "INTERVENTI TRAINATI SU UNITÀ RISCALDATE";

// DATI.TIPOLOGIA: 1 and 4 are buildings of several units, any other value
// one unit.
inline constexpr bool IsMultiUnitBuilding(int Tipologia) { return Tipologia == 1 || Tipologia == 4; }

// Whether Campo is a driven measure on the units (TRAINATI{n}) or on the
// common parts (TRAINATICOMUNI{n}).
bool IsDrivenUnitCode(std::string_view Campo);
bool IsDrivenCommonCode(std::string_view Campo);

// The catalogue key of Campo: ECOBONUS2_1 (multi-unit) or ECOBONUS2_2 for
// ECOBONUS2, TRAINATI{n} for TRAINATICOMUNI{n}, else Campo.
std::string CatalogueKey(std::string_view Campo, bool MultiUnit);
// The group a new row of Campo gets.
std::string_view GroupOf(std::string_view Campo, bool MultiUnit);

}  // namespace arv::interventions
