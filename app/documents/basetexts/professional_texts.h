// The two descriptions of the dossier's professional that base texts write:
// the letter form (short: with the article, without register and contacts;
// long: with them) and the asseveration form with birth, residence and
// studio. Both read the current row of a PROFESSIONISTA table and change
// nothing. Threads: the thread of the dataset.
#pragma once

#include <QString>

namespace corvane {
class TDataSet;
}

namespace arv {

// The text of Field in Table's current row; a missing or null field, or a
// table without a current row, reads as empty.
QString RowText(corvane::TDataSet& Table, const char* Field);

// REQUIRES: Professional is open on a row.
QString DescribeProfessionalForText(corvane::TDataSet& Professional, bool ShortForm);
QString DescribeProfessionalForAsseveration(corvane::TDataSet& Professional);

}  // namespace arv
