// The rules of the beneficiary picker (TSelectBeneficiariForm) and of the
// unit picker (TSelectUnitaForm) that do not depend on the grids: reading
// and writing UNITA.IDSOGGETTIBENEFICIARI ("5<40>;9"), the linked tick and
// share of a row, the question the share sum asks, the copy submenu and the
// kW refusal.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <array>
#include <vector>

namespace arv {

inline constexpr const char* kSelectBeneficiariCaption = "Seleziona beneficiari";
inline constexpr const char* kSelectUnitaCaption = "Selezione unità immobiliari";
inline constexpr const char* kShareSumBelowQuestion =
    "La somma delle percentuali imputate è minore del 100%. Proseguire ugualmente?";
inline constexpr const char* kShareSumAboveQuestion =
    "La somma delle percentuali imputate è maggiore del 100%. Proseguire ugualmente?";
inline constexpr const char* kEqualSharesNote =
    "* NOTA: lasciando il campo percentuale vuoto la ripartizione avverrà in parti uguali fra i soggetti "
    "selezionati";
inline constexpr const char* kKwMissingMessage = "Indicare i kW di potenza per tutte le unità selezionate";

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

// The caption of driven intervention n (1 to 12) in the copy submenu; empty
// for 4 and out-of-range numbers.
QString TrainatoCaption(int n);

struct CopyMenuItem {
  int Tag = 0;
  QString Caption;
};
// The copy submenu: for n from 1 to 12 with a caption and DatiTrainati[n-1]
// true, skipping the column being ticked (cCampoCheck, "TRAINATIn").
std::vector<CopyMenuItem> CopyMenuItems(const std::array<bool, 12>& DatiTrainati, const QString& cCampoCheck);

struct UnitaTick {
  bool Checked = false;
  double Kw = 0;
};
// True when closing must be refused: the kW column is shown and some ticked
// unit has 0 kW or less.
bool KwRefusesClose(bool KwColumnShown, const std::vector<UnitaTick>& Units);

}  // namespace arv
