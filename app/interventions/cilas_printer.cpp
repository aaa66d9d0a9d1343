/*
 * Builds the printed CILAS in a fixed sequence: read the answers of each copy, fill one template
 * per tab in a temporary folder, renumber the fields, join the files, register the result and move
 * it into the dossier folder. The answers come straight from the tables, so whatever is on screen
 * must have been saved beforehand. A template that fails is collected and reported at the end,
 * whereas a failure to renumber, join or move ends the print with an empty path.
 */
#include "app/interventions/cilas_printer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/store/app_services.h"
#include "app/store/date_texts.h"
#include "app/store/dossier_tables.h"
#include "app/store/file_utils.h"
#include "app/store/message_boxes.h"
#include "app/ui/model_grid_rows.h"
#include "app/ui/pdf_files.h"
#include "app/ui/shell_open.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The day's result name: yyyy.MM.dd of Now.
QString DottedDay(const QDateTime& Now) {
  TDateTime day = 0;
  const QDate d = Now.date();
  // A date that cannot be encoded gives an empty text instead of an error.
  if (!ItalianFormat::TryEncodeDate(d.year(), d.month(), d.day(), day)) return QString();
  return DateToDottedText(day);
}

// Moves From to To (replacing To); across file systems by a copy.
bool MoveFile(const QString& From, const QString& To) {
  // QFile::rename does not overwrite, so an earlier target has to go first.
  QFile::remove(To);
  if (QFile::rename(From, To)) return true;
  if (!QFile::copy(From, To)) return false;
  // The result is not checked: once the copy exists the move counts as done, even if the source
  // stays behind.
  QFile::remove(From);
  return true;
}

}  // namespace

QString CilasPrintedValue(int Tipo, const QString& TipoCampo, const QString& Risposta) {
  if (Tipo == 3) return QLatin1String(Risposta == QLatin1String("10") ? "Yes" : "No");
  if (TipoCampo == QLatin1String("D")) return QString(Risposta).remove(QLatin1Char('/'));
  return Risposta;
}

QString CilasMissingFieldsText(const QStringList& Names) {
  QStringList lines;
  for (const QString& name : Names) lines << QStringLiteral("- ") + name;
  return QStringLiteral("Campi non trovati:") + kCrLf + kCrLf + lines.join(kCrLf);
}

CilasPrinter::CilasPrinter(CilasPrintJob Job, IAppServices& Services) : job_(std::move(Job)), services_(Services) {
  // The default handler captures this printer, so a copied printer would still call into the
  // original one.
  OpenFile = [this](const QString& Path) {
    ShellOpenFile(services_, Path,
                  [this](const QString& File) { return services_.OpenFile(File) ? kShellOpenSucceeded : kShellNoAssociation; });
  };
}

std::vector<CilasFieldValue> CilasPrinter::AnswersOf(int Copy) const {
  // A table object of its own leaves the dataset behind the page's grid where it is.
  corvane::TCorvaneTable table(nullptr);
  TableClosedAtEnd closed{table};
  OpenDossierTable(table, job_.Session, job_.Folder, Copy == 0 ? "CILASMODELLO" : "CILASSOGGETTI", "", false);
  const bool annex = table.FindField("IDMODELLO") != nullptr;
  std::vector<CilasFieldValue> values;
  for (table.First(); !table.Eof(); table.Next()) {
    // Applies only where the IDMODELLO column exists; a table without it gives all its named rows.
    if (annex && ModelRowInteger(table, "IDMODELLO") != Copy) continue;
    const QString name = ModelRowText(table, "NOMECAMPO").trimmed();
    if (name.isEmpty()) continue;
    values.push_back({name, CilasPrintedValue(int(ModelRowInteger(table, "TIPO")), ModelRowText(table, "TIPOCAMPO").trimmed(),
                                              ModelRowText(table, "RISPOSTA"))});
  }
  return values;
}

QString CilasPrinter::PrintCilas() {
  const QString target = QString::fromStdString(job_.Folder) + QLatin1Char('/') + DottedDay(services_.Now()) +
                         QStringLiteral(".CILA Superbonus");
  // A private folder per print: two prints never share intermediate files.
  // Without a TempPath nothing is written (never into the current folder).
  const QString temp = job_.TempPath.isEmpty() ? QString() : QDir(job_.TempPath).absolutePath();
  if (!temp.isEmpty()) QDir().mkpath(temp);
  QTemporaryDir work(temp.isEmpty() ? QString() : QDir(temp).filePath(QStringLiteral("CILAS-XXXXXX")));
  if (temp.isEmpty() || !work.isValid()) {
    ShowError(services_, QStringLiteral("Impossibile creare la cartella temporanea della stampa") +
                             (temp.isEmpty() ? QString() : QStringLiteral(" in ") + temp));
    return QString();
  }
  const QString forms = job_.SystemPath + QStringLiteral("/CILAS/");
  QStringList made, failed;
  // The main form is printed even when the tab count is 0. With three tabs, copies 0, 1 and 2
  // become MODELLO_0.PDF, MODELLO_1.PDF and MODELLO_2.PDF.
  for (int n = 0; n < std::max(job_.Tabs, 1); ++n) {
    const QString templateName = QLatin1String(n == 0 ? "MODELLO.PDF" : "SOGGETTI.PDF");
    const QString file = work.filePath(QStringLiteral("MODELLO_%1.PDF").arg(n));
    const std::vector<CilasFieldValue> values = AnswersOf(n);
    QStringList missing;
    try {
      missing = FillCilasForm(forms + templateName, values, file, Info);
    } catch (const EPdfError&) {
      // All annex copies use the same template, so its name is listed once however many of them
      // fail.
      if (!failed.contains(templateName)) failed << templateName;
      continue;
    }
    if (!missing.isEmpty()) ShowInfo(services_, CilasMissingFieldsText(missing));
    made << file;
  }

  QString result;
  const QString joined = work.filePath(QStringLiteral("CILAS.PDF"));
  if (!made.isEmpty()) {
    try {
      // One counter for all files, and renumbering before the join: annex copies filled from one
      // template would otherwise bring identical field names into the joined form.
      int counter = 0;
      for (const QString& file : made) RenumberCilasFields(file, counter);
      JoinCilasForms(made, joined, Info);
    } catch (const EPdfError& error) {
      ShowError(services_, QStringLiteral("Impossibile creare il documento CILA Superbonus: ") +
                               QString::fromStdString(error.what()));
      return QString();
    }
    // Registration comes before the move because its answer is the path the file is then written
    // to.
    result = RegisterDocumentFile(services_, target, QStringLiteral("PDF"), /*Overwrite=*/true, /*Ask=*/false);
    if (!MoveFile(joined, result)) {
      ShowError(services_, QStringLiteral("Impossibile scrivere ") + result);
      return QString();
    }
  }

  if (!failed.isEmpty()) {
    QStringList lines;
    for (const QString& name : failed) lines << QStringLiteral("Impossibile compilare il modulo ") + name;
    // The result is empty here only when no form could be filled, so the message adds that no
    // document was created.
    if (result.isEmpty()) lines << QString() << QStringLiteral("Il documento CILA Superbonus non è stato creato.");
    ShowError(services_, lines.join(kCrLf));
  }
  // Also reached after a partial print. An empty OpenFile is allowed and simply leaves the
  // document unopened.
  if (!result.isEmpty() && FileExistsQuiet(result) && OpenFile) OpenFile(result);
  return result;
}

}  // namespace arv
