/*
 * Holds the fixed facts about each document kind in two tables searched by code, one for the
 * report arguments and the spreadsheet offer, one for the S.A.L. dates. The remaining functions
 * derive row key, title suffix and file name from the code alone. An unknown code yields nullptr
 * or empty text, which callers must expect.
 */
#include "app/documents/print/print_kinds.h"

#include <cstdlib>

namespace arv {

namespace {

constexpr ReportArgs kNone{};
// Stage and Sal fill different members, so a kind carries a stage or a S.A.L. number, not both.
constexpr ReportArgs Stage(int S, bool Title = false) { return {S, 0, 0, Title}; }
constexpr ReportArgs Sal(int N) { return {0, N, 0, false}; }

// Codes are unique, since the search stops at the first match. Kinds 5 and 11 differ only in the
// title flag.
constexpr PrintKind kPrintKinds[] = {
    {-2, kNone, false},     {-1, kNone, false},     {1, kNone, false},      {3, kNone, true},
    {4, kNone, true},       {5, Stage(1), true},    {6, Stage(2, true), true}, {7, Stage(3, true), true},
    {8, Stage(4, true), true}, {9, kNone, false},   {10, Sal(3), false},    {11, Stage(1, true), true},
    {12, Sal(1), false},    {13, Sal(2), false},    {14, Stage(1), true},   {15, Stage(2), true},
    {16, Stage(2), true},   {17, Stage(3), true},   {18, Stage(3), true},   {19, Stage(4), true},
    {20, Stage(4), true},   {21, kNone, false},     {22, Sal(1), false},    {23, Sal(2), false},
    {24, Sal(3), false},    {25, Sal(1), true},     {26, Sal(2), true},     {27, Sal(3), true},
    {28, Stage(1), true},   {29, Stage(2), true},   {30, Stage(3), true},   {31, Stage(4), true},
};

struct SalDate {
  int Code;
  const char* Field;
  const char* Caption;
};

// Codes 12 and 25 share one field, as do 13 and 26, and 10 and 27: a date set for one shows in the
// other.
constexpr SalDate kSalDates[] = {
    {10, "DATAEMISSIONESALFINALE", "Data di emissione S.A.L. finale:"},
    {12, "DATAEMISSIONESAL1", "Data di emissione S.A.L. numero 1:"},
    {13, "DATAEMISSIONESAL2", "Data di emissione S.A.L. numero 2:"},
    {25, "DATAEMISSIONESAL1", "Data di emissione S.A.L. numero 1:"},
    {26, "DATAEMISSIONESAL2", "Data di emissione S.A.L. numero 2:"},
    {27, "DATAEMISSIONESALFINALE", "Data di emissione S.A.L. finale:"},
};

const SalDate* FindSalDate(int Code) {
  for (const SalDate& d : kSalDates)
    if (d.Code == Code) return &d;
  return nullptr;
}

}  // namespace

const PrintKind* FindPrintKind(int Code) {
  for (const PrintKind& k : kPrintKinds)
    if (k.Code == Code) return &k;
  return nullptr;
}

// PrintKindKey(-2) is 1, not 2, because the three check lists share one row.
int PrintKindKey(int Code) { return Code == -2 || Code == -1 ? 1 : std::abs(Code); }

// Tells apart the three check lists, whose description comes from the same row.
QString CheckListSuffix(int Code) {
  switch (Code) {
    case 1: return QStringLiteral(" Ecobonus");
    case -1: return QStringLiteral(" Sismabonus");
    case -2: return QStringLiteral(" Bonus facciate");
    default: return {};
  }
}

bool IsEmissionKind(int Code) { return Code >= 25 && Code <= 27; }

QString EmissionFileName(int Code) {
  switch (Code) {
    case 25: return QStringLiteral("_SAL1.PDF");
    case 26: return QStringLiteral("_SAL2.PDF");
    case 27: return QStringLiteral("_SALFINALE.PDF");
    default: return {};
  }
}

QString SalDateField(int Code) {
  const SalDate* d = FindSalDate(Code);
  return d ? QString::fromLatin1(d->Field) : QString();
}

QString SalDateCaption(int Code) {
  const SalDate* d = FindSalDate(Code);
  return d ? QString::fromLatin1(d->Caption) : QString();
}

}  // namespace arv
