// Columns of the dossier tables the companion's imports write, and the
// fields of a subjects file, for tests of the imports and their dispatch.
#pragma once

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

}  // namespace arv
