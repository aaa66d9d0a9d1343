/*
 * Rebuilds the dossier's INTERVENTI rows from the choices held in DATI and UNITA. Preparing clears
 * the choices that the building type rules out; building then writes or deletes one row per
 * measure, and per unit where a building has several, before it prunes, letters the groups and
 * copies the other bonuses. Caps come from ComputeCaps, fed by a catalogue read once per builder.
 * Builds run in a transaction on the builder's own tables, so the window's views are refreshed
 * afterwards; on failure the transaction is rolled back and DATI's pending edit is put back.
 */
#include "app/interventions/interventions_builder.h"

#include <array>
#include <exception>
#include <optional>
#include <set>
#include <vector>

#include "app/interventions/other_bonus_list.h"
#include "app/store/dossier_predicates.h"
#include "app/store/dossier_tables.h"
#include "app/store/pratica_document.h"
#include "app/store/record_helpers.h"
#include "app/store/unit_texts.h"
#include "engine/dataset/corvane_database.h"
#include "engine/dataset/corvane_table.h"
#include "engine/dataset/field.h"

namespace arv::interventions {

using corvane::TCorvaneTable;
using corvane::TDataSet;
using corvane::TField;

namespace {

constexpr int kDrivenMeasures = 12;
// This percentage and the VAT rate below are only starting values: a row that already exists keeps
// its own.
constexpr int kNewRowPercent = 110;
constexpr int kNewRowVatRate = 10;
constexpr const char* kVatRateFields[] = {"PREVENTIVOALIQUOTAIVA", "SAL1ALIQUOTAIVA", "SAL2ALIQUOTAIVA",
                                          "SALFINALEALIQUOTAIVA"};
// IMMOBILEVINCOLATO has no row in INTERVENTI, yet it counts as a driving choice and so keeps the
// driven measures alive.
constexpr const char* kDrivingFields[] = {"IMMOBILEVINCOLATO", "ECOBONUS1", "ECOBONUS2", "SISMABONUS"};

// A missing field reads like an empty one, here as false and in the next three helpers as 0 or an
// empty text, so callers need not test for either.
bool BoolOf(TDataSet& Record, const std::string& Name) {
  const TField* field = Record.FindField(Name);
  return field != nullptr && !field->IsNull() && field->AsBoolean();
}

int IntOf(TDataSet& Record, const std::string& Name) {
  const TField* field = Record.FindField(Name);
  return field == nullptr || field->IsNull() ? 0 : field->AsInteger();
}

double FloatOf(TDataSet& Record, const std::string& Name) {
  const TField* field = Record.FindField(Name);
  return field == nullptr || field->IsNull() ? 0.0 : field->AsFloat();
}

std::string TextOf(TDataSet& Record, const std::string& Name) {
  const TField* field = Record.FindField(Name);
  return field == nullptr || field->IsNull() ? std::string() : field->AsString();
}

// Clears Name in Record when it holds a value, putting Record in edit
// first.
void ClearField(TDataSet& Record, const std::string& Name) {
  TField* field = Record.FieldByName(Name);
  // Leaving early on an empty field avoids putting the record in edit for nothing. A record
  // already being edited keeps its pending changes.
  if (field->IsNull()) return;
  if (Record.State() == corvane::dsBrowse) Record.Edit();
  field->Clear();
}

std::string Numbered(const char* Prefix, int n) { return Prefix + std::to_string(n); }

bool AnyDrivingChoice(TDataSet& Dati) {
  for (const char* name : kDrivingFields)
    if (BoolOf(Dati, name)) return true;
  return false;
}


// The size test comes first because the subtraction is unsigned and would wrap for a text shorter
// than Tail.
bool EndsWith(const std::string& Text, std::string_view Tail) {
  return Text.size() >= Tail.size() && Text.compare(Text.size() - Tail.size(), Tail.size(), Tail) == 0;
}

CatalogueEntry ReadEntry(TCorvaneTable& Catalogue) {
  CatalogueEntry entry;
  entry.Titolo = TextOf(Catalogue, "TITOLO");
  entry.Testo = TextOf(Catalogue, "TESTO");
  entry.InterventiAde = TextOf(Catalogue, "INTERVENTIADE");
  entry.SpesaMono = FloatOf(Catalogue, "SPESAMONO");
  entry.SpesaCondo1 = FloatOf(Catalogue, "SPESACONDO1");
  entry.SpesaCondo2 = FloatOf(Catalogue, "SPESACONDO2");
  entry.NumCampo = TextOf(Catalogue, "NUMCAMPO");
  entry.NumImporto = FloatOf(Catalogue, "NUMIMPORTO");
  entry.NumImportoRidotto = FloatOf(Catalogue, "NUMIMPORTORIDOTTO");
  return entry;
}

// The window's record as it was, to be put back after a rollback: its state
// and, when it was editing, the bytes of every field (of a BLOB field only
// when the edit changed it).
struct RecordSnapshot {
  struct Value {
    bool Blob = false, Kept = false;
    std::optional<std::string> Data;
    corvane::TVariant BlobValue;
  };
  bool Editing = false;
  std::vector<Value> Values;

  static RecordSnapshot Of(TDataSet& Record) {
    RecordSnapshot snapshot;
    snapshot.Editing = Record.State() == corvane::dsEdit;
    // Outside an edit there are no pending values to save; Restore then only goes back to the
    // stored record.
    if (!snapshot.Editing) return snapshot;
    for (TField* field : Record.Fields()) {
      Value value;
      if (auto* blob = dynamic_cast<corvane::TBlobField*>(field)) {
        value.Blob = true;
        // An unmodified BLOB still has its stored content, so it is marked as kept instead of
        // being copied.
        value.Kept = !blob->Modified();
        if (!value.Kept) value.BlobValue = blob->AsVariant();
      } else if (std::string data; field->GetData(data)) {
        value.Data = std::move(data);
      }
      snapshot.Values.push_back(std::move(value));
    }
    return snapshot;
  }

  // Back to the stored record, then to the pending edit, without change
  // events.
  void Restore(TDataSet& Record) const {
    if (Record.State() == corvane::dsEdit || Record.State() == corvane::dsInsert) Record.Cancel();
    // The transaction may have posted changes to this record, so it is read again before the saved
    // edit is laid over it.
    Record.Refresh();
    if (!Editing) return;
    Record.Edit();
    size_t i = 0;
    for (TField* field : Record.Fields()) {
      // Values are matched by position, so the record must have the same fields in the same order
      // as when the snapshot was taken.
      const Value& value = Values[i++];
      if (value.Kept) continue;
      // The handler is set aside while the value is written and goes back even when writing
      // throws, so no field loses it.
      TField::TFieldNotifyEvent onChange = std::move(field->OnChange);
      field->OnChange = nullptr;
      try {
        if (value.Blob) field->SetAsVariant(value.BlobValue);
        else field->SetData(value.Data ? &*value.Data : nullptr);
      } catch (...) {
        field->OnChange = std::move(onChange);
        throw;
      }
      field->OnChange = std::move(onChange);
    }
  }
};

// A window view of INTERVENTI back on the stored rows.
void Resync(TCorvaneTable* View) {
  // A null or closed view is left alone. An edit pending in the view is dropped, since the rows
  // beneath it may have been rewritten or deleted.
  if (View == nullptr || !View->Active()) return;
  if (View->State() == corvane::dsEdit || View->State() == corvane::dsInsert) View->Cancel();
  View->Refresh();
}

// The fields of INTERVENTI that every row's write touches, found once.
struct RowFields {
  TField *Ordine, *IdUnita, *Campo, *Perc, *Articolo, *Testo, *Descrizione, *Gruppo, *Tabella, *NumUnita, *Uni,
      *Max, *Detrazione;
  std::array<TField*, 4> Rates;

  explicit RowFields(TDataSet& Rows)
      : Ordine(Rows.FieldByName("ORDINE")),
        IdUnita(Rows.FieldByName("IDUNITA")),
        Campo(Rows.FieldByName("CAMPO")),
        Perc(Rows.FieldByName("PERCDETRAZIONE")),
        Articolo(Rows.FieldByName("ARTICOLO")),
        Testo(Rows.FieldByName("TESTO")),
        Descrizione(Rows.FieldByName("DESCRIZIONE")),
        Gruppo(Rows.FieldByName("GRUPPO")),
        Tabella(Rows.FieldByName("TABELLARIPARTIZIONE")),
        NumUnita(Rows.FieldByName("NUMUNITA")),
        Uni(Rows.FieldByName("SPESAAMMISSIBILEUNI")),
        Max(Rows.FieldByName("SPESAAMMISSIBILEMAX")),
        Detrazione(Rows.FieldByName("DETRAZIONEMAX")) {
    for (size_t i = 0; i < Rates.size(); ++i) Rates[i] = Rows.FieldByName(kVatRateFields[i]);
  }
};

// The fields of UNITA that the driven measures read.
struct UnitFields {
  TField *Id, *Heated, *Kw, *Storage;
  std::array<TField*, kDrivenMeasures> Measures;

  explicit UnitFields(TDataSet& Units)
      : Id(Units.FieldByName("IDUNICO")),
        Heated(Units.FieldByName("RISCALDATA")),
        Kw(Units.FieldByName("FOTOVOLTAICOKW")),
        Storage(Units.FieldByName("ACCUMULOKW")) {
    // Measure n sits at index n - 1, as in the other arrays of driven measures here.
    for (int n = 1; n <= kDrivenMeasures; ++n) Measures[n - 1] = Units.FieldByName(Numbered("TRAINATI", n));
  }
};

// Same reading of empty fields as BoolOf and FloatOf, but on a field already found, which spares a
// lookup by name for each unit and measure.
bool Flag(const TField* Field) { return !Field->IsNull() && Field->AsBoolean(); }
double Number(const TField* Field) { return Field->IsNull() ? 0.0 : Field->AsFloat(); }

}  // namespace

// The field sets are optional because they can be filled only once the tables are open. Declared
// after the tables, they are destroyed before them.
struct InterventionsBuilder::Tables {
  TCorvaneTable Interventi{nullptr};  // the dossier's, on "CampoIndex"
  TCorvaneTable Units{nullptr};       // the dossier's UNITA, in its order
  std::optional<RowFields> Rows;
  std::optional<UnitFields> UnitRow;
};

namespace {

// NUMCAMPO names the quantity that a catalogue row is priced by; any other name, or none, gives a
// size of 0.
double SizeNamed(const std::string& NumCampo, double Kw, double Storage, double Points) {
  if (NumCampo == "FOTOVOLTAICOKW") return Kw;
  if (NumCampo == "ACCUMULOKW") return Storage;
  if (NumCampo == "NUMCOLONNINE") return Points;
  return 0;
}

}  // namespace

InterventionsBuilder::InterventionsBuilder(PraticaDocument& Doc, std::string SystemPath)
    : doc_(Doc), systemPath_(std::move(SystemPath)), tables_(std::make_unique<Tables>()) {}

InterventionsBuilder::~InterventionsBuilder() = default;

PreparedPages InterventionsBuilder::Prepare(bool Visual) {
  PreparedPages pages;
  // PrepareSteps sets multiUnit_, so the flag is copied into the pages after it. A null pointer
  // tells it to skip the unit texts.
  PrepareSteps(Visual ? &pages : nullptr);
  pages.MultiUnit = multiUnit_;
  return pages;
}

// The result is true whenever it returns; failure reaches the caller as an exception.
bool InterventionsBuilder::Build(bool Prune, OtherBonusList* Lists) {
  RunInTransaction([&] { BuildSteps(Prune, Lists, false); });
  return true;
}

// Preparing and building share one transaction, so a failed build also undoes the cleared choices.
// Rows are not pruned and the other bonuses stay as they are.
bool InterventionsBuilder::Regenerate() {
  RunInTransaction([&] {
    PrepareSteps(nullptr);
    BuildSteps(false, nullptr, true);
  });
  return true;
}

void InterventionsBuilder::RunInTransaction(const std::function<void()>& Steps) {
  // The tables must be open first, because the database is taken from one of them.
  OpenTables();
  TCorvaneTable& dati = *doc_.CorvaneTableDATI;
  corvane::TCorvaneDatabase& database = *tables_->Interventi.Database();
  // Inside a caller's transaction the steps just take part: commit, rollback and restoring after
  // an error are then the caller's business.
  if (database.InTransaction()) {
    Steps();
  } else {
    // Taken before the steps, which may post or clear fields in DATI.
    const RecordSnapshot snapshot = RecordSnapshot::Of(dati);
    database.StartTransaction();
    try {
      Steps();
      database.Commit();
    } catch (...) {
      // The first error is the caller's; what the rollback raises is not.
      try {
        // The test covers an error raised when the transaction is no longer open.
        if (database.InTransaction()) database.Rollback();
      } catch (...) {
      }
      // A separate try block, so that a failing rollback does not prevent the window's record and
      // views from being restored.
      try {
        snapshot.Restore(dati);
        Resync(doc_.CorvaneTableINTERVENTI);
        Resync(doc_.CorvaneTableINTERVENTIUNITA);
      } catch (...) {
      }
      // The inner handlers have finished by now, so this rethrows the error that stopped the
      // steps.
      throw;
    }
  }
  Resync(doc_.CorvaneTableINTERVENTI);
  Resync(doc_.CorvaneTableINTERVENTIUNITA);
}

// Can be called repeatedly: what is already open or found is skipped. The field sets follow the
// tables they point into.
void InterventionsBuilder::OpenTables() {
  const std::string folder = doc_.cArchivioPath.toStdString();
  // CampoIndex serves the FindKey calls by CAMPO and IDUNITA. Using tables of its own, the builder
  // does not move the cursors of the window's views.
  if (!tables_->Interventi.Active())
    OpenDossierTable(tables_->Interventi, doc_.CorvaneSessionPRATICA, folder, "INTERVENTI", "CampoIndex", false);
  if (!tables_->Units.Active())
    OpenDossierTable(tables_->Units, doc_.CorvaneSessionPRATICA, folder, "UNITA", "", false);
  if (!tables_->Rows) tables_->Rows.emplace(tables_->Interventi);
  if (!tables_->UnitRow) tables_->UnitRow.emplace(tables_->Units);
  LoadCatalogue();
}

void InterventionsBuilder::LoadCatalogue() {
  if (catalogueLoaded_) return;
  TCorvaneTable catalogue(nullptr);
  catalogue.SetDatabaseName(systemPath_);
  catalogue.SetTableName(kCatalogueTable);
  catalogue.SetReadOnly(true);
  catalogue.Open();
  // The whole catalogue is held in memory by key; should a key occur twice, the later row replaces
  // the earlier one.
  for (catalogue.First(); !catalogue.Eof(); catalogue.Next())
    catalogue_[TextOf(catalogue, kCatalogueKeyField)] = ReadEntry(catalogue);
  catalogue.Close();
  // Set last, so that a read that failed is tried again on the next call.
  catalogueLoaded_ = true;
}

const CatalogueEntry* InterventionsBuilder::FindCatalogueEntry(const std::string& Key) {
  // Loads on demand, so a caller can ask for an entry before any build has run.
  LoadCatalogue();
  const auto entry = catalogue_.find(Key);
  return entry == catalogue_.end() ? nullptr : &entry->second;
}

void InterventionsBuilder::PrepareSteps(PreparedPages* Pages) {
  TCorvaneTable& dati = *doc_.CorvaneTableDATI;
  multiUnit_ = IsMultiUnitBuilding(IntOf(dati, "TIPOLOGIA"));
  // One unit has no common parts, so the twelve TRAINATICOMUNI choices are emptied and posted, and
  // the unit texts stay blank.
  if (!multiUnit_) {
    for (int n = 1; n <= kDrivenMeasures; ++n) ClearField(dati, Numbered("TRAINATICOMUNI", n));
    PostIfEditing(&dati);
    return;
  }
  if (Pages != nullptr) {
    OpenTables();
    TCorvaneTable& units = tables_->Units;
    for (int n = 1; n <= kDrivenMeasures; ++n) {
      const std::string field = Numbered("TRAINATI", n);
      // Only measures chosen in DATI get a text, which lists the units that have the same field
      // ticked, separated by semicolons.
      if (!BoolOf(dati, field)) continue;
      QStringList texts;
      for (units.First(); !units.Eof(); units.Next())
        if (BoolOf(units, field)) texts << DescribeUnit(units, 0, false, false);
      Pages->UnitsOfMeasure[n - 1] = texts.join(QStringLiteral("; "));
    }
  }
  ClearField(dati, "NUMALTREUISISMABONUS");
}

void InterventionsBuilder::ClearDrivenChoices() {
  TCorvaneTable& dati = *doc_.CorvaneTableDATI;
  // Acts only when other bonuses are chosen and no driving choice remains, since driven measures
  // depend on a driving one. With ALTRIBONUS alone and TRAINATI9 still set, TRAINATI9 is emptied
  // and its row goes in the build that follows.
  if (!BoolOf(dati, std::string(kAltriBonusField)) || AnyDrivingChoice(dati)) return;
  for (const InterventionChoice& choice : kInterventionChoices) ClearField(dati, std::string(choice.Campo));
  PostIfEditing(&dati);
}

void InterventionsBuilder::BuildSteps(bool Prune, OtherBonusList* Lists, bool KeepOtherBonuses) {
  TCorvaneTable& dati = *doc_.CorvaneTableDATI;
  // Must come before the choices are read below, or rows would be written for measures that are
  // about to be cleared.
  ClearDrivenChoices();
  OpenTables();
  multiUnit_ = IsMultiUnitBuilding(IntOf(dati, "TIPOLOGIA"));
  otherUnits_ = IntOf(dati, "NUMALTREUISISMABONUS");
  reducedLimit_ = BoolOf(dati, "FVLIMITESPESARIDOTTO");
  seismicZone_ = BoolOf(dati, "ZONASISMICA");
  const Sizes datiSizes{FloatOf(dati, "FOTOVOLTAICOKW"), FloatOf(dati, "ACCUMULOKW"), FloatOf(dati, "NUMCOLONNINE")};
  const auto chosenInDati = [&](const InterventionChoice& Choice) { return BoolOf(dati, std::string(Choice.Campo)); };
  TCorvaneTable& units = tables_->Units;
  unitCount_ = units.RecordCount();

  for (int n = 1; n <= 3; ++n) WriteInterventionRow(DrivingChoice(n), true, chosenInDati(DrivingChoice(n)), 0, datiSizes);
  if (!multiUnit_) {
    // With one unit the driven measures hang on IDUNITA 0 and take their sizes from DATI.
    for (int n = 1; n <= kDrivenMeasures; ++n)
      WriteInterventionRow(DrivenUnitChoice(n), true, chosenInDati(DrivenUnitChoice(n)), 0, datiSizes);
  } else {
    std::array<bool, kDrivenMeasures> inDati;
    // Read once before the loop, as the choices in DATI do not change from unit to unit.
    for (int n = 1; n <= kDrivenMeasures; ++n) inDati[n - 1] = chosenInDati(DrivenUnitChoice(n));
    const UnitFields& unit = *tables_->UnitRow;
    for (units.First(); !units.Eof(); units.Next()) {
      const int64_t id = unit.Id->AsLargeInt();
      const bool heated = Flag(unit.Heated);
      // Power and storage are the unit's own; the number of charging points is not read per unit
      // and is passed as 0.
      const Sizes sizes{Number(unit.Kw), Number(unit.Storage), 0};
      // A measure needs both the tick in DATI and the one on the unit. Unchosen pairs are passed
      // on too, because that call deletes the row left from an earlier choice.
      for (int n = 1; n <= kDrivenMeasures; ++n)
        WriteInterventionRow(DrivenUnitChoice(n), heated, inDati[n - 1] && Flag(unit.Measures[n - 1]), id, sizes);
    }
  }
  for (int n = 1; n <= kDrivenMeasures; ++n)
    WriteInterventionRow(DrivenCommonChoice(n), true, chosenInDati(DrivenCommonChoice(n)), 0, datiSizes);
  // Pruning precedes lettering, so a group that has just lost its last row does not use up a
  // letter.
  if (Prune) PruneInterventionRows();
  NumberInterventionGroups();
  if (!KeepOtherBonuses) WriteOtherBonuses(Lists);
}

void InterventionsBuilder::WriteInterventionRow(const InterventionChoice& Choice, bool Heated, bool Chosen,
                                                int64_t Unit, const Sizes& Source) {
  TCorvaneTable& rows = tables_->Interventi;
  const RowFields& f = *tables_->Rows;
  const std::string campo(Choice.Campo);
  const auto deleteRow = [&] {
    if (rows.FindKey({corvane::TVariant(campo), corvane::TVariant(Unit)})) rows.Delete();
  };
  if (!Chosen) return deleteRow();
  const auto entry = catalogue_.find(CatalogueKey(Choice.Campo, multiUnit_));
  // Without a catalogue entry there is nothing to compute from, so an existing row is neither
  // changed nor deleted.
  if (entry == catalogue_.end()) return;
  // Only measures on the units depend on heating; driving and common-part rows are written
  // whatever the flag says.
  if (!Heated && IsDrivenUnitCode(Choice.Campo)) return deleteRow();

  if (rows.FindKey({corvane::TVariant(campo), corvane::TVariant(Unit)})) {
    // An existing row keeps its percentage, VAT rates, article, text and group; only what the cap
    // calculation yields is written again.
    rows.Edit();
  } else {
    rows.Append();
    f.Ordine->SetAsInteger(Choice.Ordine);
    f.IdUnita->SetAsLargeInt(Unit);
    f.Campo->SetAsString(campo);
    f.Perc->SetAsInteger(kNewRowPercent);
    for (TField* rate : f.Rates) rate->SetAsInteger(kNewRowVatRate);
    f.Articolo->SetAsString(entry->second.Titolo);
    f.Testo->SetAsString(entry->second.Testo);
    f.Descrizione->SetAsString(std::string(Choice.Caption));
    // The group goes in without its letter, which NumberInterventionGroups adds afterwards.
    f.Gruppo->SetAsString(std::string(GroupOf(Choice.Campo, multiUnit_)));
    f.Tabella->SetAsInteger(IsPlantIntervention(QString::fromUtf8(campo)) ? 2 : 1);
  }

  CapInputs in;
  in.MultiUnit = multiUnit_;
  in.UnitCount = unitCount_;
  in.OtherUnits = otherUnits_;
  in.Size = SizeNamed(entry->second.NumCampo, Source.Kw, Source.Storage, Source.Points);
  in.ReducedLimit = reducedLimit_;
  in.SeismicZone = seismicZone_;
  // Taken from the row rather than from the constant, so a percentage changed on an existing row
  // carries into its caps and deduction.
  in.PercDetrazione = Number(f.Perc);
  const Caps caps = ComputeCaps(Choice, entry->second, in);
  if (caps.Description) f.Descrizione->SetAsString(*caps.Description);
  // NUMUNITA has three cases: left untouched, set to a number, or emptied when the rule asks for a
  // write but gives no number.
  if (caps.WriteNumUnita) {
    if (caps.NumUnita) f.NumUnita->SetAsInteger(*caps.NumUnita);
    else f.NumUnita->Clear();
  }
  f.Uni->SetAsFloat(caps.Uni);
  f.Max->SetAsFloat(caps.Max);
  // The cap is read back from the field, so the deduction matches the value the row actually
  // holds.
  f.Detrazione->SetAsFloat(DeductionOf(f.Max->AsFloat(), in.PercDetrazione));
  rows.Post();
}

void InterventionsBuilder::PruneInterventionRows() {
  TCorvaneTable& rows = tables_->Interventi;
  const int tipologia = IntOf(*doc_.CorvaneTableDATI, "TIPOLOGIA");
  // Other values of TIPOLOGIA, such as an empty one read as 0, count as one unit elsewhere but do
  // not trigger the one-unit deletions here.
  const bool singleType = tipologia == 2 || tipologia == 3;
  std::set<int64_t> unitIds;
  TCorvaneTable& units = tables_->Units;
  for (units.First(); !units.Eof(); units.Next()) unitIds.insert(units.FieldByName("IDUNICO")->AsLargeInt());

  TField* campoField = rows.FieldByName("CAMPO");
  TField* unitField = rows.FieldByName("IDUNITA");
  rows.First();
  while (!rows.Eof()) {
    const std::string campo = campoField->AsString();
    const int64_t unit = unitField->IsNull() ? 0 : unitField->AsLargeInt();
    // Whatever its measure, a row goes when its unit is no longer in UNITA. An IDUNITA of 0 or
    // empty means no unit and passes this test.
    bool drop = unit > 0 && unitIds.count(unit) == 0;
    // With several units TRAINATI3 on unit 0 is dropped; with TIPOLOGIA 2 it is TRAINATI3 on unit
    // 5 that goes. Rows on the common parts meet neither condition.
    if (IsDrivenUnitCode(campo)) drop = drop || (multiUnit_ ? unit == 0 : singleType && unit > 0);
    else if (campo == kAltro) drop = drop || (singleType && unit > 0);
    // Deleting brings the following row under the cursor, so Next is called only for a row that
    // stays; otherwise a row would be skipped.
    if (drop) rows.Delete();
    else rows.Next();
  }
}

void InterventionsBuilder::NumberInterventionGroups() {
  std::vector<std::string_view> groups = {kGroupEnergy, kGroupSeismic};
  if (multiUnit_) {
    groups.push_back(kGroupDrivenCommon);
    groups.push_back(kGroupDrivenUnits);
  } else {
    groups.push_back(kGroupDriven);
  }
  TCorvaneTable& rows = tables_->Interventi;
  TField* gruppo = rows.FieldByName("GRUPPO");
  // Compares the end of the text, so a group is recognised with or without an earlier letter: "B)
  // INTERVENTI TRAINATI" still matches. No group name here is the ending of another.
  const auto groupOf = [&](const std::string& Text) -> int {
    for (size_t g = 0; g < groups.size(); ++g)
      if (EndsWith(Text, groups[g])) return int(g);
    return -1;
  };
  std::vector<bool> present(groups.size(), false);
  for (rows.First(); !rows.Eof(); rows.Next())
    if (const int g = groupOf(gruppo->AsString()); g >= 0) present[g] = true;
  std::vector<std::string> lettered(groups.size());
  char letter = 'A';
  // Only groups that have rows use a letter. With energy and heated-unit rows alone, these become
  // A) and B), although two other groups stand between them in the list.
  for (size_t g = 0; g < groups.size(); ++g)
    if (present[g]) lettered[g] = std::string(1, letter++) + ") " + std::string(groups[g]);
  for (rows.First(); !rows.Eof(); rows.Next()) {
    const std::string text = gruppo->AsString();
    const int g = groupOf(text);
    // Rows of unknown groups are left alone, and rows already lettered correctly are not written
    // again.
    if (g < 0 || text == lettered[g]) continue;
    rows.Edit();
    gruppo->SetAsString(lettered[g]);
    rows.Post();
  }
}

void InterventionsBuilder::WriteOtherBonuses(OtherBonusList* Lists) {
  // Other bonuses chosen but never listed (the wizard finished on its first
  // page): their rows stay rather than go unasked.
  if (Lists == nullptr && BoolOf(*doc_.CorvaneTableDATI, std::string(kAltriBonusField))) return;
  TCorvaneTable& rows = tables_->Interventi;
  TField* campoField = rows.FieldByName("CAMPO");
  TField* idField = rows.FieldByName("IDUNICO");
  // altro holds the ids of the rows present at the start, kept those written from the list; the
  // difference is deleted at the end. With no list and ALTRIBONUS unset, kept stays empty and the
  // ALTRO rows all go.
  std::set<int64_t> altro, kept;
  for (rows.First(); !rows.Eof(); rows.Next())
    if (campoField->AsString() == kAltro) altro.insert(idField->AsLargeInt());

  if (Lists != nullptr) {
    TCorvaneTable& list = Lists->Table();
    TField* source = list.FieldByName(kListSourceField);
    for (list.First(); !list.Eof(); list.Next()) {
      if (TextOf(list, "CAMPO") != kAltro) continue;
      // The units' list is only edited in a building of several units.
      if (IntOf(list, "IDUNITA") > 0 && !multiUnit_) continue;
      const int64_t from = source->IsNull() ? 0 : source->AsLargeInt();
      // A list row overwrites its source row only if that row exists and has not been used yet. A
      // second list row with the same source, or one without a source, becomes a new row. Locate
      // comes last, as it moves the cursor to the row to be overwritten.
      const bool own = altro.count(from) != 0 && kept.count(from) == 0 &&
                       rows.Locate("IDUNICO", corvane::TVariant(from), {});
      CopyRecordFields(list, rows, !own, true);
      // Read after the copy, when the cursor is on the row just written, so the id of a new row is
      // kept too.
      kept.insert(idField->AsLargeInt());
    }
  }
  // Deletion waits until the whole list is copied, because a later list row may still claim an
  // existing row.
  rows.First();
  while (!rows.Eof()) {
    if (campoField->AsString() == kAltro && kept.count(idField->AsLargeInt()) == 0) rows.Delete();
    else rows.Next();
  }
}

void RegenerateInterventions(PraticaDocument& Doc, const std::string& SystemPath) {
  // The builder lives for this one call, so the catalogue is read afresh each time.
  InterventionsBuilder(Doc, SystemPath).Regenerate();
}

}  // namespace arv::interventions
