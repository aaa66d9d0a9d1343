// SurveyPdfText: the positioned text runs of a survey PDF, one text per
// page, read with poppler-cpp. Each page's words that share a baseline and
// stand no further apart than a space are one run; each run is one line
//   x,y,w,h,"font","text"
// (x from the page's left edge and y from its top, in points; rows from the
// top, within a row from the left), lines joined by CR LF. The survey
// reader takes only these lines, so that tests feed them directly.
//
// A file poppler cannot open, a locked (encrypted) one or a file that is no
// PDF gives no page. Threads: any; one call per file.
#pragma once

#include <QString>
#include <QStringList>

namespace arv {

QStringList SurveyPdfText(const QString& FileName);

}  // namespace arv
