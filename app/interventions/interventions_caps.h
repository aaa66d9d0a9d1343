// The caps of one INTERVENTI row: the spending cap per unit
// (SPESAAMMISSIBILEUNI), the total cap (SPESAAMMISSIBILEMAX), the maximum
// deduction (DETRAZIONEMAX), the units counted (NUMUNITA) and, for a
// measure with a size, its description. ComputeCaps applies the rule of
// the measure's ORDINE (its CapRule in intervention_choices.h) to the
// measure's catalogue row and the building; it keeps no state.
//
// Any thread.
#pragma once

#include <optional>
#include <string>

#include "app/interventions/intervention_choices.h"

namespace arv::interventions {

// One row of the system catalogue INTERVENTI; amounts Null read as 0.
struct CatalogueEntry {
  std::string Titolo, Testo, InterventiAde;
  double SpesaMono = 0, SpesaCondo1 = 0, SpesaCondo2 = 0;
  std::string NumCampo;  // empty, or FOTOVOLTAICOKW, ACCUMULOKW, NUMCOLONNINE
  double NumImporto = 0, NumImportoRidotto = 0;
};

// What the rule reads besides the catalogue row.
struct CapInputs {
  bool MultiUnit = false;
  int UnitCount = 0;        // rows of UNITA
  int OtherUnits = 0;       // DATI.NUMALTREUISISMABONUS
  double Size = 0;          // the source record's field named by NUMCAMPO
  bool ReducedLimit = false;  // DATI.FVLIMITESPESARIDOTTO
  bool SeismicZone = false;   // DATI.ZONASISMICA
  double PercDetrazione = 0;  // the row's own percentage
};

struct Caps {
  double Uni = 0, Max = 0, Detrazione = 0;
  // NUMUNITA: untouched when WriteNumUnita is false, else NumUnita (none:
  // cleared).
  bool WriteNumUnita = false;
  std::optional<int> NumUnita;
  // The row's new DESCRIZIONE; none: kept.
  std::optional<std::string> Description;
};

// The caps of Choice's row. Detrazione is RoundDecimals(0, Max x
// PercDetrazione / 100) of the Max given to it: callers that store Max
// first pass the stored value to DeductionOf instead.
Caps ComputeCaps(const InterventionChoice& Choice, const CatalogueEntry& Entry, const CapInputs& In);
double DeductionOf(double Max, double PercDetrazione);

// Caption + " (potenza nominale 12,5 kW)" for FOTOVOLTAICOKW, + " (capacità
// di accumulo 6 kW)" for ACCUMULOKW, else the caption alone; the size in
// the Italian form without fixed decimals.
std::string SizedDescription(std::string_view Caption, const std::string& NumCampo, double Size);
// Caption + " (n. 1 colonnina)", or " (n. 3 colonnine)".
std::string ChargingDescription(std::string_view Caption, int Points);

}  // namespace arv::interventions
