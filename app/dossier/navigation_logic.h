// NavigationLogic: the links of the dossier window's navigation bar without
// widgets. A click first applies the two checks (a single-family building
// or independent unit with more than one unit refuses every link; a
// condominium or 2-4 unit building with no units refuses the links that
// need units), then prepares its page: the economic summary and the
// allocation pages are shared by the four stages and the link decides which
// stage's fields their grids and editors are bound to. The logic keeps the
// page state (component, property) -> value and hands every change to the
// host, which applies it by component name; BoundStagePrefix() reads the
// stage back from the host's binding of the summary's taxable-amount
// column, so no caller keeps a copy of its own.
//
// A refused Sismabonus or facade-bonus question restores the previous
// check-list table name, so the list on show keeps its name.
//
// Threads: the user-interface thread of the dossier window.
#pragma once

#include <QString>
#include <QVariant>
#include <map>
#include <span>
#include <utility>

namespace arv {

class IAppServices;

inline constexpr const char* kSingleUnitMessage =
    "Attenzione! Per un edificio unifamiliare o assimilato deve essere specificata una sola unità immobiliare";
inline constexpr const char* kUnitsMissingMessage =
    "Per un corretto calcolo degli interventi è necessario indicare i dati relativi alle unità immobiliari del "
    "condominio (Identificazione immobile | Unità immobiliari)";
inline constexpr const char* kNoSismabonusQuestion =
    "Non c'è alcun intervento Sismabonus attualmente inserito. Proseguire ugualmente?";
inline constexpr const char* kNoFacadeQuestion =
    "Non c'è alcun intervento relativo al Bonus facciate attualmente inserito. Proseguire ugualmente?";

// The field the summary's taxable-amount column is bound to.
inline constexpr const char* kStageColumn = "cxGridINTERVENTI_QESALDBTableView1ColumnIMPONIBILE";

enum class NavProperty {
  Caption,   // a group, a label, a grid column's header
  Visible,   // a layout item, group or grid column
  Field,     // the field a column or editor is bound to (empty: none)
  Tag,       // a grid's tag (int)
  Expanded,  // a navigation group
};

struct NavSetting {
  QString Object;
  NavProperty Property;
  QVariant Value;
};

// What the links read of the dossier and what they start. The work of other
// parts of the window (wizard, S.A.L. page, check list, CILAS, register)
// goes through these calls; the window fills them.
class INavigationHost {
 public:
  virtual ~INavigationHost() = default;
  virtual void ApplyNavSetting(const NavSetting& Setting) = 0;
  // The field the grid column Column ("<view>Column<NAME>") is bound to;
  // empty for none.
  virtual QString ColumnField(const QString& Column) const = 0;
  virtual QString CurrentPage() const = 0;
  virtual void ShowPage(const QString& Page) = 0;
  virtual void Focus(const QString& Control) = 0;
  // The grid that accepts dropped files.
  virtual void SetDropTarget(const QString& Grid) = 0;
  // Expands every group of the grid views named.
  virtual void ExpandGrid(const QString& View) = 0;
  // Leaves only the focused row of the grid view selected.
  virtual void SelectFocusedRowOnly(const QString& View) = 0;

  // DATI's field Field; null when DATI is closed or the field is null.
  virtual QVariant DatiValue(const QString& Field) const = 0;
  // Sets a DATI field, leaving the record in edit state.
  virtual void SetDatiValue(const QString& Field, const QVariant& Value) = 0;
  virtual int UnitCount() const = 0;
  // Some record in either interventions table.
  virtual bool HasInterventions() const = 0;
  virtual bool HasSismabonusIntervention() const = 0;
  // An intervention with CAMPO "ALTRO" and agency code 18.
  virtual bool HasFacadeIntervention() const = 0;
  // Some unit owned by a VAT-liable subject.
  virtual bool HasVatLiableUnitOwner() const = 0;
  virtual void PostUnitsIfEditing() = 0;
  virtual void CalcolaTotaliInterventi(int Stage) = 0;
  virtual void CalcolaRipartizioneSpese(int Stage) = 0;
  // The main frame's height in pixels.
  virtual int FrameHeight() const = 0;

  // Action 39 with Sender as its sender.
  virtual void RunInterventionsWizard(const QString& Sender) = 0;
  // The S.A.L. page handler of the print commands.
  virtual void SalPage(const QString& Sender) = 0;
  virtual void SaveCheckListGrid(const QString& Table) = 0;
  virtual void FillChecklistHolder(const QString& Table) = 0;
  virtual void LoadCheckListGrid(const QString& Table) = 0;
  virtual void SaveCilasGrid() = 0;
  virtual void FillCilasFromDossier(bool Force) = 0;
  // The tab of dxLayoutGroupCILAS_PC on show (0 the first).
  virtual int CilasTab() const = 0;
  virtual void LoadCilasGrid(const QString& Table, int Tab) = 0;
  // The subject after-scroll refresh; the document register's reload; the
  // energy page's preparation.
  virtual void SubjectAfterScroll() = 0;
  virtual void LoadDocumentRegister() = 0;
  virtual void SetTabSheetDatiEnergetici() = 0;
  // The range of DOCCONTABILE to IDSAL = Sal.
  virtual void SetDocContabileRange(int Sal) = 0;
  // Whether SOGGETTI / DOCCONTABILE has a current record.
  virtual bool HasCurrentSubject() const = 0;
  virtual bool HasCurrentDocContabile() const = 0;
};

// The stage prefixes in stage order 1 to 4.
inline constexpr const char* kStagePrefixes[] = {"PREVENTIVO", "SAL1", "SAL2", "SALFINALE"};
// The sixteen DATI field suffixes of the summary's editors, in order.
std::span<const char* const> EconomicEditSuffixes();
// The editor bound to prefix + Suffix.
QString EconomicEditName(const QString& Suffix);
// The S.A.L. groups of the accordion.
inline constexpr const char* kSalGroups[] = {"dxNavBar1GroupDATIECONOMICISAL1", "dxNavBar1GroupDATIECONOMICISAL2",
                                             "dxNavBar1GroupDATIECONOMICISALF"};

class NavigationLogic {
 public:
  // The check-list and CILAS table names live in CheckListTableName and
  // CilasTableName (the document's), or in the logic when not given.
  // REQUIRES: the arguments outlive the logic.
  NavigationLogic(IAppServices& Services, INavigationHost& Host, QString* CheckListTableName = nullptr,
                  QString* CilasTableName = nullptr);

  // dxNavBar1LinkClick with the item named Link; an unknown link does nothing.
  void LinkClick(const QString& Link);
  // dxNavBar1GroupDATIECONOMICISAL1Expanded: the other two S.A.L. groups
  // collapse. Another group changes nothing.
  void SalGroupExpanded(const QString& Group);

  // True when the units check passes; otherwise its message was shown.
  bool CheckUnitsPresent();

  // The stage of the field bound to kStageColumn: PREVENTIVO, SAL1, SAL2,
  // or SALFINALE for any other binding.
  QString BoundStagePrefix() const;
  int BoundStage() const;

  // The check-list table on show ("ECOBONUS", ...), empty at first.
  const QString& cCheckListTableName() const { return checkListTable_; }
  const QString& cTabellaCILAS() const { return cilasTable_; }

  using StateKey = std::pair<QString, NavProperty>;
  const std::map<StateKey, QVariant>& State() const { return state_; }
  // The value last set; invalid when never set.
  QVariant Value(const QString& Object, NavProperty Property) const;
  // The economic page's mode caption from MODALITARIPARTIZIONESPESE again.
  void ShowExpenseMode() { ModeLabel(); }

 private:
  void Set(const QString& Object, NavProperty Property, const QVariant& Value);
  void EconomicSummary(const QString& Link, int Stage);
  void Allocation(int Stage);
  void CheckList(const QString& Table);
  void ModeLabel();
  void InformationGroups();

  IAppServices& services_;
  INavigationHost& host_;
  std::map<StateKey, QVariant> state_;
  QString ownCheckListTable_, ownCilasTable_;
  QString& checkListTable_;
  QString& cilasTable_;
};

}  // namespace arv
