// Texts of the units of a dossier for documents, prints and allocation
// rows: a unit's description with its land-registry data.
//
// Threads: the thread of the dataset.
#pragma once

#include <QString>
#include <cstdint>

namespace corvane {
class TDataSet;
}

namespace arv {

// The text of unit Id of Units (a UNITA table; Id 0: its current row):
// DESCRIZIONE, and with WithCadastral ", foglio " + FOGLIO, ", p.lla " +
// MAPPALE, ", sub. " + SUB, each when set. InBrackets puts those pieces in
// brackets instead, without their first comma: "Negozio (foglio 3, p.lla
// 77, sub. 2)". Empty when no row has IDUNICO Id. The current row stays.
// REQUIRES: Units is open.
QString DescribeUnit(corvane::TDataSet& Units, int64_t Id, bool WithCadastral, bool InBrackets);

}  // namespace arv
