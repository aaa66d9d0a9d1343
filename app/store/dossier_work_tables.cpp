// The dossier tables of the works and the money: interventions, their
// allocation, expenses, accounting documents, sworn amounts, allocations
// per beneficiary, unassigned bill items and the fee calculator's tables.
#include <memory>

#include "app/store/dossier_creation.h"
#include "app/store/dossier_layout.h"
#include "app/store/record_helpers.h"

namespace arv {

using corvane::TCorvaneSession;
using corvane::TCorvaneTable;
using layout::FieldWriter;

namespace {

// The amounts of one allocation row (DETTAGLIOSOGGETTI, DETTAGLIOINTERVENTISOGGETTI).
void AllocationAmounts(FieldWriter& f) {
  f.BCDs({"IMPONIBILE", "IVA", "IVADETRAIBILE", "IMPORTOTOTALE", "IMPORTOAMMESSO", "IMPORTONONAMMESSO",
          "DETRAZIONEAMMESSA"});
}

}  // namespace

// Describes the table as the upgrade steps leave it: CODICEINTERVENTOADE, SPESANONAMMESSA and
// TABELLARIPARTIZIONE are the columns they add to older dossiers. A column added here also needs
// an upgrade step, or existing dossiers will lack it.
void CreateInterventiTable(const std::string& Folder, TCorvaneSession& Session) {
  auto table = layout::NewDossierTable(Folder, Session, "INTERVENTI");
  FieldWriter f(table->FieldDefs());
  f.Integer("ORDINE");
  f.AutoInc("IDUNICO");
  f.Integer("IDUNITA");
  f.String("DESCRIZIONEUNITA", 30);
  f.String("CAMPO", 20);
  f.String("GRUPPO", 50);
  f.String("DESCRIZIONE", 250);
  f.BCD("SPESAAMMISSIBILEUNI");
  f.Integer("NUMUNITA");
  f.BCDs({"SPESAAMMISSIBILEMAX", "DETRAZIONEMAX", "PERCDETRAZIONE"});
  f.String("ARTICOLO", 100);
  f.Memo("TESTO");
  // The prefix is held as std::string so that the comparison with kStages[0] below compares text
  // and not pointers.
  for (const std::string p : layout::kStages) {
    f.PrefixedBCDs(p, {"IMPONIBILE", "ALIQUOTAIVA", "IVA", "IVADAESCLUDERE", "SPESEIMPONIBILE", "SPESEIVA",
                       "SPESEIVADAESCLUDERE", "IMPORTOTOTALE", "IMPORTOAMMESSO", "IMPORTONONAMMESSO",
                       "DETRAZIONEAMMESSA"});
    // The first stage has nothing earlier to be measured against, so it gets eleven columns and
    // the others thirteen.
    if (p != layout::kStages[0]) f.PrefixedBCDs(p, {"DIFF", "PERCLAVORI"});
  }
  f.Integer("CODICEINTERVENTOADE");
  f.Boolean("SPESANONAMMESSA");
  f.Integer("TABELLARIPARTIZIONE");
  // IDUNICO closes the three keys. Rows may share an ORDINE, a unit or a CAMPO, and the automatic
  // number still keeps the unique keys apart.
  table->IndexDefs().Add("PrimaryIndex", "ORDINE;IDUNICO", layout::PrimaryUnique());
  table->IndexDefs().Add("IdUnitaIndex", "IDUNITA;IDUNICO", layout::UniqueOnly());
  table->IndexDefs().Add("CampoIndex", "CAMPO;IDUNITA;IDUNICO", layout::UniqueOnly());
  layout::CreateDossierTable(*table);
}

void CreateDettaglioUnitaTable(const std::string& Folder, TCorvaneSession& Session) {
  auto table = layout::NewDossierTable(Folder, Session, "DETTAGLIOUNITA");
  FieldWriter f(table->FieldDefs());
  f.Integer("IDUNITA");
  f.AutoInc("IDUNICO");
  f.String("CAMPO", 20);
  f.String("DESCRIZIONE", 250);
  f.BCDs({"IMPONIBILE", "IVA", "IVADETRAIBILE", "IMPORTOTOTALE", "SPESAAMMISSIBILEMAX", "IMPORTOAMMESSO",
          "IMPORTONONAMMESSO", "DETRAZIONEAMMESSA", "PREVENTIVOIMPORTOTOTALE", "DIFF", "PERCLAVORI"});
  table->IndexDefs().Add("PrimaryIndex", "IDUNITA;IDUNICO", layout::PrimaryUnique());
  // The primary key starts with IDUNITA, so finding a row by IDUNICO alone needs an index of its
  // own.
  table->IndexDefs().Add("CodIndex", "IDUNICO", layout::NoOptions());
  layout::CreateDossierTable(*table);
}

void CreateSpesePerInterventoTable(const std::string& Folder, TCorvaneSession& Session) {
  auto table = layout::NewDossierTable(Folder, Session, "SPESEPERINTERVENTO");
  // Returns before any definition is added, so a table that is already there keeps its rows and
  // layout. UpgradeDatiV1 calls this function without looking for the file first.
  if (table->Exists()) return;
  FieldWriter f(table->FieldDefs());
  f.String("GRUPPO", 50);
  // Must hold the keys SyncExpenseRows writes: "ALTRO|" takes six characters and leaves fourteen
  // for the intervention's number.
  f.String("CAMPO", 20);
  f.Integer("ORDINE");
  f.Integer("IDUNITA");
  f.AutoInc("IDUNICO");
  f.String("DESCRIZIONE", 250);
  f.String("CATEGORIETARIFFARIO", 36);
  // Twenty-five amounts for each stage. The imputation code composes these names from stage prefix
  // and category code, so a renamed column is noticed when the field is looked up at run time, not
  // when compiling.
  for (const std::string p : layout::kStages)
    f.PrefixedBCDs(p, {"EDIIMPONIBILE",      "EDIIVA",          "TERIMPONIBILE",       "TERIVA",
                       "ELEIMPONIBILE",      "ELEIVA",          "STRIMPONIBILE",       "STRIVA",
                       "SPESEEDIIMPONIBILE", "SPESEEDIIVA",     "SPESETERIMPONIBILE",  "SPESETERIVA",
                       "SPESEELEIMPONIBILE", "SPESEELEIVA",     "SPESESTRIMPONIBILE",  "SPESESTRIVA",
                       "SPESEPROFIMPONIBILE", "SPESEPROFIVA",   "SPESEVISTOIMPONIBILE", "SPESEVISTOIVA",
                       "SPESEALTREIMPONIBILE", "SPESEALTREIVA", "SPESEIMPONIBILE",     "SPESEIVA",
                       "TOTALE"});
  // The key begins with GRUPPO and CAMPO, so a reader on the primary index meets the rows group by
  // group and, within a group, code by code.
  table->IndexDefs().Add("PrimaryIndex", "GRUPPO;CAMPO;ORDINE;IDUNICO", layout::PrimaryUnique());
  layout::CreateDossierTable(*table);
}

// Reached from an upgrade that has already looked for the file; the Exists test also protects a
// table when another caller has not.
void CreateDocContabileTable(const std::string& Folder, TCorvaneSession& Session) {
  auto table = layout::NewDossierTable(Folder, Session, "DOCCONTABILE");
  if (table->Exists()) return;
  FieldWriter f(table->FieldDefs());
  f.Integer("IDSAL");
  f.Date("DATA");
  f.String("NUMERO", 50);
  f.AutoInc("IDUNICO");
  f.Integer("TIPO");
  f.String("ALTRO", 20);
  f.String("FORNITORE", 100);
  f.String("FORNITORE_PIVA", 11);
  // Memos, because the subjects of one document form a list with no fixed length.
  f.Memos({"IDSOGGETTI", "SOGGETTITESTO"});
  f.BCD("IMPORTO");
  f.Memo("NOTE");
  table->IndexDefs().Add("PrimaryIndex", "IDSAL;DATA;IDUNICO", layout::PrimaryUnique());
  // Both keys start with IDSAL: the primary one lists the documents of one IDSAL by date, this one
  // by type and then by date.
  table->IndexDefs().Add("TipoIndex", "IDSAL;TIPO;DATA;IDUNICO", layout::UniqueOnly());
  layout::CreateDossierTable(*table);
}

// One row holds sixty amounts: six for the two ECOBONUS works, thirty-six for the numbered
// TRAINATICOMUNI, twelve for the numbered TRAINATI and six totals.
void CreateAsseverazioniTable(const std::string& Folder, TCorvaneSession& Session) {
  auto table = layout::NewDossierTable(Folder, Session, "ASSEVERAZIONI");
  if (table->Exists()) return;
  FieldWriter f(table->FieldDefs());
  f.Integer("IDSAL");
  f.Integer("IDUNITA");
  f.AutoInc("IDUNICO");
  // The hyphen belongs to the column name, as in "ECOBONUS1-SPESAAMMISSIBILE". In SQL such a name
  // must be written as a delimited identifier, or the hyphen reads as a minus.
  for (const std::string work : {"ECOBONUS1", "ECOBONUS2"})
    f.PrefixedBCDs(work, {"-SPESAAMMISSIBILE", "-IMPORTOLAVORIIVATO", "-SAL"});
  for (int i = 1; i <= 12; ++i)
    f.PrefixedBCDs("TRAINATICOMUNI" + std::to_string(i), {"-SPESAAMMISSIBILE", "-IMPORTOLAVORIIVATO", "-SAL"});
  // Numbered from 1 to 12 like the group above, but with a single amount each; the SAL of this
  // group is the one column TRAINATI-SAL below.
  for (int i = 1; i <= 12; ++i) f.BCD("TRAINATI" + std::to_string(i) + "-IMPORTOLAVORIIVATO");
  f.BCDs({"TRAINATI-SAL", "PARTICOMUNI-TOTALEIVATO", "PARTICOMUNI-SAL", "PARTIPRIVATE-TOTALEIVATO",
          "PARTIPRIVATE-SAL", "ASSEVERAZIONE-SAL"});
  table->IndexDefs().Add("PrimaryIndex", "IDSAL;IDUNITA;IDUNICO", layout::PrimaryUnique());
  layout::CreateDossierTable(*table);
}

// Has no Exists test of its own. EnsureDettaglioSoggetti checks for the file first, and another
// caller must do the same.
void CreateDettaglioSoggettiTable(const std::string& Folder, TCorvaneSession& Session) {
  auto table = layout::NewDossierTable(Folder, Session, "DETTAGLIOSOGGETTI");
  FieldWriter f(table->FieldDefs());
  f.Integer("IDSOGGETTO");
  f.Integer("IDUNITA");
  f.AutoInc("IDUNICO");
  f.String("DESCRIZIONE", 100);
  AllocationAmounts(f);
  table->IndexDefs().Add("PrimaryIndex", "IDSOGGETTO;IDUNITA;IDUNICO", layout::PrimaryUnique());
  table->IndexDefs().Add("CodIndex", "IDUNICO", layout::NoOptions());
  layout::CreateDossierTable(*table);
}

// The same rule as for DETTAGLIOSOGGETTI: the caller makes sure the table is missing. The amounts
// come from the shared list, so the two allocation tables have identical amount columns.
void CreateDettaglioInterventiSoggettiTable(const std::string& Folder, TCorvaneSession& Session) {
  auto table = layout::NewDossierTable(Folder, Session, "DETTAGLIOINTERVENTISOGGETTI");
  FieldWriter f(table->FieldDefs());
  f.Integer("IDSOGGETTO");
  f.String("CAMPO", 20);
  f.String("CODICEADE", 10);
  f.AutoInc("IDUNICO");
  f.String("DESCRIZIONE", 250);
  AllocationAmounts(f);
  table->IndexDefs().Add("PrimaryIndex", "IDSOGGETTO;CAMPO;IDUNICO", layout::PrimaryUnique());
  // Reaches a subject's rows by agency code, where the primary key orders them by CAMPO. It is not
  // declared unique.
  table->IndexDefs().Add("CodiceAdeIndex", "IDSOGGETTO;CODICEADE;IDUNICO", layout::NoOptions());
  table->IndexDefs().Add("CodIndex", "IDUNICO", layout::NoOptions());
  layout::CreateDossierTable(*table);
}

void CreateAltreVociImportCmTable(const std::string& Folder, TCorvaneSession& Session) {
  auto table = layout::NewDossierTable(Folder, Session, "ALTREVOCIIMPORTCM");
  FieldWriter f(table->FieldDefs());
  // A plain integer, not an automatic number: whoever adds a row supplies IDVOCE, and the unique
  // primary key refuses a duplicate.
  f.Integer("IDVOCE");
  f.Memos({"DESCRIZIONE", "RIPARTIZIONE"});
  f.String("SUB", 6);
  f.BCDs({"IMPORTOPREVENTIVO", "IMPORTOVERIFICA"});
  f.Boolean("TOUCHE");
  table->IndexDefs().Add("", "IDVOCE", layout::PrimaryUnique());
  layout::CreateDossierTable(*table);
}

// Creates the table and puts one record in it, so a dossier starts with a fee calculation. No
// index is defined here.
void CreateCompensiTable(const std::string& Folder, TCorvaneSession& Session) {
  auto table = layout::NewDossierTable(Folder, Session, "COMPENSI");
  FieldWriter f(table->FieldDefs());
  f.Booleans({"ECOBONUS", "SISMABONUS"});
  f.Integer("TIPOLOGIA");
  f.Integer("NUMEROUNITA");
  f.BCD("COSTOCOSTRUZIONE");
  // Four decimals are asked for here, unlike the amounts that follow.
  f.BCDs({"INCIDENZAIMP", "INCIDENZASTR"}, 4);
  f.BCDs({"ESISTENTEEDILI", "ESISTENTEIMPIANTOT", "ESISTENTEIMPIANTOE", "ESISTENTESTRU", "NUOVEEDILI",
          "NUOVEIMPIANTOT", "NUOVEIMPIANTOE", "NUOVESTRU", "SPESEPERC", "TOTALEPRESTAZIONI", "CASSAPREVIDENZAPERC",
          "CASSAPREVIDENZAIMPORTO", "TOTALE"});
  layout::CreateDossierTable(*table);
  table->Open();
  table->Append();
  // Starting values of the calculator: TIPOLOGIA 2, expenses at 25 and pension fund at 4 percent.
  // The fields not set here stay empty.
  table->FieldByName("TIPOLOGIA")->SetAsInteger(2);
  table->FieldByName("SPESEPERC")->SetAsFloat(25);
  table->FieldByName("CASSAPREVIDENZAPERC")->SetAsFloat(4);
  table->Post();
}

void CreateCompensiRigheTable(const std::string& Folder, TCorvaneSession& Session, const std::string& SystemPath) {
  auto table = layout::NewDossierTable(Folder, Session, "COMPENSIRIGHE");
  FieldWriter f(table->FieldDefs());
  f.Integer("ORDINE");
  f.AutoInc("IDUNICO");
  f.String("TIPO", 1);
  f.String("CALCOLO", 10);
  f.String("SIGLA", 5);
  f.String("DESCRIZIONE", 100);
  f.BCD("V");
  f.BCD("P", 4);
  f.BCD("G");
  f.BCD("Q", 3);
  f.BCDs({"CP", "S", "CPS"});
  table->IndexDefs().Add("", "ORDINE;IDUNICO", layout::PrimaryUnique());
  layout::CreateDossierTable(*table);
  // Opened after creation because the model's rows are about to be appended to it.
  table->Open();

  std::unique_ptr<TCorvaneTable> model = layout::OpenSystemTable(SystemPath, "COMPENSIRIGHE");
  // Copies the model table row by row in its own order, posting each copy before moving on. An
  // empty model leaves the new table empty.
  for (model->First(); !model->Eof(); model->Next())
    CopyRecordFields(*model, *table, /*Append=*/true, /*PostAfter=*/true);
}

}  // namespace arv
