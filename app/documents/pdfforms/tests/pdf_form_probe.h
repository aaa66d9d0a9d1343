// Reading back the PDF forms the tests write: with libqpdf the text fields
// in page and annotation order (title, value, rectangle in millimetres from
// the page's top left, /Q, whether it has an appearance), NeedAppearances
// and the document information; with Debian's qpdf command (qpdf --json)
// the field values and NeedAppearances as another reader sees them.
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRectF>
#include <QString>
#include <map>
#include <ostream>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFFormFieldObjectHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <vector>

// Failures show texts as texts.
inline void PrintTo(const QString& Text, std::ostream* Out) { *Out << '"' << Text.toStdString() << '"'; }

namespace arv::testing_forms {

struct ProbedField {
  QString Name, Value;
  int Page = 0;
  QRectF BoxMm;
  int Quadding = 0;
  bool HasAppearance = false;
};

struct ProbedForm {
  bool Read = false;
  bool NeedAppearances = false;
  std::vector<ProbedField> Fields;
  std::map<QString, QString> Info;
  QString Value(const QString& Name) const {
    for (const ProbedField& f : Fields)
      if (f.Name == Name) return f.Value;
    return QStringLiteral("<missing>");
  }
};

inline ProbedForm ProbeForm(const QString& Path) {
  ProbedForm out;
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processFile(Path.toStdString().c_str());
    QPDFAcroFormDocumentHelper form(pdf);
    out.NeedAppearances = form.getNeedAppearances();
    const std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    for (size_t p = 0; p < pages.size(); ++p) {
      QPDFPageObjectHelper page = pages[p];
      const QPDFObjectHandle::Rectangle frame = page.getTrimBox().getArrayAsRectangle();
      for (QPDFAnnotationObjectHelper& widget : form.getWidgetAnnotationsForPage(page)) {
        QPDFFormFieldObjectHelper field = form.getFieldForAnnotation(widget);
        ProbedField f;
        f.Name = QString::fromStdString(field.getFullyQualifiedName());
        f.Value = QString::fromStdString(field.getValueAsString());
        f.Page = static_cast<int>(p);
        const QPDFObjectHandle::Rectangle r = widget.getRect();
        constexpr double k = 72.0 / 25.4;
        f.BoxMm = QRectF((r.llx - frame.llx) / k, (frame.ury - r.ury) / k, (r.urx - r.llx) / k, (r.ury - r.lly) / k);
        f.Quadding = field.getQuadding();
        f.HasAppearance = widget.getAppearanceDictionary().isDictionary() &&
                          widget.getAppearanceDictionary().getKey("/N").isStream();
        out.Fields.push_back(f);
      }
    }
    QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
    if (info.isDictionary())
      for (const std::string& key : info.getKeys())
        if (info.getKey(key).isString())
          out.Info[QString::fromStdString(key)] = QString::fromStdString(info.getKey(key).getUTF8Value());
    out.Read = true;
  } catch (const std::exception&) {
  }
  return out;
}

// qpdf --json's view: field full name to value, and NeedAppearances.
struct JsonForm {
  bool Read = false;
  bool NeedAppearances = false;
  std::map<QString, QString> Values;
};

inline JsonForm QpdfJson(const QString& Path) {
  JsonForm out;
  QProcess qpdf;
  qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--json=2"), QStringLiteral("--json-key=acroform"), Path});
  if (!qpdf.waitForFinished(60000) || qpdf.exitCode() != 0) return out;
  const QJsonObject form = QJsonDocument::fromJson(qpdf.readAllStandardOutput()).object().value("acroform").toObject();
  out.NeedAppearances = form.value("needappearances").toBool();
  for (const QJsonValue& value : form.value("fields").toArray()) {
    const QJsonObject field = value.toObject();
    QString text = field.value("value").toString();
    // Strings of the JSON are "u:" + UTF-8 text (or "b:" + hexadecimal).
    if (text.startsWith(QLatin1String("u:"))) text = text.mid(2);
    out.Values[field.value("fullname").toString()] = text;
  }
  out.Read = true;
  return out;
}

}  // namespace arv::testing_forms
