// FillChecklistHolder: the holder rows (keys 2, 3 and 4) of a check-list
// table of the working folder, filled from the dossier before the list is
// shown or printed: for a condominium its name, nothing and its fiscal
// code; for any other building the first subject's surname, name and fiscal
// code. Rows that are missing are skipped.
//
// Threads: the thread of the dossier's tables.
#pragma once

#include <QString>
#include <string>

#include "app/store/pratica_document.h"

namespace arv {

// Opens Table of Doc's working folder in a private component (index
// "CodIndex"), sets and posts RISPOSTA of the holder rows, then refreshes
// Doc's check-list table when it is open. The subjects are read through
// CorvaneTableSOGGETTIFORLOOKUP (opened on SOGGETTI when closed).
// REQUIRES: Doc's session and DATI are open.
void FillChecklistHolder(PraticaDocument& Doc, const QString& Table);
// The same over the given tables: Shown (may be null) is refreshed when open.
// REQUIRES: Dati is open; SubjectsLookup belongs to Session or to none.
void FillChecklistHolder(corvane::TDataSet& Dati, corvane::TCorvaneTable& SubjectsLookup,
                         corvane::TCorvaneSession* Session, const std::string& Folder, const QString& Table,
                         corvane::TDataSet* Shown);

// The answer (RISPOSTA) of the row with key Key of List (open on index
// "CodIndex") set and posted; an empty Answer clears it. A missing row is
// skipped.
void SetChecklistAnswer(corvane::TCorvaneTable& List, int Key, const std::string& Answer);

}  // namespace arv
