/*
 * Fills, renames, joins and reads back PDF forms through qpdf. The writing functions share one
 * path: Load opens the source, the form is changed in memory, and Save writes a part file that
 * replaces the target only when complete. They turn library errors into EPdfError with the file or
 * the step named. For a joined document the order is fill, renumber with one running counter, then
 * join, because copies of the same template start out with the same field names.
 */
#include "app/interventions/cilas_pdf.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <filesystem>
#include <memory>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFFormFieldObjectHelper.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <set>

#include "app/store/app_context.h"
#include "app/ui/pdf_files.h"

namespace arv {

namespace {

std::string Std(const QString& Text) { return Text.toStdString(); }
QString Qt(const std::string& Text) { return QString::fromStdString(Text); }

// A temporary file beside a target, removed unless it was moved in place.
class PartFile {
 public:
  // The part file sits in the target's own folder so that the final rename stays within one file
  // system. For /a/CILAS.PDF it is /a/.~CILAS.PDF.part.
  explicit PartFile(const QString& Target)
      : target_(Target),
        path_(QFileInfo(Target).absolutePath() + QStringLiteral("/.~") + QFileInfo(Target).fileName() +
              QStringLiteral(".part")) {}
  ~PartFile() {
    if (!path_.isEmpty()) QFile::remove(path_);
  }
  // A copy would remove the same file a second time, possibly while the other object still needs
  // it.
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;
  std::string Path() const { return Std(path_); }
  void MoveInPlace() {
    std::error_code error;
    // Replaces an existing target in one step, so the old file stays in place until the new one is
    // finished.
    std::filesystem::rename(Path(), Std(target_), error);
    if (error) throw EPdfError("Impossibile scrivere " + Std(target_) + ": " + error.message());
    // An empty path tells the destructor that nothing is left to remove. When the rename fails,
    // the path is still set and the part file is deleted as the exception passes.
    path_.clear();
  }

 private:
  QString target_, path_;
};

// qpdf reads objects from the file on demand, so the file must stay readable for as long as the
// returned object is used, including during Save.
std::unique_ptr<QPDF> Load(const QString& File) {
  auto pdf = std::make_unique<QPDF>();
  pdf->setSuppressWarnings(true);
  try {
    const std::string name = Std(File);
    pdf->processFile(name.c_str());
  } catch (const std::exception& error) {
    throw EPdfError("PDF non leggibile: " + Std(File) + ": " + error.what());
  }
  return pdf;
}

void SetInformation(QPDF& Pdf, const CilasPdfInfo& Info) {
  QPDFObjectHandle trailer = Pdf.getTrailer();
  QPDFObjectHandle info = trailer.getKey("/Info");
  // A PDF may have no /Info. The new dictionary is made indirect, as the PDF format requires for
  // this trailer entry; an existing one keeps its other keys.
  if (!info.isDictionary()) {
    info = Pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    trailer.replaceKey("/Info", info);
  }
  const std::pair<const char*, const QString*> entries[] = {
      {"/Author", &Info.Author}, {"/Title", &Info.Title}, {"/Creator", &Info.Creator}, {"/Producer", &Info.Producer}};
  for (const auto& [key, value] : entries)
    info.replaceKey(key, QPDFObjectHandle::newUnicodeString(Std(*value)));
}

// Writes Pdf to Target through a temporary file beside it.
void Save(QPDF& Pdf, const QString& Target) {
  PartFile part(Target);
  try {
    const std::string name = part.Path();
    // The writer lives only inside this block, so it is gone before the part file is renamed.
    QPDFWriter writer(Pdf, name.c_str());
    writer.write();
  } catch (const std::exception& error) {
    throw EPdfError("Impossibile scrivere il PDF " + Std(Target) + ": " + error.what());
  }
  part.MoveInPlace();
}

}  // namespace

CilasPdfInfo CilasPdfInfo::FromSettings() {
  const QSettings ini(AppContext::SystemIniPath(), QSettings::IniFormat);
  const QString key = QStringLiteral("SOFTWARE/Zelcor/arvSuperbonus/");
  const QString program = QString::fromLatin1(kPdfCreator);
  CilasPdfInfo info;
  info.Title = QStringLiteral("CILA Superbonus");
  info.Creator = program;
  info.Author = ini.value(key + QStringLiteral("PdfAuthor"), program).toString();
  info.Producer = ini.value(key + QStringLiteral("PdfProducer"), program).toString();
  return info;
}

QStringList FillCilasForm(const QString& Template, const std::vector<CilasFieldValue>& Values, const QString& Target,
                          const CilasPdfInfo& Info) {
  std::unique_ptr<QPDF> pdf = Load(Template);
  QStringList missing;
  try {
    QPDFAcroFormDocumentHelper form(*pdf);
    // Keyed by the upper-case full name, so case does not matter when matching. Each name holds a
    // list because several fields may carry it, and all of them receive the value.
    QHash<QString, std::vector<QPDFFormFieldObjectHelper>> byName;
    for (QPDFFormFieldObjectHelper& field : form.getFormFields())
      byName[Qt(field.getFullyQualifiedName()).toUpper()].push_back(field);
    for (const CilasFieldValue& value : Values) {
      const auto it = byName.find(value.Name.toUpper());
      // An empty name counts as missing even if the form has a nameless field.
      if (it == byName.end() || value.Name.isEmpty()) {
        const QString line = value.Name;
        if (!missing.contains(line)) missing << line;
        continue;
      }
      for (QPDFFormFieldObjectHelper& field : *it) {
        // For a check box qpdf translates /Yes into the on state the widget really defines. The
        // false argument keeps setV from setting NeedAppearances for each field; it is set once
        // after the loop.
        if (field.isCheckbox())
          field.setV(QPDFObjectHandle::newName(value.Value == QLatin1String("Yes") ? "/Yes" : "/Off"), false);
        else
          field.setV(Std(value.Value), false);
      }
    }
    // Tells the viewer to draw the fields from their new values; without it the template's old
    // appearances could still be shown.
    form.setNeedAppearances(true);
    SetInformation(*pdf, Info);
  } catch (const EPdfError&) {
    throw;
  } catch (const std::exception& error) {
    throw EPdfError("Impossibile compilare " + Std(Template) + ": " + error.what());
  }
  Save(*pdf, Target);
  return missing;
}

void RenumberCilasFields(const QString& File, int& Counter) {
  std::unique_ptr<QPDF> pdf = Load(File);
  try {
    QPDFAcroFormDocumentHelper form(*pdf);
    // Counter belongs to the caller and carries on from file to file: if the first file has 40
    // fields, the second begins with number 41, for example TESTO_0000041. Fields with the same
    // full name in one form count as the same field, so joined copies need distinct names.
    for (QPDFFormFieldObjectHelper& field : form.getFormFields()) {
      const QString name = QStringLiteral("%1%2")
                               .arg(QLatin1String(field.isCheckbox() ? "CHECK_" : "TESTO_"))
                               .arg(++Counter, 7, 10, QLatin1Char('0'));
      form.setFormFieldName(field, Std(name));
    }
  } catch (const std::exception& error) {
    throw EPdfError("Impossibile rinominare i campi di " + Std(File) + ": " + error.what());
  }
  // File is source and target at once. This works because Save writes beside it and replaces it
  // only after everything has been read.
  Save(*pdf, File);
}

void JoinCilasForms(const QStringList& Files, const QString& Target, const CilasPdfInfo& Info) {
  if (Files.isEmpty()) throw EPdfError("Nessun modulo da unire");
  // The first file is the base and keeps its own form; pages of the others are appended to it.
  std::unique_ptr<QPDF> out = Load(Files.first());
  // The sources stay open until the output is written: pages are copied
  // from them lazily.
  std::vector<std::unique_ptr<QPDF>> sources;
  try {
    QPDFAcroFormDocumentHelper form(*out);
    QPDFPageDocumentHelper pages(*out);
    for (qsizetype i = 1; i < Files.size(); ++i) {
      sources.push_back(Load(Files.at(i)));
      QPDF& source = *sources.back();
      QPDFAcroFormDocumentHelper sourceForm(source);
      for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(source).getAllPages()) {
        pages.addPage(page, false);
        // addPage copies a page from another document, so the copy is fetched again from the
        // output; page itself still belongs to the source.
        QPDFObjectHandle added = pages.getAllPages().back().getObjectHandle();
        // The copied widgets still need their fields entered in the output's form. This call does
        // so, and is skipped for a source without a form.
        if (sourceForm.hasAcroForm()) form.fixCopiedAnnotations(added, page.getObjectHandle(), sourceForm);
      }
    }
    form.setNeedAppearances(true);
    SetInformation(*out, Info);
  } catch (const EPdfError&) {
    // An error from Load already names its file, so it passes on without being wrapped again.
    throw;
  } catch (const std::exception& error) {
    throw EPdfError(std::string("Impossibile unire i moduli: ") + error.what());
  }
  Save(*out, Target);
}

std::vector<CilasPdfField> ReadCilasFields(const QString& File) {
  std::unique_ptr<QPDF> pdf = Load(File);
  std::vector<CilasPdfField> out;
  QPDFAcroFormDocumentHelper form(*pdf);
  for (QPDFFormFieldObjectHelper& field : form.getFormFields()) {
    CilasPdfField f;
    f.Name = Qt(field.getFullyQualifiedName());
    f.Check = field.isCheckbox();
    if (f.Check) {
      QPDFObjectHandle value = field.getValue();
      f.Value = QLatin1String(value.isName() && value.getName() != "/Off" ? "Yes" : "No");
      // Only the first widget's state is reported when a check box has several; without a widget
      // State stays empty.
      std::vector<QPDFAnnotationObjectHelper> widgets = form.getAnnotationsForField(field);
      if (!widgets.empty()) f.State = Qt(widgets.front().getAppearanceState()).mid(1);
    } else {
      f.Value = Qt(field.getValueAsString());
    }
    out.push_back(f);
  }
  return out;
}

QMap<QString, QString> ReadPdfInformation(const QString& File) {
  std::unique_ptr<QPDF> pdf = Load(File);
  QMap<QString, QString> out;
  QPDFObjectHandle info = pdf->getTrailer().getKey("/Info");
  if (!info.isDictionary()) return out;
  for (const std::string& key : info.getKeys()) {
    QPDFObjectHandle value = info.getKey(key);
    // Entries that are not strings, such as the name /Trapped, are left out.
    if (value.isString()) out[Qt(key).mid(1)] = Qt(value.getUTF8Value());
  }
  return out;
}

bool ReadNeedAppearances(const QString& File) {
  std::unique_ptr<QPDF> pdf = Load(File);
  return QPDFAcroFormDocumentHelper(*pdf).getNeedAppearances();
}

}  // namespace arv
