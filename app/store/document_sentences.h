// One-line sentences that documents and the attachments bundle write about
// dossier rows. They read the current record of the dataset given and keep
// no state; errors of the dataset (a missing field) reach the caller.
//
// Threads: the thread of the datasets.
#pragma once

#include <QString>

namespace corvane {
class TDataSet;
}

namespace arv {

// The current row of an accounting-document table (DOCCONTABILE) in one
// line: its S.A.L. stage, its kind, number, date, supplier and subjects.
// "SAL finale.  Bonifico" for a final-stage bank transfer with nothing else.
QString DescribeAccountingDocument(corvane::TDataSet& Row);

}  // namespace arv
