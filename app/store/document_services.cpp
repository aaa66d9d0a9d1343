/*
 * Provides the plain behaviour of the document services: calls are recorded in public lists, and
 * the emission of a stage really produces a file and a date. One table ties each stage to its file
 * name and its date field, and the name lookups, the numbered print form and the emission all use
 * it. The numbered ShowPrintForm translates its number into a stage and calls the virtual
 * overload, so a derived class that overrides only the emission is still reached through it.
 */
#include "app/store/document_services.h"

#include <QDateTime>
#include <QDir>
#include <QSaveFile>
#include <stdexcept>

#include "app/store/app_services.h"
#include "app/store/italian_format.h"
#include "app/store/pratica_document.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

namespace {

struct EmissionName {
  SalEmission Kind;
  const char* FileName;
  const char* DateField;
};

constexpr EmissionName kEmissions[] = {
    {SalEmission::Sal1, "_SAL1.PDF", "DATAEMISSIONESAL1"},
    {SalEmission::Sal2, "_SAL2.PDF", "DATAEMISSIONESAL2"},
    {SalEmission::SalFinale, "_SALFINALE.PDF", "DATAEMISSIONESALFINALE"},
};

// A stage added to the enum needs a row in kEmissions, otherwise every lookup of it throws here.
const EmissionName& EmissionOf(SalEmission Kind) {
  for (const EmissionName& e : kEmissions)
    if (e.Kind == Kind) return e;
  throw std::invalid_argument("unknown S.A.L. emission");
}

// A valid PDF of one blank A4 page, its cross-reference offsets computed.
QByteArray BlankPdf() {
  const QByteArray objects[] = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << >> >>",
  };
  QByteArray pdf = "%PDF-1.4\n";
  // Each cross-reference entry must be exactly 20 bytes, which is why the space before the line
  // feed matters. The first entry is the head of the free list that the format requires.
  QByteArray xref = "xref\n0 4\n0000000000 65535 f \n";
  int number = 1;
  for (const QByteArray& body : objects) {
    // The offset is taken before the object is appended: the first object follows the 9-byte
    // header line and gets "0000000009".
    xref += QByteArray::number(pdf.size()).rightJustified(10, '0') + " 00000 n \n";
    pdf += QByteArray::number(number++) + " 0 obj\n" + body + "\nendobj\n";
  }
  // Must be measured before the table is appended, since startxref gives the position where the
  // table begins.
  const QByteArray start = QByteArray::number(pdf.size());
  pdf += xref + "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + start + "\n%%EOF\n";
  return pdf;
}

}  // namespace

QString SalEmissionFileName(SalEmission Kind) { return QString::fromLatin1(EmissionOf(Kind).FileName); }
const char* SalEmissionDateField(SalEmission Kind) { return EmissionOf(Kind).DateField; }

QString IDocumentServices::ShowPrintForm(PraticaDocument& Window, int nIDStampa) {
  // Stage numbers 1 to 3 plus 24 give the form numbers 25 to 27.
  for (const EmissionName& e : kEmissions)
    if (static_cast<int>(e.Kind) + 24 == nIDStampa) {
      ShowPrintForm(Window, e.Kind);
      return QDir(Window.cArchivioPath).filePath(QString::fromLatin1(e.FileName));
    }
  return {};
}

QString IDocumentServices::PrintSismabonusForm(PraticaDocument&, int) { return {}; }

void IDocumentServices::ComposeBaseText(PraticaDocument&, const QString&) {}

void DocumentServicesStandIn::EditBaseText(const QString& FileName) { EditedBaseTexts.push_back(FileName); }

void DocumentServicesStandIn::PrintFeesReport(PraticaDocument* Window, bool Ecobonus, bool Sismabonus,
                                              QString& FileName, int Units) {
  FeesReports.push_back({Window, Ecobonus, Sismabonus, Units});
  FileName.clear();
}

void DocumentServicesStandIn::ShowPicture(const QByteArray& Picture) { ShownPictures.push_back(Picture); }

void DocumentServicesStandIn::ShowPrintForm(PraticaDocument& Window, SalEmission Kind) {
  // Looked up first, so an unknown stage throws before anything is recorded or written.
  const EmissionName& emission = EmissionOf(Kind);
  Emissions.push_back(Kind);
  const QString path = QDir(Window.cArchivioPath).filePath(QString::fromLatin1(emission.FileName));
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure
  // leaves an earlier PDF intact. The file comes before the date so that DATI never names an
  // emission whose file could not be written.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(BlankPdf()) < 0 || !file.commit())
    throw std::runtime_error("cannot write " + path.toStdString());

  const QDate today = services_.Now().date();
  TDateTime date = 0;
  ItalianFormat::TryEncodeDate(today.year(), today.month(), today.day(), date);
  corvane::TCorvaneTable& dati = *Window.CorvaneTableDATI;
  // Edit is called only from browse state; a record already being edited stays so, and the Post
  // below then saves its other pending changes together with the date.
  if (dati.State() == corvane::dsBrowse) dati.Edit();
  dati.FieldByName(emission.DateField)->SetAsDateTime(date);
  dati.Post();
}

}  // namespace arv
