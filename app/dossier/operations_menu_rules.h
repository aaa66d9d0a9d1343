// The dossier window's operations menu PopupMenuOPERAZIONI without widgets:
// its items in menu order (kOperationsMenuItems) and OperationsMenuRules,
// which decides from the page on show and the state of its controls which
// items are visible. The window's QMenu applies the answer each time it is
// about to show; the frame's "Operazioni" bar copies the visible items, so
// both follow the same rules. Only visibility is decided, never the
// enabled state.
//
// Threads: any (the rules keep no state).
#pragma once

#include <QMap>
#include <QString>
#include <optional>
#include <span>

namespace arv {

inline constexpr const char* kMenuItemAllineamentoAllegato = "MenuItemALLINEAMENTOALLEGATO";

// One entry of the menu. A separator has only its name ("SEP_n"); an item
// either runs Action (a name of the action list, whose caption it shows) or
// has a Caption and Handler of its own; an item with sub-items has neither.
struct OperationsMenuItem {
  const char* Name;
  const char* Parent = nullptr;  // the item whose submenu holds it; null: the first level
  const char* Action = nullptr;
  const char* Caption = nullptr;
  const char* Handler = nullptr;
  bool Separator = false;
  bool Checkable = false;
};

// The items in menu order, each sub-item right after its parent's earlier
// siblings (a parent precedes its sub-items).
std::span<const OperationsMenuItem> OperationsMenuItems();

// What the rules read, gathered by the window when the menu opens.
struct OperationsMenuState {
  QString Page;  // the active page of cxPageControlMAIN
  // The page's attachment list has the focus (cxGridSOGALLEGATITableView1,
  // cxGridDOCALLEGATITableView1, cxGridCHLALLEGATITableView1: A).
  bool AttachmentsFocused = false;
  // Check list: cxVerticalGridCHECKLIST has a focused row (R) and it is an
  // item row, not a category row (V).
  bool CheckListRowFocused = false;
  bool CheckListItemRow = false;
  QString CheckListTable;  // cTabellaCheckList
  // The field bound to the taxable column of the economic page's grid
  // ("PREVENTIVOIMPONIBILE", "SAL1IMPONIBILE", ...).
  QString EconomicField;
  // TECNICOREDATTORE of the current ORGANIGRAMMA record.
  bool TecnicoRedattore = false;
  // The tab on show in dxLayoutGroupCILAS_PC.
  int CilasTabIndex = 0;
};

class OperationsMenuRules {
 public:
  // The items the rules set on State.Page and their visibility: every
  // first-level item other than separators, and the sub-items the page's
  // rules name. No answer for a page outside the rules (the S.A.L. issue
  // page): the menu stays as it was.
  static std::optional<QMap<QString, bool>> Visibility(const OperationsMenuState& State);
};

}  // namespace arv
