// The birth data an Italian fiscal code carries: positions 7-8 the year,
// 9 the month letter, 10-11 the day (plus 40 for women) and 12-15 the
// cadastral code of the birth place, looked up in the municipalities.
//
// Plain function; the current year comes from the services' clock.
#pragma once

#include <QString>

#include "app/store/app_services.h"
#include "app/store/italian_format.h"

namespace corvane {
class TDataSet;
}

namespace arv {

inline constexpr const char* SInvalidFiscalCode = "'%1' is not a valid fiscal code";
inline constexpr const char* SDateEncodeError = "Invalid argument to date encode";

// Decodes FiscalCode into BirthDate, Sex ("1" man, "2" woman) and, when
// Comuni (the municipalities, fields CODICE, COMUNE, PROVINCIA; may be null
// or closed) holds its place code, Town and Province; otherwise those two
// keep what they held. A two-digit year below the current year's is of this
// century, any other of the last. Raises EConvertError for a code shorter
// than 15 characters, digits that are not digits ("'9X' is not a valid
// integer value") and an impossible date; the outputs are then unchanged.
// Comuni keeps its position.
void DecodeFiscalCodeBirth(IAppServices& Services, corvane::TDataSet* Comuni, const QString& FiscalCode,
                           QString& Town, QString& Province, QString& Sex, TDateTime& BirthDate);

}  // namespace arv
