// The Italian fiscal code: decoding the birth data it carries (positions
// 7-8 the year, 9 the month letter, 10-11 the day plus 40 for women, 12-15
// the cadastral code of the birth place, looked up in the municipalities),
// and TCodiceFiscale, which computes a person's code from surname, name,
// sex, birth date and birth town and checks a code's control character.
//
// The current year comes from the services' clock. Threads: the
// user-interface thread.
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

// The parts of a fiscal code, each a pure function. A part that cannot be
// computed is empty; the calculator puts blanks in its place.

// Text with accented letters folded to their plain letter (À to A, è to e,
// Ü to U...), in either case; other characters unchanged.
QString FoldAccentedLetters(const QString& Text);
// The three letters of a surname (NameRule false) or a name (NameRule
// true), from Text folded and upper-cased; only A to Z count. Consonants in
// order, then vowels, then "X"; a name with four or more consonants takes
// the 1st, 3rd and 4th. Empty with fewer than two letters.
QString FiscalCodeGroup(const QString& Text, bool NameRule);
// The six letters of a code that stand for Surname and Name: the surname's
// group, then the name's ("FO", "GIAN CARLO" gives "FOXGCR").
QString FiscalCodeLetters(const QString& Surname, const QString& Name);

// Year (two digits), month letter and day (two digits, plus 40 for a
// woman) of a birth date.
struct FiscalCodeDate {
  QString Year, Month, Day;
};
// DateText as dd/MM/yyyy (empty: no date) and Sex "MASCHILE" or
// "FEMMINILE" in any case. No date gives three empty parts; a valid date
// with another sex an empty day.
FiscalCodeDate FiscalCodeDatePart(const QString& DateText, const QString& Sex);
// The CODICE of the record of Comuni whose COMUNE is Town, compared without
// case, after moving to the first record; empty for an empty town, a null
// or closed Comuni, or no such record. Comuni is left on the record found.
QString FiscalCodeTownCode(corvane::TDataSet* Comuni, const QString& Town);
// The control character of the first 15 characters of Code: odd positions
// through the rule's table, even ones as 0-9 and A-Z count 0-9 and 0-25,
// "A" plus the sum modulo 26. Other characters, and positions past the
// end of Code, count 0.
QChar FiscalCodeControlCharacter(const QString& Code);

// The fiscal-code calculator. Set the properties, then Calcola. Writing
// DatadiNascita checks the date: a text that is no date shows the error box
// "Data non valida" through the services and leaves the property empty.
class TCodiceFiscale {
 public:
  static constexpr const char* SDataNonValida = "Data non valida";

  explicit TCodiceFiscale(IAppServices& Services) : services_(Services) {}

  QString Cognome, Nome, LuogodiNascita;
  // "MASCHILE" or "FEMMINILE", compared without case.
  QString Sesso = QStringLiteral("Femminile");
  // The municipalities, fields COMUNE and CODICE; may be null (the town is
  // then missing). Calcola moves it to the birth town's record.
  corvane::TDataSet* DataSetCOMUNI = nullptr;
  corvane::TDataSet*& ComuniDataSet() { return DataSetCOMUNI; }
  // The computed (or given) code.
  QString CodiceFiscale;
  // The cadastral code of the last computation; four blanks when none.
  QString CodiceComune;
  // The result of the last Verifica.
  bool Valido = true;
  static QString Versione() { return QStringLiteral("1.08a"); }
  // Writes are ignored.
  void SetVersione(const QString&) {}

  // The date as dd/MM/yyyy; empty when none.
  const QString& DatadiNascita() const { return datadiNascita_; }
  // A text that differs from the current one is read as d/M/yyyy and kept
  // as dd/MM/yyyy; an empty text empties the property.
  void SetDatadiNascita(const QString& Value);

  // The code of the properties, also stored in CodiceFiscale: 16 characters
  // when every part could be computed; otherwise the parts that could, with
  // blanks for the others and one blank in place of the control character.
  QString Calcola();
  // Valido := CodiceFiscale has 16 or more characters and the 16th is the
  // control character of the first 15.
  void Verifica();

 private:
  IAppServices& services_;
  QString datadiNascita_;
};

}  // namespace arv
