// The program's frame with the program's dossier window, offscreen: opening
// a .KQ7 made by the test creates a TPraticaForm, and its close question
// after a post saves, keeps or drops the changes with the frame's real save.
// With ARV_GRAB_DIR set the first test leaves its dossier file and a picture
// of the frame there, for a look at the program itself.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMenu>
#include <QTest>

#include "app/dossier/pratica_form.h"
#include "app/shell/frame_commands.h"
#include "app/shell/main_form.h"
#include "app/ui/dataset_table_model.h"
#include "app/testing/file_holder.h"
#include "app/ui/nav_bar.h"
#include "frame_fixture.h"
#include "model_texts.h"

namespace arv {
namespace {

class FrameDossierWindowTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    InstallAndLoad();
  }
  static TPraticaForm* FirstWindow(TMainForm& Form) {
    if (!QTest::qWaitFor([&] { return !Form.MdiArea()->subWindowList().isEmpty(); }, 10000)) return nullptr;
    return qobject_cast<TPraticaForm*>(Form.MdiArea()->subWindowList().at(0));
  }
  static QStringList Captions(const QMenu* Menu) {
    QStringList out;
    for (const QAction* action : Menu->actions())
      if (!action->isSeparator()) out << action->text();
    return out;
  }
  // Waits until Form holds Count dossier windows.
  static bool WindowsLeft(TMainForm& Form, int Count) {
    return QTest::qWaitFor([&] { return Form.MdiArea()->subWindowList().size() == Count; }, 5000);
  }
};

TEST_F(FrameDossierWindowTest, OpeningADossierCreatesThePraticaFormAndAnUnchangedOneClosesQuietly) {
  const QString path = MakeDossier(QStringLiteral("Condominio Aurora.KQ7"), 2);
  const QString grabs = qEnvironmentVariable("ARV_GRAB_DIR");
  if (!grabs.isEmpty()) QFile::copy(path, grabs + QStringLiteral("/Condominio Aurora.KQ7"));
  TMainForm form(*context, services, frame);
  form.SetDossierWindowMaker(MakePraticaForm);
  ASSERT_TRUE(form.Start({path}, false));
  TPraticaForm* window = FirstWindow(form);
  ASSERT_NE(window, nullptr);
  if (!grabs.isEmpty()) form.grab().save(grabs + QStringLiteral("/frame-dossier-window.png"));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Condominio Aurora"));
  EXPECT_EQ(context->nMdiChilds, 1);
  EXPECT_EQ(Captions(form.btnWindows()), QStringList{QStringLiteral("Condominio Aurora")});
  EXPECT_EQ(form.Logic().Windows().size(), 1u);
  EXPECT_EQ(window->dxNavBar1()->Groups().size(), 8);
  EXPECT_TRUE(window->dxNavBar1()->Group(QString::fromLatin1(kNavGroupSal1))->Expanded());
  EXPECT_EQ(window->GridModel(QStringLiteral("cxGridUNITADBTableView1"))->rowCount(), 2);
  EXPECT_EQ(form.ChildState().Dossier, static_cast<IDossierWindow*>(window));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !form.cxGroupBoxNASCONDI()->isVisible(); }, 5000));

  form.Logic().btnChiudiClick();
  EXPECT_TRUE(WindowsLeft(form, 0));
  EXPECT_EQ(context->nMdiChilds, 0);
  EXPECT_EQ(Captions(form.btnWindows()), QStringList());
  EXPECT_EQ(Messages(), QStringList());
  EXPECT_EQ(WorkingFolders(), QStringList());
  EXPECT_TRUE(form.close());
}

TEST_F(FrameDossierWindowTest, YesAtTheCloseQuestionSavesAndNoLeavesTheFileAsItWas) {
  const QString path = MakeDossier(QStringLiteral("Condominio Aurora.KQ7"), 1);
  const QByteArray before = Bytes(path);
  TMainForm form(*context, services, frame);
  form.SetDossierWindowMaker(MakePraticaForm);
  ASSERT_TRUE(form.Start({path}, false));
  TPraticaForm* window = FirstWindow(form);
  ASSERT_NE(window, nullptr);

  // No: the window goes, the file stays as it was.
  window->Document().CorvaneTableUNITA->Append();
  window->Document().CorvaneTableUNITA->FieldByName("DESCRIZIONE")->SetAsString("Box");
  window->Document().CorvaneTableUNITA->Post();
  services.QueueAnswer(ModalResult::No);
  form.Logic().btnChiudiClick();
  EXPECT_TRUE(WindowsLeft(form, 0));
  EXPECT_EQ(Messages(), QStringList{QStringLiteral("Salvare le modifiche a Condominio Aurora?")});
  EXPECT_EQ(Bytes(path), before);

  // Yes (the default): the frame saves, then the window goes.
  form.Logic().btnApriClick(OpenSender::btnMRUItem, path);
  window = FirstWindow(form);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GridModel(QStringLiteral("cxGridUNITADBTableView1"))->rowCount(), 1);
  window->Document().CorvaneTableUNITA->Append();
  window->Document().CorvaneTableUNITA->FieldByName("DESCRIZIONE")->SetAsString("Autorimessa");
  window->Document().CorvaneTableUNITA->Post();
  form.Logic().btnChiudiClick();
  EXPECT_TRUE(WindowsLeft(form, 0));
  EXPECT_NE(Bytes(path), before);
  EXPECT_EQ(context->nMdiChilds, 0);

  form.Logic().btnApriClick(OpenSender::btnMRUItem, path);
  window = FirstWindow(form);
  ASSERT_NE(window, nullptr);
  DatasetTableModel* units = window->GridModel(QStringLiteral("cxGridUNITADBTableView1"));
  ASSERT_EQ(units->rowCount(), 2);
  EXPECT_EQ(Texts(*units, QStringLiteral("DESCRIZIONE")), QStringList({"Autorimessa", "Unità 1"}));
  EXPECT_TRUE(form.close());
  EXPECT_EQ(WorkingFolders(), QStringList());
}

// Yes with a file of the working folder held by another program: the frame
// lists it and writes the rest; the window stays open and modified, and the
// next close asks again.
TEST_F(FrameDossierWindowTest, AFileLeftOutByTheSaveKeepsTheWindowOpen) {
  const QString path = MakeDossier(QStringLiteral("Villa Rosa.KQ7"));
  TMainForm form(*context, services, frame);
  form.SetDossierWindowMaker(MakePraticaForm);
  ASSERT_TRUE(form.Start({path}, false));
  TPraticaForm* window = FirstWindow(form);
  ASSERT_NE(window, nullptr);
  const QString document = window->Document().cArchivioPath + QStringLiteral("/relazione.pdf");
  {
    QFile file(document);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4");
  }
  window->Document().CorvaneTableUNITA->Append();
  window->Document().CorvaneTableUNITA->Post();
  {
    FileHolder holder(document, FileHolder::Flock);
    ASSERT_TRUE(holder.Held());
    services.QueueAnswer(ModalResult::Yes);
    form.Logic().btnChiudiClick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  ASSERT_EQ(form.MdiArea()->subWindowList().size(), 1);
  EXPECT_TRUE(window->Document().lPraticaModificata);
  EXPECT_EQ(context->nMdiChilds, 1);
  const QStringList shown = Messages();
  ASSERT_EQ(shown.size(), 2);
  EXPECT_EQ(shown[0], QStringLiteral("Salvare le modifiche a Villa Rosa?"));
  EXPECT_TRUE(shown[1].contains(QStringLiteral("- relazione.pdf"))) << shown[1].toStdString();

  // Now that nothing holds the file the save stores everything.
  services.QueueAnswer(ModalResult::Yes);
  form.Logic().btnChiudiClick();
  EXPECT_TRUE(WindowsLeft(form, 0));
  EXPECT_EQ(Messages().size(), 3);
  EXPECT_EQ(context->nMdiChilds, 0);
  EXPECT_TRUE(form.close());
  EXPECT_EQ(WorkingFolders(), QStringList());
}

}  // namespace
}  // namespace arv
