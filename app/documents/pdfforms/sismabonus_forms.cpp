/*
 * Fills one of four PDF templates with data of the open dossier, saves it in the dossier's folder
 * and opens it. FillSismabonusForm drives the work: it loads the template, gets pairs of field
 * name and text from SismabonusFieldValues, writes them into the PDF, saves under a staging name
 * and renames the file into place. The form type, 1 to 4, is the shared key: the field map, the
 * table of form kinds and the routine table are all indexed by type minus one, so their orders
 * must agree.
 */
#include "app/documents/pdfforms/sismabonus_forms.h"

#include <QDir>
#include <QFile>

#include "app/documents/basetexts/professional_texts.h"
#include "app/documents/pdfforms/pdf_form_file.h"
#include "app/documents/print/print_form_logic.h"
#include "app/documents/print/report_routines.h"
#include "app/store/date_texts.h"
#include "app/store/document_texts.h"
#include "app/store/dossier_tables.h"
#include "app/store/file_utils.h"
#include "app/store/italian_format.h"
#include "app/store/message_boxes.h"
#include "app/store/pratica_document.h"
#include "app/ui/shell_open.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

namespace {

QString InBrackets(const QString& Place, const QString& Province) {
  return Place + QStringLiteral(" (") + Province + u')';
}

TDateTime DateOf(const QDate& Day) {
  TDateTime date = 0;
  if (Day.isValid()) ItalianFormat::TryEncodeDate(Day.year(), Day.month(), Day.day(), date);
  return date;
}

}  // namespace

QString ProfessionalRegister(const QString& Albo) {
  static const std::pair<const char*, const char*> kRegisters[] = {{"GEOMETRI", "dei Geometri"},
                                                                   {"PERITI", "dei Periti"},
                                                                   {"ARCHITETTI", "degli Architetti"},
                                                                   {"INGEGNERI", "degli Ingegneri"},
                                                                   {"AGRONOMI", "dei Dottori Agronomi"}};
  const QString upper = Albo.toUpper();
  QString result;
  // The loop runs on after a match, so the last table word that occurs wins: an ALBO naming both
  // Geometri and Ingegneri gives "degli Ingegneri".
  for (const auto& [word, text] : kRegisters)
    if (upper.contains(QLatin1String(word))) result = QString::fromLatin1(text);
  return result;
}

QString RegisterProvince(const QString& Albo) {
  // The search runs on a copy in capitals but the text is cut from the original, so the province
  // keeps its letter case. The phrase has 12 characters and the 13th skipped is the space after
  // it: "Ingegneri della Provincia di Como" gives "Como".
  const qsizetype at = Albo.toUpper().indexOf(QLatin1String("PROVINCIA DI"));
  return at < 0 ? QString() : Albo.mid(at + 13, 99).trimmed();
}

std::vector<std::pair<QString, QString>> SismabonusFieldValues(int Type, corvane::TDataSet& Dati,
                                                               corvane::TDataSet& Professional,
                                                               corvane::TDataSet& Units, const QDate& Today) {
  QString sheets, parcels, subs;
  DescribeCadastralKeys(Units, sheets, parcels, subs);
  const auto dati = [&](const char* Field) { return RowText(Dati, Field); };
  const auto pro = [&](const char* Field) { return RowText(Professional, Field); };
  const QString albo = pro("ALBO");
  std::vector<std::pair<QString, QString>> values;
  for (const SismabonusFieldRow& row : kSismabonusFieldMap) {
    // A type outside 1 to 4 counts as 0 in every row, so the result is then empty. For type 2 the
    // row Today gives CAMPO35, while BirthPlace has 0 and adds nothing.
    const int number = Type >= 1 && Type <= 4 ? row.Field[Type - 1] : 0;
    if (number == 0) continue;
    QString value;
    switch (row.Value) {
      case SismabonusValue::Municipality: value = InBrackets(dati("COMUNE"), dati("PROVINCIA")); break;
      case SismabonusValue::Address: value = (dati("INDIRIZZO") + u' ' + dati("NCIVICO")).trimmed(); break;
      case SismabonusValue::Sheets: value = sheets; break;
      case SismabonusValue::Parcels: value = parcels; break;
      case SismabonusValue::Subalterns: value = subs; break;
      case SismabonusValue::PriceList: value = dati("PREZZARIO"); break;
      case SismabonusValue::SigningPlace: value = dati("COMUNE"); break;
      case SismabonusValue::Professional: value = pro("COGNOME-RAGSOC") + u' ' + pro("NOME"); break;
      case SismabonusValue::BirthPlace: value = InBrackets(pro("LDINAS"), pro("PDINAS")); break;
      case SismabonusValue::BirthDate: {
        const corvane::TField* born = Professional.FindField("DDINAS");
        // This continue belongs to the for loop, not to the switch: no pair is added, so the
        // template's own value stays in the field. A break would add an empty text and overwrite
        // it.
        if (born == nullptr || born->IsNull() || born->AsDateTime() <= 0) continue;
        value = ItalianFormat::FormatDate(born->AsDateTime());
        break;
      }
      case SismabonusValue::Residence: value = InBrackets(pro("LDIRES"), pro("PDIRES")); break;
      case SismabonusValue::ResidenceStreet: value = pro("IDIRES"); break;
      case SismabonusValue::ResidenceNumber: value = pro("NCIVICODIRES"); break;
      case SismabonusValue::TaxCode: value = pro("CODFIS"); break;
      case SismabonusValue::Register: value = ProfessionalRegister(albo); break;
      case SismabonusValue::RegisterProvince: value = RegisterProvince(albo); break;
      case SismabonusValue::RegisterNumber: value = pro("NUMEROALBO"); break;
      case SismabonusValue::Today: value = ItalianFormat::FormatDate(DateOf(Today)); break;
    }
    values.emplace_back(QStringLiteral("CAMPO%1").arg(number), value);
  }
  return values;
}

// Type is used as an index without a check, so the caller must have established 1 to 4, as
// FillSismabonusForm does first.
QString SismabonusTemplatePath(const QString& SystemPath, int Type) {
  return EntryNoCase(EntryNoCase(SystemPath, QStringLiteral("ASSEVERAZIONI")),
                     QString::fromLatin1(kSismabonusForms[Type - 1].Template));
}

void FillSismabonusForm(PrintFormLogic& Form, int Type) {
  if (Type < 1 || Type > 4) return;
  IAppServices& services = Form.Services();
  PraticaDocument& window = Form.fPraticaForm;
  const QString source = SismabonusTemplatePath(Form.SystemPath(), Type);
  PdfFormFile pdf;
  if (!pdf.Load(source)) {
    ShowError(services, QString::fromLatin1(kPdfTemplateOpenError) + QDir::toNativeSeparators(source));
    return;
  }
  corvane::TCorvaneTable units(nullptr);
  OpenDossierTable(units, window.CorvaneSessionPRATICA, window.cArchivioPath.toStdString(), "UNITA", "", false);
  // Read once, so that the date in the form and the one in the file name agree even when midnight
  // passes during the run.
  const QDate today = services.Now().date();
  for (const auto& [field, value] :
       SismabonusFieldValues(Type, *window.CorvaneTableDATI, *window.CorvaneTablePROFESSIONISTA, units, today))
    pdf.SetFieldText(field, value);
  pdf.GenerateAppearances();
  const QString base = window.cArchivioPath + u'/' + DateToDottedText(DateOf(today)) +
                       QString::fromLatin1(kSismabonusForms[Type - 1].OutputName);
  // Saved first under a name of its own, so that a failure keeps the day's
  // earlier copy; then it takes the document's name.
  const QString staged = base + QStringLiteral(".PDF.new");
  // Both write failures end here: the staged file is removed, so no .PDF.new stays behind, and the
  // message names the final file instead of the staged one.
  const auto fail = [&](const QString& Path) {
    QFile::remove(staged);
    ShowError(services, QString::fromLatin1(kPdfWriteFileError) + QDir::toNativeSeparators(Path));
  };
  if (!pdf.Save(staged)) return fail(base + QStringLiteral(".PDF"));
  // Comes after the successful save, so a failed write registers nothing. QFile::rename does not
  // overwrite an existing file, so target must be free when the rename below runs.
  const QString target = RegisterDocumentFile(services, base, QStringLiteral("PDF"), true, false);
  if (!QFile::rename(staged, target)) return fail(target);
  Form.cPathFileOutput = target;
  ShellOpenFile(services, target, [&services](const QString& File) {
    return services.OpenFile(File) ? kShellOpenSucceeded : kShellNoAssociation;
  });
}

void FillSismabonusAnnexB(PrintFormLogic& Form) { FillSismabonusForm(Form, 1); }
void FillSismabonusSal(PrintFormLogic& Form) { FillSismabonusForm(Form, 2); }
void FillSismabonusWorksDirectorStatement(PrintFormLogic& Form) { FillSismabonusForm(Form, 3); }
void FillSismabonusTesterStatement(PrintFormLogic& Form) { FillSismabonusForm(Form, 4); }

void RegisterSismabonusForms() {
  using Routine = void (*)(PrintFormLogic&);
  // Position n holds the routine that passes type n + 1; another order would fill a different form
  // for a type.
  static constexpr Routine kRoutines[4] = {FillSismabonusAnnexB, FillSismabonusSal,
                                           FillSismabonusWorksDirectorStatement, FillSismabonusTesterStatement};
  // The lambda keeps a copy of the function pointer, so it does not depend on the loop variable
  // afterwards.
  for (int type = 1; type <= 4; ++type)
    RegisterSismabonusRoutine(type, [routine = kRoutines[type - 1]](PrintFormLogic& Form, const ReportArgs&) {
      routine(Form);
    });
}

}  // namespace arv
