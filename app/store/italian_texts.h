// Case conversions that know the accented vowels of Italian, and the clean
// form of a place name read from a register ("ROMA (RM)." to "ROMA").
// Only the letters A to Z and the accented vowels listed change case; every
// other character stays as it is.
//
// Plain functions without state.
#pragma once

#include <QString>

namespace arv {

// a to z to A to Z; nothing else changes.
QString UpperCaseAZ(const QString& Text);
// à è é ì ò ù to À È É Ì Ò Ù, a to z to A to Z.
QString UpperCaseAccents(const QString& Text);
// The form of place names in documents: every word capitalised, the rest in
// lower case, accented vowels included ("FORLÌ" to "Forlì",
// "REGGIO NELL'EMILIA" to "Reggio Nell'Emilia"). A word starts the text or
// follows a space or an apostrophe.
QString LowerCaseAccents(const QString& Text);
// Text without one final "."; when it holds "(", only what stands before
// the first "(", with blanks around it trimmed.
QString CleanPlaceName(const QString& Text);

}  // namespace arv
