// The CILAS page of the dossier window as the window sees it: ICilasPage,
// the page's work (its grid of answers over the tables CILASMODELLO and
// CILASSOGGETTI, the tabs of the main form and the annex copies, the fill
// from the dossier's data and the context-menu commands), and ICilasTabs,
// the tab group the window lends it. The work lives in a layer beside the
// window's: the program sets the maker once at start-up; until then, and
// in tests that set none, MakeCilasPage makes nothing and the page stays
// inert.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace corvane {
class TDataSet;
}

namespace arv {

class AppContext;
class IAppServices;
class PraticaDocument;
class PropertyGridModel;

// The tab group dxLayoutGroupCILAS_PC: tab 0 "Modello", tab n annex copy n.
// Only the item of one tab holds the grid.
class ICilasTabs {
 public:
  virtual ~ICilasTabs() = default;
  virtual int TabCount() const = 0;
  virtual int CurrentTab() const = 0;
  virtual QString TabName(int Index) const = 0;
  virtual QString TabCaption(int Index) const = 0;
  virtual void AppendTab(const QString& Name, const QString& Caption) = 0;
  virtual void RemoveTab(int Index) = 0;
  virtual void RenameTab(int Index, const QString& Name, const QString& Caption) = 0;
  // Shows tab Index without running the page's tab change.
  virtual void SelectTab(int Index) = 0;
  // Detaches the grid from every item and attaches it to item Index.
  virtual void AttachGrid(int Index) = 0;
};

class ICilasPage {
 public:
  virtual ~ICilasPage() = default;
  // The grid rebuilt from the table cTabellaCILAS for tab Tab.
  virtual void CaricaCILAS(int Tab) = 0;
  // The grid rebuilt from Table, open on cTabellaCILAS (the window's
  // opening of its tables).
  virtual void RebuildGrid(corvane::TDataSet& Table, int Tab) = 0;
  // The grid's answers written back to cTabellaCILAS.
  virtual void SalvaCILAS() = 0;
  // The user chose tab NewTab.
  virtual void dxLayoutGroupCILAS_PCTabChanging(int NewTab) = 0;
  virtual void FillCilasFromDossier(bool Force) = 0;
  virtual void ActionAggiornaDatiCILASExecute() = 0;
  virtual void ActionAppendiCILASSOGGETTIExecute() = 0;
  virtual void ActionEliminaCILASSOGGETTIExecute() = 0;
  // Sender: the menu item's name.
  virtual void MenuItemPROGARCHClick(const QString& Sender) = 0;
  // The CILAS printed: the grid's answers saved (or the tables filled
  // first), then every tab's form filled, joined and opened.
  virtual void ActionStampaCILASExecute() = 0;
};

// What a page is made over. REQUIRES: all of it outlives the page.
struct CilasPageParts {
  PraticaDocument& Doc;
  AppContext& Context;
  IAppServices& Services;
  PropertyGridModel& Grid;
  ICilasTabs& Tabs;
  // The single-choice list picker: the chosen index of Lines, -1 for none.
  std::function<int(const QStringList& Lines, const QString& Title)> PickFromList;
};

using CilasPageMaker = std::function<std::unique_ptr<ICilasPage>(const CilasPageParts& Parts)>;

// An empty maker takes the page's work away again.
void SetCilasPageMaker(CilasPageMaker Maker);
// nullptr without a maker.
std::unique_ptr<ICilasPage> MakeCilasPage(const CilasPageParts& Parts);

}  // namespace arv
