// OtherInterventionDetail: the detail dialog of one intervention row
// (TDettaglioAltriInterventiForm) without its widgets. It creates or edits
// a row of the dossier's INTERVENTI, or of the interventions wizard's
// in-memory list (OtherBonusList) when given one: an other bonus (CAMPO
// "ALTRO") in full, or only the cap, the non-admissible flag and the units
// of a Superbonus measure.
//
// A new row for several units (UnitKey -1) is posted with one copy per
// further unit: on the dossier's INTERVENTI in one engine transaction, on
// the wizard's list by removing what was posted when a step fails, so that
// either every unit has its row or none has. The list's index, the
// copy-on-append of the edited data set and the work table of units
// (UNITA_SELECT) are put back by guards on every path. Nothing reaches the
// dossier from the wizard's list until the wizard finishes.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/interventions/other_interventions_catalog.h"
#include "app/store/app_services.h"
#include "engine/dataset/variant.h"

namespace corvane {
class TCorvaneTable;
class TDataSet;
class TField;
}  // namespace corvane

class QWidget;

namespace arv {
class AppContext;
class IDossierWindow;
class PraticaDocument;
}  // namespace arv

namespace arv::interventions {

inline constexpr const char* kDetailCaption = "Dettaglio intervento";
inline constexpr const char* kNewDetailCaption = "Nuovo intervento";
inline constexpr const char* kOtherGroup = "Z) ALTRE AGEVOLAZIONI";
inline constexpr const char* kAllUnits = "Tutte le unità";
inline constexpr const char* kUnitsSelectTable = "UNITA_SELECT";
inline constexpr const char* kNoUnitsChosen = "Specificare le unità immobiliari a cui attribuire l'intervento";
inline constexpr const char* kNoUnitChosen = "Specificare l'unità immobiliare a cui attribuire l'intervento";
inline constexpr const char* kNoPercentage = "Specificare la percentuale di detrazione dell'intervento";
inline constexpr const char* kNoDescription = "Specificare la descrizione dell'intervento";
inline constexpr const char* kSismabonusNote =
    "Per gli interventi di manutenzione straordinaria, restauro e recupero conservativo o ristrutturazione "
    "edilizia e manutenzione ordinaria effettuato sulle parti comuni dell'edificio, la [B]spesa ammissibile "
    "massima[/B] è unica con il [B]sismabonus[/B] (96.000 € totali)";
// The first order of the other bonuses, after the Superbonus rows.
inline constexpr int kFirstOtherOrder = 100;

// An item of a choice list: the value stored and the text shown.
struct DetailItem {
  int64_t Value = 0;
  QString Text;
};
// "Tipologia intervento:": the agency codes of an other bonus.
const std::vector<DetailItem>& AgencyCodeItems();
// "Tabella di ripartizione:".
const std::vector<DetailItem>& AllocationTableItems();
// The descriptions offered in the drop-down of "Descrizione:".
QStringList DefaultDescriptions();
// Text with its [B]...[/B] parts in bold, as rich text (the rest escaped).
QString BoldMarkupToHtml(const QString& Text);

class OtherInterventionDetail {
 public:
  // RowKey: the row's IDUNICO, 0 for a new row. UnitKey: 0 the common
  // parts, -1 several units to choose, above 0 one unit. ListTable: the
  // wizard's list, null for the dossier's INTERVENTI. REQUIRES: Doc's
  // session and UNITA are open; the arguments outlive the logic.
  OtherInterventionDetail(PraticaDocument& Doc, IAppServices& Services, int64_t RowKey, int64_t UnitKey,
                          corvane::TCorvaneTable* ListTable);
  // Cancels a pending edit or insertion, restores the list's index.
  ~OtherInterventionDetail();
  OtherInterventionDetail(const OtherInterventionDetail&) = delete;
  OtherInterventionDetail& operator=(const OtherInterventionDetail&) = delete;

  // Opens the data set and puts it on the row (a new one appended, in
  // insert state). False when the row RowKey is not there: nothing to show.
  // Engine errors pass on.
  bool FormShow();

  // The data set edited (the list, or the dossier's INTERVENTI).
  corvane::TCorvaneTable& DataSet() { return *table_; }
  QString Caption() const;
  int64_t UnitKey() const { return unit_; }
  // "Unità immobiliare:": "Tutte le unità" (0) for the common parts, the
  // dossier's units (long description) for one unit, none for several.
  const std::vector<DetailItem>& UnitItems() const { return unitItems_; }
  bool UnitChooserVisible() const { return unit_ > 0; }
  bool SeparatorVisible() const { return unit_ != 0; }
  bool SeveralUnitsVisible() const { return unit_ < 0; }
  bool AllocationTableVisible() const { return unit_ == 0; }
  // The note about the sismabonus cap: when the data set holds a
  // SISMABONUS row.
  bool SismabonusNoteVisible() const { return sismabonus_; }
  // An other bonus (CAMPO "ALTRO"): description with its drop-down,
  // percentage, agency code and "Selezione avanzata"; a Superbonus row
  // keeps only the cap, "Spesa interamente non ammissibile" and the units.
  bool IsOtherBonus() const { return otherBonus_; }
  // The drop-down of "Descrizione:": the defaults, with the row's own
  // description added when new to the list and not "Nuovo intervento".
  QStringList DescriptionItems() const;
  // The cap editor: while "Spesa interamente non ammissibile" is off.
  bool CapEnabled() const;

  // "Unità immobiliari:": the short descriptions joined by "; ", and the
  // IDUNICO values joined by ";".
  QString UnitsText, UnitsKeys;
  // The button of "Unità immobiliari:": UNITA copied into UNITA_SELECT of
  // the MEMORY database, TRAINATI1 ticked for the listed keys; PickUnits on
  // it; when it answers true, UnitsText and UnitsKeys from the ticked
  // units. The work table is gone afterwards, also after an error.
  bool ChooseUnits();
  // The unit picker (SelectUnitaEntry without title and kW column).
  std::function<bool(corvane::TDataSet& Units, const QString& CheckField)> PickUnits;

  // "Selezione avanzata": ChooseBonus; when confirmed, the row takes the
  // bonus type's description, agency code, cap and percentage.
  bool AdvancedSelection();
  std::function<bool(OtherBonusChoice& Choice)> ChooseBonus;

  // Sets DESCRIZIONE (the drop-down's choice).
  void SetDescription(const QString& Text);

  // OK: the checks in order (each an information box, false, the dialog
  // stays); then the amounts, the post and the copies for further units.
  // True when the row (or rows) were posted: lResult. An engine error
  // passes on after the rows of this OK are undone.
  bool Ok();
  // "Annulla": the pending edit or insertion is cancelled.
  void Cancel();
  bool lResult = false;

 private:
  class IndexRestore;
  void Edit();
  void CompleteAmounts();
  void PostRows(const std::vector<int64_t>& Units);
  void PostCopies(const std::vector<int64_t>& Units, std::vector<int64_t>& Posted);
  void UndoListRows(const std::vector<int64_t>& Posted);
  std::vector<int64_t> ListedUnits() const;
  void FillUnitItems();

  PraticaDocument& doc_;
  IAppServices& services_;
  int64_t row_, unit_;
  corvane::TCorvaneTable* list_;
  std::unique_ptr<corvane::TCorvaneTable> own_;
  std::unique_ptr<corvane::TCorvaneTable> units_;
  std::unique_ptr<IndexRestore> index_;
  corvane::TCorvaneTable* table_ = nullptr;
  std::vector<DetailItem> unitItems_;
  // An existing row's values when the dialog opened (for undoing a failed
  // OK on the wizard's list).
  std::vector<std::pair<corvane::TField*, corvane::TVariant>> rowBefore_;
  bool sismabonus_ = false, otherBonus_ = true;
};

// Shows the detail dialog of row RowKey (0: a new row) for UnitKey of
// Window's dossier, on ListTable (null: the dossier's INTERVENTI) modally;
// true on a successful OK. Errors are shown; the answer is then false.
bool EditOtherIntervention(AppContext& Context, IAppServices& Services, IDossierWindow& Window, int64_t RowKey,
                           int64_t UnitKey, corvane::TCorvaneTable* ListTable, QWidget* Parent);

}  // namespace arv::interventions
