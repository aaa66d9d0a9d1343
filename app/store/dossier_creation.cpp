// The general dossier tables (DATI, UNITA, SOGGETTI, PROFESSIONISTA), the
// builders' shared pieces and CreateDossierDatabase.
#include "app/store/dossier_creation.h"

#include <filesystem>
#include <set>
#include <system_error>

#include "app/store/dossier_layout.h"
#include "app/store/record_helpers.h"
#include "engine/dataset/corvane_session.h"
#include "engine/dataset/corvane_table.h"
#include "engine/storage/corvane_engine_instance.h"
#include "engine/storage/os_file.h"

namespace arv {

using corvane::TCorvaneSession;
using corvane::TCorvaneTable;
using layout::FieldWriter;

namespace fs = std::filesystem;

// ---- shared pieces of the builders

namespace layout {

// Nothing reaches the disk here. A builder next fills the field and index definitions, calls
// CreateDossierTable, and opens the table only if it has a record to write. The component has no
// owner, so the returned pointer alone frees it, also when a later step raises.
std::unique_ptr<TCorvaneTable> NewDossierTable(const std::string& Folder, TCorvaneSession& Session,
                                               const std::string& Name) {
  auto table = std::make_unique<TCorvaneTable>(nullptr);
  table->SetSessionName(Session.SessionName());
  table->SetDatabaseName(Folder);
  table->SetTableName(Name);
  table->FieldDefs().Clear();
  table->IndexDefs().Clear();
  return table;
}

// The definitions must be complete before this call, since the table's structure is taken from
// them. The component is not opened here, so builders that write a record call Open themselves.
void CreateDossierTable(TCorvaneTable& Table) {
  Table.CreateTable(/*NewLocaleID=*/0, /*NewUserMajorVersion=*/1, /*NewUserMinorVersion=*/0, /*NewEncrypted=*/false,
                    /*NewPassword=*/"", /*NewDescription=*/"", /*NewIndexPageSize=*/4096, /*NewBlobBlockSize=*/128,
                    /*NewLastAutoIncValue=*/-1);
}

// The caller owns the open table, and it stays open until closed or freed. If Open raises, the
// unique_ptr frees the component on the way out.
std::unique_ptr<TCorvaneTable> OpenSystemTable(const std::string& SystemPath, const std::string& Name) {
  auto table = std::make_unique<TCorvaneTable>(nullptr);
  table->SetDatabaseName(SystemPath);
  table->SetTableName(Name);
  table->Open();
  return table;
}

}  // namespace layout

namespace {

// A null setting means whole numbers here, not the 2 decimals that FieldWriter::BCD takes by
// default. A setting of 3 gives columns with three decimals, and null gives none. CreateUnitaTable
// must pass the result explicitly for this to hold.
int MillesimiDecimals(TCorvaneTable& Impostazioni) {
  corvane::TField* field = Impostazioni.FieldByName("MILLESIMIDECIMALI");
  return field->IsNull() ? 0 : int(field->AsInteger());
}

// The calls run in the order the fields get in the table, so moving one changes the layout of new
// dossiers. DATI has no automatic number and its builder adds no index, as it holds a single
// record.
void DefineDati(FieldWriter& f) {
  f.String("COMUNE", 80);
  f.String("PROVINCIA", 2);
  f.String("CAP", 5);
  f.String("FRAZIONE", 80);
  f.String("INDIRIZZO", 80);
  f.String("NCIVICO", 10);
  f.String("PIANO", 10);
  f.String("SCALA", 5);
  f.String("INTERNO", 5);
  f.String("CODICECOMUNE", 4);
  f.Graphic("IMMAGINEFSPZ");
  f.Integer("TIPOLOGIA");
  f.String("CONDOMINIODENOMINAZIONE", 100);
  f.String("CONDOMINIOCODFIS", 16);
  f.Booleans({"CENTRALIZZATO", "IMMOBILEVINCOLATO", "ZONASISMICA", "ECOBONUS1", "ECOBONUS2", "SISMABONUS"});
  // The two families alternate: TRAINATI1, TRAINATICOMUNI1, TRAINATI2 and so on up to 12. Two
  // NumberedBooleans calls would define the same 24 names but put one whole family before the
  // other.
  for (int i = 1; i <= 12; ++i) {
    f.Boolean("TRAINATI" + std::to_string(i));
    f.Boolean("TRAINATICOMUNI" + std::to_string(i));
  }
  f.BCDs({"FOTOVOLTAICOKW", "ACCUMULOKW"});
  f.Boolean("FVLIMITESPESARIDOTTO");
  f.Integer("NUMCOLONNINE");
  // Each stage is taken as a std::string, so the comparison with the first stage is by text and
  // names can be joined with +. The estimate gets 28 + 8 = 36 fields and each later stage 28 + 7 +
  // 8 = 43, which makes 165 for the four stages.
  for (const std::string p : layout::kStages) {
    f.PrefixedBCDs(p, {"SPESEPROFESSIONALI", "SPESEPROFESSIONALIIVA", "SPESEPROFESSIONALIIVAIMPORTO",
                       "SPESEPROFESSIONALIIVATO", "VISTOCONFORMITA", "VISTOCONFORMITAIVA",
                       "VISTOCONFORMITAIVAIMPORTO", "VISTOCONFORMITAIVATO", "ALTRESPESE", "ALTRESPESEIVA",
                       "ALTRESPESEIVAIMPORTO", "ALTRESPESEIVATO", "TOTALEINTERVENTI", "TOTALEINTERVENTIIVAIMPORTO",
                       "TOTALEINTERVENTIIVATO", "TOTALEGENERALE", "TOTALEALTRIINTERVENTI",
                       "TOTALEALTRIINTERVENTIIVAIMPORTO", "TOTALEALTRIINTERVENTIIVATO", "IMPONIBILELAVORITRAINANTI",
                       "IMPONIBILELAVORITRAINATIPC", "IMPONIBILELAVORITRAINATIPP", "IVATRAINANTI", "IVATRAINATIPC",
                       "IVATRAINATIPP", "IMPONIBILESPESETRAINANTI", "IMPONIBILESPESETRAINATIPC",
                       "IMPONIBILESPESETRAINATIPP"});
    // The estimate has none of these seven fields. For SAL1 the first group gives names such as
    // SAL1IVATRAINATIPP_DONE.
    if (p != layout::kStages[0]) {
      f.PrefixedBCDs(p, {"IMPONIBILELAVORITRAINATIPP_DONE", "IVATRAINATIPP_DONE", "IMPONIBILESPESETRAINATIPP_DONE"});
      // The stage moves to the end here, behind a fixed PREVENTIVO: SAL1 gives
      // PREVENTIVOIMPONIBILELAVORITRAINATIPP_DONE_SAL1. Without that ending the three later stages
      // would define the same name three times.
      f.BCD("PREVENTIVOIMPONIBILELAVORITRAINATIPP_DONE_" + p);
      f.BCD("PREVENTIVOIVATRAINATIPP_DONE_" + p);
      f.BCD("PREVENTIVOIMPONIBILESPESETRAINATIPP_DONE_" + p);
      f.BCD(p + "PERCLAVORI");
    }
    f.PrefixedBCDs(p, {"SPESEEDILIIMPORTO", "SPESEEDILIIVA", "SPESEIMPTERMICOIMPORTO", "SPESEIMPTERMICOIVA",
                       "SPESEIMPELETTRICOIMPORTO", "SPESEIMPELETTRICOIVA", "SPESESTRUTTURALIIMPORTO",
                       "SPESESTRUTTURALIIVA"});
  }
  f.String("PREZZARIO", 100);
  f.String("RELAZIONELXCOMUNE", 80);
  f.String("RELAZIONELXPROVINCIA", 2);
  f.Date("RELAZIONELXDATA");
  f.String("RELAZIONELXPROTOCOLLO", 30);
  f.Date("DDIINILAV");
  f.BCD("SUPLORDADISPERDENTE");
  f.Integer("GRADIGIORNO");
  f.String("ZONACLIMATICA", 1);
  f.String("CLASSEANTE", 2);
  f.String("CLASSEPOST", 2);
  // In these fields the stage is a suffix, not a prefix: SAL1 gives CODICEASSEVERAZIONESAL1,
  // DATAASSEVERAZIONESAL1 and DATAEMISSIONESAL1. Code that builds field names from a stage must
  // know which form a field uses.
  for (const std::string p : layout::kLaterStages) {
    f.String("CODICEASSEVERAZIONE" + p, 30);
    f.Date("DATAASSEVERAZIONE" + p);
    f.Date("DATAEMISSIONE" + p);
  }
  f.Memos({"ECOBONUS1PARETIVERTICALI", "ECOBONUS1COPERTURE", "ECOBONUS1PAVIMENTI"});
  f.BCDs({"ECOBONUS1RISPARMIO", "ECOBONUS2POTENZA"});
  f.Integer("ECOBONUS2NUMGENERATORI");
  f.Memos({"ECOBONUS2CALDAIECONDENSAZIONE", "ECOBONUS2PDCELETTRICHE", "ECOBONUS2PDCGAS", "ECOBONUS2SISTEMIIBRIDI",
           "ECOBONUS2MICROGENERAZIONE", "ECOBONUS2COLLETTORISOLARI", "ECOBONUS2TELERISCALDAMENTO",
           "ECOBONUS2BIOMASSE"});
  f.BCDs({"ECOBONUS2RISPARMIOIMPIANTI", "ECOBONUS2RISPARMIOCOLLETTORI"});
  f.Memos({"TRAINATICOMUNIPARETIVERTICALI", "TRAINATICOMUNICOPERTURE", "TRAINATICOMUNIPAVIMENTI",
           "TRAINATICOMUNIINFISSI", "TRAINATICOMUNISCHERMATURE"});
  f.BCD("TRAINATICOMUNIPOTENZA");
  f.Memos({"TRAINATICOMUNIGENERATORIARIACALDA", "TRAINATICOMUNIBIOMASSE", "TRAINATICOMUNISCALDAACQUA"});
  f.BCDs({"TRAINATICOMUNIRISPARMIOOPACHE", "TRAINATICOMUNIRISPARMIOINFISSI", "TRAINATICOMUNIRISPARMIOSCHERMATURE",
          "TRAINATICOMUNIRISPARMIOIMPIANTI"});
  f.Memos({"TRAINATIPARETIVERTICALI", "TRAINATICOPERTURE", "TRAINATIPAVIMENTI", "TRAINATIINFISSI",
           "TRAINATISCHERMATURE", "TRAINATICALDAIECONDENSAZIONE", "TRAINATIGENERATORIARIACALDA",
           "TRAINATIPDCELETTRICHE", "TRAINATIPDCGAS", "TRAINATISISTEMIIBRIDI", "TRAINATISCALDAACQUA",
           "TRAINATIMICROGENERAZIONE", "TRAINATIBIOMASSE", "TRAINATICOLLETTORISOLARI"});
  f.BCDs({"TRAINATIRISPARMIOOPACHE", "TRAINATIRISPARMIOINFISSI", "TRAINATIRISPARMIOSCHERMATURE",
          "TRAINATIRISPARMIOIMPIANTI", "TRAINATIRISPARMIOCOLLETTORI", "TRAINATIPOTENZAANTE"});
  f.NumberedBooleans("TRAINATIBUILDING", 3);
  f.Memo("OGGETTO");
  f.Boolean("RIPARTIZIONESPESEPERCENTUALE");
  f.Memos({"PERCORSOPF5PREVENTIVO", "PERCORSOPF5SAL1", "PERCORSOPF5SAL2", "PERCORSOPF5SALFINALE", "PERCORSOPGX"});
  f.Integer("NUMALTREUISISMABONUS");
  f.Integer("MODALITARIPARTIZIONESPESE");
  f.Boolean("NONAPPLICAREREGOLESALSB");
  f.Integer("MILLESIMIDECIMALI");
  f.Boolean("ALTRIBONUS");
}

// Millesimi is the number of decimals of MILLESIMI and MILLESIMIIMPIANTI only; the other BCD
// fields keep 2. It becomes part of the table when it is created, so a later change of the setting
// does not reach a UNITA that already exists.
void DefineUnita(FieldWriter& f, int Millesimi) {
  f.Integer("ORDINE");
  // The engine numbers the records through this field, and both indexes of UNITA, added in
  // CreateUnitaTable, rely on it.
  f.AutoInc("IDUNICO");
  f.String("DESCRIZIONE", 50);
  f.BCD("MILLESIMI", Millesimi);
  f.Boolean("RISCALDATA");
  f.String("FOGLIO", 7);
  f.String("MAPPALE", 8);
  f.String("SUB", 5);
  f.Memos({"GRAFFATI", "GRAFFATITESTO", "IDSOGGETTIBENEFICIARI", "SOGGETTIBENEFICIARITESTO"});
  f.Boolean("SOGGETTOPASSIVOIVA");
  f.NumberedBooleans("TRAINATI", 12);
  f.BCDs({"FOTOVOLTAICOKW", "ACCUMULOKW"});
  // The estimate gets 8 fields and each later stage 10, with names such as SAL1DIFF and
  // SAL1PERCLAVORI added, so 38 in all.
  for (const std::string p : layout::kStages) {
    f.PrefixedBCDs(p, {"IMPONIBILE", "IVA", "IVADETRAIBILE", "IMPORTOTOTALE", "SPESAAMMISSIBILEMAX",
                       "IMPORTOAMMESSO", "IMPORTONONAMMESSO", "DETRAZIONEAMMESSA"});
    if (p != layout::kStages[0]) f.PrefixedBCDs(p, {"DIFF", "PERCLAVORI"});
  }
  f.Memos({"PARETIVERTICALI", "COPERTURE", "PAVIMENTI", "INFISSI", "SCHERMATURE", "CALDAIECONDENSAZIONE",
           "GENERATORIARIACALDA", "PDCELETTRICHE", "PDCGAS", "SISTEMIIBRIDI", "SCALDAACQUA", "MICROGENERAZIONE",
           "BIOMASSE", "COLLETTORISOLARI"});
  f.BCDs({"RISPARMIOOPACHE", "RISPARMIOINFISSI", "RISPARMIOSCHERMATURE", "RISPARMIOIMPIANTI",
          "RISPARMIOCOLLETTORI"});
  f.NumberedBooleans("BUILDING", 3);
  f.BCD("MILLESIMIIMPIANTI", Millesimi);
  f.String("CATEGORIA", 5);
  f.BCD("SUPERFICIE");
}

// Birth place and date, sex and tax codes of a person (SOGGETTI, PROFESSIONISTA).
void BirthAndTaxFields(FieldWriter& f) {
  f.String("LDINAS", 80);
  f.String("PDINAS", 2);
  f.Date("DDINAS");
  // Nine characters hold the "MASCHILE" that CreateProfessionistaTable writes by default, which
  // takes eight.
  f.String("SESSO", 9);
  f.Boolean("CALCCODICE");
  // An Italian personal tax code has 16 characters and a VAT number 11 digits. Both are kept as
  // text, so leading zeros survive.
  f.String("CODFIS", 16);
  f.String("PIVA", 11);
}

// Town, province, postcode, street and number of an address: Suffix
// "DIRES" the residence, "SEDELEG" the registered office or studio.
void AddressFields(FieldWriter& f, const std::string& Suffix) {
  // "DIRES" gives LDIRES, PDIRES, CAPDIRES, IDIRES and NCIVICODIRES. A table can hold several
  // addresses as long as each call has its own suffix.
  f.String("L" + Suffix, 80);
  f.String("P" + Suffix, 2);
  f.String("CAP" + Suffix, 5);
  f.String("I" + Suffix, 80);
  f.String("NCIVICO" + Suffix, 10);
}

// There is no automatic number among these fields and the builder adds no index, because
// PROFESSIONISTA is created with just one record.
void DefineProfessionista(FieldWriter& f) {
  f.String("COGNOME-RAGSOC", 60);
  f.String("NOME", 60);
  f.String("TITOLOPROFESSIONALE", 20);
  BirthAndTaxFields(f);
  AddressFields(f, "DIRES");
  AddressFields(f, "SEDELEG");
  f.String("ALBO", 150);
  f.String("NUMEROALBO", 10);
  f.Date("DATAALBO");
  f.String("TIPODOC", 30);
  f.String("NUMDOC", 20);
  f.String("AUTDOC", 35);
  f.Date("DATADOC");
  f.String("TELEFONO", 20);
  f.String("FAX", 20);
  f.String("EMAIL", 100);
  f.String("SITOWEB", 100);
  f.String("ASSICURAZIONEPRESSO", 100);
  f.String("ASSICURAZIONENUMERO", 20);
  f.BCD("ASSICURAZIONEMASSIMALE");
  f.Date("ASSICURAZIONEDATA");
  f.String("ASSICURAZIONESBPRESSO", 100);
  f.String("ASSICURAZIONESBNUMERO", 20);
  f.BCD("ASSICURAZIONESBMASSIMALE");
  f.Date("ASSICURAZIONESBDATA");
  f.String("ASSICURAZIONESBAUTORIZZATADA", 100);
  f.Boolean("ASSICURAZIONESBGIAUSED");
  f.Memo("ASSICURAZIONESBUTILIZZO");
  f.BCD("ASSICURAZIONESBIMPORTOUSED");
  f.Graphic("FIRMA");
  f.String("PEC", 100);
}

// ---- the model copies

// A bare model name: no folder parts, so a setting cannot reach outside
// the CHECKLIST folder.
bool IsBareName(const std::string& Name) {
  // An empty name fails too, which is how a null or absent setting ends at the default model in
  // ChecklistModel. "MODEL1" passes, while "../MODEL1" and "A\B" do not; both separators are
  // tested whatever the platform.
  return !Name.empty() && Name != "." && Name != ".." && Name.find('/') == std::string::npos &&
         Name.find('\\') == std::string::npos;
}

// The three file extensions of an engine table.
std::vector<std::string> TableExtensions() {
  corvane::TCorvaneEngineInstance& engine = corvane::GetEngineInstance();
  // The order matters: CopyModelTable and ChecklistModel take element 0 as the data file, whose
  // presence decides whether a model exists.
  return {engine.TableDataExtension(), engine.TableIndexExtension(), engine.TableBlobExtension()};
}

// The table's file with Extension in Folder, found without regard to case;
// empty when there is none.
std::string FindTableFile(const std::string& Folder, const std::string& Table, const std::string& Extension) {
  const std::string resolved = corvane::ResolveOSFileName(Folder + "/" + Table + Extension);
  std::error_code error;
  // The error code keeps the test from raising. A path that cannot be examined counts as no file,
  // and so does a folder of that name.
  return fs::is_regular_file(resolved, error) ? resolved : std::string();
}

}  // namespace

namespace layout {

// Copies the three files of table Model in SourceFolder to Folder under
// Target, overwriting. Nothing happens without the model's data file; a
// copy that fails part way removes what it wrote of Target, so the dossier
// lacks the table rather than holding a broken one.
void CopyModelTable(const std::string& SourceFolder, const std::string& Model, const std::string& Folder,
                    const std::string& Target) {
  const std::vector<std::string> extensions = TableExtensions();
  if (FindTableFile(SourceFolder, Model, extensions[0]).empty()) return;
  std::error_code error;
  for (const std::string& extension : extensions) {
    const std::string source = FindTableFile(SourceFolder, Model, extension);
    // A model may lack its index or BLOB file; only the data file is required.
    if (source.empty()) continue;
    // The copy takes the name Target whatever the model is called, so a chosen check list still
    // arrives under the fixed name of its dossier table.
    fs::copy_file(source, Folder + "/" + Target + extension, fs::copy_options::overwrite_existing, error);
    // Leaving at once keeps the error: the next successful copy would clear it, and the clean-up
    // below would be skipped.
    if (error) break;
  }
  if (!error) return;
  // All three names are tried, since the copy may have stopped at any of them; removing a file
  // that is not there is no error. The result of each removal is ignored and the function returns
  // normally, so a failed model copy does not end the creation of the dossier.
  for (const std::string& extension : extensions) fs::remove(Folder + "/" + Target + extension, error);
}

// The check-list model for Table: the setting's name when its data file is
// under CHECKLIST, else the table's own name.
std::string ChecklistModel(TCorvaneTable& Impostazioni, const std::string& Setting, const std::string& Table,
                           const std::string& ChecklistFolder) {
  // FindField is used because its null result can be tested: a settings table without this column
  // is treated like a null setting.
  corvane::TField* field = Impostazioni.FindField(Setting);
  const std::string name = field != nullptr && !field->IsNull() ? field->AsString() : std::string();
  // The name is checked before any path is built from it. The fallback below is returned without a
  // look at the disk, because CopyModelTable itself does nothing when the data file is missing.
  if (IsBareName(name) && !FindTableFile(ChecklistFolder, name, TableExtensions()[0]).empty()) return name;
  return Table;
}

}  // namespace layout

namespace {

using layout::ChecklistModel;
using layout::CopyModelTable;

// Every step of the creation; the components and sessions it makes are
// gone when it returns or raises.
void BuildDossier(const std::string& Folder, const std::string& SystemPath, const std::string& TempPath) {
  TCorvaneSession session(nullptr);
  session.SetSessionName("Session_RoutFile");
  session.SetPrivateDir(TempPath);
  // The session must be open before the builders run, as their tables reach it through its name.
  session.Open();

  // One open settings table serves CreateDatiTable, CreateUnitaTable and the three ChecklistModel
  // calls, so it has to stay open until the check lists are copied.
  std::unique_ptr<TCorvaneTable> impostazioni = layout::OpenSystemTable(SystemPath, "IMPOSTAZIONI");
  CreateDatiTable(Folder, session, *impostazioni);
  CreateUnitaTable(Folder, session, *impostazioni);
  // Passing no table makes the builder use a component of its own, which is freed before the next
  // step.
  CreateSoggettiTable(Folder, session, nullptr);
  CreateProfessionistaTable(Folder, session, SystemPath);
  CreateInterventiTable(Folder, session);
  CreateDettaglioUnitaTable(Folder, session);
  CreateSpesePerInterventoTable(Folder, session);
  CreateDocContabileTable(Folder, session);
  CreateAsseverazioniTable(Folder, session);
  CreateDettaglioSoggettiTable(Folder, session);
  CreateDettaglioInterventiSoggettiTable(Folder, session);
  CreateAltreVociImportCmTable(Folder, session);
  CreateCompensiTable(Folder, session);
  CreateCompensiRigheTable(Folder, session, SystemPath);

  const std::string checklists = corvane::ResolveOSFileName(SystemPath + "/CHECKLIST");
  // Each pair is a setting of IMPOSTAZIONI and the dossier table it supplies. The second name is
  // both the fallback model and the name of the copy: if CHECKLISTECOBONUS holds "MODEL1" and that
  // data file exists, MODEL1 is copied as ECOBONUS.
  const std::pair<const char*, const char*> models[] = {{"CHECKLISTECOBONUS", "ECOBONUS"},
                                                        {"CHECKLISTSISMABONUS", "SISMABONUS"},
                                                        {"CHECKLISTBONUSFACCIATE", "BONUSFACCIATE"}};
  for (const auto& [setting, table] : models)
    CopyModelTable(checklists, ChecklistModel(*impostazioni, setting, table, checklists), Folder, table);
  impostazioni->Close();
  // No setting chooses these two; they are copied under their own names from the system folder
  // itself, not from CHECKLIST.
  for (const char* table : {"GESTIONESTAMPE", "ORGANIGRAMMA"}) CopyModelTable(SystemPath, table, Folder, table);
}

}  // namespace

// ---- general tables

void CreateDatiTable(const std::string& Folder, TCorvaneSession& Session, TCorvaneTable& Impostazioni) {
  auto table = layout::NewDossierTable(Folder, Session, "DATI");
  FieldWriter fields(table->FieldDefs());
  DefineDati(fields);
  layout::CreateDossierTable(*table);
  table->Open();
  // Fields not set between here and Post stay empty in the record.
  table->Append();
  table->FieldByName("TIPOLOGIA")->SetAsInteger(1);
  table->FieldByName("RIPARTIZIONESPESEPERCENTUALE")->SetAsBoolean(true);
  table->FieldByName("MODALITARIPARTIZIONESPESE")->SetAsInteger(1);
  corvane::TField* decimals = Impostazioni.FieldByName("MILLESIMIDECIMALI");
  // A null setting stays null in DATI, while MillesimiDecimals turns it into 0 for the columns of
  // UNITA. Code that reads the field back must take null as 0 to agree with those columns.
  if (!decimals->IsNull()) table->FieldByName("MILLESIMIDECIMALI")->SetAsInteger(decimals->AsInteger());
  table->Post();
}

void CreateUnitaTable(const std::string& Folder, TCorvaneSession& Session, TCorvaneTable& Impostazioni) {
  auto table = layout::NewDossierTable(Folder, Session, "UNITA");
  FieldWriter fields(table->FieldDefs());
  DefineUnita(fields, MillesimiDecimals(Impostazioni));
  // ORDINE alone need not be unique, so IDUNICO completes the key: two units with ORDINE 3 and
  // numbers 7 and 8 have the keys (3, 7) and (3, 8), and both are accepted.
  table->IndexDefs().Add("PrimaryIndex", "ORDINE;IDUNICO", layout::PrimaryUnique());
  // This index finds a unit by its number alone, which the primary index cannot do because it
  // starts with ORDINE. It does not enforce uniqueness.
  table->IndexDefs().Add("CodIndex", "IDUNICO", layout::NoOptions());
  layout::CreateDossierTable(*table);
}

// It works on the bare collections so that both branches of CreateSoggettiTable, with a new
// component or the caller's own, get the same layout. Clearing first matters for the caller's
// component, which may still carry the definitions of another table.
void DefineSoggettiFields(corvane::TCorvaneFieldDefs& FieldDefs, corvane::TCorvaneIndexDefs& IndexDefs) {
  FieldDefs.Clear();
  IndexDefs.Clear();
  FieldWriter f(FieldDefs);
  f.String("COGNOME-RAGSOC", 60);
  f.String("NOME", 60);
  f.AutoInc("IDUNICO");
  f.String("NATURA", 17);
  BirthAndTaxFields(f);
  f.String("SCIVILE", 30);
  AddressFields(f, "DIRES");
  f.String("NAZIONEDIRES", 50);
  AddressFields(f, "SEDELEG");
  f.String("NAZIONESEDELEG", 50);
  f.String("TRIBUNALE", 80);
  f.String("REGIMP", 15);
  f.String("REA", 10);
  f.BCD("CAPSOC");
  f.Boolean("CAPSOCINTVERS");
  f.String("TELEFONO", 20);
  f.String("EMAIL", 100);
  f.String("AGEVOLAZIONE", 47);
  f.Boolean("RICHIEDENTE");
  f.Memo("LEGALI");
  f.String("PARENTELA", 1);
  f.String("TIPODOCCCF", 30);
  f.String("NUMDOCCCF", 20);
  f.String("AUTDOCCCF", 35);
  f.Date("DATADOCCCF");
  f.Date("DATASCADENZACCF");
  f.Boolean("COMMITTENTE");
  f.Memo("NOTE");
  // Records are ordered by surname or company name, then first name. IDUNICO comes last so that
  // two people with the same name can both be stored.
  IndexDefs.Add("PrimaryIndex", "COGNOME-RAGSOC;NOME;IDUNICO", layout::PrimaryUnique());
  IndexDefs.Add("CodIndex", "IDUNICO", layout::NoOptions());
}

// The two branches end differently: without Table the component is freed and nothing stays open,
// while a given Table is left open on the new SOGGETTI. Session is used only in the first case.
void CreateSoggettiTable(const std::string& Folder, TCorvaneSession& Session, TCorvaneTable* Table) {
  if (Table == nullptr) {
    auto table = layout::NewDossierTable(Folder, Session, "SOGGETTI");
    DefineSoggettiFields(table->FieldDefs(), table->IndexDefs());
    layout::CreateDossierTable(*table);
    return;
  }
  // The component may be open on another table, so it is closed before its folder, name and
  // definitions are replaced.
  Table->Close();
  Table->SetDatabaseName(Folder);
  Table->SetTableName("SOGGETTI");
  DefineSoggettiFields(Table->FieldDefs(), Table->IndexDefs());
  layout::CreateDossierTable(*Table);
  Table->Open();
}

void CreateProfessionistaTable(const std::string& Folder, TCorvaneSession& Session, const std::string& SystemPath) {
  auto table = layout::NewDossierTable(Folder, Session, "PROFESSIONISTA");
  FieldWriter fields(table->FieldDefs());
  DefineProfessionista(fields);
  layout::CreateDossierTable(*table);
  table->Open();
  std::unique_ptr<TCorvaneTable> register_ = layout::OpenSystemTable(SystemPath, "PROFESSIONISTI");
  // Only a single record leaves no doubt about whom to copy. With none, or with two or more, the
  // new record starts from the defaults below.
  if (register_->RecordCount() == 1) {
    register_->First();
    // The two flags make the copy append and post the record itself, so this branch returns
    // without calling Append or Post; going on would add a second record.
    CopyRecordFields(*register_, *table, /*Append=*/true, /*PostAfter=*/true);
    return;
  }
  table->Append();
  table->FieldByName("CALCCODICE")->SetAsBoolean(true);
  table->FieldByName("SESSO")->SetAsString("MASCHILE");
  table->Post();
}

// ---- the whole dossier

void CreateDossierDatabase(const std::string& Folder, const std::string& SystemPath, const std::string& TempPath) {
  // This snapshot of the folder tells what the call added from what was there before. An
  // unreadable folder gives an empty set here, and the error is left for BuildDossier to meet.
  std::set<fs::path> before;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(Folder, error)) before.insert(entry.path());
  try {
    BuildDossier(Folder, SystemPath, TempPath);
  } catch (...) {
    // The handler runs after BuildDossier has unwound, so its session and table components are
    // already gone when their files are deleted. The paths are collected first because removing
    // entries during a directory iteration leaves it unspecified what the iterator still returns.
    std::vector<fs::path> made;
    for (const fs::directory_entry& entry : fs::directory_iterator(Folder, error))
      if (before.count(entry.path()) == 0) made.push_back(entry.path());
    // A removal that fails is passed over, so it cannot take the place of the error that stopped
    // the creation.
    for (const fs::path& path : made) fs::remove_all(path, error);
    // The bare throw passes on the original exception with its own type, so callers can still tell
    // engine errors apart.
    throw;
  }
}

}  // namespace arv
