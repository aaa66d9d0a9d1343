// The hint commands of editors: a text "WORD;param;param..." that an editor
// carries instead of a hint, run when the editor is left. CALCOLACF fills a
// fiscal code from the subject's fields, TROVAPROVINCIA a province and
// TROVACAP a postal code from the town, through the municipalities table
// COMUNI of the AppContext (searched by key on its primary index, whose
// first field is COMUNE). Each command leaves a read-only table alone;
// errors of the tables reach the caller.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <QStringList>

#include "app/store/app_context.h"
#include "app/store/app_services.h"

namespace corvane {
class TDataSet;
}

namespace arv {

inline constexpr const char* kHintCalcolaCF = "CALCOLACF;";
inline constexpr const char* kHintTrovaProvincia = "TROVAPROVINCIA;";
inline constexpr const char* kHintTrovaCap = "TROVACAP;";

// True when Hint begins with Word (compared exactly).
bool HintHasCommand(const QString& Hint, const char* Word);
// The parameters of a hint that begins with Word: the text after the word
// (at most 999 characters).
QString HintParameters(const QString& Hint, const char* Word);
// Parameters split at ";", empty parts dropped.
QStringList SplitHintParameters(const QString& Parameters);

// Makes the COMUNI record of Town current by a key search; false (and the
// table where the search left it) when there is none, or when Comuni is no
// open table component.
bool FindComuneByKey(corvane::TDataSet* Comuni, const QString& Town);

// Parameters: surname; name; birth town; sex; birth date; target field;
// optional boolean condition field. With a false condition, fewer than six
// names or a read-only table nothing happens; when the computed code has 16
// characters once trimmed, Table goes into edit and the target takes it.
void FillFiscalCode(AppContext& Context, IAppServices& Services, const QString& Parameters, corvane::TDataSet& Table);
// Parameters: town field; province field. The town text as it stands.
void FillProvinceFromTown(AppContext& Context, const QString& Parameters, corvane::TDataSet& Table);
// Parameters: town field; postal-code field. The town text upper-cased.
void FillPostalCodeFromTown(AppContext& Context, const QString& Parameters, corvane::TDataSet& Table);
// The postal code of Town into Cap; false (Cap untouched) when COMUNI has
// no such town.
bool PostalCodeOfTown(AppContext& Context, const QString& Town, QString& Cap);

}  // namespace arv
