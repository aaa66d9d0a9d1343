// Columns of the dossier tables the companion's imports write, and the
// fields of a subjects file, for tests of the imports and their dispatch.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace arv {

inline const std::vector<std::string> kSubjectColumns = {
    "COGNOME-RAGSOC", "NOME",     "LDINAS",     "PDINAS",       "DDINAS",     "SESSO",     "LDIRES",
    "PDIRES",         "IDIRES",   "NCIVICODIRES", "CAPDIRES",   "NAZIONEDIRES", "SCIVILE", "LSEDELEG",
    "PSEDELEG",       "ISEDELEG", "NCIVICOSEDELEG", "CAPSEDELEG", "NAZIONESEDELEG", "PIVA", "CODFIS",
    "NATURA",         "TELEFONO", "EMAIL",      "LEGALI",       "TIPODOCCCF", "NUMDOCCCF", "AUTDOCCCF",
    "DATADOCCCF",     "DATASCADENZACCF"};
inline const std::vector<std::string> kProfessionalColumns = {
    "COGNOME-RAGSOC", "NOME",   "LDINAS", "PDINAS",   "DDINAS",   "SESSO",    "CODFIS",   "LDIRES",
    "PDIRES",         "IDIRES", "NCIVICODIRES", "CAPDIRES", "TELEFONO", "EMAIL", "FAX", "SITOWEB",
    "TITOLOPROFESSIONALE", "PIVA", "LSEDELEG", "PSEDELEG", "ISEDELEG", "NCIVICOSEDELEG", "CAPSEDELEG",
    "ALBO", "NUMEROALBO", "DATAALBO", "ASSICURAZIONENUMERO", "ASSICURAZIONEPRESSO", "ASSICURAZIONEDATA",
    "ASSICURAZIONEMASSIMALE"};
inline const std::vector<std::string> kChartColumns = {"QUALIFICA", "NOMINATIVO", "COGNOME", "NOME", "EMAIL"};

// The file's fields for a subjects file: every one kind 1 reads.
inline const std::vector<std::string> kSubjectFileFields = {
    "COGNOME", "NOME",   "TIPOLOGIA", "LDIRES",  "PDIRES",       "IDIRES",  "NCIVICO", "CAPDIRES",
    "NAZIONEDIRES", "PARTITAIVA", "LDINAS", "PDINAS", "DDINAS", "SESSO", "SCIVILE", "CODFIS",
    "TELEFONO", "EMAIL"};

inline const std::vector<std::string> kProfessionalFileFields = {
    "COGNOME", "NOME", "LDINAS", "PDINAS", "DDINAS", "SESSO", "CODFIS", "LDIRES", "PDIRES", "IDIRES",
    "NCIVICO", "CAPDIRES", "TELEFONO", "EMAIL", "FAX", "SITO", "PROFESSIO", "PARTITAIVA", "LSEDE", "PSEDE",
    "ISEDE", "NCIVICOSEDE", "CAPSEDE", "ALBO", "NUMEROALBO", "DATAALBO", "ASSICURAZIONENUMERO",
    "ASSICURAZIONEPRESSO", "ASSICURAZIONEDATA", "ASSICURAZIONEMASSIMALE"};

// A packet with every field kinds 1 to 4 read, all text, and one row with
// the attributes Row ('COGNOME="Neri" QUALIFICA="Geologo"').
inline std::string AllKindsPacket(const std::string& Row) {
  std::vector<std::string> names = kSubjectFileFields;
  for (const std::string& f : kProfessionalFileFields)
    if (std::find(names.begin(), names.end(), f) == names.end()) names.push_back(f);
  names.push_back("QUALIFICA");
  std::string fields;
  for (const std::string& f : names) fields += "<FIELD attrname=\"" + f + "\" fieldtype=\"string\"/>";
  return "<DATAPACKET><METADATA><FIELDS>" + fields + "</FIELDS></METADATA><ROWDATA><ROW " + Row +
         "/></ROWDATA></DATAPACKET>";
}

}  // namespace arv
