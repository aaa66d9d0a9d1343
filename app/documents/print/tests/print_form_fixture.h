// A dossier made from the built seed for the print form's tests: the
// system folder (a copy of the seed, with its letterhead and frontispiece),
// a working folder, a PraticaDocument whose session and DATI and
// PROFESSIONISTA are open on it, scripted services on 05/11/2024, and the
// print logic of a kind over it.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <filesystem>
#include <memory>
#include <string>

#include "app/documents/print/print_form_logic.h"
#include "app/store/dossier_tables.h"
#include "app/store/pratica_document.h"
#include "app/testing/fake_app_services.h"
#include "app/testing/recording_pratica_window.h"
#include "engine/dataset/corvane_session.h"
#include "engine/dataset/corvane_table.h"
#include "engine/storage/tests/test_folder.h"
#include "engine_fixture.h"
#include "upgraded_dossier.h"

namespace arv {

class PrintFormTest : public corvane::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    namespace fs = std::filesystem;
    fs::create_directories(System());
    fs::create_directories(Temp());
    fs::copy(ARV_SEED_DIR, System(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    CopyUpgradedDossier(Work(), System(), Temp());
    Services.SetNow(QDateTime(QDate(2024, 11, 5), QTime(9, 15)));
    Doc = std::make_unique<PraticaDocument>(Window);
    Doc->OpenSession(QStringLiteral("PraticaForm1"), QString::fromStdString(Temp()));
    Doc->cArchivioPath = QString::fromStdString(Work());
    OpenDossierTable(*Doc->CorvaneTableDATI, Doc->CorvaneSessionPRATICA, Work(), "DATI", "", false);
    OpenDossierTable(*Doc->CorvaneTablePROFESSIONISTA, Doc->CorvaneSessionPRATICA, Work(), "PROFESSIONISTA", "",
                     false);
    Doc->CorvaneTableDATI->First();
    Doc->CorvaneTablePROFESSIONISTA->First();
  }
  void TearDown() override {
    Logic.reset();
    Doc.reset();
    EngineTest::TearDown();
  }

  std::string System() const { return Root / "system"; }
  std::string Temp() const { return Root / "temp"; }
  std::string Work() const { return Root / "work"; }
  QString WorkFile(const QString& Name) const { return QDir(QString::fromStdString(Work())).filePath(Name); }
  QString FrontispieceFile() const { return QString::fromStdString(System()) + QStringLiteral("/FRONTESPIZI/STANDARD.RTF"); }

  // The print logic of Code, shown.
  PrintFormLogic& Show(int Code) {
    Logic.reset();
    Logic = std::make_unique<PrintFormLogic>(Services, *Doc, QString::fromStdString(System()),
                                             QString::fromStdString(Temp()), Code);
    Logic->FormShow();
    return *Logic;
  }

  // Sets fields of a table of Folder's first record (appended when none).
  static void SetFirst(const std::string& Folder, const std::string& Name,
                       const std::vector<std::pair<std::string, std::string>>& Values) {
    corvane::TCorvaneTable table(nullptr);
    table.SetDatabaseName(Folder);
    table.SetTableName(Name);
    table.Open();
    table.First();
    if (table.Eof())
      table.Append();
    else
      table.Edit();
    for (const auto& [field, value] : Values) table.FieldByName(field)->SetAsString(value);
    table.Post();
  }
  // Sets fields of the GESTIONESTAMPE row Key of the dossier.
  void SetRow(int Key, const std::vector<std::pair<std::string, std::string>>& Values) {
    corvane::TCorvaneTable table(nullptr);
    table.SetDatabaseName(Work());
    table.SetTableName("GESTIONESTAMPE");
    table.Open();
    ASSERT_TRUE(table.FindKey({corvane::TVariant(int32_t(Key))})) << Key;
    table.Edit();
    for (const auto& [field, value] : Values) table.FieldByName(field)->SetAsString(value);
    table.Post();
  }
  // The office of the examples.
  void SetOffice() {
    SetFirst(System(), "INTESTAZIONE", {{"RAGIONESOCIALE", "Studio Verdi"}, {"ISEDELEG", "Via Garibaldi"},
                                        {"NCIVICOSEDELEG", "12"}, {"CAPSEDELEG", "24121"}, {"LSEDELEG", "Bergamo"},
                                        {"PSEDELEG", "BG"}, {"NUMTEL", "035 123456"}, {"FAX", "035 654321"},
                                        {"EMAIL", "studio@verdi.example"}});
  }
  // Writes Rtf as the system folder's frontispiece.
  void WriteFrontispiece(const QByteArray& Rtf) {
    QFile file(FrontispieceFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(Rtf);
  }
  QStringList WorkFiles(const QString& Mask) const {
    return QDir(QString::fromStdString(Work())).entryList({Mask}, QDir::Files, QDir::Name);
  }
  QStringList Opened() const {
    QStringList out;
    for (const FakeCall& call : Services.Calls())
      if (call.Name == QLatin1String("OpenFile")) out << call.Text;
    return out;
  }
  QStringList Messages() const { return Services.DialogTexts(); }

  corvane::TTestFolder Root;
  FakeAppServices Services;
  RecordingPraticaWindow Window;
  std::unique_ptr<PraticaDocument> Doc;
  std::unique_ptr<PrintFormLogic> Logic;
};

}  // namespace arv
