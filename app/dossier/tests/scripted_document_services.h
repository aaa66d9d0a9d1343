// ScriptedDocumentServices: document services for the print commands'
// tests. Every call is appended to a shared log ("ShowPrintForm 7",
// "PrintSismabonusForm 2", "ComposeBaseText /t/Lettera.RTF"); a print form
// call can be scripted to write a one-page PDF under a name in the working
// folder and answer its path, or to raise.
//
// Threads: one test thread.
#pragma once

#include <QDir>
#include <QString>
#include <QStringList>
#include <stdexcept>

#include "app/store/document_services.h"
#include "app/store/pratica_document.h"
#include "pdf_fixtures.h"

namespace arv {

class ScriptedDocumentServices : public DocumentServicesStandIn {
 public:
  ScriptedDocumentServices(IAppServices& Services, QStringList& Log) : DocumentServicesStandIn(Services), log_(Log) {}

  QString WriteFile;   // the file the next print form writes; empty: none
  QString Raise;       // the error the next print form raises; empty: none

  QString ShowPrintForm(PraticaDocument& Window, int nIDStampa) override {
    log_ << QStringLiteral("ShowPrintForm %1").arg(nIDStampa);
    if (!Raise.isEmpty()) throw std::runtime_error(Raise.toStdString());
    if (WriteFile.isEmpty()) return {};
    const QString path = QDir(Window.cArchivioPath).filePath(WriteFile);
    if (!testing::WriteFile(path, testing::VectorPdf(1))) throw std::runtime_error("cannot write " + path.toStdString());
    return path;
  }
  using DocumentServicesStandIn::ShowPrintForm;
  QString PrintSismabonusForm(PraticaDocument&, int Type) override {
    log_ << QStringLiteral("PrintSismabonusForm %1").arg(Type);
    return {};
  }
  void ComposeBaseText(PraticaDocument&, const QString& BaseText) override {
    log_ << QStringLiteral("ComposeBaseText ") + BaseText;
  }

 private:
  QStringList& log_;
};

}  // namespace arv
