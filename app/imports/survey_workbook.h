// The workbook of a survey's units: sheet "Catasto Fabbricati" with the CF
// rows and sheet "Catasto Terreni" with the CT rows of IMMOBILIVISURA, one
// block per municipality (a bold silver title merged over the block's
// columns, a blank row, a bold header row, one row per record), Arial 8,
// thin borders round every written cell, amounts as "€ 2.071,35".
//
// Threads: the user-interface thread.
#pragma once

#include <QString>

#include "app/store/app_services.h"
#include "app/ui/spreadsheet.h"

namespace corvane {
class TCorvaneTable;
}

namespace arv {

inline constexpr unsigned kColorSilver = 0xC0C0C0;

// The two sheets of Units, walked in "CatastoIndex" order.
TSpreadsheet SurveyWorkbook(corvane::TCorvaneTable& Units);
// Saves SurveyWorkbook under TempPath + "/Visure" with the extension "XLSX"
// (RegisterDocumentFile, replacing); answers the path, or "" when it could
// not be written. Units is left on "CatastoIndex".
QString WriteSurveyWorkbook(IAppServices& Services, corvane::TCorvaneTable& Units, const QString& TempPath);

}  // namespace arv
