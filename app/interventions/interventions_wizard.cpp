/*
 * Runs the state and actions behind the interventions wizard's pages, without drawing them.
 * FormShow takes a copy of DATI and of the units' choices before the builder's Prepare changes
 * anything; Next and Back then move over the visible pages, which the first page's choices decide.
 * Choices go straight into DATI and UNITA, while other bonuses are edited in an in-memory list
 * that three cursors share. Finish has the builder turn all of it into INTERVENTI rows; Cancel
 * writes the copy back instead. FormShow must therefore come before the other steps.
 */
#include "app/interventions/interventions_wizard.h"

#include <QStringList>

#include "app/interventions/intervention_choices.h"
#include "app/interventions/other_bonus_list.h"
#include "app/store/app_context.h"
#include "app/store/app_services.h"
#include "app/store/dossier_tables.h"
#include "app/store/message_boxes.h"
#include "app/store/pratica_document.h"
#include "app/store/record_helpers.h"
#include "app/store/unit_texts.h"
#include "engine/dataset/corvane_table.h"
#include "engine/dataset/field.h"

namespace arv::interventions {

using corvane::TCorvaneTable;
using corvane::TDataSet;
using corvane::TField;

namespace {

constexpr int kDriven = 12;
constexpr const char* kDrivingFields[] = {"IMMOBILEVINCOLATO", "ECOBONUS1", "ECOBONUS2", "SISMABONUS"};
// The UNITA fields the unit picker writes.
constexpr const char* kUnitSizeFields[] = {"FOTOVOLTAICOKW", "ACCUMULOKW"};

// A field that is missing or Null reads as false, so callers need no check of their own.
bool BoolOf(TDataSet& Record, const std::string& Name) {
  const TField* field = Record.FindField(Name);
  return field != nullptr && !field->IsNull() && field->AsBoolean();
}

double FloatOf(TDataSet& Record, const std::string& Name) {
  const TField* field = Record.FindField(Name);
  return field == nullptr || field->IsNull() ? 0.0 : field->AsFloat();
}

std::string Numbered(const char* Prefix, int n) { return Prefix + std::to_string(n); }

// The length is passed on because a string_view need not end in a zero byte.
QString Q(std::string_view Text) { return QString::fromUtf8(Text.data(), static_cast<int>(Text.size())); }

// Tells a Superbonus dossier from one with other bonuses only; Validate and AfterFirstPage both
// rest on it.
bool AnyDrivingChoice(TDataSet& Dati) {
  for (const char* name : kDrivingFields)
    if (BoolOf(Dati, name)) return true;
  return false;
}

// The linking word of "Indicare le unità interessate" for driven measure n.
const char* LinkingWord(int n) {
  // The measure's caption follows directly, so each word carries its own trailing space, except
  // the elided " all'", which must touch the next word.
  switch (n) {
    case 1: return " agli ";
    case 3:
    case 4: return " alla ";
    case 6: return " alle ";
    case 7: return " a ";
    default: return " all'";
  }
}

// The stored bytes of every field of Record that is not a BLOB (Null: none).
using FieldBytes = std::vector<std::pair<TField*, std::optional<std::string>>>;

// No value stands for Null, which keeps Null apart from an empty stored value when WriteBack
// compares and restores.
std::optional<std::string> BytesOf(TField* Field) {
  std::string data;
  if (!Field->GetData(data)) return std::nullopt;
  return data;
}

// Writes Values back where the record differs, without change events; true
// when something was written (Record is then in edit).
bool WriteBack(TDataSet& Record, const FieldBytes& Values) {
  bool written = false;
  for (const auto& [field, value] : Values) {
    // Comparing stored bytes leaves an unchanged record out of edit, so the caller has nothing to
    // post.
    if (BytesOf(field) == value) continue;
    // A record the caller already has in edit is used as it is; Edit is called at most once,
    // before the first write.
    if (!written && Record.State() == corvane::dsBrowse) Record.Edit();
    written = true;
    // The handler is taken off while the old value goes in, since it could change other fields
    // that are being restored as well. Both the normal and the failing path put it back.
    TField::TFieldNotifyEvent onChange = std::move(field->OnChange);
    field->OnChange = nullptr;
    try {
      field->SetData(value ? &*value : nullptr);
    } catch (...) {
      field->OnChange = std::move(onChange);
      throw;
    }
    field->OnChange = std::move(onChange);
  }
  return written;
}

// Removes a cursor's filter when it ends, on every path.
struct FilterRemovedAtEnd {
  TCorvaneTable& Table;
  ~FilterRemovedAtEnd() {
    // Errors are swallowed because this destructor may run while another exception is already on
    // its way, and a second one would end the program.
    try {
      Table.SetFiltered(false);
      Table.SetFilter("");
    } catch (...) {
    }
  }
};

}  // namespace

// DATI and UNITA as FormShow found them.
struct InterventionsWizard::Saved {
  // Holds the values as raw bytes beside their field pointers, so it is only usable while the
  // dataset keeps the same field objects.
  FieldBytes Dati;
  std::map<int64_t, FieldBytes> Units;  // by IDUNICO, over unitCursor_'s fields
};

// Opens no table: the units cursor comes with OpenUnits and the list of other bonuses with
// LoadList, when they are first needed.
InterventionsWizard::InterventionsWizard(AppContext& Context, IAppServices& Services, PraticaDocument& Doc,
                                         WizardDialogs Dialogs)
    : context_(Context),
      services_(Services),
      doc_(Doc),
      dialogs_(std::move(Dialogs)),
      builder_(Doc, Context.SystemPath.toStdString()) {}

InterventionsWizard::~InterventionsWizard() {
  try {
    // The two filtered cursors read the memory table that belongs to the list, so they are
    // released explicitly before the members are destroyed.
    common_.reset();
    units_.reset();
    if (unitCursor_ != nullptr) {
      unitCursor_->SetFiltered(false);
      unitCursor_->Close();
    }
    // The picks were written through a cursor of the wizard's own, so the window's UNITA has to be
    // read again to show them. A record being edited there is left alone.
    if (doc_.CorvaneTableUNITA != nullptr && doc_.CorvaneTableUNITA->Active() &&
        doc_.CorvaneTableUNITA->State() == corvane::dsBrowse)
      doc_.CorvaneTableUNITA->Refresh();
  } catch (...) {
  }
}

// Gives the wizard its own cursor on UNITA, so that its filter and moves do not disturb the
// window's. It can be called repeatedly: an open cursor stays as it is.
void InterventionsWizard::OpenUnits() {
  if (unitCursor_ == nullptr) unitCursor_ = std::make_unique<TCorvaneTable>(nullptr);
  if (!unitCursor_->Active())
    OpenDossierTable(*unitCursor_, doc_.CorvaneSessionPRATICA, doc_.cArchivioPath.toStdString(), "UNITA", "", false);
}

void InterventionsWizard::FormShow() {
  TCorvaneTable& dati = *doc_.CorvaneTableDATI;
  // The copy is taken before Prepare below, which may already drop choices from DATI; taken later,
  // it would make Cancel keep those losses.
  saved_ = std::make_unique<Saved>();
  for (TField* field : dati.Fields())
    if (!field->IsBlob()) saved_->Dati.emplace_back(field, BytesOf(field));
  OpenUnits();
  TField* id = unitCursor_->FieldByName("IDUNICO");
  for (unitCursor_->First(); !unitCursor_->Eof(); unitCursor_->Next()) {
    FieldBytes& row = saved_->Units[id->AsLargeInt()];
    for (int n = 1; n <= kDriven; ++n) {
      // The TRAINATI fields are required and FieldByName raises when one is lacking, whereas the
      // size fields below are saved only if the table has them.
      TField* field = unitCursor_->FieldByName(Numbered("TRAINATI", n));
      row.emplace_back(field, BytesOf(field));
    }
    for (const char* name : kUnitSizeFields)
      if (TField* field = unitCursor_->FindField(name)) row.emplace_back(field, BytesOf(field));
  }

  const PreparedPages pages = builder_.Prepare(true);
  multiUnit_ = pages.MultiUnit;
  // Each measure starts enabled; UpdateMeasureEnablement decides again when the first page is
  // left.
  for (int n = 1; n <= kDriven; ++n) measures_[n - 1] = {true, pages.UnitsOfMeasure[n - 1]};
  // Follows the order of WizardPage, whose values index this array. A single-unit building has no
  // separate pages for common parts and units: it uses TrainatiUnita and AltriComuni.
  visible_ = {true, multiUnit_, true, true, multiUnit_};
  current_ = WizardPage::Trainanti;
}

// ---- pages

QString InterventionsWizard::PageTitle(WizardPage Page) {
  switch (Page) {
    case WizardPage::Trainanti: return QStringLiteral("INTERVENTI TRAINANTI");
    case WizardPage::TrainatiComuni:
    case WizardPage::TrainatiUnita: return QStringLiteral("INTERVENTI TRAINATI");
    default: return QStringLiteral("ALTRI BONUS");
  }
}

QString InterventionsWizard::PageDescription(WizardPage Page) const {
  switch (Page) {
    case WizardPage::Trainanti:
      return QStringLiteral("Selezionare gli interventi trainanti (Ecobonus e/o Sismabonus)");
    case WizardPage::TrainatiComuni:
      return QStringLiteral("Selezionare gli interventi trainati da realizzarsi sulle PARTI COMUNI");
    case WizardPage::TrainatiUnita:
      // A single-unit building sees this page as well, so the wording must fit both cases; the
      // same goes for AltriComuni below.
      return multiUnit_ ? QStringLiteral("Selezionare gli interventi trainati da realizzarsi sulle SINGOLE UNITÀ "
                                         "immobiliari")
                        : QStringLiteral("Selezionare gli interventi trainati da realizzarsi sull'unità immobiliare");
    case WizardPage::AltriComuni:
      return multiUnit_ ? QStringLiteral("Utilizzare i pulsanti della toolbar o le funzioni associate al tasto destro "
                                         "del mouse per inserire altre tipologie di intervento sulle PARTI COMUNI non "
                                         "riconducibili al Superbonus")
                        : QStringLiteral("Utilizzare i pulsanti della toolbar o le funzioni associate al tasto destro "
                                         "del mouse per inserire altre tipologie di intervento sull'UNITÀ IMMOBILIARE "
                                         "non riconducibili al Superbonus");
    case WizardPage::AltriUnita:
      return QStringLiteral("Utilizzare i pulsanti della toolbar o le funzioni associate al tasto destro del mouse per "
                            "inserire altre tipologie di intervento sulle SINGOLE UNITÀ non riconducibili al "
                            "Superbonus");
  }
  return {};
}

QString InterventionsWizard::Ecobonus2Reference() const {
  return Q(multiUnit_ ? kEcobonus2MultiReference : kEcobonus2SingleReference);
}

std::optional<WizardPage> InterventionsWizard::Neighbour(int Step) const {
  // Walks in steps of +1 or -1 over hidden pages. In a single-unit building without other bonuses,
  // going forward from Trainanti skips TrainatiComuni and lands on TrainatiUnita, and from there
  // no page is left. A step of 0 would not advance.
  for (int page = static_cast<int>(current_) + Step; page >= 0 && page < kWizardPages; page += Step)
    if (visible_[page]) return static_cast<WizardPage>(page);
  return std::nullopt;
}

// The first page's check decides the pages after it, so it can always move.
bool InterventionsWizard::CanGoNext() const {
  return current_ == WizardPage::Trainanti || Neighbour(1).has_value();
}

bool InterventionsWizard::Inform(const QString& Text) const {
  // An empty text means the check passed. Any other text is shown and gives false, so callers can
  // return this result directly as their refusal.
  if (Text.isEmpty()) return true;
  ShowInfo(services_, Text);
  return false;
}

bool InterventionsWizard::Next() {
  // DATI is posted before the check, so choices on a refused page are already stored; Cancel
  // restores them from the saved copy, not by dropping an edit.
  PostIfEditing(doc_.CorvaneTableDATI);
  if (!Inform(Validate(current_))) return false;
  // Both calls must precede Neighbour, which reads the visibility they leave. They run each time
  // the first page is left, so going back and changing a choice updates the later pages.
  if (current_ == WizardPage::Trainanti) {
    UpdateMeasureEnablement();
    AfterFirstPage();
  }
  if (const auto next = Neighbour(1)) current_ = *next;
  return true;
}

void InterventionsWizard::Back() {
  // Going back neither checks nor posts; on the first page there is no neighbour and nothing
  // moves.
  if (const auto previous = Neighbour(-1)) current_ = *previous;
}

void InterventionsWizard::UpdateMeasureEnablement() {
  TCorvaneTable& dati = *doc_.CorvaneTableDATI;
  // True when SISMABONUS is the sole driving choice; IMMOBILEVINCOLATO counts against it just as
  // the two Ecobonus choices do.
  const bool onlySeismic = BoolOf(dati, "SISMABONUS") && !BoolOf(dati, "ECOBONUS1") && !BoolOf(dati, "ECOBONUS2") &&
                           !BoolOf(dati, "IMMOBILEVINCOLATO");
  for (int n = 1; n <= kDriven; ++n) {
    // Covers measures 1 to 3 and 5 to 7. With the seismic choice alone they are disabled, while 4
    // and 8 to 12 stay available.
    const bool energyOnly = n <= 3 || (n >= 5 && n <= 7);
    measures_[n - 1].Enabled = !(onlySeismic && energyOnly);
  }
}

void InterventionsWizard::AfterFirstPage() {
  TCorvaneTable& dati = *doc_.CorvaneTableDATI;
  auto& v = visible_;
  const auto at = [](WizardPage Page) { return static_cast<size_t>(Page); };
  // The driven pages as at show time unless only other bonuses are chosen.
  v[at(WizardPage::TrainatiComuni)] = multiUnit_;
  // Both driven pages are set again here because an earlier pass may have hidden them at the end
  // of this method.
  v[at(WizardPage::TrainatiUnita)] = true;
  if (!BoolOf(dati, std::string(kAltriBonusField))) {
    v[at(WizardPage::AltriComuni)] = v[at(WizardPage::AltriUnita)] = false;
    return;
  }
  // Loaded once only: a second load on a later pass would replace the rows the user has edited in
  // the meantime.
  if (!listLoaded_) LoadList();
  v[at(WizardPage::AltriComuni)] = true;
  v[at(WizardPage::AltriUnita)] = multiUnit_;
  // With other bonuses and no driving choice there is nothing for driven measures to follow, so
  // both of their pages go.
  if (!AnyDrivingChoice(dati)) v[at(WizardPage::TrainatiComuni)] = v[at(WizardPage::TrainatiUnita)] = false;
}

QString InterventionsWizard::Validate(WizardPage Page) const {
  TCorvaneTable& dati = *doc_.CorvaneTableDATI;
  // A ticked measure whose size is 0, negative or Null; an unticked one passes whatever its size.
  const auto lacking = [&](const char* Choice, const char* Size) {
    return BoolOf(dati, Choice) && FloatOf(dati, Size) <= 0;
  };
  // Gives the message of the first failed check, or an empty text when the page may be left. It
  // changes nothing, so both Next and Finish can call it.
  switch (Page) {
    case WizardPage::Trainanti:
      if (AnyDrivingChoice(dati) || BoolOf(dati, std::string(kAltriBonusField))) return {};
      return QString::fromUtf8(kNoChoiceMessage);
    case WizardPage::TrainatiComuni:
      if (lacking("TRAINATICOMUNI9", "FOTOVOLTAICOKW"))
        return QStringLiteral("Indicare i kW per gli impianti solari fotovoltaici");
      if (lacking("TRAINATICOMUNI10", "ACCUMULOKW"))
        return QStringLiteral("Indicare i kW per i sistemi di accumulo integrati negli impianti solari fotovoltaici");
      if (lacking("TRAINATICOMUNI11", "NUMCOLONNINE"))
        return QStringLiteral("Indicare il numero di colonnine per la ricarica di veicoli elettrici");
      return {};
    case WizardPage::TrainatiUnita:
      if (!multiUnit_) {
        if (lacking("TRAINATI9", "FOTOVOLTAICOKW"))
          return QStringLiteral("Indicare la potenza per gli impianti solari fotovoltaici");
        if (lacking("TRAINATI10", "ACCUMULOKW"))
          return QStringLiteral(
              "Indicare la potenza per i sistemi di accumulo integrati negli impianti solari fotovoltaici");
        return {};
      }
      for (int n = 1; n <= kDriven; ++n) {
        const InterventionChoice& choice = DrivenUnitChoice(n);
        // Measure 8 and measures without a check box are not asked for units.
        if (n == 8 || !choice.HasCheckBox) continue;
        // The units text serves as the record of the picks: Prepare fills it at the start and
        // ChooseUnits after each choice, so a ticked measure with an empty text has no unit.
        if (!BoolOf(dati, std::string(choice.Campo)) || !measures_[n - 1].Units.isEmpty()) continue;
        return QStringLiteral("Indicare le unità interessate") + QString::fromUtf8(LinkingWord(n)) +
               Q(choice.Caption).toLower();
      }
      return {};
    case WizardPage::AltriComuni:
      // When the units page follows, an empty list passes here and the check falls to that page,
      // which accepts a row on either side. Otherwise this is the last chance to require one.
      if (PageVisible(WizardPage::AltriUnita) || (common_ != nullptr && !common_->IsEmpty())) return {};
      return QStringLiteral("Indicare uno o più tipologie di intervento sulle parti comuni non riconducibili al "
                            "Superbonus");
    case WizardPage::AltriUnita:
      if ((common_ != nullptr && !common_->IsEmpty()) || (units_ != nullptr && !units_->IsEmpty())) return {};
      return QStringLiteral("Indicare uno o più tipologie di intervento sulle parti comuni o sulle singole unità "
                            "non riconducibili al Superbonus");
  }
  return {};
}

// ---- "Fine" and "Annulla"

bool InterventionsWizard::Finish() {
  TCorvaneTable& dati = *doc_.CorvaneTableDATI;
  PostIfEditing(&dati);
  // Only the current page is checked, since Next has already checked the pages passed on the way
  // here.
  if (!Inform(Validate(current_))) return false;
  // Other bonuses chosen but the list never shown: the dossier's rows are
  // its starting point, so they are kept.
  if (BoolOf(dati, std::string(kAltriBonusField)) && !listLoaded_) LoadList();
  services_.BeginBusyCursor();
  try {
    // Passes true for pruning, so rows the building no longer supports go too. The list is null
    // when it was never loaded, which after the step above means that no other bonuses are chosen.
    builder_.Build(true, listLoaded_ ? list_.get() : nullptr);
  } catch (...) {
    // The busy cursor is ended on both paths, as a failed build would otherwise leave it showing.
    // The exception passes on before result_ is set, so the wizard does not count as finished.
    services_.EndBusyCursor();
    throw;
  }
  services_.EndBusyCursor();
  result_ = true;
  // IMMOBILEVINCOLATO is not looked at here, unlike in UpdateMeasureEnablement: the note depends
  // on the Ecobonus choices alone.
  if (BoolOf(dati, "SISMABONUS") && !BoolOf(dati, "ECOBONUS1") && !BoolOf(dati, "ECOBONUS2")) {
    TCorvaneTable rows(nullptr);
    OpenDossierTable(rows, doc_.CorvaneSessionPRATICA, doc_.cArchivioPath.toStdString(), "INTERVENTI", "", false);
    const TableClosedAtEnd closed{rows};
    // Counts the rows just built: a single row has no other cap to be added to, so the note about
    // summing is shown from two rows on.
    if (rows.RecordCount() > 1) ShowInfo(services_, SismabonusOnlyMessage());
  }
  return true;
}

void InterventionsWizard::Cancel() {
  result_ = false;
  // Without a saved copy FormShow has not reached the point of changing anything, so there is
  // nothing to undo.
  if (saved_ == nullptr) return;
  TCorvaneTable& dati = *doc_.CorvaneTableDATI;
  // Dropping the pending edit is not enough, because Next and Prepare may have posted earlier
  // changes. The record is read again and then compared with the saved copy, and posted only if
  // something differed. INTERVENTI needs no undo, as the wizard has it rewritten only in Finish.
  if (dati.State() == corvane::dsEdit || dati.State() == corvane::dsInsert) dati.Cancel();
  dati.Refresh();
  if (WriteBack(dati, saved_->Dati)) dati.Post();
  OpenUnits();
  // A filter left on would hide units from the loop, and their old choices would not come back.
  unitCursor_->SetFiltered(false);
  TField* id = unitCursor_->FieldByName("IDUNICO");
  for (unitCursor_->First(); !unitCursor_->Eof(); unitCursor_->Next()) {
    const auto row = saved_->Units.find(id->AsLargeInt());
    // A unit without a saved row is left as it is, and one whose values are unchanged is not
    // posted.
    if (row != saved_->Units.end() && WriteBack(*unitCursor_, row->second)) unitCursor_->Post();
  }
}

// ---- units of a driven measure

void InterventionsWizard::ChooseUnits(int n) {
  // Lets the user pick the heated units that take driven measure n, then rebuilds the units text
  // from what the dialog wrote. A single-unit building has no units to pick, and a number outside
  // 1 to 12 is ignored.
  if (n < 1 || n > kDriven || !multiUnit_) return;
  const InterventionChoice& choice = DrivenUnitChoice(n);
  const std::string field(choice.Campo);
  OpenUnits();
  TCorvaneTable& units = *unitCursor_;
  bool chosen = false;
  {
    // Lives only in this block, so the filter is gone on the early return, on an exception and
    // before the text below is built.
    const FilterRemovedAtEnd unfiltered{units};
    units.SetFilter("RISCALDATA=TRUE");
    units.SetFiltered(true);
    units.First();
    // Returning here leaves the measure's choice and its text as they were.
    if (units.IsEmpty()) {
      ShowInfo(services_, QString::fromUtf8(kNoHeatedUnitsMessage));
      return;
    }
    // Only measures 9 and 10 have a size per unit; for the others the dialog gets an empty field
    // name.
    const QString kw = n == 9 ? QStringLiteral("FOTOVOLTAICOKW") : n == 10 ? QStringLiteral("ACCUMULOKW") : QString();
    chosen = dialogs_.SelectUnits && dialogs_.SelectUnits(units, Q(choice.Caption), Q(choice.Campo), kw,
                                                          doc_.CorvaneTableDATI);
  }
  QString& text = measures_[n - 1].Units;
  text.clear();
  if (!chosen) return;
  TCorvaneTable& dati = *doc_.CorvaneTableDATI;
  // Picking units also ticks the measure in DATI. The record may already be in edit, so Edit is
  // called only from browse; the change stays pending until Next or Finish posts it.
  if (!BoolOf(dati, field)) {
    if (dati.State() == corvane::dsBrowse) dati.Edit();
    dati.FieldByName(field)->SetAsBoolean(true);
  }
  QStringList texts;
  // Reads the flags back from UNITA, so the text shows what was stored. Two picked units give
  // their descriptions joined by "; ".
  for (units.First(); !units.Eof(); units.Next())
    if (BoolOf(units, field)) texts << DescribeUnit(units, 0, false, false);
  text = texts.join(QStringLiteral("; "));
}

// ---- other bonuses

void InterventionsWizard::LoadList() {
  TCorvaneTable rows(nullptr);
  OpenDossierTable(rows, doc_.CorvaneSessionPRATICA, doc_.cArchivioPath.toStdString(), "INTERVENTI", "", false);
  const TableClosedAtEnd closed{rows};
  if (list_ == nullptr) list_ = std::make_unique<OtherBonusList>(rows);
  // Loading again keeps the same list object and replaces only its rows.
  list_->Load(rows);
  const auto cursor = [this](const char* Filter) {
    auto table = std::make_unique<TCorvaneTable>(nullptr);
    // The session, database and table names are those of the list's own table, so each cursor is a
    // second view of the same rows with its own filter and position.
    table->SetSessionName(list_->Table().SessionName());
    table->SetDatabaseName("Memory");
    table->SetTableName(list_->Table().TableName());
    table->SetFilter(Filter);
    table->SetFiltered(true);
    table->Open();
    return table;
  };
  // IDUNITA 0 marks a row of the common parts, or of the only unit in a single-unit building; a
  // positive value names the unit.
  common_ = cursor("IDUNITA=0");
  units_ = cursor("IDUNITA>0");
  // Set last, so a failure on the way leaves it false and the next call tries again.
  listLoaded_ = true;
}

TCorvaneTable* InterventionsWizard::ListOf(WizardPage Page) const {
  // Null until LoadList has run, and for pages without a list; Append and CanEditRows take that as
  // a refusal.
  if (Page == WizardPage::AltriComuni) return common_.get();
  if (Page == WizardPage::AltriUnita) return units_.get();
  return nullptr;
}

bool InterventionsWizard::CanEditRows(WizardPage Page) const {
  const TCorvaneTable* list = ListOf(Page);
  return list != nullptr && list->Active() && !list->IsEmpty();
}

void InterventionsWizard::RefreshLists() {
  // The cursors share one table but each holds its own view, so a change made through one shows in
  // the others only after a refresh. Pending edits are posted first, or the refresh would run over
  // them. The list must be loaded.
  for (TCorvaneTable* table : {&list_->Table(), common_.get(), units_.get()}) {
    PostIfEditing(table);
    table->Refresh();
  }
}

bool InterventionsWizard::Append(WizardPage Page) {
  if (!CanAppend() || ListOf(Page) == nullptr) return false;
  // The common-parts page fixes the unit at 0, while the units page passes -1, which is no row's
  // unit. The first argument, 0, stands for a new row, where ShowDetail passes an existing id.
  const int unit = Page == WizardPage::AltriComuni ? 0 : -1;
  const bool ok = dialogs_.EditOtherIntervention(0, unit, list_->Table());
  RefreshLists();
  return ok;
}

bool InterventionsWizard::Delete(WizardPage Page) {
  if (!CanEditRows(Page)) return false;
  TCorvaneTable& list = *ListOf(Page);
  // Only ALTRO rows may be deleted here. Inform shows the message and returns false, which is the
  // answer wanted.
  if (list.FieldByName("CAMPO")->AsString() != kAltro) return Inform(QString::fromUtf8(kDeleteSuperbonusMessage));
  if (!AskYesNo(services_, QString::fromUtf8(kDeleteQuestion), MsgDlgBtn::No)) return false;
  // Removes the row from the memory list alone; the dossier's INTERVENTI loses it only when Finish
  // rebuilds, so Cancel keeps it.
  list.Delete();
  RefreshLists();
  return true;
}

bool InterventionsWizard::Duplicate(WizardPage Page) {
  if (!CanEditRows(Page) || !CanAppend()) return false;
  TCorvaneTable& source = *ListOf(Page);
  if (source.FieldByName("CAMPO")->AsString() != kAltro)
    return Inform(QString::fromUtf8(kDuplicateSuperbonusMessage));
  TCorvaneTable& list = list_->Table();
  // Reads from the page's filtered cursor and writes through the list's main one, so the source
  // row keeps its place while the copy is filled in.
  CopyRecordFields(source, list, true, false);
  TField* description = list.FieldByName("DESCRIZIONE");
  description->SetAsString("Copia di " + description->AsString());
  // The copy is a row of its own, not the dossier row its source came from.
  list.FieldByName(kListSourceField)->Clear();
  // Posted before the dialog opens, because the dialog is given the copy's IDUNICO and works on it
  // as an existing row.
  list.Post();
  const int64_t copy = list.FieldByName("IDUNICO")->AsLargeInt();
  const int unit = list.FieldByName("IDUNITA")->AsInteger();
  RefreshLists();
  const bool ok = dialogs_.EditOtherIntervention(static_cast<int>(copy), unit, list);
  if (!ok) {
    // The copy is already stored, so turning the dialog down has to delete it. It is looked up by
    // id, since the refresh and the dialog may have moved the cursor.
    PostIfEditing(&list);
    if (list.Locate("IDUNICO", corvane::TVariant(copy), {})) list.Delete();
  }
  RefreshLists();
  return true;
}

bool InterventionsWizard::ShowDetail(WizardPage Page) {
  if (!CanEditRows(Page) || !CanAppend()) return false;
  TCorvaneTable& source = *ListOf(Page);
  // The id is passed because the dialog works on the list's main cursor, whose position is
  // independent of the page's.
  const int id = source.FieldByName("IDUNICO")->AsInteger();
  const int unit = source.FieldByName("IDUNITA")->AsInteger();
  const bool ok = dialogs_.EditOtherIntervention(id, unit, list_->Table());
  RefreshLists();
  return ok;
}

QString InterventionsWizard::UnitGroupText(int64_t IdUnita) {
  // Uses the window's lookup table when it is open and otherwise falls back on the wizard's own
  // units cursor.
  TDataSet* units = doc_.CorvaneTableUNITAFORLOOKUP;
  if (units == nullptr || !units->Active()) {
    OpenUnits();
    units = unitCursor_.get();
  }
  return DescribeUnit(*units, IdUnita, true, false);
}

// ---- links

void InterventionsWizard::ReferenceLink(const std::string& Key) {
  const CatalogueEntry* entry = builder_.FindCatalogueEntry(Key);
  // A key the catalogue lacks, or a wizard set up without the text dialog, makes the link do
  // nothing.
  if (entry == nullptr || !dialogs_.ShowLongText) return;
  dialogs_.ShowLongText(QString::fromStdString(entry->Titolo), QString::fromStdString(entry->Testo),
                        LongTextView{600, 500, 10, false});
}

void InterventionsWizard::CodeLink(const std::string& Key) {
  const CatalogueEntry* entry = builder_.FindCatalogueEntry(Key);
  if (entry == nullptr || !dialogs_.ShowLongText) return;
  // Shows the entry's codes under a fixed title, whereas ReferenceLink takes the title from the
  // entry itself.
  dialogs_.ShowLongText(QString::fromUtf8(kCodesTitle), QString::fromStdString(entry->InterventiAde),
                        LongTextView{600, 300, 10, true});
}

void InterventionsWizard::ShadingInfo() {
  if (!AskYesNo(services_, ShadingQuestion(), MsgDlgBtn::No)) return;
  // Without a configured address, answering yes opens nothing.
  if (!context_.ShadingSheetUrl.isEmpty()) services_.OpenUrl(context_.ShadingSheetUrl);
}

QString SismabonusOnlyMessage() {
  // Finish shows this after the build, when the caps are already stored; it informs and asks for
  // no answer.
  return QStringLiteral(
      "Attenzione è stato selezionato l'intervento trainante Sismabonus e uno o più altri interventi.\n\n"
      "Esistono due diverse interpretazioni sul fatto che i massimali dei singoli interventi si sommino o meno.\n\n"
      "L'impostazione standard di Arvenia Superbonus è quella di sommare i massimali; nel caso si desideri "
      "modificarla è possibile editare i singoli importi dalla sezione \"Massimali di spesa | Visualizza "
      "dettaglio\"");
}

QString ShadingQuestion() {
  // ShadingInfo shows this with yes and no buttons, so the text must go on ending in a question
  // that yes answers by opening the sheet.
  return QStringLiteral(
      "Nel caso di contestuale intervento di sostituzione degli infissi non è possibile selezionare l'intervento "
      "\"Schermature solari e chiusure oscuranti\", come da istruzioni contenute nel vademecum ENEA relativo a "
      "serramenti ed infissi:\n\n"
      "«Se la sostituzione dell'infisso comprende la sostituzione o l'installazione della relativa chiusura "
      "oscurante, nella Scheda Descrittiva relativa agli \"infissi\" occorre inserire la spunta alla voce \"Con "
      "chiusura oscurante\" e si indica l'importo totale (ovvero infissi e chiusura oscurante) nella sezione "
      "dedicata ai costi»\n\n"
      "Si desidera visualizzare una scheda tecnica esplicativa?");
}

}  // namespace arv::interventions
