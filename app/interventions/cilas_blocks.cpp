/*
 * Turns one person's record into the numbered text answers of a form block. A compact table of
 * field runs is expanded at compile time into a list of block, slot and field number, which both
 * the lookup and the writer walk. A CilasPerson is read from the current record of a dataset;
 * WriteCilasBlock then splits its register text, asks SlotValue for the text of each slot and
 * hands it to ICilasAnswers. An empty optional leaves an answer untouched while an empty string
 * clears it, and the country, date and telephone rules rest on that difference.
 */
#include "app/interventions/cilas_blocks.h"

#include <array>

namespace arv {

namespace {

using B = CilasBlock;
using S = CilasSlot;

// The first field of each run of a block; 0 where the block has none.
// Birth: town, province, country, date. Residence and seat: town,
// province, country, street, number, postcode. Register: name, seat, number.
struct BlockRuns {
  CilasBlock Block;
  int Name, TaxCode, Birth, Residence, Seat, Register, Landline, Mobile, Email;
};

// Only the first number of a run is kept, so its fields must be consecutive on the form: Birth 8
// of Holder covers 8 to 11 and Residence 12 covers 12 to 17. Equal Landline and Mobile numbers,
// such as 19 and 19, mean one shared field.
constexpr BlockRuns kRuns[] = {
    {B::Holder, 6, 7, 8, 12, 0, 0, 19, 19, 18},
    {B::Owner, 1, 2, 6, 10, 0, 0, 17, 17, 16},
    {B::ArchDesigner, 19, 20, 21, 25, 31, 37, 40, 41, 43},
    {B::ArchDirector, 44, 45, 46, 50, 56, 62, 65, 66, 68},
    {B::StructDesigner, 70, 71, 72, 76, 82, 88, 91, 92, 94},
    {B::StructDirector, 95, 96, 97, 101, 107, 113, 116, 118, 119},
    {B::OtherTechnician, 121, 122, 123, 127, 133, 139, 155, 156, 158},
    {B::Company, 159, 160, 0, 0, 164, 0, 177, 177, 178},
};

// Sizes the array of BuildFields, so the weights 4, 6, 6 and 3 must match the run lengths there. A
// count too small stops compilation; one too large leaves trailing entries with field 0. Holder
// gives 1 + 1 + 4 + 6 + 1 + 1 + 1 = 15.
constexpr size_t CountFields() {
  size_t n = 0;
  for (const BlockRuns& r : kRuns)
    n += (r.Name > 0) + (r.TaxCode > 0) + (r.Birth > 0 ? 4 : 0) + (r.Residence > 0 ? 6 : 0) + (r.Seat > 0 ? 6 : 0) +
         (r.Register > 0 ? 3 : 0) + (r.Landline > 0) + (r.Mobile > 0) + (r.Email > 0);
  return n;
}

constexpr auto BuildFields() {
  std::array<CilasBlockField, CountFields()> out{};
  size_t i = 0;
  const auto put = [&](CilasBlock Block, CilasSlot Slot, int Field) {
    if (Field > 0) out[i++] = {Block, Slot, Field};
  };
  // Advances the enumerator and the field number together, so the slots of a run must stay
  // adjacent and in form order in CilasSlot. With Birth at 8, BirthTown gets 8, BirthProvince 9,
  // BirthCountry 10 and BirthDate 11.
  const auto run = [&](CilasBlock Block, CilasSlot First, int Field, int Count) {
    if (Field <= 0) return;
    for (int k = 0; k < Count; ++k) put(Block, static_cast<CilasSlot>(static_cast<int>(First) + k), Field + k);
  };
  for (const BlockRuns& r : kRuns) {
    put(r.Block, S::Name, r.Name);
    put(r.Block, S::TaxCode, r.TaxCode);
    run(r.Block, S::BirthTown, r.Birth, 4);
    run(r.Block, S::ResidenceTown, r.Residence, 6);
    run(r.Block, S::SeatTown, r.Seat, 6);
    run(r.Block, S::Register, r.Register, 3);
    // The two telephone slots go in side by side, because WriteCilasBlock detects a shared field
    // by comparing with the previous entry only.
    put(r.Block, S::Landline, r.Landline);
    put(r.Block, S::Mobile, r.Mobile);
    put(r.Block, S::Email, r.Email);
  }
  return out;
}

constexpr auto kFields = BuildFields();

QString Field(corvane::TDataSet& Table, const char* Name) {
  corvane::TField* f = Table.FindField(Name);
  return f != nullptr && !f->IsNull() ? QString::fromStdString(f->AsString()) : QString();
}

int64_t Integer(corvane::TDataSet& Table, const char* Name) {
  corvane::TField* f = Table.FindField(Name);
  return f != nullptr && !f->IsNull() ? f->AsLargeInt() : 0;
}

void ReadCommon(corvane::TDataSet& Table, CilasPerson& P) {
  P.Id = Integer(Table, "IDUNICO");
  P.TaxCode = Field(Table, "CODFIS");
  P.VatNumber = Field(Table, "PIVA");
  P.BirthTown = Field(Table, "LDINAS");
  P.BirthProvince = Field(Table, "PDINAS");
  // A null date stays nullopt instead of becoming an empty text: SlotValue then clears the answer
  // for the context menu but leaves it alone in a full fill.
  if (corvane::TField* f = Table.FindField("DDINAS"); f != nullptr && !f->IsNull())
    P.BirthDate = QString::fromStdString(f->AsString());
  P.ResidenceTown = Field(Table, "LDIRES");
  P.ResidenceProvince = Field(Table, "PDIRES");
  P.ResidenceStreet = Field(Table, "IDIRES");
  P.ResidenceNumber = Field(Table, "NCIVICODIRES");
  P.ResidencePostcode = Field(Table, "CAPDIRES");
  P.SeatTown = Field(Table, "LSEDELEG");
  P.SeatProvince = Field(Table, "PSEDELEG");
  P.SeatStreet = Field(Table, "ISEDELEG");
  P.SeatNumber = Field(Table, "NCIVICOSEDELEG");
  P.SeatPostcode = Field(Table, "CAPSEDELEG");
  P.Telephone = Field(Table, "TELEFONO");
  P.Email = Field(Table, "EMAIL");
}

bool Abroad(const QString& Province) { return Province == u"EE"; }

// The country of an address in Province: "ITALIA", empty (cleared) or
// nothing written.
std::optional<QString> AddressCountry(const QString& Province, CilasRules Rules) {
  // The variants differ on an empty province: the full fill writes nothing, the context menu
  // writes "ITALIA". For "EE" the full fill writes nothing and the context menu clears the answer.
  if (Rules == CilasRules::FullFill) {
    if (!Abroad(Province) && !Province.isEmpty()) return QStringLiteral("ITALIA");
    return std::nullopt;
  }
  return Abroad(Province) ? QString() : QStringLiteral("ITALIA");
}

// For a birth abroad the town text moves into the country slot, and SlotValue clears the town slot
// to match. Otherwise Holder and Owner get Italy even when the province is empty, while the other
// blocks clear the country.
std::optional<QString> BirthCountry(CilasBlock Block, const CilasPerson& P) {
  if (Abroad(P.BirthProvince)) return P.BirthTown;
  if (Block == B::Holder) return QStringLiteral("ITALIA");
  if (Block == B::Owner) return QStringLiteral("ITALIA  ");
  return P.BirthProvince.isEmpty() ? QString() : QStringLiteral("ITALIA");
}

// The value of Slot for P; nullopt: nothing is written.
std::optional<QString> SlotValue(CilasBlock Block, CilasSlot Slot, const CilasPerson& P, CilasRules Rules,
                                 const CilasRegister& Register) {
  switch (Slot) {
    case S::Name: return P.Name;
    case S::TaxCode: return P.TaxCode;
    case S::BirthTown: return Abroad(P.BirthProvince) ? QString() : P.BirthTown;
    case S::BirthProvince: return P.BirthProvince;
    case S::BirthCountry: return BirthCountry(Block, P);
    case S::BirthDate:
      if (P.BirthDate) return *P.BirthDate;
      return Rules == CilasRules::ContextMenu ? std::optional<QString>(QString()) : std::nullopt;
    case S::ResidenceTown: return P.ResidenceTown;
    case S::ResidenceProvince: return P.ResidenceProvince;
    case S::ResidenceCountry:
      // A subject's residence country follows the nationality text alone, whatever the province
      // and Rules are.
      if (P.FromSubjects)
        return P.Nationality.toUpper() == u"ITALIANA" ? std::optional<QString>(QStringLiteral("ITALIA")) : std::nullopt;
      return AddressCountry(P.ResidenceProvince, Rules);
    case S::ResidenceStreet: return P.ResidenceStreet;
    case S::ResidenceNumber: return P.ResidenceNumber;
    case S::ResidencePostcode: return P.ResidencePostcode;
    case S::SeatTown: return P.SeatTown;
    case S::SeatProvince: return P.SeatProvince;
    case S::SeatCountry: return AddressCountry(P.SeatProvince, Rules);
    case S::SeatStreet: return P.SeatStreet;
    case S::SeatNumber: return P.SeatNumber;
    case S::SeatPostcode: return P.SeatPostcode;
    case S::Register: return Register.Name;
    case S::RegisterSeat: return Register.Seat;
    case S::RegisterNumber: return P.RegisterNumber;
    case S::Landline:
    case S::Mobile: {
      // Without a telephone both answers stay as they are. With separate fields a leading 0
      // decides: in ArchDesigner "055123" goes to field 40 and clears 41, while "333123" clears 40
      // and goes to 41.
      if (P.Telephone.isEmpty()) return std::nullopt;
      const bool single = CilasFieldOf(Block, S::Landline) == CilasFieldOf(Block, S::Mobile);
      if (single) return P.Telephone;
      const bool landline = P.Telephone.startsWith(u'0');
      return (Slot == S::Landline) == landline ? P.Telephone : QString();
    }
    case S::Email: return P.Email;
  }
  return std::nullopt;
}

}  // namespace

std::span<const CilasBlockField> CilasBlockFields() { return kFields; }

int CilasFieldOf(CilasBlock Block, CilasSlot Slot) {
  for (const CilasBlockField& f : kFields)
    if (f.Block == Block && f.Slot == Slot) return f.Field;
  return 0;
}

QString CilasText(int Field) { return QStringLiteral("TESTO_%1").arg(Field); }
QString CilasCheck(int Field) { return QStringLiteral("CHECK_%1").arg(Field); }

CilasPerson CilasPerson::OfSubject(corvane::TDataSet& Subjects) {
  CilasPerson p;
  p.FromSubjects = true;
  ReadCommon(Subjects, p);
  p.Surname = Field(Subjects, "COGNOME-RAGSOC");
  // Trimming removes the space left over when NOME is empty. Surname stays as read, for the annex
  // fields of a legal person.
  p.Name = (p.Surname + u' ' + Field(Subjects, "NOME")).trimmed();
  p.Nature = Field(Subjects, "NATURA");
  p.Nationality = Field(Subjects, "NAZIONEDIRES");
  return p;
}

// FromSubjects stays false, so the residence country is derived from the province and not from
// Nationality, which is empty here.
CilasPerson CilasPerson::OfMember(corvane::TDataSet& Chart) {
  CilasPerson p;
  ReadCommon(Chart, p);
  p.Name = Field(Chart, "NOMINATIVO");
  p.Role = Field(Chart, "QUALIFICA");
  p.Register = Field(Chart, "ALBO");
  p.RegisterNumber = Field(Chart, "NUMEROALBO");
  return p;
}

CilasRegister SplitCilasRegister(const QString& Register) {
  // The longer separators must come first because they end in " di " themselves. "Ordine
  // Architetti della Provincia di Siena" gives "Ordine Architetti" and "Siena"; with " di " first,
  // the name would keep "della Provincia".
  for (const char* separator : {" della Provincia di ", " presso la Camera di Commercio di ", " di "}) {
    const QString sep = QString::fromUtf8(separator);
    const qsizetype at = Register.indexOf(sep);
    if (at >= 0) return {Register.left(at), Register.mid(at + sep.size())};
  }
  return {};
}

void WriteCilasBlock(ICilasAnswers& Answers, CilasBlock Block, const CilasPerson& Person, CilasRules Rules) {
  const CilasRegister reg = SplitCilasRegister(Person.Register);
  int lastField = 0;
  for (const CilasBlockField& f : kFields) {
    if (f.Block != Block || f.Field == lastField) continue;  // a single telephone field once
    const std::optional<QString> value = SlotValue(Block, f.Slot, Person, Rules, reg);
    if (value) Answers.SetAnswer(CilasText(f.Field), *value);
    lastField = f.Field;
  }
}

}  // namespace arv
