// The rules of the beneficiary picker (TSelectBeneficiariForm) that do not
// depend on the grids: reading and writing UNITA.IDSOGGETTIBENEFICIARI
// ("5<40>;9"), the linked tick and share of a row and the question the
// share sum asks.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <vector>

namespace arv {

inline constexpr const char* kSelectBeneficiariCaption = "Seleziona beneficiari";
inline constexpr const char* kShareSumBelowQuestion =
    "La somma delle percentuali imputate è minore del 100%. Proseguire ugualmente?";
inline constexpr const char* kShareSumAboveQuestion =
    "La somma delle percentuali imputate è maggiore del 100%. Proseguire ugualmente?";
inline constexpr const char* kEqualSharesNote =
    "* NOTA: lasciando il campo percentuale vuoto la ripartizione avverrà in parti uguali fra i soggetti "
    "selezionati";

// A row of the BENEFICIARI work table.
struct BeneficiarioRow {
  int IdSoggetto = 0;
  QString Nominativo;
  bool Selezionato = false;
  double Percentuale = 0;  // 0: no share
};

// "COGNOME NOME (CODFIS)", or "COGNOME NOME" without a fiscal code.
QString BeneficiarioName(const QString& CognomeRagSoc, const QString& Nome, const QString& CodFis);

// Ticks the rows named by Text and sets their shares; ids that are not
// numbers or name no row, and shares that do not parse, are ignored.
void ReadBeneficiari(const QString& Text, std::vector<BeneficiarioRow>& Rows);

// The linked fields: unticking clears the share, a share above 0 ticks.
void SetSelezionato(BeneficiarioRow& Row, bool Value);
void SetPercentuale(BeneficiarioRow& Row, double Value);

struct BeneficiariText {
  QString Ids;    // IDSOGGETTIBENEFICIARI
  QString Names;  // SOGGETTIBENEFICIARITESTO
  double Sum = 0;
};
// The ticked rows in order, shares in their shortest Italian form.
BeneficiariText WriteBeneficiari(const std::vector<BeneficiarioRow>& Rows);

enum class ShareQuestion { None, BelowHundred, AboveHundred };
// A sum of 0 means equal shares and asks nothing; otherwise the sum rounded
// to 2 decimals below 99.99 or above 100 asks first.
ShareQuestion ShareQuestionFor(double Sum);
// The text of Question; empty for None.
QString ShareQuestionText(ShareQuestion Question);

}  // namespace arv
