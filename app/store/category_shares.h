// The category-shares text of SPESEPERINTERVENTO.CATEGORIETARIFFARIO: the
// shares of the four categories of works (EDI building, TER thermal plant,
// ELE electrical plant, STR structural), as "EDI60;TER40;". One element per
// category with a share above 0, in that order, the share written with the
// Italian decimal separator and no fixed decimals. The expense imputation
// and the category dialog both read and write it here.
//
// Threads: any.
#pragma once

#include <QString>
#include <array>
#include <span>

namespace arv {

struct WorkCategory {
  const char* Code;         // "EDI"
  const char* Caption;      // "Opere edili"
  const char* DatiTaxable;  // the category's fee in DATI, without prefix
  const char* DatiVat;
};
// EDI, TER, ELE, STR with their captions and DATI fee fields.
std::span<const WorkCategory> WorkCategories();

using CategoryShares = std::array<double, 4>;

// The shares of Text in the order of WorkCategories(); a missing code is 0.
// Each element is split at ";"; the one starting with a code gives the
// number after it, read leniently: characters other than digits, sign and
// separators are dropped, and "," or "." is the decimal separator (with
// both, the last one is, the others group thousands).
CategoryShares ReadCategoryShares(const QString& Text);
// The text of Shares: code, share, ";" for each share above 0.
QString WriteCategoryShares(const CategoryShares& Shares);

// A share or percentage text read leniently as above; 0 when no number.
double LenientNumber(const QString& Text);

}  // namespace arv
