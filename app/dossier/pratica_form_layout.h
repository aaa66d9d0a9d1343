// The components of the dossier window, as tables the window builds itself
// from: the navigation groups with their links and captions in order, the
// pages of cxPageControlMAIN with their layout controls, grids and other
// named controls, the data sources and the tables behind them, and the page
// each link shows. Later code finds every component by these names. Names
// beginning with "arv" are the program's own: the field lists that show DATI
// and the professional until their pages get their detail layouts.
//
// Threads: any (constant data).
#pragma once

#include <array>
#include <span>

#include "app/store/pratica_document.h"

namespace arv {

inline constexpr const char* kPraticaFormName = "PraticaForm";
inline constexpr const char* kPageControlMain = "cxPageControlMAIN";
inline constexpr const char* kPopupMenuOperazioni = "PopupMenuOPERAZIONI";
inline constexpr const char* kPopupMenuPdfViewer = "PopupMenuPDFVIEWER";
inline constexpr const char* kDataSourceComuni = "DataSourceCOMUNIFORLOOKUP";

struct NavLinkSpec {
  const char* Name;
  const char* Caption;
};

struct NavGroupSpec {
  const char* Name;
  const char* Caption;
  bool Expanded;  // at creation
  std::array<NavLinkSpec, 4> Links;  // unused entries have no name
};

// The eight groups of dxNavBar1 in order.
std::span<const NavGroupSpec> NavGroupSpecs();

// The data sources of the window and the table component each shows.
struct DataSourceSpec {
  const char* Name;
  corvane::TCorvaneTable* PraticaDocument::*Table;
};
std::span<const DataSourceSpec> DataSourceSpecs();

// What a named control of a page is.
enum class ControlKind {
  Grid,          // a table view over DataSource (none: its model comes later)
  FieldList,     // the fields of DataSource's one record, one per row
  DetailGroup,   // a group shown only while its table has a record
  PageControl,   // pages without tabs
  TabGroup,      // tabbed pages
  VerticalGrid,
  Button,
  TrackBar,
  ProgressBar,
  Memo,
  PdfViewer,
  PropertyGrid,  // category and editor rows by name (the check list)
};

struct ControlSpec {
  const char* Name;
  ControlKind Kind;
  const char* DataSource = nullptr;  // grids and field lists
  bool OperationsMenu = false;       // the grid carries PopupMenuOPERAZIONI
  const char* Caption = nullptr;     // buttons
  const char* Parent = nullptr;      // a detail group of the same page; null: the layout control
};

struct PageSpec {
  const char* Name;
  const char* Layout;
  const char* Heading;
  std::array<ControlSpec, 10> Controls;  // unused entries have no name
};

// The fourteen pages of cxPageControlMAIN in order.
std::span<const PageSpec> PageSpecs();

// The page a link of the navigation bar shows; null for an unknown link.
const char* PageOfLink(const char* Link);

}  // namespace arv
