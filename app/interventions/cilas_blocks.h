// The person blocks of the CILAS forms: the holder of the main form and the
// owners, professionals and companies of the annex "Altri soggetti
// coinvolti", each a run of slots (name, tax code, birth, residence, seat,
// register, telephones, e-mail) that one table maps to the forms' field
// numbers. WriteCilasBlock writes one person into a block through
// ICilasAnswers, which is the answer table (the full fill) or the grid on
// show (the context-menu commands); the two differ in a few rules
// (CilasRules).
//
// Threads: any; the answers' own thread rules apply.
#pragma once

#include <QString>
#include <optional>
#include <span>

#include "engine/dataset/dataset.h"

namespace arv {

// Where answers go, by form field name ("TESTO_6", "CHECK_73"). An empty
// Text clears the answer.
class ICilasAnswers {
 public:
  virtual ~ICilasAnswers() = default;
  virtual void SetAnswer(const QString& Field, const QString& Text) = 0;
};

enum class CilasBlock {
  Holder,           // main form
  Owner,            // annex: a natural-person owner
  ArchDesigner,     // annex: the architectural designer
  ArchDirector,     // annex: the architectural works director
  StructDesigner,   // annex: the structural designer
  StructDirector,   // annex: the structural works director
  OtherTechnician,  // annex
  Company,          // annex
};

enum class CilasSlot {
  Name, TaxCode,
  BirthTown, BirthProvince, BirthCountry, BirthDate,
  ResidenceTown, ResidenceProvince, ResidenceCountry, ResidenceStreet, ResidenceNumber, ResidencePostcode,
  SeatTown, SeatProvince, SeatCountry, SeatStreet, SeatNumber, SeatPostcode,
  Register, RegisterSeat, RegisterNumber,
  Landline, Mobile, Email,
};

// One "TESTO_" field of a block. A block whose Landline and Mobile are the
// same field has a single telephone field.
struct CilasBlockField {
  CilasBlock Block;
  CilasSlot Slot;
  int Field;
};
std::span<const CilasBlockField> CilasBlockFields();
// The field number of Slot in Block; 0 when the block has none.
int CilasFieldOf(CilasBlock Block, CilasSlot Slot);
QString CilasText(int Field);   // "TESTO_" + Field
QString CilasCheck(int Field);  // "CHECK_" + Field

// A person as the blocks read it, from a record of SOGGETTI (FromSubjects)
// or of ORGANIGRAMMA. Null fields read as empty texts.
struct CilasPerson {
  bool FromSubjects = false;
  QString Name, Surname, TaxCode, VatNumber, Nature, Role;  // Surname: COGNOME-RAGSOC
  QString BirthTown, BirthProvince;
  std::optional<QString> BirthDate;  // nullopt: DDINAS is Null
  QString ResidenceTown, ResidenceProvince, Nationality, ResidenceStreet, ResidenceNumber, ResidencePostcode;
  QString SeatTown, SeatProvince, SeatStreet, SeatNumber, SeatPostcode;
  QString Register, RegisterNumber, Telephone, Email;
  int64_t Id = 0;

  // The current record. Subjects: COGNOME-RAGSOC + " " + NOME, trimmed;
  // chart members: NOMINATIVO as it is.
  static CilasPerson OfSubject(corvane::TDataSet& Subjects);
  static CilasPerson OfMember(corvane::TDataSet& Chart);
};

// The rule variants of the full fill and of the context-menu commands.
enum class CilasRules { FullFill, ContextMenu };

// A professional register text split at the first of " della Provincia di ",
// " presso la Camera di Commercio di ", " di " that it contains (tried in
// that order): the text before and after it; both empty when none is in it.
struct CilasRegister {
  QString Name, Seat;
};
CilasRegister SplitCilasRegister(const QString& Register);

// Writes Person into Block by Rules: the slots of the block's fields, with
// the birth and residence country, the birth date and the telephones by
// their rules. Nothing else (no role, no check box) is written.
void WriteCilasBlock(ICilasAnswers& Answers, CilasBlock Block, const CilasPerson& Person, CilasRules Rules);

}  // namespace arv
