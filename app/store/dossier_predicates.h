// Questions about a dossier's interventions and units that the amount
// engine, the schema upgrades, the dossier window and the prints ask in the
// same way. The forms taking a DossierWindowTables read the window's tables
// (INTERVENTI through a table component of their own, opened for the call
// in the window's folder and session; UNITA through the window's look-up
// table); the others read the datasets they are given. They change
// nothing: the position of a given dataset is kept, except where stated.
//
// Intervention codes (INTERVENTI.CAMPO): the driving interventions
// "ECOBONUS1", "ECOBONUS2", "SISMABONUS"; the driven works on common parts
// "TRAINATICOMUNI<n>"; the driven works on private units "TRAINATI<n>"; the
// other bonuses "ALTRO" (with the agency code CODICEINTERVENTOADE).
//
// Threads: the thread of the datasets.
#pragma once

#include <QString>

#include "app/store/dossier_tables.h"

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

// The same questions about the dossier of a window. The INTERVENTI forms
// filter (the sum) or locate (the presence tests) on their own component,
// freed at the end also on failure; a missing table raises the engine's
// 11010. Group numbers outside 1 to 4 sum all rows.
double SumInterventionsByGroup(const DossierWindowTables& Form, const QString& FieldName, int Group);
bool HasSismabonusIntervention(const DossierWindowTables& Form);
bool HasAltroAde18Intervention(const DossierWindowTables& Form);
// Refreshes the window's CorvaneTableUNITAFORLOOKUP when it is open, else
// opens it on UNITA with the index "CodIndex"; then as above.
// REQUIRES: Form.CorvaneTableUNITAFORLOOKUP is set.
bool AnyUnitVatSubject(const DossierWindowTables& Form);

}  // namespace arv
