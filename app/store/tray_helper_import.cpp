/*
 * Reads the helper's exchange file into a packet and writes its records to a dossier table in the
 * way the import kind asks for. Work runs in two phases: first the packet is read and field names
 * are resolved to assignments, so a missing field raises before any row changes; then each record
 * is applied to the table's current row. Lists of Assignment carry the result of the first phase
 * into the second. AppendedRows watches the second phase and takes back appended rows if an
 * exception passes through.
 */
#include "app/store/tray_helper_import.h"

#include <QFileInfo>
#include <utility>
#include <vector>

#include "app/store/data_packet.h"
#include "app/store/message_boxes.h"
#include "app/store/record_helpers.h"
#include "engine/dataset/dataset_messages.h"
#include "engine/dataset/field.h"

namespace arv {

namespace {

using corvane::TDataSet;
using corvane::TField;

// Table field <- packet field.
using FieldMap = std::vector<std::pair<const char*, const char*>>;

// The packet has one set of address columns for both kinds of subject: company rows store it in
// the SEDELEG fields, person rows in the DIRES fields.
const FieldMap kCompanyFields = {
    {"LSEDELEG", "LDIRES"},         {"PSEDELEG", "PDIRES"},     {"ISEDELEG", "IDIRES"},
    {"NCIVICOSEDELEG", "NCIVICO"},  {"CAPSEDELEG", "CAPDIRES"}, {"NAZIONESEDELEG", "NAZIONEDIRES"},
    {"PIVA", "PARTITAIVA"},
};
const FieldMap kPersonFields = {
    {"LDINAS", "LDINAS"},     {"PDINAS", "PDINAS"},   {"DDINAS", "DDINAS"},         {"SESSO", "SESSO"},
    {"LDIRES", "LDIRES"},     {"PDIRES", "PDIRES"},   {"IDIRES", "IDIRES"},         {"NCIVICODIRES", "NCIVICO"},
    {"CAPDIRES", "CAPDIRES"}, {"NAZIONEDIRES", "NAZIONEDIRES"}, {"SCIVILE", "SCIVILE"},
};
const FieldMap kSubjectCommonFields = {
    {"COGNOME-RAGSOC", "COGNOME"}, {"NOME", "NOME"},         {"CODFIS", "CODFIS"},
    {"NATURA", "TIPOLOGIA"},       {"TELEFONO", "TELEFONO"}, {"EMAIL", "EMAIL"},
};
// Used when the packet has TIPODOC; the other four columns must then be there too, or Resolve
// raises.
const FieldMap kDocumentFields = {
    {"TIPODOCCCF", "TIPODOC"},        {"NUMDOCCCF", "NUMDOC"},
    {"AUTDOCCCF", "RILASCIATARIODOC"}, {"DATADOCCCF", "DATADOC"},
    {"DATASCADENZACCF", "VALIDITADOC"},
};
// Serves both Professional and Register. Here the SEDELEG fields come from separate SEDE columns,
// since a professional has both addresses.
const FieldMap kProfessionalFields = {
    {"COGNOME-RAGSOC", "COGNOME"},
    {"NOME", "NOME"},
    {"LDINAS", "LDINAS"},
    {"PDINAS", "PDINAS"},
    {"DDINAS", "DDINAS"},
    {"SESSO", "SESSO"},
    {"CODFIS", "CODFIS"},
    {"LDIRES", "LDIRES"},
    {"PDIRES", "PDIRES"},
    {"IDIRES", "IDIRES"},
    {"NCIVICODIRES", "NCIVICO"},
    {"CAPDIRES", "CAPDIRES"},
    {"TELEFONO", "TELEFONO"},
    {"EMAIL", "EMAIL"},
    {"FAX", "FAX"},
    {"SITOWEB", "SITO"},
    {"TITOLOPROFESSIONALE", "PROFESSIO"},
    {"PIVA", "PARTITAIVA"},
    {"LSEDELEG", "LSEDE"},
    {"PSEDELEG", "PSEDE"},
    {"ISEDELEG", "ISEDE"},
    {"NCIVICOSEDELEG", "NCIVICOSEDE"},
    {"CAPSEDELEG", "CAPSEDE"},
    {"ALBO", "ALBO"},
    {"NUMEROALBO", "NUMEROALBO"},
    {"DATAALBO", "DATAALBO"},
    {"ASSICURAZIONENUMERO", "ASSICURAZIONENUMERO"},
    {"ASSICURAZIONEPRESSO", "ASSICURAZIONEPRESSO"},
    {"ASSICURAZIONEDATA", "ASSICURAZIONEDATA"},
    {"ASSICURAZIONEMASSIMALE", "ASSICURAZIONEMASSIMALE"},
};

// A resolved assignment: table field <- packet column.
struct Assignment {
  // Writes go to the table's current row, so one list serves all records.
  TField* Target;
  int Column;
};

// Resolves Map against Table and Packet; a field missing on either side
// raises the field-not-found error naming it.
void Resolve(const FieldMap& Map, TDataSet& Table, const DataPacket& Packet, std::vector<Assignment>& Out) {
  for (const auto& [target, source] : Map) {
    // The packet is checked first, so a name missing on both sides is reported under its packet
    // name.
    const int column = Packet.FieldIndex(source);
    if (column < 0) corvane::DatabaseErrorFmt(corvane::SFieldNotFound, source);
    Out.push_back({Table.FieldByName(target), column});
  }
}

// Same-named fields of Table and Packet, auto-increment fields left out.
std::vector<Assignment> SameNamed(TDataSet& Table, const DataPacket& Packet) {
  std::vector<Assignment> out;
  for (int i = 0; i < Table.FieldCount(); ++i) {
    TField* f = Table.Fields()[i];
    // The table numbers these itself, so the packet's value is not copied.
    if (f->DataType() == corvane::ftAutoInc) continue;
    // Unlike Resolve, a table field the packet lacks is passed over and keeps its value.
    const int column = Packet.FieldIndex(f->FieldName());
    if (column >= 0) out.push_back({f, column});
  }
  return out;
}

// Field-to-field assignment: a Null stays Null; text fields take the text.
void Apply(const std::vector<Assignment>& List, const DataPacket& Packet, size_t Row) {
  for (const Assignment& a : List) {
    const corvane::TVariant& v = Packet.Rows[Row][size_t(a.Column)];
    if (v.IsNull()) {
      // When a row is overwritten, a Null in the packet therefore empties the old value.
      a.Target->Clear();
    } else if (a.Target->DataType() == corvane::ftString || a.Target->DataType() == corvane::ftWideString ||
               a.Target->DataType() == corvane::ftMemo) {
      a.Target->SetAsString(v.AsString());
    } else {
      a.Target->SetValue(v);
    }
  }
}

// The text of a packet value; empty for Null.
std::string Text(const corvane::TVariant& Value) { return Value.IsEmptyOrNull() ? std::string() : Value.AsString(); }

bool IsPersonRow(const DataPacket& Packet, size_t Row) {
  // The match is exact; any other text, Null included, makes the row a company.
  return Text(Packet.Value(Row, "TIPOLOGIA")) == "PERSONA FISICA";
}

// What a kind-1 import writes, per row kind, resolved before any write.
struct SubjectPlan {
  // Common applies to each row, followed by either Company or Person.
  std::vector<Assignment> Company, Person, Common;
  TField* Nationality = nullptr;
};

SubjectPlan PlanSubjects(TDataSet& Table, const DataPacket& Packet) {
  SubjectPlan plan;
  // Checked ahead of the scan below, which reads this column in each row.
  if (Packet.FieldIndex("TIPOLOGIA") < 0) corvane::DatabaseErrorFmt(corvane::SFieldNotFound, "TIPOLOGIA");
  bool companies = false, persons = false;
  // Sets one of the two flags per row, so that a map is resolved just when some row needs it: a
  // packet with persons alone may lack PARTITAIVA.
  for (size_t r = 0; r < Packet.Rows.size(); ++r) (IsPersonRow(Packet, r) ? persons : companies) = true;
  Resolve(kSubjectCommonFields, Table, Packet, plan.Common);
  if (companies) Resolve(kCompanyFields, Table, Packet, plan.Company);
  if (persons) {
    Resolve(kPersonFields, Table, Packet, plan.Person);
    // Also a target in kPersonFields; kept apart because its value is adjusted after the copy.
    plan.Nationality = Table.FieldByName("NAZIONEDIRES");
  }
  if (Packet.HasField("LEGALI")) Resolve({{"LEGALI", "LEGALI"}}, Table, Packet, plan.Common);
  if (Packet.HasField("TIPODOC")) Resolve(kDocumentFields, Table, Packet, plan.Common);
  return plan;
}

// Finds the row whose QUALIFICA is Role, from the first.
bool LocateRole(TDataSet& Table, const std::string& Role) {
  // Stops on the first match and leaves it current for the caller to edit. Without a match the
  // cursor ends at Eof.
  TField* role = Table.FieldByName("QUALIFICA");
  for (Table.First(); !Table.Eof(); Table.Next())
    if (role->AsString() == Role) return true;
  return false;
}

// Undoes the rows a failed import appended, and leaves no pending edit.
class AppendedRows {
 public:
  // Stores how many exceptions are in flight now. A different count in the destructor means that
  // this scope is being left by a new one, which also holds if the import itself runs during
  // unwinding.
  explicit AppendedRows(TDataSet& Table) : table_(Table), exceptions_(std::uncaught_exceptions()) {}
  ~AppendedRows() {
    if (std::uncaught_exceptions() == exceptions_) return;
    // An exception leaving a destructor during unwinding would end the program, so errors while
    // undoing are swallowed.
    try {
      // The half-filled row is dropped before the cursor moves to the bookmarks.
      if (table_.State() == corvane::dsInsert || table_.State() == corvane::dsEdit) table_.Cancel();
      // Newest first. Rows that were edited and posted are not on this list and keep their new
      // values.
      for (auto it = rows_.rbegin(); it != rows_.rend(); ++it) {
        table_.GotoBookmark(*it);
        table_.Delete();
      }
    } catch (...) {
    }
  }
  // Call it right after Post, while the new row is still current, because it bookmarks the current
  // row.
  void Posted() { rows_.push_back(table_.Bookmark()); }
  AppendedRows(const AppendedRows&) = delete;
  AppendedRows& operator=(const AppendedRows&) = delete;

 private:
  TDataSet& table_;
  int exceptions_;
  std::vector<corvane::TBookmark> rows_;
};

}  // namespace

QString ChartMemberOverwriteQuestion(TDataSet& Chart) {
  return QStringLiteral("Sovrascrivere i dati del \"") + QString::fromStdString(Chart.FieldByName("QUALIFICA")->AsString()) +
         QStringLiteral("\" con il professionista selezionato?");
}

QString TrayExchangeFilePath(const QString& TempPath) {
  return TempPath + QLatin1Char('/') + QLatin1String(TrayExchangeFileName);
}

bool ImportFromTrayHelperXml(IAppServices& Services, const QString& FilePath, TDataSet& Table, TrayImportKind Kind) {
  if (!QFileInfo(FilePath).isFile()) return false;
  // An empty chart has nothing to overwrite, so the question is skipped.
  if (Kind == TrayImportKind::WholeChart && !Table.IsEmpty() &&
      !AskYesNo(Services, QStringLiteral("Sovrascrivere i dati dell'organigramma con i dati della pratica selezionata?"),
                MsgDlgBtn::No))
    return false;

  DataPacket packet;
  SubjectPlan subjects;
  std::vector<Assignment> assignments;
  {
    // The enclosing block ends the busy cursor before the write phase, where ChartMember may ask a
    // question.
    BusyCursor busy(Services);
    packet = ReadDataPacket(FilePath);
    if (packet.Rows.empty()) return false;
    switch (Kind) {
      case TrayImportKind::Subjects: subjects = PlanSubjects(Table, packet); break;
      case TrayImportKind::Professional:
      case TrayImportKind::Register: Resolve(kProfessionalFields, Table, packet, assignments); break;
      case TrayImportKind::ChartMember:
      case TrayImportKind::WholeChart:
        // The write phase reads these by name, so they must be present; other columns are copied
        // if the table has a field of the same name.
        for (const char* name : {"COGNOME", "NOME", "QUALIFICA"})
          if (!packet.HasField(name)) corvane::DatabaseErrorFmt(corvane::SFieldNotFound, name);
        // The four lookups are made for the error a missing field raises; their results are not
        // needed.
        Table.FieldByName("QUALIFICA");
        Table.FieldByName("NOMINATIVO");
        Table.FieldByName("IDUNICO");
        Table.FieldByName("ORDINE");
        assignments = SameNamed(Table, packet);
        break;
    }
  }

  ControlsDisabled controls(Table);
  // Declared after controls and so destroyed before it: any undoing happens while the controls are
  // still disabled.
  AppendedRows appended(Table);
  for (size_t r = 0; r < packet.Rows.size(); ++r) {
    switch (Kind) {
      case TrayImportKind::Subjects: {
        Table.Append();
        const bool person = IsPersonRow(packet, r);
        Apply(subjects.Common, packet, r);
        Apply(person ? subjects.Person : subjects.Company, packet, r);
        if (person) {
          // Read after Apply, so this is the packet's value: empty, "Italia" or "ITALIA" becomes
          // "italiana", while "Francia" stays.
          const QString nation = QString::fromStdString(subjects.Nationality->AsString());
          if (nation.isEmpty() || nation.toUpper() == QLatin1String("ITALIA"))
            subjects.Nationality->SetAsString("italiana");
        }
        Table.Post();
        appended.Posted();
        break;
      }
      case TrayImportKind::Professional:
        // The cursor does not move between records, so with several of them the last one stays in
        // the row.
        Table.Edit();
        Apply(assignments, packet, r);
        Table.Post();
        break;
      case TrayImportKind::Register:
        Table.Append();
        Apply(assignments, packet, r);
        Table.Post();
        appended.Posted();
        break;
      case TrayImportKind::ChartMember: {
        // Taken before the append, since the table is no longer empty afterwards and the steps
        // after Post depend on it.
        const bool append = Table.IsEmpty();
        if (!append && !AskYesNo(Services, ChartMemberOverwriteQuestion(Table), MsgDlgBtn::No)) continue;
        append ? Table.Append() : Table.Edit();
        Apply(assignments, packet, r);
        // Set after Apply, so it replaces any NOMINATIVO from the packet: "Rossi" and "Anna" give
        // "Rossi Anna".
        Table.FieldByName("NOMINATIVO")
            ->SetAsString(Text(packet.Value(r, "COGNOME")) + " " + Text(packet.Value(r, "NOME")));
        Table.Post();
        if (append) {
          // Recorded before the order is assigned, so a failure there removes this row too.
          appended.Posted();
          AssignOrderFromId(Table, "IDUNICO", "ORDINE");
        }
        break;
      }
      case TrayImportKind::WholeChart: {
        // The search covers rows added earlier in this loop, so a role that occurs twice in the
        // packet ends in one row. Chart rows whose role the packet lacks stay as they are.
        const bool found = LocateRole(Table, Text(packet.Value(r, "QUALIFICA")));
        found ? Table.Edit() : Table.Append();
        Apply(assignments, packet, r);
        Table.Post();
        // A found row is not recorded, because undoing would delete a row that may have been there
        // before the import.
        if (!found) appended.Posted();
        // A nonzero ORDINE, from the packet or already in the row, is kept.
        if (VariantToIntSafe(Table.FieldByName("ORDINE")->Value()) == 0)
          AssignOrderFromId(Table, "IDUNICO", "ORDINE");
        break;
      }
    }
  }
  return true;
}

}  // namespace arv
