// OtherInterventionsCatalog: the program-wide catalogue of the bonuses
// other than the Superbonus (system table ALTRIINTERVENTI in SystemPath)
// without its widgets: a two-level tree of groups (TIPO 0, no PADRE) and
// bonus types (TIPO 1, PADRE the group's IDUNICO), each level in ORDINE
// order, with a type's agency code, spending cap and deduction percentage.
//
// In choose mode the form (TSelezioneAltriInterventiForm) answers the
// focused bonus type's four values; in browse mode it only shows the
// catalogue, and in the program's developer mode lets the catalogue be
// edited (add, delete and move bonus types; groups are fixed).
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/store/app_context.h"
#include "app/store/app_services.h"

namespace corvane {
class TCorvaneTable;
}

namespace arv::interventions {

inline constexpr const char* kOtherInterventionsTable = "ALTRIINTERVENTI";
inline constexpr const char* kOtherInterventionsOrderIndex = "OrdineIndex";
inline constexpr const char* kChooseOtherCaption = "Selezione interventi";
inline constexpr const char* kBrowseOtherCaption = "Tabella altri interventi";
inline constexpr const char* kChooseAnIntervention = "Selezionare un intervento";
inline constexpr const char* kDeleteOtherQuestion = "Eliminare l'intervento selezionato?";
inline constexpr const char* kNewOtherIntervention = "Nuovo intervento";

// The values of a chosen bonus type; a cap or percentage the catalogue
// leaves empty is nullopt.
struct OtherBonusChoice {
  QString Descrizione;
  int CodiceAde = 0;
  std::optional<double> SpesaMax;
  std::optional<double> PercDetrazione;
};

// One row of the tree, as shown: the cap in the currency form with 2
// decimals, the percentage with 2 decimals and "%", both empty when Null.
struct CatalogNode {
  int64_t Id = 0;
  int64_t Parent = 0;  // 0 for a group
  int Level = 0;       // 0 group, 1 bonus type
  QString Descrizione, SpesaText, PercText;
  std::vector<CatalogNode> Children;
};

class OtherInterventionsCatalog {
 public:
  enum class Mode { Choose, Browse };

  // DeveloperMode: IsDeveloperMode() of the program. REQUIRES: Context
  // and Services outlive the logic.
  OtherInterventionsCatalog(AppContext& Context, IAppServices& Services, Mode Mode_, bool DeveloperMode);
  ~OtherInterventionsCatalog();
  OtherInterventionsCatalog(const OtherInterventionsCatalog&) = delete;
  OtherInterventionsCatalog& operator=(const OtherInterventionsCatalog&) = delete;

  // Opens ALTRIINTERVENTI of SystemPath in tree order (read-only outside
  // developer editing), cap and percentage with their display texts;
  // errors pass on.
  void FormShow();
  // Posts a pending edit of the detail editors.
  void FormClose();

  QString Caption() const;
  bool OkVisible() const { return mode_ == Mode::Choose; }
  QString CancelCaption() const;
  // The detail group and the editing toolbar: browsing in developer mode.
  bool Editable() const { return mode_ == Mode::Browse && developer_; }

  // The groups with their bonus types, each level in ORDINE order.
  std::vector<CatalogNode> Tree();
  // The node of the current record, without children.
  CatalogNode CurrentNode() const;
  corvane::TCorvaneTable& Table() { return *table_; }

  // Makes row Id current (0 or an unknown id: no row focused).
  void Focus(int64_t Id);
  int64_t FocusedId() const { return focused_; }
  // OK and the cap and percentage editors: while a bonus type is focused.
  bool TypeFocused() const;

  // OK: without a focused bonus type "Selezionare un intervento" and false;
  // else Result holds its values, lResult is true, and true (the form
  // closes).
  bool Ok();
  // A double click: in choose mode on a bonus type as OK, else nothing.
  bool DoubleClick();
  OtherBonusChoice Result;
  bool lResult = false;

  // ---- developer editing (Editable() only); the tree changes
  // A bonus type "Nuovo intervento" under the focused group, or the focused
  // type's group, with the focused row's CODICEADE, posted, its ORDINE its
  // key; it becomes the focused row. Its id; 0 when nothing is focused.
  int64_t Add();
  // The focused bonus type after "Eliminare l'intervento selezionato?";
  // a group is never deleted. True when deleted (nothing is focused).
  bool Delete();
  // Swaps the focused bonus type's ORDINE with its neighbour's under the
  // same group; at either end, and for a group, nothing changes.
  void Move(bool Up);

 private:
  void RequireEditable() const;
  bool FocusedIsType() const;

  AppContext& context_;
  IAppServices& services_;
  Mode mode_;
  bool developer_;
  std::unique_ptr<corvane::TCorvaneTable> table_;
  int64_t focused_ = 0;
};

// The display texts of the tree's two amount columns.
QString CatalogCapText(const std::optional<double>& Value);
QString CatalogPercentText(const std::optional<double>& Value);

}  // namespace arv::interventions
