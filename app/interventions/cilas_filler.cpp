/*
 * Fills the CILAS answers from the dossier's tables, either all at once or one person at a time.
 * The full fill copies two empty models over the answer tables, writes the main form, then reopens
 * the same component on the annex table and writes numbered copies of it. Owners or beneficiaries
 * take the first pass over the copies; professionals and companies start again at copy 1. The
 * context-menu path picks one record and writes it through the caller's ICilasAnswers. Both paths
 * post pending edits first, and both depend on table cursors: a record is positioned, then read as
 * a CilasPerson.
 */
#include "app/interventions/cilas_filler.h"

#include <QHash>
#include <set>

#include "app/store/app_services.h"
#include "app/store/cilas_subject_rows.h"
#include "app/store/dossier_tables.h"
#include "app/store/message_boxes.h"
#include "app/store/record_helpers.h"

namespace arv {

namespace {

using corvane::TCorvaneTable;
using corvane::TDataSet;

// The role texts are compared with an upper-cased QUALIFICA, so they must be written in upper case
// themselves or they match no member.
constexpr const char* kAdministrator = "AMMINISTRATORE DI CONDOMINIO";
constexpr const char* kArchDesigner = "PROGETTISTA ARCHITETTONICO";
constexpr const char* kStructDesigner = "PROGETTISTA STRUTTURALE";
constexpr const char* kArchDirector = "DIRETTORE LAVORI ARCHITETTONICO";
constexpr const char* kStructDirector = "DIRETTORE LAVORI STRUTTURALE";
constexpr const char* kCompany = "IMPRESA";
constexpr const char* kTicked = "10";

QString Text(TDataSet& Table, const char* Name) {
  corvane::TField* f = Table.FindField(Name);
  return f != nullptr && !f->IsNull() ? QString::fromStdString(f->AsString()) : QString();
}

int64_t Integer(TDataSet& Table, const char* Name) {
  corvane::TField* f = Table.FindField(Name);
  return f != nullptr && !f->IsNull() ? f->AsLargeInt() : 0;
}

// Opens one dossier table under its own cursor, so that scans here don't move the dossier window's
// components. closer_ is declared after table_ and is therefore destroyed before it, while the
// table it refers to still exists.
class PrivateTable {
 public:
  PrivateTable(const CilasDossier& Dossier, const std::string& Name, const std::string& Index = "")
      : table_(nullptr), closer_{table_} {
    OpenDossierTable(table_, Dossier.Session, Dossier.Folder, Name, Index, false);
  }
  TCorvaneTable& operator*() { return table_; }
  TCorvaneTable* operator->() { return &table_; }

 private:
  TCorvaneTable table_;
  TableClosedAtEnd closer_;
};

// The answers of one copy of an answer table (all rows when the table has
// no IDMODELLO), found by NOMECAMPO; each write is posted at once.
class TableAnswers : public ICilasAnswers {
 public:
  // Starts on copy 0. For a table with IDMODELLO the caller must call Use with the wanted copy
  // before writing, since SetAnswer reaches only the rows indexed last.
  explicit TableAnswers(TDataSet& Table) : table_(Table) { Use(0); }

  // Reads the rows of copy Copy again (after rows were appended).
  void Use(int64_t Copy) {
    // The index is rebuilt from scratch, so rows of the previous copy can no longer be written.
    // Rows with a null IDMODELLO belong to no copy and are skipped; if a field name occurs twice
    // in a copy, the first row wins.
    rows_.clear();
    corvane::TField* copy = table_.FindField("IDMODELLO");
    corvane::TField* name = table_.FieldByName("NOMECAMPO");
    ControlsDisabled quiet(table_);
    for (table_.First(); !table_.Eof(); table_.Next()) {
      if (copy != nullptr && (copy->IsNull() || copy->AsLargeInt() != Copy)) continue;
      const QString field = QString::fromStdString(name->AsString());
      if (!field.isEmpty() && !rows_.contains(field)) rows_.insert(field, table_.Bookmark());
    }
  }

  void SetAnswer(const QString& Field, const QString& Value) override {
    const auto it = rows_.constFind(Field);
    // A field without a row in the current copy is ignored without an error.
    if (it == rows_.constEnd()) return;
    table_.GotoBookmark(*it);
    corvane::TField* answer = table_.FieldByName("RISPOSTA");
    table_.Edit();
    // An empty text is stored as Null, not as an empty string.
    if (Value.isEmpty())
      answer->Clear();
    else
      answer->SetAsString(Value.toStdString());
    table_.Post();
  }

 private:
  TDataSet& table_;
  QHash<QString, corvane::TBookmark> rows_;
};

// Positions Chart on the first member of Role (case-insensitive) with a
// name; false when there is none.
bool FindMember(TDataSet& Chart, const char* Role) {
  // The cursor position is part of the result: callers read the found member with
  // CilasPerson::OfMember straight afterwards. When nobody matches, the chart is left at its end.
  const QString role = QString::fromLatin1(Role);
  for (Chart.First(); !Chart.Eof(); Chart.Next())
    if (Text(Chart, "QUALIFICA").toUpper() == role && !Text(Chart, "NOMINATIVO").isEmpty()) return true;
  return false;
}

// Moves the chart's cursor like FindMember, so a member must be located again if another role was
// looked up in between.
QString MemberName(TDataSet& Chart, const char* Role) {
  return FindMember(Chart, Role) ? Text(Chart, "NOMINATIVO") : QString();
}

bool IsCompany(TDataSet& Chart) { return Text(Chart, "QUALIFICA").toUpper() == QLatin1String(kCompany); }

// The members with a name that are companies (Companies) or are not.
std::vector<corvane::TBookmark> Members(TDataSet& Chart, bool Companies) {
  // Bookmarks are gathered because the scan runs to the end of the chart; callers go back to each
  // one before reading it. With Companies false the list holds every named member that is not a
  // company, designers and directors included.
  std::vector<corvane::TBookmark> out;
  for (Chart.First(); !Chart.Eof(); Chart.Next())
    if (IsCompany(Chart) == Companies && !Text(Chart, "NOMINATIVO").isEmpty()) out.push_back(Chart.Bookmark());
  return out;
}

void WriteOwnerKind(ICilasAnswers& Out, int Tipologia) {
  Out.SetAnswer(CilasCheck(Tipologia == 2 ? 194 : 195), QString::fromLatin1(kTicked));
}

// The owner of an annex copy: the owner-kind box, then the legal person's
// fields or the natural-person owner block.
void WriteAnnexOwner(ICilasAnswers& Out, int Tipologia, const CilasPerson& P, CilasRules Rules) {
  WriteOwnerKind(Out, Tipologia);
  // The match is exact, so an empty or differently written NATURA takes the legal-person path.
  // There the name comes from Surname, which holds COGNOME-RAGSOC, and the VAT number stands in
  // for a missing tax code.
  if (P.Nature != u"PERSONA FISICA") {
    Out.SetAnswer(CilasText(3), QStringLiteral("Legale rappresentante"));
    Out.SetAnswer(CilasText(4), P.Surname);
    Out.SetAnswer(CilasText(5), P.TaxCode.isEmpty() ? P.VatNumber : P.TaxCode);
    return;
  }
  WriteCilasBlock(Out, CilasBlock::Owner, P, Rules);
}

// The key after " ~ " of a picker line.
int64_t KeyOfLine(const QString& Line) {
  // Searching from the end keeps a name that itself contains the separator from spoiling the key:
  // "A ~ B ~ 12" gives 12. A line without separator or number gives 0.
  const qsizetype at = Line.lastIndexOf(QStringLiteral(" ~ "));
  return at < 0 ? 0 : Line.mid(at + 3).trimmed().toLongLong();
}

// Ties a menu item to the chart role it looks for, the block it fills and the message shown when
// nobody has the role. A Block of Holder also marks the command as one for the main form.
struct RoleCommand {
  const char* Item;
  const char* Role;
  CilasBlock Block;
  const char* Missing;
};

constexpr RoleCommand kRoleCommands[] = {
    {"MenuItemAMMINISTRATORE", kAdministrator, CilasBlock::Holder,
     "Amministratore di condominio non presente nell'organigramma"},
    {"MenuItemPROGARCH", kArchDesigner, CilasBlock::ArchDesigner,
     "Progettista architettonico non presente nell'organigramma"},
    {"MenuItemDIRARCH", kArchDirector, CilasBlock::ArchDirector,
     "Direttore lavori architettonico non presente nell'organigramma"},
    {"MenuItemPROGSTRU", kStructDesigner, CilasBlock::StructDesigner,
     "Progettista strutturale non presente nell'organigramma"},
    {"MenuItemDIRSTRU", kStructDirector, CilasBlock::StructDirector,
     "Direttore lavori strutturale non presente nell'organigramma"},
};

}  // namespace

std::vector<int64_t> CilasBeneficiaryKeys(const QString& Beneficiaries) {
  std::vector<int64_t> keys;
  // Zero, negative and unreadable keys are dropped, but duplicates are kept in order. In
  // FillTables a key listed twice for a unit therefore produces two annex copies.
  for (QString entry : Beneficiaries.split(u';', Qt::SkipEmptyParts)) {
    const qsizetype lt = entry.indexOf(u'<');
    if (lt >= 0) entry.truncate(lt);
    bool ok = false;
    const qlonglong key = entry.trimmed().toLongLong(&ok);
    if (ok && key > 0) keys.push_back(key);
  }
  return keys;
}

bool CilasAnswersExist(const std::string& Folder) {
  TCorvaneTable table(nullptr);
  table.SetDatabaseName(Folder);
  table.SetTableName("CILASMODELLO");
  return table.Exists();
}

CilasFiller::CilasFiller(CilasDossier Dossier) : dossier_(std::move(Dossier)) {}

bool CilasFiller::FillTables(TCorvaneTable& Cilas, bool Force) {
  TableClosedAtEnd closeCilas{Cilas};
  // This check comes before any pending edit is posted, so a refused fill leaves the dossier's
  // data as it was. The guard above already covers this return.
  if (!Force && CilasAnswersExist(dossier_.Folder)) return false;
  // Everything below is read through separate table components, which see edits only once they are
  // posted.
  for (TDataSet* pending : dossier_.Pending) PostIfEditing(pending);
  Cilas.Close();
  {
    // Both models open before either answer table is replaced.
    const std::string models = dossier_.SystemPath + "/CILAS";
    TCorvaneTable mainModel(nullptr), annexModel(nullptr);
    TableClosedAtEnd closeMain{mainModel}, closeAnnex{annexModel};
    OpenDossierTable(mainModel, nullptr, models, "MODELLO", "", false);
    OpenDossierTable(annexModel, nullptr, models, "SOGGETTI", "", false);
    mainModel.CopyTable(dossier_.Folder, "CILASMODELLO", true);
    annexModel.CopyTable(dossier_.Folder, "CILASSOGGETTI", true);
  }
  // These cursors are shared by all the steps below, so each step positions its table first
  // instead of relying on where the previous one left it.
  PrivateTable subjects(dossier_, "SOGGETTI"), units(dossier_, "UNITA"), chart(dossier_, "ORGANIGRAMMA");
  TDataSet& dati = *dossier_.Dati;
  // A null TIPOLOGIA reads as 0, which matches none of the branches below. Only the general
  // fields, the designer's register and the chart members are then filled.
  const int tipologia = int(Integer(dati, "TIPOLOGIA"));

  OpenDossierTable(Cilas, dossier_.Session, dossier_.Folder, "CILASMODELLO", "", false);
  {
    TableAnswers main(Cilas);
    main.SetAnswer(CilasText(1), Text(dati, "COMUNE"));
    main.SetAnswer(CilasText(67), Text(dati, "INDIRIZZO"));
    main.SetAnswer(CilasText(68), Text(dati, "NCIVICO"));
    main.SetAnswer(CilasText(72), Text(dati, "CAP"));
    main.SetAnswer(CilasCheck(73), QString::fromLatin1(kTicked));
    if (tipologia == 1) {
      if (FindMember(*chart, kAdministrator)) {
        CilasPerson admin = CilasPerson::OfMember(*chart);
        // OfMember keeps NOMINATIVO as it is, so the name is trimmed here for the main form.
        admin.Name = admin.Name.trimmed();
        WriteCilasBlock(main, CilasBlock::Holder, admin, CilasRules::FullFill);
        main.SetAnswer(CilasText(20), admin.Role);
        // Field 14 is the Holder's residence country, 12 + 2 in the block table. The full-fill
        // rules leave it unwritten when the province is empty or "EE"; for the administrator it is
        // set in those cases too.
        main.SetAnswer(CilasText(14), QStringLiteral("ITALIA"));
      }
      main.SetAnswer(CilasText(21), Text(dati, "CONDOMINIODENOMINAZIONE"));
      main.SetAnswer(CilasText(22), Text(dati, "CONDOMINIOCODFIS"));
      main.SetAnswer(CilasText(23), Text(dati, "COMUNE"));
      main.SetAnswer(CilasText(24), Text(dati, "PROVINCIA"));
      main.SetAnswer(CilasText(28), (Text(dati, "INDIRIZZO") + u' ' + Text(dati, "NCIVICO")).trimmed());
      main.SetAnswer(CilasText(30), Text(dati, "CAP"));
    }
    // The designer's register: the architectural designer's, else the
    // structural designer's.
    const bool arch = FindMember(*chart, kArchDesigner);
    // The short circuit matters: when the architectural designer was found, the second search must
    // not run, as it would move the chart off that member before OfMember reads it.
    if (arch || FindMember(*chart, kStructDesigner)) {
      const CilasPerson designer = CilasPerson::OfMember(*chart);
      const CilasRegister reg = SplitCilasRegister(designer.Register);
      main.SetAnswer(CilasText(101), designer.Name);
      main.SetAnswer(CilasText(102), reg.Name);
      main.SetAnswer(CilasText(103), reg.Seat);
      main.SetAnswer(CilasText(104), designer.RegisterNumber);
    }
    if (tipologia == 2 || tipologia == 3) {
      units->First();
      if (!units->Eof()) {
        main.SetAnswer(CilasText(75), Text(*units, "FOGLIO"));
        main.SetAnswer(CilasText(76), Text(*units, "MAPPALE"));
        main.SetAnswer(CilasText(77), Text(*units, "SUB"));
      }
      subjects->First();
      // The first subject becomes the holder of the main form; the annex loop below therefore
      // starts at the second one.
      if (!subjects->Eof()) WriteCilasBlock(main, CilasBlock::Holder, CilasPerson::OfSubject(*subjects), CilasRules::FullFill);
    }
  }

  OpenDossierTable(Cilas, dossier_.Session, dossier_.Folder, "CILASSOGGETTI", "", false);
  // The main answers object has gone out of scope by now. Its bookmarks belonged to CILASMODELLO
  // and would be meaningless on the table that Cilas now shows.
  TableAnswers annex(Cilas);
  int64_t n = 1;
  // Uses the current value of n, which the caller advances after writing. NameField is the name
  // field of the section about to be filled. The rows are indexed again after appending, because
  // SetAnswer would silently skip any it has not seen.
  const auto openCopy = [&](const char* NameField) {
    AppendCilasSubjectRows(Cilas, n, QString::fromLatin1(NameField), dossier_.SystemPath);
    annex.Use(n);
  };
  if (tipologia == 2 || tipologia == 3) {
    // The owners after the first, one copy each.
    std::vector<corvane::TBookmark> owners;
    for (subjects->First(); !subjects->Eof(); subjects->Next()) owners.push_back(subjects->Bookmark());
    // With three subjects, index 0 is already on the main form, and indexes 1 and 2 go to copies 1
    // and 2. With one subject or none, no owner copy is made.
    for (size_t i = 1; i < owners.size(); ++i) {
      subjects->GotoBookmark(owners[i]);
      openCopy("TESTO_1");
      WriteAnnexOwner(annex, tipologia, CilasPerson::OfSubject(*subjects), CilasRules::FullFill);
      ++n;
    }
  }
  if (tipologia == 1 || tipologia == 4) {
    // The beneficiaries of the units with a driven measure of their own.
    PrivateTable interventions(dossier_, "INTERVENTI", "IdUnitaIndex");
    // A set, so a unit with several driven measures is still visited once. Measures whose CAMPO
    // contains TRAINATICOMUNI do not count.
    std::set<int64_t> driven;
    for (interventions->First(); !interventions->Eof(); interventions->Next()) {
      const QString campo = Text(*interventions, "CAMPO");
      if (campo.startsWith(QStringLiteral("TRAINATI")) && !campo.contains(QStringLiteral("TRAINATICOMUNI")))
        driven.insert(Integer(*interventions, "IDUNITA"));
    }
    for (units->First(); !units->Eof(); units->Next()) {
      if (driven.count(Integer(*units, "IDUNICO")) == 0) continue;
      const corvane::TBookmark unit = units->Bookmark();
      // Each pair of unit and beneficiary takes its own copy: a subject listed for two such units
      // appears twice, each time with that unit's cadastral data.
      for (int64_t key : CilasBeneficiaryKeys(Text(*units, "IDSOGGETTIBENEFICIARI"))) {
        // A key with no subject is passed over before openCopy, so it leaves no gap in the copy
        // numbers.
        if (!LocateInteger(*subjects, "IDUNICO", key)) continue;
        units->GotoBookmark(unit);
        openCopy("TESTO_200");
        annex.SetAnswer(CilasCheck(196), QString::fromLatin1(kTicked));
        annex.SetAnswer(CilasText(197), Text(*units, "FOGLIO"));
        annex.SetAnswer(CilasText(198), Text(*units, "MAPPALE"));
        annex.SetAnswer(CilasText(199), Text(*units, "SUB"));
        const CilasPerson beneficiary = CilasPerson::OfSubject(*subjects);
        annex.SetAnswer(CilasText(200), beneficiary.Name);
        annex.SetAnswer(CilasText(201), beneficiary.TaxCode);
        ++n;
      }
      // Puts the cursor back on the unit being processed, so that Next continues from it.
      units->GotoBookmark(unit);
    }
  }

  // The professionals and companies fill the empty sections of copies 1, 2 …
  n = 1;
  // n is not advanced for the professionals, so all their sections go to copy 1. Both names are
  // fetched before anything is written, because whether they are equal decides between a tick in
  // the designer's section and a separate director's section.
  const QString archDirector = MemberName(*chart, kArchDirector);
  const QString archDesigner = MemberName(*chart, kArchDesigner);
  if (!archDesigner.isEmpty()) {
    FindMember(*chart, kArchDesigner);
    openCopy("TESTO_19");
    WriteCilasBlock(annex, CilasBlock::ArchDesigner, CilasPerson::OfMember(*chart), CilasRules::FullFill);
    if (archDesigner == archDirector) annex.SetAnswer(CilasCheck(18), QString::fromLatin1(kTicked));
  }
  // The comparison is exact, including letter case and spaces. Without a designer the other name
  // is empty, so a director who is present still gets a section.
  if (!archDirector.isEmpty() && archDirector != archDesigner) {
    // The last lookup was for the designer, so the chart must be moved to the director before it
    // is read.
    FindMember(*chart, kArchDirector);
    openCopy("TESTO_44");
    WriteCilasBlock(annex, CilasBlock::ArchDirector, CilasPerson::OfMember(*chart), CilasRules::FullFill);
  }
  const QString structDirector = MemberName(*chart, kStructDirector);
  const QString structDesigner = MemberName(*chart, kStructDesigner);
  if (!structDesigner.isEmpty()) {
    FindMember(*chart, kStructDesigner);
    openCopy("TESTO_70");
    WriteCilasBlock(annex, CilasBlock::StructDesigner, CilasPerson::OfMember(*chart), CilasRules::FullFill);
    if (structDesigner == structDirector) annex.SetAnswer(CilasCheck(69), QString::fromLatin1(kTicked));
  }
  // Without a structural designer the structural director is compared with the architectural one
  // instead, and gets no StructDirector section if the names are equal.
  const QString lastDesigner = structDesigner.isEmpty() ? archDesigner : structDesigner;
  if (!structDirector.isEmpty() && structDirector != lastDesigner) {
    FindMember(*chart, kStructDirector);
    openCopy("TESTO_95");
    WriteCilasBlock(annex, CilasBlock::StructDirector, CilasPerson::OfMember(*chart), CilasRules::FullFill);
  }
  // The first company shares copy 1 with the professionals, the second goes to copy 2, and so on.
  // Members has finished its scan before the loop starts, so moving the chart inside it is
  // harmless.
  for (const corvane::TBookmark& company : Members(*chart, true)) {
    chart->GotoBookmark(company);
    openCopy("TESTO_159");
    WriteCilasBlock(annex, CilasBlock::Company, CilasPerson::OfMember(*chart), CilasRules::FullFill);
    ++n;
  }
  return true;
}

void CilasFiller::MenuItemPROGARCHClick(const QString& Sender, int Tab, ICilasAnswers& Answers, IAppServices& Services,
                                        const CilasListPicker& Pick) {
  for (TDataSet* pending : dossier_.Pending) PostIfEditing(pending);
  // Tab 0 is the main form and higher tabs are annex copies. This decides which block a command
  // may write.
  const bool mainForm = Tab < 1;
  const int tipologia = int(Integer(*dossier_.Dati, "TIPOLOGIA"));
  if (Sender == u"MenuItemPRELEVATITOLARE") {
    PrivateTable subjects(dossier_, "SOGGETTI");
    QStringList lines;
    for (subjects->First(); !subjects->Eof(); subjects->Next())
      lines << CilasPerson::OfSubject(*subjects).Name + QStringLiteral(" ~ ") +
                   QString::number(Integer(*subjects, "IDUNICO"));
    if (lines.isEmpty()) {
      ShowInfo(Services, QStringLiteral("Nessun soggetto beneficiario presente"));
      return;
    }
    // The picker appears only when there is a choice to make. A missing picker counts as a
    // cancelled one, and a cancelled or out-of-range choice leaves the answers unchanged.
    if (lines.size() > 1) {
      const int chosen = Pick ? Pick(lines, QStringLiteral("Selezione soggetto")) : -1;
      if (chosen < 0 || chosen >= lines.size()) return;
      // The chosen line is turned back into a record through the key at its end, not by its
      // position in the table.
      if (!LocateInteger(*subjects, "IDUNICO", KeyOfLine(lines[chosen]))) return;
    } else {
      subjects->First();
    }
    if (mainForm)
      WriteCilasBlock(Answers, CilasBlock::Holder, CilasPerson::OfSubject(*subjects), CilasRules::ContextMenu);
    else
      WriteAnnexOwner(Answers, tipologia, CilasPerson::OfSubject(*subjects), CilasRules::ContextMenu);
    return;
  }

  PrivateTable chart(dossier_, "ORGANIGRAMMA");
  for (const RoleCommand& command : kRoleCommands) {
    if (Sender != QLatin1String(command.Item)) continue;
    // A command used on the wrong kind of tab ends without a message, before the chart is
    // searched.
    if (mainForm != (command.Block == CilasBlock::Holder)) return;
    if (!FindMember(*chart, command.Role)) {
      ShowInfo(Services, QString::fromUtf8(command.Missing));
      return;
    }
    CilasPerson member = CilasPerson::OfMember(*chart);
    if (command.Block == CilasBlock::Holder) member.Name = member.Name.trimmed();
    // Only the block is written: unlike the full fill, the administrator command does not put the
    // role into field 20.
    WriteCilasBlock(Answers, command.Block, member, CilasRules::ContextMenu);
    return;
  }

  const bool companies = Sender == u"MenuItemIMPRESA";
  // A Sender that matches no known item does nothing.
  if (!companies && Sender != u"MenuItemALTRITECNICI") return;
  if (mainForm) return;
  const std::vector<corvane::TBookmark> members = Members(*chart, companies);
  if (members.empty()) {
    ShowInfo(Services, companies ? QStringLiteral("Nessuna impresa presente nell'organigramma")
                                 : QStringLiteral("Nessun tecnico presente nell'organigramma"));
    return;
  }
  if (members.size() > 1) {
    QStringList lines;
    for (const corvane::TBookmark& at : members) {
      chart->GotoBookmark(at);
      QString line = Text(*chart, "NOMINATIVO");
      // Technicians of any role share one list, so the role is shown to tell them apart; companies
      // all have the same one.
      if (!companies) line += QStringLiteral(" (") + Text(*chart, "QUALIFICA") + u')';
      lines << line + QStringLiteral(" ~ ") + QString::number(Integer(*chart, "IDUNICO"));
    }
    const int pick = Pick ? Pick(lines, companies ? QStringLiteral("Selezione impresa") : QStringLiteral("Selezione tecnico"))
                          : -1;
    if (pick < 0 || pick >= lines.size()) return;
    if (!LocateInteger(*chart, "IDUNICO", KeyOfLine(lines[pick]))) return;
  } else {
    chart->GotoBookmark(members.front());
  }
  const CilasPerson member = CilasPerson::OfMember(*chart);
  if (companies) {
    WriteCilasBlock(Answers, CilasBlock::Company, member, CilasRules::ContextMenu);
    return;
  }
  // The role lies outside the block table, where OtherTechnician begins at 121, so WriteCilasBlock
  // would not write it. An empty role clears the answer.
  Answers.SetAnswer(CilasText(120), member.Role);
  WriteCilasBlock(Answers, CilasBlock::OtherTechnician, member, CilasRules::ContextMenu);
}

}  // namespace arv
