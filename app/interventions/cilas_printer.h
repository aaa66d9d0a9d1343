// CilasPrinter: the CILAS printed from the dossier's answer tables. The
// main form SystemPath/CILAS/MODELLO.PDF is filled from CILASMODELLO, the
// annex SOGGETTI.PDF once for every annex copy of CILASSOGGETTI; the filled
// copies get field names running across all of them and are joined into
// <working folder>/yyyy.MM.dd.CILA Superbonus.PDF, which is registered
// (replacing the day's earlier one) and opened.
//
// The intermediate files live in a private folder made for each print
// inside TempPath and removed on every way out. A template that cannot be
// filled is told by name and left out; the rest is printed.
//
// Threads: the thread of the dossier's session (it asks the services).
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "app/interventions/cilas_pdf.h"

namespace corvane {
class TCorvaneSession;
}

namespace arv {

class IAppServices;

// The value an answer row writes into its form field: a check box (TIPO 3)
// "Yes" for the answer "10" and "No" otherwise; a date ("D") its answer
// without the date separators ("07/11/2023" -> "07112023"); any other the
// answer as it stands.
QString CilasPrintedValue(int Tipo, const QString& TipoCampo, const QString& Risposta);

// "Campi non trovati:" CR LF CR LF, then "- " + each name, joined by CR LF.
QString CilasMissingFieldsText(const QStringList& Names);

struct CilasPrintJob {
  corvane::TCorvaneSession* Session = nullptr;
  std::string Folder;  // the working folder (cCartellaLavoro)
  QString SystemPath;
  QString TempPath;
  int Tabs = 1;  // the tabs of the CILAS page: the main form and the annex copies
};

class CilasPrinter {
 public:
  // REQUIRES: Services outlives the printer.
  CilasPrinter(CilasPrintJob Job, IAppServices& Services);

  // Written into every filled and joined document.
  CilasPdfInfo Info = CilasPdfInfo::FromSettings();
  // Opens the result (default: ShellOpenFile through Services.OpenFile).
  std::function<void(const QString& Path)> OpenFile;

  // The values of copy Copy (0 the main form) in table order, sections
  // skipped. Engine errors pass on.
  std::vector<CilasFieldValue> AnswersOf(int Copy) const;

  // Builds, registers and opens the document; answers its path, empty
  // when no template could be filled (then nothing is written or opened).
  // Engine errors pass on after the intermediate files are removed.
  QString PrintCilas();

 private:
  CilasPrintJob job_;
  IAppServices& services_;
};

}  // namespace arv
