// The survey PDF reader's second text layout, in which every datum is a
// label run followed by a value run and each unit opens with a heading
// ("IMMOBILE DI CATASTO FABBRICATI"), and the choice between the layouts.
// Both parsers read the bare texts of the normalised run lines; every "next
// line", "line before" and cut inside a line is bounds-checked, so a label
// on the last line reads nothing.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <QStringList>
#include <utility>

#include "app/imports/survey_pdf_reader.h"

namespace corvane {
class TCorvaneTable;
}

namespace arv {

// True when a line of index 0 to 10, the text's last line excepted, holds
// "NUMERO PRATICA:" in any case.
bool IsSecondSurveyLayout(const QStringList& Lines);
// The text of a run line after its first "\",\"" less the closing quote,
// trimmed, without "•", runs of spaces reduced to one.
QString SurveyBareText(const QString& Line);

// One merged parcel of the unit being read.
struct TGraffati {
  QString cSezione, cFoglio, cMappale, cSub;
};

// The units into Units (IMMOBILIVISURA, open); true when it holds a row.
bool ParseSecondLayoutUnits(const QStringList& Lines, corvane::TCorvaneTable& Units);
// The holders into Holders (IMMOBILISOGGETTI, open); true when it holds a row.
bool ParseSecondLayoutHolders(const QStringList& Lines, corvane::TCorvaneTable& Holders);
// Completes every holder: birth data, sex and "PERSONA FISICA" for a
// 16-character code, "PERSONA GIURIDICA" and the whole name as surname for
// an 11-digit one; an undecodable code keeps its holder without birth data.
void CompleteSecondLayoutHolders(corvane::TCorvaneTable& Holders, SurveyReadContext& Context);
// Surname and first name of FullName, the split whose letters match Code.
std::pair<QString, QString> SplitHolderName(const QString& FullName, const QString& Code);

}  // namespace arv
