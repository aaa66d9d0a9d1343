// The chapter table of a dossier's attachments bundle. Attachments are files
// of the working folder named marker + the row's IDUNICO in 5 digits + "-" +
// a free name; BuildAttachmentsTable lists, per source table, the rows that
// have at least one, one chapter letter per source that has any.
//
// Threads: the user-interface thread (the thread of the dossier's session).
#pragma once

#include <string>

namespace corvane {
class TCorvaneSession;
}

namespace arv {

class PraticaDocument;

// The attachment markers, in the order BuildAttachmentsTable reads them.
inline constexpr const char* kMarkerSoggetti = "$SOG$";
inline constexpr const char* kMarkerEcobonus = "$ECB$";
inline constexpr const char* kMarkerSismabonus = "$SMB$";
inline constexpr const char* kMarkerBonusFacciate = "$BFC$";
inline constexpr const char* kMarkerDocContabile = "$DOC$";

// Creates the work table ALLEGATI in Folder when it is missing, empties it
// when present. Engine errors reach the caller.
void CreateOrEmptyAllegatiTable(const std::string& Folder, corvane::TCorvaneSession& Session);

// Posts the window's tables, stores the check-list answers, then refills
// ALLEGATI in the working folder: for SOGGETTI, ECOBONUS, SISMABONUS,
// BONUSFACCIATE and DOCCONTABILE in this order, one row per source row with
// attachment files (CAPITOLO the source's letter from "A", PARAGRAFO from 1
// within the source, TIPO the marker, TIPODESCRIZIONE and DESCRIZIONE by
// source, ID the row's IDUNICO). A check-list table that the dossier lacks
// has no attachments. Engine errors reach the caller; the tables it opened
// are freed on every path.
// REQUIRES: Form's session is open and cArchivioPath is the working folder.
void BuildAttachmentsTable(PraticaDocument& Form);

}  // namespace arv
