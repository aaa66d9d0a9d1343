// InterventionsWizard: the state and rules of the interventions wizard
// ("Wizard interventi", TWizardInterventiForm) without its widgets: the five
// pages and which of them show, which driven measures are enabled, the
// validation of each page, the units of a driven measure in a building of
// several units, the in-memory list of the other bonuses with its commands,
// the catalogue links and "Fine" / "Annulla". The rows of INTERVENTI are
// written by InterventionsBuilder at "Fine" only.
//
// The wizard edits the dossier's DATI in place (the form's check boxes are
// bound to it). "Annulla" puts back what the wizard changed: the fields of
// DATI and the driven-measure ticks and kW of UNITA as they were at opening.
//
// Dialogs are reached through WizardDialogs and IAppServices, so that tests
// replace them; nothing here opens a window.
//
// Threads: the user-interface thread of the dossier window.
#pragma once

#include <QString>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/interventions/interventions_builder.h"

namespace corvane {
class TCorvaneTable;
class TDataSet;
}  // namespace corvane

namespace arv {
class AppContext;
class IAppServices;
class PraticaDocument;
}  // namespace arv

namespace arv::interventions {

class OtherBonusList;

inline constexpr const char* kWizardCaption = "Wizard interventi";
inline constexpr int kWizardWidth = 1020;
inline constexpr int kWizardHeight = 735;

enum class WizardPage { Trainanti = 0, TrainatiComuni = 1, TrainatiUnita = 2, AltriComuni = 3, AltriUnita = 4 };
inline constexpr int kWizardPages = 5;

// How the long-text window shows a catalogue text.
struct LongTextView {
  int Width = 0, Height = 0, FontSize = 0;
  bool DialogBorder = false;
};

struct WizardDialogs {
  // The unit picker over Units (a filtered cursor on UNITA): ticks CampoCheck
  // ("TRAINATIn") and, when CampoKw is set, the units' kW; true when some
  // unit is ticked.
  std::function<bool(corvane::TDataSet& Units, const QString& Title, const QString& CampoCheck,
                     const QString& CampoKw, corvane::TDataSet* Dati)>
      SelectUnits;
  // The detail of one other bonus on List: RowKey 0 appends a new row;
  // UnitKey 0 common parts, -1 units still to be chosen, else the unit.
  // True on OK. Empty: the other-bonus rows cannot be appended or edited.
  std::function<bool(int RowKey, int UnitKey, corvane::TCorvaneTable& List)> EditOtherIntervention;
  // The read-only long-text window.
  std::function<void(const QString& Title, const QString& Text, const LongTextView& View)> ShowLongText;
};

// One driven measure's widgets' state on a driven page.
struct DrivenMeasureState {
  bool Enabled = true;
  QString Units;  // the "Unità interessate:" editor (units page, several units)
};

class InterventionsWizard {
 public:
  // REQUIRES: Doc's session and tables are open (DATI on the dossier's
  // record); Context.SystemPath holds the catalogue. All outlive the wizard.
  InterventionsWizard(AppContext& Context, IAppServices& Services, PraticaDocument& Doc, WizardDialogs Dialogs);
  ~InterventionsWizard();
  InterventionsWizard(const InterventionsWizard&) = delete;
  InterventionsWizard& operator=(const InterventionsWizard&) = delete;

  // On show: remembers DATI and UNITA for "Annulla", prepares the pages.
  void FormShow();

  // ---- pages
  bool MultiUnit() const { return multiUnit_; }
  WizardPage Current() const { return current_; }
  bool PageVisible(WizardPage Page) const { return visible_[static_cast<int>(Page)]; }
  bool CanGoBack() const { return Neighbour(-1).has_value(); }
  bool CanGoNext() const;
  // The page's title and description.
  static QString PageTitle(WizardPage Page);
  QString PageDescription(WizardPage Page) const;
  // The caption and link keys of ECOBONUS2, which follow the building.
  QString Ecobonus2Reference() const;
  std::string Ecobonus2Key() const { return multiUnit_ ? "ECOBONUS2_1" : "ECOBONUS2_2"; }
  // Several units: the "Unità interessate:" editors show and the kW
  // editors, their labels, the reduced-limit box and NUMALTREUISISMABONUS
  // do not; one unit the other way round.
  bool UnitEditorsVisible() const { return multiUnit_; }
  bool SizeEditorsVisible() const { return !multiUnit_; }
  const DrivenMeasureState& Measure(int n) const { return measures_[n - 1]; }

  // "Avanti": posts DATI and validates the page; on success moves to the
  // next page shown. False (message shown) when refused.
  bool Next();
  // "Indietro": back with no check.
  void Back();
  // The message of the page's check; empty when it passes.
  QString Validate(WizardPage Page) const;

  // ---- "Fine" and "Annulla"
  // Posts DATI, validates the page, writes INTERVENTI. True on success.
  bool Finish();
  // Puts DATI and UNITA back as they were at FormShow.
  void Cancel();
  bool Result() const { return result_; }

  // ---- units of a driven measure (several units)
  // The button of measure n's "Unità interessate:" editor.
  void ChooseUnits(int n);

  // ---- other bonuses
  // The list's cursors: the common parts' rows (IDUNITA=0) and the units'
  // (IDUNITA>0). Null before the list is loaded.
  corvane::TCorvaneTable* CommonList() const { return common_.get(); }
  corvane::TCorvaneTable* UnitsList() const { return units_.get(); }
  bool ListLoaded() const { return listLoaded_; }
  // Whether the commands of the list of Page apply.
  bool CanAppend() const { return static_cast<bool>(dialogs_.EditOtherIntervention); }
  bool CanEditRows(WizardPage Page) const;
  // The commands on the current row of the list of Page. True when the
  // list changed.
  bool Append(WizardPage Page);
  bool Delete(WizardPage Page);
  bool Duplicate(WizardPage Page);
  bool ShowDetail(WizardPage Page);
  // The unit long descriptions of the units' grid, by IDUNITA.
  QString UnitGroupText(int64_t IdUnita);

  // ---- links and the measure-6 button
  // A reference link (TITOLO and TESTO of Key) and a code link
  // (INTERVENTIADE of Key); a key the catalogue lacks shows nothing.
  void ReferenceLink(const std::string& Key);
  void CodeLink(const std::string& Key);
  // The information beside measure 6: asks, and on Yes opens the
  // technical sheet of the settings.
  void ShadingInfo();

 private:
  struct Saved;
  std::optional<WizardPage> Neighbour(int Step) const;
  void LoadList();
  void AfterFirstPage();
  void UpdateMeasureEnablement();
  corvane::TCorvaneTable* ListOf(WizardPage Page) const;
  void RefreshLists();
  bool Inform(const QString& Text) const;
  void OpenUnits();

  AppContext& context_;
  IAppServices& services_;
  PraticaDocument& doc_;
  WizardDialogs dialogs_;
  InterventionsBuilder builder_;
  std::unique_ptr<OtherBonusList> list_;
  std::unique_ptr<corvane::TCorvaneTable> common_, units_, unitCursor_;
  std::unique_ptr<Saved> saved_;
  std::array<bool, kWizardPages> visible_{};
  std::array<DrivenMeasureState, 12> measures_{};
  WizardPage current_ = WizardPage::Trainanti;
  bool multiUnit_ = false, listLoaded_ = false, result_ = false;
};

// The messages of the wizard.
inline constexpr const char* kNoChoiceMessage =
    "Selezionare almeno una delle tipologie di intervento relative ad Ecobonus, Sismabonus oppure altre tipologie "
    "di intervento non riconducibili al Superbonus";
inline constexpr const char* kNoHeatedUnitsMessage =
    "Non sono presenti unità immobiliari dotate di impianto di riscaldamento";
inline constexpr const char* kDeleteSuperbonusMessage = "Impossibile eliminare un intervento relativo al Superbonus";
inline constexpr const char* kDuplicateSuperbonusMessage =
    "Impossibile duplicare un intervento relativo al Superbonus";
inline constexpr const char* kDeleteQuestion = "Eliminare l'intervento selezionato?";
inline constexpr const char* kCodesTitle = "Codici intervento AdE";

// The information shown at "Fine" when Sismabonus is the only driving
// measure and other rows exist, and the question of the measure-6 button.
QString SismabonusOnlyMessage();
QString ShadingQuestion();

}  // namespace arv::interventions
