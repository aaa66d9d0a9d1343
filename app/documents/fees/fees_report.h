// The fees report of the fee calculator: the standard fee computation by
// categories of works "secondo linee guida RPT" (cost of works V, base
// parameter P, complexity G, service parameters Q, fee CP, expenses S) as a
// table of the calculator's COMPENSIRIGHE rows, written as a PDF into the
// temporary folder and opened.
//
// FeesReport is the print form used without being shown: the hidden control
// Toc1, the title and the output path. It needs no dossier: without a
// dossier window the system folder's table is read.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <vector>

#include "app/documents/ter_control.h"
#include "app/store/app_services.h"

namespace arv {

class PraticaDocument;

inline constexpr const char* kFeesReportTitle = "Calcolo compensi professionali standard secondo linee guida RPT";

// The COMPENSIRIGHE filter of the two flags; empty: every row.
QString FeesReportFilter(bool Ecobonus, bool Sismabonus);

namespace fees {
// A column of the fees table: heading, COMPENSIRIGHE field, whether it holds
// an amount, width in twips and running total. (Its own namespace: the
// allocation reports have a TColonne of another shape.)
struct TColonne {
  QString cTitolo;
  QString cCampo;
  bool lImporto = false;
  int nDimensione = 0;
  double nTotale = 0;
};
}  // namespace fees

// The nine columns; the last heading names the units when there are 2 or more.
std::vector<fees::TColonne> FeesReportColumns(int Units);

class FeesReport {
 public:
  // REQUIRES: Services outlives the report.
  FeesReport(IAppServices& Services, QString SystemPath, QString TempPath)
      : services_(Services), systemPath_(std::move(SystemPath)), tempPath_(std::move(TempPath)) {}

  TerControl Toc1;
  QString cTitoloStampa;
  QString cPathFileOutput;

  // Composes the report of Window's dossier (null: the system folder's
  // table) into Toc1 and writes it as PDF; cPathFileOutput is its path, empty
  // when it could not be written (shown). A missing base document
  // FRONTESPIZI/BASE_LANDSCAPE.RTF raises std::runtime_error naming it,
  // with nothing written; engine errors pass on. The busy cursor is
  // restored on every path.
  void ComposeFeesReport(PraticaDocument* Window, bool Ecobonus, int Units, bool Sismabonus);

 private:
  void LoadBaseDocument();
  void WriteTable(PraticaDocument* Window, bool Ecobonus, int Units, bool Sismabonus);
  void WritePdf();

  IAppServices& services_;
  QString systemPath_, tempPath_;
};

// The fee calculator's entry: composes the report and answers its path
// (empty when none was written). Errors pass on.
QString PrintFeesReport(IAppServices& Services, const QString& SystemPath, const QString& TempPath,
                        PraticaDocument* Window, bool Ecobonus, bool Sismabonus, int Units);

}  // namespace arv
