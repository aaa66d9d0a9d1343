// The document kinds of the print form, in one catalogue: for each code
// nIDStampa the key of its GESTIONESTAMPE row, what the dispatcher hands to
// the kind's report routine, whether the spreadsheet output is offered and
// whether the file opens once written. Codes outside the catalogue compose
// nothing.
//
// Plain data and functions without state.
#pragma once

#include <QString>

namespace arv {

// What the dispatcher passes to a report routine.
struct ReportArgs {
  int Stage = 0;         // 1 estimate, 2 first S.A.L., 3 second, 4 final; 0 none
  int SalNumber = 0;     // 1, 2 or 3 (first, second, final); 0 none
  int TableCounter = 0;  // the table counter the report starts from
  bool Title = false;    // the report writes its title
  bool operator==(const ReportArgs&) const = default;
};

struct PrintKind {
  int Code;
  ReportArgs Args;
  bool Spreadsheet;  // "Stampa in formato EXCEL" offered
};

// The kind of Code; nullptr for a code outside the catalogue.
const PrintKind* FindPrintKind(int Code);
// The key of the kind's GESTIONESTAMPE row (nIDStampaFake): 1 for -2, -1
// and 1, otherwise the absolute value of the code.
int PrintKindKey(int Code);
// " Ecobonus", " Sismabonus" or " Bonus facciate" for the check lists 1, -1
// and -2; empty otherwise.
QString CheckListSuffix(int Code);
// The S.A.L. emissions 25, 26 and 27.
bool IsEmissionKind(int Code);
// "_SAL1.PDF", "_SAL2.PDF" or "_SALFINALE.PDF" for 25 to 27; empty otherwise.
QString EmissionFileName(int Code);
// "DATAEMISSIONESAL1", "DATAEMISSIONESAL2" or "DATAEMISSIONESALFINALE" for
// the emissions and the ENEA asseverations 12, 13 and 10; empty otherwise.
QString SalDateField(int Code);
// "Data di emissione S.A.L. numero 1:", "... numero 2:" or "... finale:"
// beside SalDateField.
QString SalDateCaption(int Code);

}  // namespace arv
