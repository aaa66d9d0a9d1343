// The placeholders of the sworn-statement templates: for the general parts
// (opening and closing) and for a unit part, an ordered list of texts and
// an ordered list of check boxes, built from the dossier's rows as tables of
// (name, source, format) rows, and their application to the control: every
// occurrence of each text, then the first occurrence of each box.
//
// The builders read the datasets given (moving their cursors) and change no
// data; a missing field reaches the caller as the dataset's error.
// Threads: the user-interface thread, inside the print form.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "engine/storage/date_time.h"

namespace corvane {
class TDataSet;
}

namespace arv {

class TerControl;

struct PlaceholderText {
  QString Name;  // without the dollar signs
  QString Value;
};
struct PlaceholderBox {
  QString Name;
  bool Ticked = false;
};
struct PlaceholderLists {
  std::vector<PlaceholderText> Texts;
  std::vector<PlaceholderBox> Boxes;
};

// What the fills read: the current rows of DATI and PROFESSIONISTA, the
// composition's private INTERVENTI (all rows for a general part, the unit's
// rows for a unit part), UNITA (on the unit), ORGANIGRAMMA and ASSEVERAZIONI
// (restricted to IDSAL = SalNumber), the window's SOGGETTI and the print
// form's editors.
struct AsseverationSources {
  corvane::TDataSet& Dati;
  corvane::TDataSet& Professional;
  corvane::TDataSet& Interventions;
  corvane::TDataSet& Units;
  corvane::TDataSet& OrgChart;
  corvane::TDataSet& Sworn;
  corvane::TDataSet& Subjects;  // SOGGETTI, for the beneficiaries' tax codes
  int SalNumber = 0;  // 1, 2 or 3 (final)
  QString Place;
  corvane::TDateTime PrintDate = 0;
  corvane::TDateTime SalDate = 0;  // 0: not emitted
};

// TIPOLOGIA 1 (condominium) and 4 (two to four units) have units of their
// own; any other value is a single-unit building.
bool IsMultiUnitType(int Tipologia);

PlaceholderLists GeneralPartLists(AsseverationSources& Sources);
// UnitId 0: the common rows of a single-unit building, read from DATI.
PlaceholderLists UnitPartLists(AsseverationSources& Sources, int64_t UnitId);

// Every occurrence of "$name$" of each text in list order, then the first
// occurrence of each box.
void ApplyPlaceholderLists(TerControl& Ter, const PlaceholderLists& Lists);

// The uses of the insurance policy: one line per use ("code<TAB>amount",
// CR LF between, empty lines ignored) as "i) Cod. code, importo assicurato:
// amount euro;" joined by CR LF; the amount part only when the second
// column reads as a number.
QString PolicyUsesText(const QString& Uses);
// The authors of the energy certificates ante and post intervention, from
// the organisation chart's "REDATTORE APE ..." members.
QString CertificateAuthorsText(corvane::TDataSet& OrgChart);

}  // namespace arv
