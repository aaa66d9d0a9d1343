/*
 * Runs the detail of one intervention row, either on the wizard's in-memory list or, without a
 * list, on the dossier's own INTERVENTI. FormShow has to come first: it picks the table, then
 * finds the row or appends a new one, and the other methods work on that current row. Edits stay
 * in the row's buffer until Ok checks them and posts the row, with one further copy for each
 * additional unit chosen. If posting fails, the list is repaired row by row, while the dossier
 * relies on a transaction.
 */
#include "app/interventions/other_intervention_detail.h"

#include <algorithm>
#include <utility>

#include "app/interventions/intervention_choices.h"
#include "app/interventions/other_bonus_list.h"
#include "app/store/dossier_tables.h"
#include "app/store/message_boxes.h"
#include "app/store/pratica_document.h"
#include "app/store/record_helpers.h"
#include "app/store/unit_texts.h"
#include "engine/dataset/corvane_database.h"
#include "engine/dataset/corvane_session.h"
#include "engine/dataset/corvane_table.h"

namespace arv::interventions {

using corvane::TCorvaneTable;
using corvane::TField;
using corvane::TVariant;

namespace {

constexpr const char* kCampoIndex = "CampoIndex";
constexpr const char* kTickField = "TRAINATI1";
constexpr const char* kVatFields[] = {"PREVENTIVOALIQUOTAIVA", "SAL1ALIQUOTAIVA", "SAL2ALIQUOTAIVA",
                                      "SALFINALEALIQUOTAIVA"};

QString Text(const TCorvaneTable& Table, const char* Field) {
  return QString::fromStdString(Table.FieldByName(Field)->AsString());
}

// Null reads as 0, so callers treat a missing key, order or count the same as zero.
int64_t Integer(const TCorvaneTable& Table, const char* Field) {
  const TField* field = Table.FieldByName(Field);
  return field->IsNull() ? 0 : field->AsLargeInt();
}

// A missing amount becomes Null and not 0, which CompleteAmounts tells apart when it looks at the
// cap.
void SetAmount(TField* Field, const std::optional<double>& Value) {
  if (Value)
    Field->SetAsFloat(*Value);
  else
    Field->Clear();
}

bool Editing(const TCorvaneTable& Table) {
  return Table.State() == corvane::dsEdit || Table.State() == corvane::dsInsert;
}

// UNITA_SELECT of the MEMORY database: a copy of the dossier's units
// whose TRAINATI1 is the tick, dropped with the object, also after an
// error.
class UnitsSelectTable {
 public:
  UnitsSelectTable(const std::string& SessionName, TCorvaneTable& Units, const std::vector<int64_t>& Ticked)
      : table_(nullptr) {
    table_.SetSessionName(SessionName);
    table_.SetDatabaseName("MEMORY");
    table_.SetTableName(kUnitsSelectTable);
    // The destructor does not run when a constructor throws, so the catch block has to drop the
    // table itself before passing the error on.
    try {
      // The table name is fixed, so one left behind under it is deleted first. Two of these
      // objects must not be alive at once in the same session.
      if (table_.Exists()) table_.DeleteTable();
      corvane::TCorvaneFieldDefs& defs = table_.FieldDefs();
      defs.Clear();
      // The copy keeps each unit's IDUNICO.
      for (TField* field : Units.Fields())
        defs.Add(field->FieldName(), field->DataType() == corvane::ftAutoInc ? corvane::ftInteger : field->DataType(),
                 field->Size());
      table_.IndexDefs().Clear();
      table_.IndexDefs().Add("PrimaryIndex", "ORDINE;IDUNICO",
                             corvane::TIndexOptions{corvane::ixPrimary, corvane::ixUnique});
      table_.CreateTable();
      // Set only once the table exists, so Drop never deletes a table this object did not create.
      created_ = true;
      table_.Open();
      ControlsDisabled disabled(Units);
      for (Units.First(); !Units.Eof(); Units.Next()) {
        CopyRecordFields(Units, table_, true, false);
        const int64_t id = Integer(Units, "IDUNICO");
        table_.FieldByName("IDUNICO")->SetAsLargeInt(id);
        table_.FieldByName(kTickField)->SetAsBoolean(std::find(Ticked.begin(), Ticked.end(), id) != Ticked.end());
        table_.Post();
      }
      table_.First();
    } catch (...) {
      Drop();
      throw;
    }
  }
  ~UnitsSelectTable() { Drop(); }
  UnitsSelectTable(const UnitsSelectTable&) = delete;
  UnitsSelectTable& operator=(const UnitsSelectTable&) = delete;

  TCorvaneTable& Table() { return table_; }

 private:
  void Drop() noexcept {
    if (!created_) return;
    created_ = false;
    try {
      table_.Close();
      table_.DeleteTable();
    } catch (...) {
      // A work table that cannot be dropped goes with the engine.
    }
  }

  TCorvaneTable table_;
  bool created_ = false;
};

}  // namespace

const std::vector<DetailItem>& AgencyCodeItems() {
  static const std::vector<DetailItem> items = {
      {3, QStringLiteral("(3) Intervento di riqualificazione energetica su edificio esistente")},
      {16, QStringLiteral("(16) Intervento per il conseguimento di risparmi energetici, con l'installazione di "
                          "impianti basati sull'impiego delle fonti rinnovabili di energia")},
      {17, QStringLiteral("(17) Intervento di manutenzione straordinaria, restauro e recupero conservativo o "
                          "ristrutturazione edilizia e manutenzione ordinaria effettuato sulle parti comuni "
                          "dell'edificio")},
      {18, QStringLiteral("(18) Intervento di recupero o restauro della facciata degli edifici esistenti")},
  };
  return items;
}

const std::vector<DetailItem>& AllocationTableItems() {
  static const std::vector<DetailItem> items = {{1, QStringLiteral("Millesimi involucro")},
                                                {2, QStringLiteral("Millesimi impianti")}};
  return items;
}

QStringList DefaultDescriptions() {
  return {QStringLiteral("Manutenzione straordinaria, restauro o recupero conservativo"),
          QStringLiteral("Ristrutturazione edilizia e manutenzione ordinaria sulle parti comuni dell'edificio"),
          QStringLiteral("Recupero o restauro della facciata degli edifici esistenti"),
          QStringLiteral("Riqualificazione energetica su edificio esistente")};
}

// Escapes the text and turns each closed [B]...[/B] pair into bold. For "a [B]b[/B] c", open is 2
// and close is 6, so one character from position 5 becomes bold and the scan resumes at 10. An
// opening mark without its closing one stays as literal text, together with all that follows it.
QString BoldMarkupToHtml(const QString& Text) {
  QString html;
  qsizetype at = 0;
  while (at < Text.size()) {
    const qsizetype open = Text.indexOf(QStringLiteral("[B]"), at);
    const qsizetype close = open < 0 ? -1 : Text.indexOf(QStringLiteral("[/B]"), open + 3);
    if (close < 0) {
      html += Text.mid(at).toHtmlEscaped();
      break;
    }
    html += Text.mid(at, open - at).toHtmlEscaped();
    html += QStringLiteral("<b>") + Text.mid(open + 3, close - open - 3).toHtmlEscaped() + QStringLiteral("</b>");
    at = close + 4;
  }
  return html;
}

// The list's index while the dialog works on it, put back at the end.
class OtherInterventionDetail::IndexRestore {
 public:
  IndexRestore(TCorvaneTable& Table, const std::string& Index) : table_(Table), old_(Table.IndexName()) {
    table_.SetIndexName(Index);
  }
  ~IndexRestore() {
    try {
      // A row still being edited is abandoned before the index changes, so half-entered values do
      // not reach the list.
      if (table_.Active() && Editing(table_)) table_.Cancel();
      table_.SetIndexName(old_);
    } catch (...) {
      // The list stays on the dialog's index; its rows are unchanged.
    }
  }
  IndexRestore(const IndexRestore&) = delete;
  IndexRestore& operator=(const IndexRestore&) = delete;

 private:
  TCorvaneTable& table_;
  std::string old_;
};

OtherInterventionDetail::OtherInterventionDetail(PraticaDocument& Doc, IAppServices& Services, int64_t RowKey,
                                                 int64_t UnitKey, TCorvaneTable* ListTable)
    : doc_(Doc), services_(Services), row_(RowKey), unit_(UnitKey), list_(ListTable) {}

OtherInterventionDetail::~OtherInterventionDetail() {
  try {
    Cancel();
  } catch (...) {
  }
}

// Returns false when the requested row no longer exists; the dialog then has no row to work on. A
// new row is appended but not posted here, so Cancel can discard it.
bool OtherInterventionDetail::FormShow() {
  const std::string folder = doc_.cArchivioPath.toStdString();
  if (list_ != nullptr) {
    // An edit already pending in the list belongs to the caller and is posted before the dialog
    // changes the index and moves the cursor.
    PostIfEditing(list_);
    index_ = std::make_unique<IndexRestore>(*list_, kCampoIndex);
    table_ = list_;
  } else {
    own_ = std::make_unique<TCorvaneTable>(nullptr);
    OpenDossierTable(*own_, doc_.CorvaneSessionPRATICA, folder, "INTERVENTI", kCampoIndex, false);
    table_ = own_.get();
  }
  sismabonus_ = table_->Locate("CAMPO", TVariant("SISMABONUS"), {});
  table_->SetIndexName("");
  units_ = std::make_unique<TCorvaneTable>(nullptr);
  OpenDossierTable(*units_, doc_.CorvaneSessionPRATICA, folder, "UNITA", "", false);
  FillUnitItems();

  if (row_ != 0) {
    if (!LocateInteger(*table_, "IDUNICO", row_)) return false;
    // UndoListRows writes these values back if the OK fails after this row was posted.
    for (TField* field : table_->Fields()) rowBefore_.emplace_back(field, field->AsVariant());
  } else {
    // A new row is placed after the last one, but never below kFirstOtherOrder. If the last ORDINE
    // is smaller than that constant, the constant itself is used; otherwise the last value plus
    // one.
    int64_t order = kFirstOtherOrder;
    if (!table_->IsEmpty()) {
      table_->Last();
      if (const int64_t last = Integer(*table_, "ORDINE"); last >= kFirstOtherOrder) order = last + 1;
    }
    table_->Append();
    table_->FieldByName("ORDINE")->SetAsLargeInt(order);
    // With a negative key the units are still to be chosen, so IDUNITA is left for PostRows to
    // fill in.
    if (unit_ >= 0) table_->FieldByName("IDUNITA")->SetAsLargeInt(unit_);
    table_->FieldByName("DESCRIZIONE")->SetAsString(kNewOtherIntervention);
    table_->FieldByName("CAMPO")->SetAsString(std::string(kAltro));
    table_->FieldByName("GRUPPO")->SetAsString(kOtherGroup);
    for (const char* vat : kVatFields) table_->FieldByName(vat)->SetAsFloat(10);
    // Value 1 is the first entry of AllocationTableItems, "Millesimi involucro".
    table_->FieldByName("TABELLARIPARTIZIONE")->SetAsInteger(1);
  }
  otherBonus_ = Text(*table_, "CAMPO") == QLatin1String(kAltro.data(), qsizetype(kAltro.size()));
  return true;
}

// Key 0 offers the single entry for all units and a positive key offers every unit of the dossier.
// A negative key leaves the list empty, because the units then come from ChooseUnits.
void OtherInterventionDetail::FillUnitItems() {
  unitItems_.clear();
  if (unit_ == 0) {
    unitItems_.push_back({0, QString::fromUtf8(kAllUnits)});
  } else if (unit_ > 0) {
    ControlsDisabled disabled(*units_);
    for (units_->First(); !units_->Eof(); units_->Next()) {
      const int64_t id = Integer(*units_, "IDUNICO");
      unitItems_.push_back({id, DescribeUnit(*units_, 0, true, false)});
    }
  }
}

QString OtherInterventionDetail::Caption() const {
  return QString::fromUtf8(row_ != 0 ? kDetailCaption : kNewDetailCaption);
}

// A description of the row's own is added to the standard ones so that the editor can offer it.
// The placeholder of a new row is left out, and a standard text is not listed twice.
QStringList OtherInterventionDetail::DescriptionItems() const {
  QStringList items = DefaultDescriptions();
  const QString own = Text(*table_, "DESCRIZIONE");
  if (!own.isEmpty() && own != QLatin1String(kNewOtherIntervention) && !items.contains(own)) items << own;
  return items;
}

bool OtherInterventionDetail::CapEnabled() const {
  return !VariantToBoolSafe(table_->FieldByName("SPESANONAMMESSA")->AsVariant());
}

void OtherInterventionDetail::Edit() {
  if (!Editing(*table_)) table_->Edit();
}

// Reads the keys back from the semicolon-separated text, skipping whatever is not a positive
// number: "12; 7;x;0" gives 12 and 7. Order and repeated keys are kept, and PostRows writes one
// row for each entry.
std::vector<int64_t> OtherInterventionDetail::ListedUnits() const {
  std::vector<int64_t> units;
  for (const QString& key : UnitsKeys.split(u';', Qt::SkipEmptyParts)) {
    bool ok = false;
    const qlonglong id = key.trimmed().toLongLong(&ok);
    if (ok && id > 0) units.push_back(id);
  }
  return units;
}

// Ticks are set on a temporary copy of the units, so the dossier's UNITA is not changed. If the
// picker is refused, the earlier UnitsText and UnitsKeys remain.
bool OtherInterventionDetail::ChooseUnits() {
  if (!PickUnits) return false;
  UnitsSelectTable select(doc_.CorvaneSessionPRATICA->SessionName(), *units_, ListedUnits());
  TCorvaneTable& table = select.Table();
  if (!PickUnits(table, QString::fromLatin1(kTickField))) return false;
  // The last tick may still be in the edit buffer, and moving through the rows without posting it
  // could miss that unit.
  PostIfEditing(&table);
  QStringList texts, keys;
  for (table.First(); !table.Eof(); table.Next()) {
    if (!VariantToBoolSafe(table.FieldByName(kTickField)->AsVariant())) continue;
    texts << DescribeUnit(table, 0, false, false);
    keys << QString::number(Integer(table, "IDUNICO"));
  }
  // The two strings are built in step: the text is for display, the keys are for ListedUnits.
  // Ticking units 4 and 9 gives the keys "4;9".
  UnitsText = texts.join(QStringLiteral("; "));
  UnitsKeys = keys.join(u';');
  return true;
}

// Copies the chosen bonus into the row's buffer; nothing is posted before Ok. Values the choice
// does not supply are cleared, so none survive from an earlier selection.
bool OtherInterventionDetail::AdvancedSelection() {
  OtherBonusChoice choice;
  if (!ChooseBonus || !ChooseBonus(choice)) return false;
  Edit();
  table_->FieldByName("DESCRIZIONE")->SetAsString(choice.Descrizione.toStdString());
  TField* code = table_->FieldByName("CODICEINTERVENTOADE");
  if (choice.CodiceAde != 0)
    code->SetAsInteger(choice.CodiceAde);
  else
    code->Clear();
  SetAmount(table_->FieldByName("SPESAAMMISSIBILEMAX"), choice.SpesaMax);
  SetAmount(table_->FieldByName("PERCDETRAZIONE"), choice.PercDetrazione);
  return true;
}

void OtherInterventionDetail::SetDescription(const QString& Text_) {
  Edit();
  table_->FieldByName("DESCRIZIONE")->SetAsString(Text_.toStdString());
}

// Checks run in a fixed order and only the first failure is shown. A refusal leaves the row in its
// editing state, so the user can correct it and press OK again.
bool OtherInterventionDetail::Ok() {
  // The editors write what they hold.
  if (Editing(*table_)) table_->UpdateRecord();
  const auto refuse = [this](const char* Message) {
    ShowInfo(services_, QString::fromUtf8(Message));
    return false;
  };
  const std::vector<int64_t> units = unit_ < 0 ? ListedUnits() : std::vector<int64_t>();
  if (unit_ < 0 && (UnitsText.trimmed().isEmpty() || units.empty())) return refuse(kNoUnitsChosen);
  if (UnitChooserVisible() && Integer(*table_, "IDUNITA") < 1) return refuse(kNoUnitChosen);
  if (table_->FieldByName("PERCDETRAZIONE")->AsFloat() <= 0) return refuse(kNoPercentage);
  if (Text(*table_, "DESCRIZIONE").trimmed().isEmpty()) return refuse(kNoDescription);
  // If posting throws, lResult is not set, so a failed OK is not reported as accepted.
  PostRows(units);
  lResult = true;
  return true;
}

// Derives the cap per unit and the maximum deduction from the entered cap. With a cap of 96000, 4
// units and 50 percent, DETRAZIONEMAX is 48000 and the unit cap is 24000; an ALTRO row keeps the
// whole 96000 as its unit cap. A count of 0 or Null also keeps the whole cap, which avoids
// dividing by zero.
void OtherInterventionDetail::CompleteAmounts() {
  TField* cap = table_->FieldByName("SPESAAMMISSIBILEMAX");
  TField* unitCap = table_->FieldByName("SPESAAMMISSIBILEUNI");
  // An expense marked as not admitted loses its cap first, so the unit cap below becomes Null and
  // the maximum deduction 0.
  if (VariantToBoolSafe(table_->FieldByName("SPESANONAMMESSA")->AsVariant())) cap->Clear();
  const int64_t count = Integer(*table_, "NUMUNITA");
  if (cap->IsNull())
    unitCap->Clear();
  else if (!otherBonus_ && count != 0 && count != 1)
    unitCap->SetAsFloat(cap->AsFloat() / double(count));
  else
    unitCap->SetAsFloat(cap->AsFloat());
  const double capValue = cap->IsNull() ? 0 : cap->AsFloat();
  table_->FieldByName("DETRAZIONEMAX")->SetAsFloat(capValue * table_->FieldByName("PERCDETRAZIONE")->AsFloat() / 100);
}

// The edited row takes the first unit and PostCopies adds the others. Amounts must be completed
// before the first Post, because the copies take over the values of the posted row.
void OtherInterventionDetail::PostRows(const std::vector<int64_t>& Units) {
  Edit();
  if (!Units.empty()) table_->FieldByName("IDUNITA")->SetAsLargeInt(Units.front());
  CompleteAmounts();
  std::vector<int64_t> posted;
  if (list_ != nullptr) {
    try {
      table_->Post();
      // The key is recorded only after a successful Post. If that Post fails, the vector is empty
      // and UndoListRows merely cancels the pending edit.
      posted.push_back(Integer(*table_, "IDUNICO"));
      PostCopies(Units, posted);
    } catch (...) {
      UndoListRows(posted);
      throw;
    }
    return;
  }
  corvane::TCorvaneDatabase& database = *table_->Database();
  // No transaction is started inside one that is already open. An error then passes straight
  // through, and rolling back is up to whoever opened it.
  if (database.InTransaction()) {
    // The caller's transaction holds the rows.
    table_->Post();
    PostCopies(Units, posted);
    return;
  }
  database.StartTransaction();
  try {
    table_->Post();
    PostCopies(Units, posted);
    database.Commit();
  } catch (...) {
    // The first error is the caller's; what the rollback raises is not.
    try {
      // The pending edit is cancelled before the rollback, and Refresh then rereads the table so
      // that it does not show rows that were rolled back.
      if (Editing(*table_)) table_->Cancel();
      if (database.InTransaction()) database.Rollback();
      table_->Refresh();
    } catch (...) {
    }
    throw;
  }
}

// Expects the cursor on the row just posted, since each Insert in the copy scope starts from the
// current row. For units 4, 9 and 11 the loop starts at index 1 and adds rows for 9 and 11; with
// fewer than two units there is nothing to add.
void OtherInterventionDetail::PostCopies(const std::vector<int64_t>& Units, std::vector<int64_t>& Posted) {
  if (Units.size() < 2) return;
  CopyOnAppendScope copy(*table_);
  TField* source = table_->FindField(kListSourceField);
  for (size_t k = 1; k < Units.size(); ++k) {
    table_->Insert();
    table_->FieldByName("IDUNITA")->SetAsLargeInt(Units[k]);
    // A copy is a row new to the list, whatever row it was copied from.
    if (source != nullptr) source->Clear();
    table_->Post();
    Posted.push_back(Integer(*table_, "IDUNICO"));
  }
}

// Removes the rows a failed OK had already posted to the list. For a new intervention row_ is 0,
// so every posted key is deleted; otherwise the row that was opened is kept and restored.
void OtherInterventionDetail::UndoListRows(const std::vector<int64_t>& Posted) {
  try {
    if (Editing(*table_)) table_->Cancel();
    for (const int64_t id : Posted) {
      if (!LocateInteger(*table_, "IDUNICO", id)) continue;
      if (id != row_) {
        table_->Delete();
        continue;
      }
      // The row the dialog opened goes back to what it held.
      table_->Edit();
      for (const auto& [field, value] : rowBefore_)
        if (field->DataType() != corvane::ftAutoInc) field->SetAsVariant(value);
      table_->Post();
    }
  } catch (...) {
    // The error that ended the OK is the one reported.
  }
}

// Does nothing when no table was opened or no edit is pending, so the destructor can call it after
// Ok as well as after an abandoned dialog.
void OtherInterventionDetail::Cancel() {
  if (table_ != nullptr && table_->Active() && Editing(*table_)) table_->Cancel();
}

}  // namespace arv::interventions
