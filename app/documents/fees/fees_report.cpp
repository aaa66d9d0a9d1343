/*
 * Composes the fees report in a text control, exports it as a PDF and opens it. ComposeFeesReport
 * fixes the order: load the base RTF, write the title, let WriteTable add the COMPENSIRIGHE rows,
 * then let WritePdf export what the control holds. The column list from FeesReportColumns
 * describes the table and also gathers its running totals. cPathFileOutput is cleared at the start
 * and set only after a successful export, so an empty result tells the caller that no PDF was
 * made.
 */
#include "app/documents/fees/fees_report.h"

#include <QDir>
#include <QFile>
#include <memory>
#include <stdexcept>

#include "app/documents/fees/fees_table_writer.h"
#include "app/documents/print/print_form_logic.h"
#include "app/documents/render/pdf_exporter.h"
#include "app/documents/render/ter_pdf_converter.h"
#include "app/documents/ter_toolkit.h"
#include "app/store/dossier_tables.h"
#include "app/store/file_utils.h"
#include "app/store/italian_format.h"
#include "app/store/message_boxes.h"
#include "app/store/pratica_document.h"
#include "app/ui/shell_open.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

namespace {

constexpr const char* kFont = "Calibri";
constexpr int kSize = 9;

// Used for the numeric columns that are not amounts: P gets 4 decimals, Q 3, and G falls through
// to 2.
int DecimalsOf(const QString& Field) {
  if (Field == QLatin1String("P")) return 4;
  if (Field == QLatin1String("Q")) return 3;
  return 2;
}

}  // namespace

// Both flags give TIPO='E' OR TIPO='S'. With neither the result is empty, and WriteTable then sets
// no filter, so rows of every TIPO are printed.
QString FeesReportFilter(bool Ecobonus, bool Sismabonus) {
  QString filter;
  if (Ecobonus) filter = QStringLiteral("TIPO='E'");
  if (Sismabonus) filter += (filter.isEmpty() ? QString() : QStringLiteral(" OR ")) + QStringLiteral("TIPO='S'");
  return filter;
}

// WriteTable depends on the positions: 0 and 1 are text, 2 to 8 numeric, and 6 to 8 get a printed
// total. The widths add up to 14900.
std::vector<fees::TColonne> FeesReportColumns(int Units) {
  QString last = QStringLiteral("Corrispettivi\r\n«CP + S»");
  // For 3 units the heading gains a third line, "(3 unità)"; for 1 or less it stays at two lines.
  if (Units >= 2) last += QStringLiteral("\r\n(") + QString::number(Units) + QStringLiteral(" unità)");
  return {{QStringLiteral("Id. opere"), QStringLiteral("SIGLA"), false, 800},
          {QStringLiteral("Categorie d'opere"), QStringLiteral("DESCRIZIONE"), false, 5700},
          {QStringLiteral("Costi singole categorie\r\n«V»"), QStringLiteral("V"), true, 1400},
          {QStringLiteral("Parametri base\r\n«P»"), QStringLiteral("P"), false, 1000},
          {QStringLiteral("Gradi di complessità\r\n«G»"), QStringLiteral("G"), false, 1200},
          {QStringLiteral("Sommatoria parametri prestazioni\r\n«ΣQi»"), QStringLiteral("Q"), false, 1200},
          {QStringLiteral("Compensi\r\n«CP»"), QStringLiteral("CP"), true, 1200},
          {QStringLiteral("Spese ed oneri accessori\r\n«S»"), QStringLiteral("S"), true, 1200},
          {last, QStringLiteral("CPS"), true, 1200}};
}

void FeesReport::LoadBaseDocument() {
  const QString path = EntryNoCase(EntryNoCase(systemPath_, QStringLiteral("FRONTESPIZI")), QStringLiteral("BASE_LANDSCAPE.RTF"));
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("Impossibile leggere il file " + path.toStdString());
  const QByteArray data = file.readAll();
  // readAll returns whatever it could read and does not report a failure itself. Without this
  // check a truncated RTF would reach the control.
  if (file.error() != QFileDevice::NoError) throw std::runtime_error("Impossibile leggere il file " + path.toStdString());
  Toc1.SetTerBuffer(data);
  Toc1.TerSetOutputFormat(kTerOutputRtf);
}

void FeesReport::WriteTable(PraticaDocument* Window, bool Ecobonus, int Units, bool Sismabonus) {
  auto rows = std::make_unique<corvane::TCorvaneTable>(nullptr);
  // Without a dossier window the rows come from the table in the system folder, opened with no
  // session.
  if (Window != nullptr)
    OpenDossierTable(*rows, Window->CorvaneSessionPRATICA, Window->cArchivioPath.toStdString(), "COMPENSIRIGHE", "",
                     false);
  else
    OpenDossierTable(*rows, nullptr, systemPath_.toStdString(), "COMPENSIRIGHE", "", false);
  std::vector<fees::TColonne> columns = FeesReportColumns(Units);
  // A missing column field has to fail here, before any of the table is written.
  for (const fees::TColonne& c : columns) rows->FieldByName(c.cCampo.toStdString());
  rows->FieldByName("V");
  const QString filter = FeesReportFilter(Ecobonus, Sismabonus);
  if (!filter.isEmpty()) {
    rows->SetFilter(filter.toStdString());
    rows->SetFiltered(true);
  }
  // Counted after the filter is set, so the number matches the rows the writing loop will visit.
  int count = 0;
  for (rows->First(); !rows->Eof(); rows->Next()) ++count;

  FeesTableWriter w(Toc1, QString::fromLatin1(kFont), kSize);
  int counter = 0;
  // The two extra rows are the headings and the totals: 5 data rows make 7. With no data the table
  // still has both.
  const int t = w.Table(counter, count + 2, int(columns.size()));
  w.Bold(true);
  SetTerFontAndSize(Toc1, QString::fromLatin1(kFont), kSize);
  for (size_t c = 0; c < columns.size(); ++c) w.Heading(t, 0, int(c), columns[c].nDimensione, columns[c].cTitolo);
  w.Bold(false);

  int row = 1;
  for (rows->First(); !rows->Eof(); rows->Next(), ++row) {
    // The heading rows of the calculation have no cost of works.
    w.Bold(rows->FieldByName("V")->AsFloat() == 0);
    for (size_t c = 0; c < columns.size(); ++c) {
      fees::TColonne& column = columns[c];
      const corvane::TField* f = rows->FieldByName(column.cCampo.toStdString());
      if (c < 2) {
        w.Label(t, row, int(c), column.nDimensione, QString::fromStdString(f->AsString()), 1);
        continue;
      }
      // A null leaves the cell blank and adds nothing to the total, whereas a stored zero is
      // printed as a number.
      if (f->IsNull()) {
        w.Number(t, row, int(c), column.nDimensione, QString());
        continue;
      }
      const double value = f->AsFloat();
      // Every numeric column is summed in its own entry, although only the last three sums are
      // printed.
      column.nTotale += value;
      if (column.lImporto)
        w.Amount(t, row, int(c), column.nDimensione, value);
      else
        w.Number(t, row, int(c), column.nDimensione,
                 ItalianFormat::FormatFloat(value, FloatFormat::Number, 18, DecimalsOf(column.cCampo)));
    }
  }
  // The sums now live in columns, so the table can be closed before the last row is written. row
  // already stands one past the data.
  rows.reset();

  w.Bold(true);
  // The choice goes by position, not by lImporto: V is an amount too, but its cell in the totals
  // row stays blank.
  for (size_t c = 0; c < columns.size(); ++c) {
    if (c == 1)
      w.RightLabel(t, row, 1, columns[c].nDimensione, QStringLiteral("TOTALE"));
    else if (c >= 6)
      w.Amount(t, row, int(c), columns[c].nDimensione, columns[c].nTotale);
    else
      w.Label(t, row, int(c), columns[c].nDimensione, QString());
  }
  w.Bold(false);
  w.AfterTable();
}

void FeesReport::WritePdf() {
  // The report title serves as the file name as well as the PDF title, so it must be set before
  // this call.
  const QString base = QDir(tempPath_).filePath(SafeFileTitle(cTitoloStampa));
  const QString path = RegisterDocumentFile(services_, base, QStringLiteral("PDF"), true, false);
  TerPdfConverter converter(Toc1);
  const PdfInfo info = PdfInfo::FromSettings(cTitoloStampa);
  const int id = converter.TerPdcStart(path, info.Author, info.Producer, info.Title, info.Subject, info.Keywords,
                                       services_.Now(), services_.Now(), 4);
  // A job number below 1 means that no export was started, so there is nothing to print or end.
  if (id < 1) {
    ShowInfo(services_, QString::fromLatin1(kPdfWriteError));
    return;
  }
  // The file is also looked for on disk, so a job that reports success but leaves no file counts
  // as a failure.
  if (!converter.TerPdcPrintPage(id, -1) || !converter.TerPdcEnd(id) || !QFile::exists(path)) {
    ShowInfo(services_, QString::fromLatin1(kPdfWriteError));
    return;
  }
  // The outcome of opening is not examined: the path is recorded even when the file could not be
  // shown, since the PDF itself exists.
  ShellOpenFile(services_, path, [this](const QString& File) {
    return services_.OpenFile(File) ? kShellOpenSucceeded : kShellNoAssociation;
  });
  cPathFileOutput = path;
}

void FeesReport::ComposeFeesReport(PraticaDocument* Window, bool Ecobonus, int Units, bool Sismabonus) {
  BusyCursor busy(services_);
  cPathFileOutput.clear();
  // Loading comes first because it fills the control; the title and table are then written into
  // that document.
  LoadBaseDocument();
  const QString font = QString::fromLatin1(kFont);
  Toc1.SetTerDefaultFont(font, kSize, 0, 0, false);
  cTitoloStampa = QString::fromUtf8(kFeesReportTitle);
  SetTerStyle(Toc1, kTerStyleBold, true);
  SetTerStyle(Toc1, kTerStyleUnderline, true);
  SetTerFontAndSize(Toc1, font, 12);
  int paragraph = CurrentParagraphId(Toc1);
  WriteTerParagraph(Toc1, paragraph, cTitoloStampa, 1, 0);
  // Back to the table size, with bold and underline off, before the blank lines and the table
  // follow.
  SetTerFontAndSize(Toc1, font, kSize);
  SetTerStyle(Toc1, kTerStyleBold, false);
  SetTerStyle(Toc1, kTerStyleUnderline, false);
  InsertLineBreaks(Toc1, CurrentParagraphId(Toc1), 2);
  WriteTable(Window, Ecobonus, Units, Sismabonus);
  WritePdf();
}

QString PrintFeesReport(IAppServices& Services, const QString& SystemPath, const QString& TempPath,
                        PraticaDocument* Window, bool Ecobonus, bool Sismabonus, int Units) {
  FeesReport report(Services, SystemPath, TempPath);
  // Units and Sismabonus change places between the two signatures. int and bool convert to each
  // other silently, so a swapped pair would still compile.
  report.ComposeFeesReport(Window, Ecobonus, Units, Sismabonus);
  return report.cPathFileOutput;
}

}  // namespace arv
