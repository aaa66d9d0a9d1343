// Questions about a dossier's interventions and units that the amount
// engine, the schema upgrades, the dossier window and the prints ask in the
// same way. They read the datasets they are given and change nothing: the
// position of a dataset is kept, except where stated.
//
// Intervention codes (INTERVENTI.CAMPO): the driving interventions
// "ECOBONUS1", "ECOBONUS2", "SISMABONUS"; the driven works on common parts
// "TRAINATICOMUNI<n>"; the driven works on private units "TRAINATI<n>"; the
// other bonuses "ALTRO" (with the agency code CODICEINTERVENTOADE).
//
// Threads: the thread of the datasets.
#pragma once

#include <QString>

namespace corvane {
class TDataSet;
}

namespace arv {

// The groups of interventions the sums and the prints use.
enum class InterventionGroup { All = 0, Driving = 1, DrivenCommon = 2, DrivenPrivate = 3, Other = 4 };

// A group by its number; numbers outside 1 to 4 are All.
InterventionGroup InterventionGroupOf(int Number);
// Whether Campo belongs to Group (exact, case-sensitive codes and prefixes).
bool IsInInterventionGroup(const QString& Campo, InterventionGroup Group);
// The group as a filter expression of the engine over CAMPO, the values
// quoted; empty for All.
QString InterventionGroupFilter(InterventionGroup Group);

// Campo is one of the plant works ECOBONUS2 and TRAINATICOMUNI2, 3, 5, 7.
bool IsPlantIntervention(const QString& Campo);
// Campo is a driven private work other than TRAINATI9 to 12 (not a driving
// intervention, no "TRAINATICOMUNI" anywhere in it) and StageAmount is
// below ProjectAmount.
bool IsPrivateTrainatoBelowProject(const QString& Campo, double ProjectAmount, double StageAmount);

// The sum of FieldName, read as a float (Null as 0), over the rows of
// Interventions in Group. REQUIRES: Interventions is open and holds CAMPO
// and FieldName.
double SumInterventionsByGroup(corvane::TDataSet& Interventions, const QString& FieldName, InterventionGroup Group);
// A row with CAMPO "SISMABONUS". REQUIRES: Interventions is open.
bool HasSismabonusIntervention(corvane::TDataSet& Interventions);
// A row with CAMPO "ALTRO" and CODICEINTERVENTOADE 18, the facade bonus.
// REQUIRES: Interventions is open.
bool HasAltroAde18Intervention(corvane::TDataSet& Interventions);
// Some row of Units has SOGGETTOPASSIVOIVA true. Opens Units when it is
// closed, else refreshes it; reads from the first row and stops at the first
// true value. Units stays open, positioned after the row that answered.
bool AnyUnitVatSubject(corvane::TDataSet& Units);

}  // namespace arv
