// The import commands in the program's dossier window with recording
// importers: a command whose importer raises shows the error from its
// action and gives the data page's layout and the units' after-scroll
// handler back; the survey a command stores lands in the working folder.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>

#include "app/dossier/pratica_commands.h"
#include "app/store/message_boxes.h"
#include "app/ui/professionals_register.h"
#include "import_commands_fixture.h"
#include "open_window_fixture.h"

namespace arv {
namespace {

class ImportCommandsWindowTest : public OpenWindowTest {
 protected:
  void SetUp() override {
    SetDossierImportersMaker([this](AppContext&, IAppServices&, QWidget*) {
      auto made = std::make_unique<RecordingImporters>();
      importers = made.get();
      return std::unique_ptr<IDossierImporters>(std::move(made));
    });
    OpenWindowTest::SetUp();
    survey = QString::fromStdString(Root / "visura.pdf");
    QFile file(survey);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4");
  }
  void TearDown() override {
    OpenWindowTest::TearDown();
    SetDossierImportersMaker({});
  }
  QStringList Surveys() const {
    return QDir(form->Document().cArchivioPath).entryList({QStringLiteral("VISURA*")}, QDir::Files);
  }

  RecordingImporters* importers = nullptr;
  QString survey;
};

TEST_F(ImportCommandsWindowTest, AnImporterThatRaisesIsShownAsAnErrorAndTheWindowIsGivenBack) {
  ASSERT_NE(importers, nullptr);
  QWidget* layout = Child("dxLayoutControlDATI");
  ASSERT_NE(layout, nullptr);
  bool frozenDuring = false;
  importers->During = [&] { frozenDuring = !layout->updatesEnabled(); };
  importers->Throws = true;
  Services.QueueFile(survey);
  Child<QAction>("ActionImportaVisuraPDF")->trigger();
  EXPECT_TRUE(frozenDuring);
  EXPECT_TRUE(layout->updatesEnabled());
  EXPECT_TRUE(static_cast<bool>(form->Document().CorvaneTableUNITA->AfterScroll));
  EXPECT_EQ(Messages(), QStringList{WithFinalPeriod(QStringLiteral("Documento illeggibile"))});
  EXPECT_EQ(Surveys(), QStringList());

  importers->Throws = false;
  Services.QueueFile(survey);
  Child<QAction>("ActionImportaVisuraPDF")->trigger();
  EXPECT_EQ(Surveys(), QStringList{QStringLiteral("VISURA.PDF")});
  EXPECT_EQ(Messages().size(), 1);
}

TEST_F(ImportCommandsWindowTest, EveryImportActionIsEnabledWithItsImporter) {
  for (int code : ImportCommandsLogic::Codes())
    EXPECT_EQ(form->Commands().Actions().Enabled(code - 1), code != 25 || ProfessionalsRegisterAvailable()) << code;
}

}  // namespace
}  // namespace arv
