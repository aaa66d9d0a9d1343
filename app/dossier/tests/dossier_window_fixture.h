// Dossier windows over dossiers made from the built seed: a context with
// SystemPath and TempPath in a fresh folder, scripted services, a frame
// that records what its windows tell it and saves as scripted, and
// dossiers copied from one made and upgraded once per run.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QObject>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/store/app_context.h"
#include "app/store/frame_objects.h"
#include "app/store/pratica_document.h"
#include "app/testing/fake_app_services.h"
#include "app/ui/dossier_window.h"
#include "engine/dataset/corvane_session.h"
#include "engine/dataset/corvane_table.h"
#include "engine/storage/tests/test_folder.h"
#include "engine_fixture.h"
#include "upgraded_dossier.h"

namespace arv {

// How the frame's save of a window ends.
enum class SaveOutcome { Clean, FilesInUse, Throws };

// The frame as a window sees it: the count of open windows, the saves it
// is asked for (run as scripted) and the errors it is given to show.
class RecordingFrame : public FrameWindowEvents {
 public:
  explicit RecordingFrame(AppContext& Context) : context_(Context) {}

  void WindowCreated(IDossierWindow* Window) override {
    Created.push_back(Window);
    ++context_.nMdiChilds;
  }
  void WindowDestroyed(IDossierWindow* Window) override {
    Destroyed.push_back(Window);
    --context_.nMdiChilds;
  }
  void SaveWindow(IDossierWindow* Window) override { Save(Window, QStringLiteral("Salva")); }
  void SaveWindowAs(IDossierWindow* Window) override { Save(Window, QStringLiteral("Salva con nome")); }
  void ReportError(const std::exception& Error) override { Errors << QString::fromUtf8(Error.what()); }
  int FrameHeight() const override { return Height; }

  int Height = 0;  // 0: not told
  SaveOutcome Outcome = SaveOutcome::Clean;
  QStringList Saves, Errors;
  std::vector<IDossierWindow*> Created, Destroyed;

 private:
  void Save(IDossierWindow* Window, const QString& Kind) {
    Saves << Kind;
    context_.cFilesInUso.clear();
    switch (Outcome) {
      case SaveOutcome::Clean: Window->Document().lPraticaModificata = false; break;
      case SaveOutcome::FilesInUse: context_.cFilesInUso = QStringLiteral("- UNITA.DAT\r\n"); break;
      case SaveOutcome::Throws: throw std::runtime_error("Disco pieno");
    }
  }
  AppContext& context_;
};

class DossierWindowTest : public corvane::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    namespace fs = std::filesystem;
    fs::create_directories(System());
    fs::create_directories(Temp());
    fs::copy(ARV_SEED_DIR, System(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    Context.TempPath = QString::fromStdString(Temp());
    Context.SystemPath = QString::fromStdString(System());
  }

  std::string System() const { return Root / "system"; }
  std::string Temp() const { return Root / "temp"; }
  // A new upgraded dossier in TempPath/<Number>.
  QString NewDossier(int Number = 1) {
    const std::string folder = Temp() + "/" + std::to_string(Number);
    CopyUpgradedDossier(folder, System(), Temp());
    return QString::fromStdString(folder);
  }
  // Appends Rows to the table Name of Folder through the default session.
  static void Append(const QString& Folder, const std::string& Name,
                     const std::vector<std::map<std::string, std::string>>& Rows) {
    corvane::TCorvaneTable table(nullptr);
    table.SetDatabaseName(Folder.toStdString());
    table.SetTableName(Name);
    table.Open();
    for (const auto& row : Rows) {
      table.Append();
      for (const auto& [field, value] : row) table.FieldByName(field)->SetAsString(value);
      table.Post();
    }
  }
  // A post in UNITA of Doc: the dossier is modified.
  static void PostAUnit(PraticaDocument& Doc, const std::string& Description = "Alloggio") {
    Doc.CorvaneTableUNITA->Append();
    Doc.CorvaneTableUNITA->FieldByName("DESCRIZIONE")->SetAsString(Description);
    Doc.CorvaneTableUNITA->Post();
  }
  // Whether the working folder Folder is still there with its tables.
  static bool FolderKept(const QString& Folder) {
    return !QDir(Folder).entryList({QStringLiteral("*.DAT"), QStringLiteral("*.dat")}, QDir::Files).isEmpty();
  }
  QStringList WindowCaptions() const { return static_cast<RecordingWindowList*>(Context.WindowList())->Captions(); }
  // The message boxes shown, in order.
  QStringList Messages() const { return Services.DialogTexts(); }

  corvane::TTestFolder Root;
  AppContext Context;
  FakeAppServices Services;
  RecordingFrame Frame{Context};
};

}  // namespace arv
