// The import commands over a dossier made from the built seed, without
// widgets: a document initialised on a new dossier, the window as the
// logic sees it, importers that record their calls and answer as
// scripted, and system.ini keys of the other programs.
#pragma once

#include <QDir>
#include <QFile>
#include <QSettings>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>

#include "app/dossier/import_commands_logic.h"
#include "app/store/pratica_document.h"
#include "app/store/record_helpers.h"
#include "app/testing/recording_pratica_window.h"
#include "app/ui/dossier_importers.h"
#include "dossier_window_fixture.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

// The display, logging the table an after-scroll reaction is for.
class TableNamingDisplay : public RecordingPraticaWindow {
 public:
  void CorvaneTableAfterScroll(corvane::TDataSet* DataSet) override {
    auto* table = dynamic_cast<corvane::TCorvaneTable*>(DataSet);
    Log << QStringLiteral("AfterScroll ") + (table != nullptr ? QString::fromStdString(table->TableName()) : QString());
  }
};

// The window the logic is given: the document Doc, nothing else.
class DocumentOnlyWindow : public IDossierWindow {
 public:
  QObject* Object() override { return &object_; }
  PraticaDocument& Document() override { return *Doc; }
  QString Caption() const override { return {}; }
  void SetCaption(const QString&) override {}
  void InizializzaDocumento() override {}
  void ApriTutto() override {}
  void ChiudiTutto() override {}
  void CaricaDatiFromNCD(const QString&) override {}
  void SetEnabled(bool) override {}
  bool RequestClose() override { return true; }
  void Discard() override {}

  PraticaDocument* Doc = nullptr;

 private:
  QObject object_;
};

// Logs "Importer arg|arg|..." per call (tables by name, the window as
// "window"), runs During, then raises when Throws is set, else answers
// Result.
class RecordingImporters : public IDossierImporters {
 public:
  bool Has(DossierImporter Which) const override { return Missing.count(Which) == 0; }

  bool ImportCadastralSurvey(const QString& FileName, corvane::TDataSet* Units, corvane::TDataSet* Subjects,
                             bool lXLS, int nTipologia, bool lSilent) override {
    return Answer({"ImportCadastralSurvey", FileName, Name(Units), Name(Subjects), Flag(lXLS),
                   QString::number(nTipologia), Flag(lSilent)});
  }
  void ImportVudaFile(corvane::TDataSet& Subjects, corvane::TDataSet& Units, const QString& FileName,
                      int nTipologia) override {
    Answer({"ImportVudaFile", Name(&Subjects), Name(&Units), FileName, QString::number(nTipologia)});
  }
  bool ImportFromOtherDossier(IDossierWindow&, const QString& FileName) override {
    return Answer({"ImportFromOtherDossier", "window", FileName});
  }
  bool ImportKQ1Document(IDossierWindow&, const QString& FileName, const QString& Caption) override {
    return Answer({"ImportKQ1Document", "window", FileName, Caption});
  }
  bool ImportKQ3Document(IDossierWindow&, const QString& FileName) override {
    return Answer({"ImportKQ3Document", "window", FileName});
  }
  bool ImportQTEDocument(IDossierWindow&, const QString& FileName) override {
    return Answer({"ImportQTEDocument", "window", FileName});
  }
  void ImportPGXDocument(IDossierWindow&) override { Answer({"ImportPGXDocument", "window"}); }
  void ImportPF5Document(IDossierWindow&, int nTipo) override {
    Answer({"ImportPF5Document", "window", QString::number(nTipo)});
  }
  void ImportTextWizard(const QString& Source, corvane::TDataSet& Destination,
                        const QString& DestinationTable) override {
    Answer({"ImportTextWizard", Source, Name(&Destination), DestinationTable});
  }
  void ShowSubjectList(corvane::TDataSet& Subjects, const QString& DataFolder) override {
    Answer({"ShowSubjectList", Name(&Subjects), DataFolder});
  }

  std::set<DossierImporter> Missing;
  bool Result = true;
  bool Throws = false;
  std::function<void()> During;
  QStringList Calls;

 private:
  static QString Flag(bool Value) { return Value ? QStringLiteral("true") : QStringLiteral("false"); }
  static QString Name(corvane::TDataSet* Table) {
    auto* table = dynamic_cast<corvane::TCorvaneTable*>(Table);
    return table != nullptr ? QString::fromStdString(table->TableName()) : QStringLiteral("null");
  }
  bool Answer(const QStringList& Call) {
    Calls << Call.join(u'|');
    if (During) During();
    if (Throws) throw std::runtime_error("Documento illeggibile");
    return Result;
  }
};

class ImportCommandsTest : public DossierWindowTest {
 protected:
  void SetUp() override {
    DossierWindowTest::SetUp();
    QFile::remove(AppContext::SystemIniPath());
    QDir().mkpath(AppContext::ConfigFolder());
    Context.DataPath = Dir("data");
    Context.DocumentsPath = Dir("documenti");
    doc = std::make_unique<PraticaDocument>(display);
    window.Doc = doc.get();
    doc->cArchivioPath = NewDossier();
    doc->cNomeFilePraticaKQ = Context.DataPath + QStringLiteral("/Villa Ortensia.KQ7");
    doc->FormShow();
    doc->ImportiChangeRunner = nullptr;
    doc->InizializzaDocumento(Context, window.Object(), QStringLiteral("PraticaForm"), QStringLiteral("Pratica"));
    // As the window does: the first totals are stored, the dossier is not
    // modified.
    PostIfEditing(doc->CorvaneTableDATI);
    doc->lPraticaModificata = false;
    logic = std::make_unique<ImportCommandsLogic>(Context, Services, window, &importers);
  }
  void TearDown() override {
    logic.reset();
    if (doc) doc->FormDestroy(Context.TempPath);
    doc.reset();
    DossierWindowTest::TearDown();
  }

  // A folder under the test's root, made.
  QString Dir(const QString& Name) const {
    const QString path = QString::fromStdString(Root / Name.toStdString());
    QDir().mkpath(path);
    return path;
  }
  // A file under the test's root with Bytes.
  QString File(const QString& Name, const QByteArray& Bytes = "dati") const {
    const QString path = QString::fromStdString(Root / Name.toStdString());
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Bytes);
    return path;
  }
  // SOFTWARE/Zelcor/<Key>/<Name> = Value in system.ini.
  static void SetKey(const QString& Key, const QString& Name, const QString& Value) {
    QSettings ini(AppContext::SystemIniPath(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("SOFTWARE/Zelcor/") + Key + u'/' + Name, Value);
    ini.sync();
  }
  void SetDati(const char* Field, const corvane::TVariant& Value) {
    doc->CorvaneTableDATI->Edit();
    doc->CorvaneTableDATI->FieldByName(Field)->SetAsVariant(Value);
    doc->CorvaneTableDATI->Post();
    doc->lPraticaModificata = false;
  }
  void AppendUnit(const std::string& Description = "Alloggio") {
    PostAUnit(*doc, Description);
    doc->lPraticaModificata = false;
  }
  // The file choosers asked for, in order.
  std::vector<FileDialogRequest> FileDialogs() const {
    std::vector<FileDialogRequest> out;
    for (const FakeCall& call : Services.Calls())
      if (call.Name == u"ChooseOpenFile") out.push_back(call.Request);
    return out;
  }
  // Runs the units' after-scroll handler as a move would.
  bool UnitsScrollReachesTheWindow() {
    corvane::TDataSet& units = *doc->CorvaneTableUNITA;
    if (!units.AfterScroll) return false;
    display.Log.clear();
    units.AfterScroll(&units);
    return display.Log.size() == 1 && display.Log.front().startsWith(QLatin1String("AfterScroll"));
  }

  TableNamingDisplay display;
  std::unique_ptr<PraticaDocument> doc;
  DocumentOnlyWindow window;
  RecordingImporters importers;
  std::unique_ptr<ImportCommandsLogic> logic;
};

}  // namespace arv
