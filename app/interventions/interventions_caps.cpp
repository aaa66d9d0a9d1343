/*
 * Works out the spending caps and deduction of one row from its catalogue entry and the building,
 * keeping no state. ComputeCaps hands the work to the single-unit or the multi-unit rules, which
 * fill in the amounts and, where the rule asks for them, the description and units counted. Only
 * then does it raise the total for a seismic zone and take the deduction from it, so the deduction
 * follows the raised total.
 */
#include "app/interventions/interventions_caps.h"

#include <QString>
#include <algorithm>

#include "app/store/italian_format.h"
#include "app/store/number_texts.h"

namespace arv::interventions {

namespace {

constexpr int kFirstTierUnits = 8;

// Eight units at the first amount, the rest at the second.
double TieredMax(const CatalogueEntry& Entry, int Units) {
  // With amounts of 100 and 80, ten units give 8 x 100 + 2 x 80 = 960, while eight units give 800.
  if (Units > kFirstTierUnits)
    return kFirstTierUnits * Entry.SpesaCondo1 + (Units - kFirstTierUnits) * Entry.SpesaCondo2;
  return Units * Entry.SpesaCondo1;
}

double PerSizeAmount(const CatalogueEntry& Entry, const CapInputs& In) {
  // A reduced amount of 0 means the catalogue has none, so the full amount applies even under the
  // reduced limit.
  return In.ReducedLimit && Entry.NumImportoRidotto > 0 ? Entry.NumImportoRidotto : Entry.NumImporto;
}

void SingleUnitCaps(const InterventionChoice& Choice, const CatalogueEntry& Entry, const CapInputs& In, Caps& C) {
  switch (Choice.Rule) {
    case CapRule::Driving:
    // OtherUnits leaves out the building's own unit, hence the + 1: with two others the cap is
    // three times SpesaMono.
    case CapRule::Seismic: C.Uni = (In.OtherUnits + 1) * Entry.SpesaMono; break;
    case CapRule::Charging:
      C.Uni = Entry.SpesaMono;
      C.Description = ChargingDescription(Choice.Caption, 1);
      break;
    case CapRule::Catalogue:
      if (Entry.NumCampo.empty()) {
        C.Uni = Entry.SpesaMono;
        break;
      }
      C.Description = SizedDescription(Choice.Caption, Entry.NumCampo, In.Size);
      // The size sets the cap until the catalogue's ceiling: at 100 per kW and a ceiling of 500, 3
      // kW give 300 and 6 kW give 500. A size of 0 gives a cap of 0.
      C.Uni = std::min(In.Size * PerSizeAmount(Entry, In), Entry.SpesaMono);
      break;
  }
  C.Max = C.Uni;
}

void MultiUnitCaps(const InterventionChoice& Choice, const CatalogueEntry& Entry, const CapInputs& In, Caps& C) {
  switch (Choice.Rule) {
    case CapRule::Seismic:
      C.WriteNumUnita = true;
      C.NumUnita = In.UnitCount;
      C.Uni = Entry.SpesaCondo1;
      C.Max = In.UnitCount * C.Uni;
      return;
    case CapRule::Driving:
    case CapRule::Charging: {
      const bool charging = Choice.Rule == CapRule::Charging;
      // Charging points: one on a unit, the typed number on the common parts.
      const int units = !charging ? In.UnitCount : IsDrivenCommonCode(Choice.Campo) ? int(In.Size) : 1;
      C.Max = TieredMax(Entry, units);
      // Above eight units this is the average of both tiers, 960 / 10 = 96 in the example of
      // TieredMax.
      C.Uni = units > kFirstTierUnits ? C.Max / units : Entry.SpesaCondo1;
      C.WriteNumUnita = true;
      C.NumUnita = units;
      if (charging) {
        C.Uni = C.Max;
        C.Description = ChargingDescription(Choice.Caption, units);
        // WriteNumUnita stays true, so an empty NumUnita clears the stored NUMUNITA rather than
        // keeping it.
        C.NumUnita.reset();
      }
      return;
    }
    case CapRule::Catalogue:
      if (!Entry.NumCampo.empty()) {
        C.Description = SizedDescription(Choice.Caption, Entry.NumCampo, In.Size);
        C.Uni = std::min(In.Size * PerSizeAmount(Entry, In), Entry.SpesaCondo1);
        C.Max = C.Uni;
        return;
      }
      C.Uni = Entry.SpesaCondo1;
      C.Max = C.Uni;
      // A measure on the common parts counts once per unit; one on a single unit keeps its own cap
      // and leaves NUMUNITA alone.
      if (IsDrivenCommonCode(Choice.Campo)) {
        C.WriteNumUnita = true;
        C.NumUnita = In.UnitCount;
        C.Max = In.UnitCount * C.Uni;
      }
      return;
  }
}

}  // namespace

std::string SizedDescription(std::string_view Caption, const std::string& NumCampo, double Size) {
  const std::string size =
      ItalianFormat::FormatFloat(Size, FloatFormat::General, 15, 0).toStdString();
  std::string text(Caption);
  if (NumCampo == "FOTOVOLTAICOKW") text += " (potenza nominale " + size + " kW)";
  else if (NumCampo == "ACCUMULOKW") text += " (capacità di accumulo " + size + " kW)";
  return text;
}

std::string ChargingDescription(std::string_view Caption, int Points) {
  return std::string(Caption) + " (n. " + std::to_string(Points) + (Points == 1 ? " colonnina)" : " colonnine)");
}

double DeductionOf(double Max, double PercDetrazione) { return RoundDecimals(0, Max * PercDetrazione / 100); }

Caps ComputeCaps(const InterventionChoice& Choice, const CatalogueEntry& Entry, const CapInputs& In) {
  Caps caps;
  if (In.MultiUnit) MultiUnitCaps(Choice, Entry, In, caps);
  else SingleUnitCaps(Choice, Entry, In, caps);
  // Uni is not raised. A total of 960 becomes 1440, and at 110 percent the deduction is 1584.
  if (In.SeismicZone) caps.Max *= 1.5;
  caps.Detrazione = DeductionOf(caps.Max, In.PercDetrazione);
  return caps;
}

}  // namespace arv::interventions
