// A dossier as a dossier window has it: the shipped system folder copied
// from the seed, a dossier made by the program's own builders in a working
// folder beside it, and a PraticaDocument with its session and tables open.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/store/dossier_creation.h"
#include "app/store/pratica_document.h"
#include "app/testing/recording_pratica_window.h"
#include "engine/dataset/corvane_session.h"
#include "engine/dataset/corvane_table.h"
#include "engine/storage/tests/test_folder.h"
#include "engine_fixture.h"

namespace arv::interventions {

class SeededDossierTest : public corvane::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    namespace fs = std::filesystem;
    fs::create_directories(System());
    fs::create_directories(Temp());
    fs::create_directories(Dossier());
    fs::copy(ARV_SEED_DIR, System(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    CreateDossierDatabase(Dossier(), System(), Temp());
    Doc = std::make_unique<PraticaDocument>(Window);
    Doc->cArchivioPath = QString::fromStdString(Dossier());
    Doc->FormShow();
    Doc->OpenSession(QStringLiteral("PraticaForm1"), QString::fromStdString(Temp()));
    Doc->ApriTutto();
  }
  void TearDown() override {
    Doc.reset();
    EngineTest::TearDown();
  }

  std::string System() const { return Root / "system"; }
  std::string Temp() const { return Root / "temp"; }
  std::string Dossier() const { return Root / "temp/1"; }

  corvane::TTestFolder Root;
  RecordingPraticaWindow Window;
  std::unique_ptr<PraticaDocument> Doc;
};

}  // namespace arv::interventions
