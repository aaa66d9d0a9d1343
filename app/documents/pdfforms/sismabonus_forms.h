// The four Sismabonus forms: the designer's asseveration (annex B), the
// S.A.L. form, the works director's statement (annex B-1) and the tester's
// statement (annex B-2). Each is a fillable PDF of the system folder's
// ASSEVERAZIONI whose text fields "CAMPOn" get the building's location and
// cadastral keys and the professional's identity; the numbering differs per
// form (kSismabonusFieldMap). Fields the map does not list keep the
// template's value. The filled form is saved in the dossier's working folder
// under the dotted date and the form's own name, replacing a same-day copy
// of that form only, and opened.
//
// Threads: the user-interface thread (the print form is not shown).
#pragma once

#include <QDate>
#include <QString>
#include <utility>
#include <vector>

namespace corvane {
class TDataSet;
}

namespace arv {

class PrintFormLogic;

inline constexpr const char* kPdfTemplateOpenError = "Impossibile aprire il modello PDF ";
inline constexpr const char* kPdfWriteFileError = "Impossibile scrivere il file ";

// What a field of the map receives.
enum class SismabonusValue {
  Municipality,      // DATI.COMUNE " (" DATI.PROVINCIA ")"
  Address,           // DATI.INDIRIZZO " " DATI.NCIVICO, trimmed
  Sheets,            // cadastral keys of UNITA
  Parcels,
  Subalterns,
  PriceList,         // DATI.PREZZARIO
  SigningPlace,      // DATI.COMUNE
  Professional,      // COGNOME-RAGSOC " " NOME
  BirthPlace,        // LDINAS " (" PDINAS ")"
  BirthDate,         // DDINAS, only when set
  Residence,         // LDIRES " (" PDIRES ")"
  ResidenceStreet,   // IDIRES
  ResidenceNumber,   // NCIVICODIRES
  TaxCode,           // CODFIS
  Register,          // ProfessionalRegister(ALBO)
  RegisterProvince,  // RegisterProvince(ALBO)
  RegisterNumber,    // NUMEROALBO
  Today,
};

// One row of the map: the value and its field number per form type 1 to 4
// (0: that form has no such field).
struct SismabonusFieldRow {
  SismabonusValue Value;
  int Field[4];
};

inline constexpr SismabonusFieldRow kSismabonusFieldMap[] = {
    {SismabonusValue::Municipality, {2, 3, 2, 2}},
    {SismabonusValue::Address, {3, 4, 3, 3}},
    {SismabonusValue::Sheets, {5, 6, 4, 4}},
    {SismabonusValue::Parcels, {6, 7, 5, 5}},
    {SismabonusValue::Subalterns, {7, 8, 6, 6}},
    {SismabonusValue::PriceList, {29, 32, 0, 0}},
    {SismabonusValue::SigningPlace, {0, 34, 33, 28}},
    {SismabonusValue::Professional, {13, 18, 18, 18}},
    {SismabonusValue::BirthPlace, {14, 0, 0, 0}},
    {SismabonusValue::BirthDate, {15, 0, 0, 0}},
    {SismabonusValue::Residence, {16, 0, 0, 0}},
    {SismabonusValue::ResidenceStreet, {17, 0, 0, 0}},
    {SismabonusValue::ResidenceNumber, {18, 0, 0, 0}},
    {SismabonusValue::TaxCode, {19, 19, 19, 19}},
    {SismabonusValue::Register, {20, 20, 20, 20}},
    {SismabonusValue::RegisterProvince, {21, 21, 21, 21}},
    {SismabonusValue::RegisterNumber, {22, 22, 22, 22}},
    {SismabonusValue::Today, {76, 35, 34, 29}},
};

// A form type's routine name, template (in SystemPath/ASSEVERAZIONI), the
// base of its output name and the title the form maker prints.
struct SismabonusFormKind {
  const char* Routine;
  const char* Template;
  const char* OutputName;
  const char* Title;
};

inline constexpr SismabonusFormKind kSismabonusForms[4] = {
    {"FillSismabonusAnnexB", "SB_Allegato_B.pdf", ".Asseverazione Sismabonus",
     "Allegato B - Asseverazione del progettista"},
    {"FillSismabonusSal", "SB_SAL.pdf", ".SAL Sismabonus", "Stato di avanzamento lavori (S.A.L.)"},
    {"FillSismabonusWorksDirectorStatement", "SB_ATT_DL_B1.pdf", ".Attestazione DL Sismabonus",
     "Allegato B-1 - Attestazione del direttore dei lavori"},
    {"FillSismabonusTesterStatement", "SB_ATT_COLL_B2.pdf", ".Attestazione collaudatore Sismabonus",
     "Allegato B-2 - Attestazione del collaudatore statico"},
};

// The register's description from the text of PROFESSIONISTA.ALBO: the
// last of "GEOMETRI", "PERITI", "ARCHITETTI", "INGEGNERI", "AGRONOMI" (in
// that order) found in its capitals; empty when none is.
QString ProfessionalRegister(const QString& Albo);
// The text 13 characters after "PROVINCIA DI" (found in the capitals), at
// most 99 characters, trimmed; empty without that phrase.
QString RegisterProvince(const QString& Albo);

// The fields of form Type (1 to 4) and their values, in the order of the
// map, from the current rows of Dati and Professional and all rows of
// Units; a birth date that is not set is left out.
std::vector<std::pair<QString, QString>> SismabonusFieldValues(int Type, corvane::TDataSet& Dati,
                                                               corvane::TDataSet& Professional,
                                                               corvane::TDataSet& Units, const QDate& Today);

// The template of Type in SystemPath.
QString SismabonusTemplatePath(const QString& SystemPath, int Type);

// Fills form Type for the print form's dossier window and sets
// Form.cPathFileOutput to the file written (opened through the shell). A
// template that is missing or will not load shows kPdfTemplateOpenError and
// its path, a file that cannot be written kPdfWriteFileError and its path;
// either way nothing is written or opened and the output stays empty.
// REQUIRES: the window's DATI and PROFESSIONISTA stand on their rows.
void FillSismabonusForm(PrintFormLogic& Form, int Type);
void FillSismabonusAnnexB(PrintFormLogic& Form);
void FillSismabonusSal(PrintFormLogic& Form);
void FillSismabonusWorksDirectorStatement(PrintFormLogic& Form);
void FillSismabonusTesterStatement(PrintFormLogic& Form);

// Registers the four routines with PrintSismabonusForm.
void RegisterSismabonusForms();

}  // namespace arv
