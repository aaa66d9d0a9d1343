// Date texts of documents and windows, in Italian: the long form with the
// month's name ("1° marzo 2022"), the short form, the placeholders that
// stand for a missing date in fixed-width prints, and the dotted form that
// sorts ("2021.07.05"). A date value of 0 means no date.
//
// Plain functions without state.
#pragma once

#include <QString>

#include "app/store/italian_format.h"

namespace arv {

// "gennaio" to "dicembre" for 1 to 12; empty otherwise.
QString ItalianMonthName(int Month);
// Day, month name and year separated by spaces, "° " after a day of 1;
// empty for 0.
QString DateToLongText(TDateTime Date);
// The short date text; for 0 the nine characters "  /  /   ".
QString DateTextOrSlashes(TDateTime Date);
// The short date text; for a date not above 0 the thirteen characters
// "    /   /    ".
QString DateTextOrBlank(TDateTime Date);
// yyyy.MM.dd; empty for a date not above 0.
QString DateToDottedText(TDateTime Date);

}  // namespace arv
