// The survey PDF reader's first text layout, over the run lines of
// SurveyPdfText: normalising the positions, recognising the cells of the
// building-register (CF) and land-register (CT) tables by the position at
// which each run starts, and the holders by their birth sentence. Rows go
// to the memory tables of survey_tables.h.
//
// Every look at a neighbouring line or inside a line is bounds-checked: a
// missing or short line reads as empty. Threads: the user-interface thread.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "app/store/app_services.h"

namespace corvane {
class TCorvaneTable;
class TDataSet;
}  // namespace corvane

namespace arv {

// The page texts joined (each preceded by CR LF), split into lines with the
// empty ones dropped, field 1 and (when field 1 is a number) field 2 written
// with two decimals and "." ("114.5" becomes "114.50").
QStringList NormaliseSurveyLines(const QStringList& PageTexts);

// Text as a number ("." the decimal separator) between Lower and Upper,
// bounds included.
bool IsNumberBetween(const QString& Text, double Lower, double Upper);
// The first N characters of Line lie in [Lower, Upper].
bool SurveyLineIn(const QString& Line, double Lower, double Upper, int N);
// The last non-empty comma piece of Line, double quotes removed.
QString SurveyLastField(const QString& Line);
// "Euro 2.071,35" anywhere in Line: the text after the first "Euro " to the
// end, quotes and "." removed, the first "," the decimal separator. False
// when there is no "Euro " or the text is no number.
bool SurveyAmount(const QString& Line, double& Value);

// Where the reader finds what it does not hold itself.
struct SurveyReadContext {
  IAppServices& Services;
  // The municipalities for the holders' birth places (may be null).
  corvane::TDataSet* Comuni = nullptr;
  // The SIGLA of the SEZCT row whose NOME is Name; empty when none.
  std::function<QString(const QString& Name)> SectionCode;
};

// DDINAS, LDINAS, PDINAS and SESSO of the current holder from Code; a code
// that DecodeFiscalCodeBirth refuses leaves them as they are.
void SetHolderBirth(corvane::TCorvaneTable& Holders, const QString& Code, SurveyReadContext& Context);

// The first layout's units into Units (IMMOBILIVISURA, open).
void ParseFirstLayoutUnits(const QStringList& Lines, corvane::TCorvaneTable& Units, SurveyReadContext& Context);
// The first layout's holders into Holders (IMMOBILISOGGETTI, open). A code
// that DecodeFiscalCodeBirth refuses keeps its holder without birth data.
void ParseFirstLayoutHolders(const QStringList& Lines, corvane::TCorvaneTable& Holders, SurveyReadContext& Context);

}  // namespace arv
