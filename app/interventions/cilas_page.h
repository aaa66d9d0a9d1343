// CilasPage: the CILAS page of the dossier window. One property grid shows
// the answers of the main form (table CILASMODELLO, tab 0 "Modello") or of
// one annex copy (CILASSOGGETTI, tab n "Altri soggetti coinvolti (Mod. n)"):
// CaricaCILAS builds it from the table named by the document's
// cCILASTableName, SalvaCILAS writes it back, a tab change does both, and
// the commands add and delete annex copies, refill from the dossier and
// copy one subject or member of the organisation chart into the grid.
//
// Grid rows are named "cxVerticalGridCILASCategoryRow" / "...EditorRow" +
// IDUNICO; that name is the only link to the table. The table on show is
// the document's CorvaneTableCILAS.
//
// Threads: the user-interface thread (the dossier's session).
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "app/interventions/cilas_filler.h"
#include "app/ui/cilas_page_maker.h"
#include "app/ui/property_grid_model.h"

namespace arv {

inline constexpr const char* kCilasMainTable = "CILASMODELLO";
inline constexpr const char* kCilasAnnexTable = "CILASSOGGETTI";

class CilasPage : public ICilasPage {
 public:
  // REQUIRES: the parts outlive the page.
  explicit CilasPage(const CilasPageParts& Parts);

  void CaricaCILAS(int Tab) override;
  void RebuildGrid(corvane::TDataSet& Table, int Tab) override;
  // Every editor row written to its table row (by the IDUNICO of its
  // name): a value into RISPOSTA, a Null value clears it. Rows whose key is
  // missing are skipped.
  void SalvaCILAS() override;
  void dxLayoutGroupCILAS_PCTabChanging(int NewTab) override;
  // The tables filled (CilasFiller::FillTables) and the annex tabs built:
  // after a rebuild one tab per copy and tab 0 on show; otherwise the tabs
  // are built only on the page's first showing.
  void FillCilasFromDossier(bool Force) override;
  void ActionAggiornaDatiCILASExecute() override;
  void ActionAppendiCILASSOGGETTIExecute() override;
  // Deletes the copy on show and renumbers the later ones in one
  // transaction; a failure leaves every copy as it was and passes on.
  void ActionEliminaCILASSOGGETTIExecute() override;
  void MenuItemPROGARCHClick(const QString& Sender) override;
  // Saves the grid when the answers exist, else fills them from the
  // dossier; then prints one main form and an annex per annex tab.
  void ActionStampaCILASExecute() override;

  static QString TabName(int Copy);     // "dxLayoutItemCILAS_SOGGETTI_" + Copy
  static QString TabCaption(int Copy);  // "Altri soggetti coinvolti (Mod. " + Copy + ")"

  // The first editor row in grid order whose tag is the number after "_"
  // of Field and whose kind matches ("CHECK" a check group) takes Text
  // (empty: Null). Nothing for an empty name or a number below 1.
  void SetCilasGridValue(const QString& Field, const QString& Text);

 private:
  CilasDossier Dossier() const;
  void OpenShown(const QString& Table);
  void ShowTableOf(int Tab);
  // Annex tabs 1 … Copies after "Modello".
  void RebuildTabs(int Copies);
  int HighestCopy();

  CilasPageParts parts_;
};

// The maker the program installs (SetCilasPageMaker).
std::unique_ptr<ICilasPage> MakeProgramCilasPage(const CilasPageParts& Parts);

}  // namespace arv
