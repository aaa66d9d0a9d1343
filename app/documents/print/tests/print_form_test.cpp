/*
 * Drives the print window and its logic through the widgets a user would touch, then checks the
 * row of print settings, the output path and the messages shown. Each test prepares data through
 * the fixture, builds a PrintFormLogic for one print kind and, where a window is needed, a
 * TStampaForm on top of it. The logic is declared before the form that uses it, so it is destroyed
 * after it. Two tests open no window: one runs the routines registered for sismabonus forms, the
 * other handles the frontispiece picture through the logic alone. Dialog answers are queued before
 * the call that asks for them.
 */
#include "app/documents/print/print_form.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "app/documents/print/report_routines.h"
#include "app/store/app_context.h"
#include "print_form_fixture.h"

namespace arv {
namespace {

// Saves a picture of Form as <kind>.png into $ARV_PRINT_FORM_PICTURES when set.
void MaybeGrab(QWidget& Form, int Code) {
  // Without the variable the form is not shown here and nothing is written. The folder has to
  // exist already, since saving creates none, and a failed save is ignored.
  const QString folder = qEnvironmentVariable("ARV_PRINT_FORM_PICTURES");
  if (folder.isEmpty()) return;
  Form.show();
  Form.grab().save(QDir(folder).filePath(QStringLiteral("print_form_%1.png").arg(Code)));
}

// What one print kind is expected to show. The lists are compared in full and in order, so a tab
// or output format too many fails just like a missing one. The C strings are read as UTF-8.
struct FormCase {
  int Code;
  const char* Title;
  QStringList Tabs;
  QStringList OutputKinds;
  const char* SalCaption;  // empty: no S.A.L. date
  const char* Button;
};

class PrintFormWidgets : public PrintFormTest, public testing::WithParamInterface<FormCase> {};

TEST_P(PrintFormWidgets, TheWindowShowsWhatTheKindAsksFor) {
  const FormCase& c = GetParam();
  SetOffice();
  PrintFormLogic logic(Services, *Doc, QString::fromStdString(System()), QString::fromStdString(Temp()), c.Code);
  TStampaForm form(logic, Services, nullptr);
  MaybeGrab(form, c.Code);
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8(c.Title));
  QStringList tabs;
  for (int i = 0; i < form.PageControl()->count(); ++i) tabs << form.PageControl()->tabText(i);
  EXPECT_EQ(tabs, c.Tabs);
  QStringList kinds;
  for (int i = 0; i < form.OutputKindCombo()->count(); ++i) kinds << form.OutputKindCombo()->itemText(i);
  EXPECT_EQ(kinds, c.OutputKinds);
  EXPECT_EQ(form.StampaButton()->text(), QString::fromUtf8(c.Button));
  // A kind without an S.A.L. date may have no label at all; a null QString and an empty caption
  // compare as equal.
  EXPECT_EQ(form.SalDateLabel() ? form.SalDateLabel()->text() : QString(), QString::fromUtf8(c.SalCaption));
  // The letterhead editors show the row filled from the office.
  auto* intesta = form.findChild<QLineEdit*>(QStringLiteral("cxDBTextEditINTESTA2"));
  ASSERT_NE(intesta, nullptr);
  EXPECT_EQ(intesta->text(), QStringLiteral("Via Garibaldi n. 12"));
}

// The order counts, because the combo box is compared entry by entry; kind 9 takes the first two
// with mid(0, 2), which leaves out EXCEL.
const QStringList kAllKinds = {QStringLiteral("Stampa in formato PDF"), QStringLiteral("Stampa in formato WORD"),
                               QStringLiteral("Stampa in formato EXCEL")};
INSTANTIATE_TEST_SUITE_P(
    Kinds, PrintFormWidgets,
    testing::Values(FormCase{11, "Stampa Quadro economico preventivo",
                             {QStringLiteral("Opzioni di stampa"), QStringLiteral("Immagine del frontespizio")},
                             kAllKinds, "", "Stampa"},
                    FormCase{9, "Stampa Fascicolo degli allegati", {QStringLiteral("Opzioni di stampa")},
                             kAllKinds.mid(0, 2), "", "Stampa"},
                    FormCase{26, "Emissione S.A.L. n. 2",
                             {QStringLiteral("Opzioni"), QStringLiteral("Immagine del frontespizio")}, kAllKinds,
                             "Data di emissione S.A.L. numero 2:", "Emetti"}));

TEST_F(PrintFormTest, ChoosingWordAndPrintingWritesTheRtfAndClosesTheForm) {
  SetRow(11, {{"FRONTESPIZIO", "false"}});
  AppContext context;
  PrintFormLogic logic(Services, *Doc, QString::fromStdString(System()), QString::fromStdString(Temp()), 11);
  TStampaForm form(logic, Services, nullptr, nullptr, &context);
  // The form has to be visible first, otherwise the later check that it has closed would pass
  // without a print.
  form.show();
  form.OutputKindCombo()->setCurrentIndex(1);
  auto* titolo = form.findChild<QLineEdit*>(QStringLiteral("cxDBTextEditTITOLO2"));
  titolo->setText(QStringLiteral("Villa Rossi"));
  // setText does not emit textEdited, which Qt sends only for edits by the user, so the signal is
  // sent by hand.
  emit titolo->textEdited(titolo->text());
  form.StampaButton()->click();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(logic.cPathFileOutput, WorkFile(QStringLiteral("2024.11.05.Quadro economico preventivo.RTF")));
  // The row keeps the choices.
  Show(11);
  // The second entry of the list, index 1, is stored as 2. Both values are read through the
  // fixture's Logic, not through the local one that the form worked on.
  EXPECT_EQ(Logic->CorvaneTableGESTIONESTAMPE().FieldByName("TIPOSTAMPA")->AsInteger(), 2);
  EXPECT_EQ(Logic->CorvaneTableGESTIONESTAMPE().FieldByName("TITOLO2")->AsString(), "Villa Rossi");
}

TEST_F(PrintFormTest, UntickingTheAttachmentIdClearsAndDisablesEveryPage) {
  SetRow(9, {{"STAMPAIDALLEGATO", "true"}, {"STAMPAIDALLEGATOEVERYPAGE", "true"}});
  PrintFormLogic logic(Services, *Doc, QString::fromStdString(System()), QString::fromStdString(Temp()), 9);
  TStampaForm form(logic, Services, nullptr);
  form.show();
  auto* id = form.findChild<QCheckBox*>(QStringLiteral("cxDBCheckBoxSTAMPAIDALLEGATO"));
  auto* every = form.findChild<QCheckBox*>(QStringLiteral("cxDBCheckBoxSTAMPAIDALLEGATOEVERYPAGE"));
  ASSERT_NE(id, nullptr);
  ASSERT_NE(every, nullptr);
  EXPECT_EQ(id->text(), QStringLiteral("Stampa identificativo allegati"));
  EXPECT_EQ(every->text(), QStringLiteral("Stampa identificativo allegati su ogni pagina"));
  EXPECT_TRUE(every->isChecked());
  EXPECT_TRUE(every->isEnabled());
  id->click();
  EXPECT_FALSE(every->isChecked());
  EXPECT_FALSE(every->isEnabled());
  corvane::TCorvaneTable& row = logic.CorvaneTableGESTIONESTAMPE();
  EXPECT_FALSE(row.FieldByName("STAMPAIDALLEGATO")->AsBoolean());
  EXPECT_FALSE(row.FieldByName("STAMPAIDALLEGATOEVERYPAGE")->AsBoolean());
  // Ticking the box again only frees the dependent one; its own tick was cleared and does not come
  // back.
  id->click();
  EXPECT_TRUE(every->isEnabled());
  EXPECT_FALSE(every->isChecked());
}

TEST_F(PrintFormTest, AFailedPrintKeepsTheFormOpenWithStampaDisabled) {
  // Asserting the removal proves that the file was there, so the print meets a missing
  // frontispiece while the row asks for one.
  ASSERT_TRUE(QFile::remove(FrontispieceFile()));
  SetRow(11, {{"FRONTESPIZIO", "true"}});
  PrintFormLogic logic(Services, *Doc, QString::fromStdString(System()), QString::fromStdString(Temp()), 11);
  TStampaForm form(logic, Services, nullptr);
  form.show();
  form.StampaButton()->click();
  EXPECT_TRUE(form.isVisible());
  EXPECT_FALSE(form.StampaButton()->isEnabled());
  EXPECT_EQ(Messages().size(), 1);
}

}  // namespace
}  // namespace arv

namespace arv {
namespace {

TEST_F(PrintFormTest, SismabonusFormsRunTheirRoutineWithoutAWindow) {
  AppContext context;
  context.SystemPath = QString::fromStdString(System());
  context.TempPath = QString::fromStdString(Temp());
  std::vector<int> ran;
  // The lambda refers to a local vector and to the fixture, so it must not stay registered after
  // the test; the empty functions registered further down replace it in time.
  RegisterSismabonusRoutine(2, [&ran, this](PrintFormLogic& Form, const ReportArgs&) {
    ran.push_back(2);
    Form.cPathFileOutput = WorkFile(QStringLiteral("Sal.pdf"));
  });
  RegisterSismabonusRoutine(3, [](PrintFormLogic&, const ReportArgs&) { throw std::runtime_error("Modulo assente"); });
  // A routine's result is the path it leaves in cPathFileOutput. Kind 3 throws, and kinds 1 and 5
  // are given no routine here: all three answer an empty path, but only the exception leads to a
  // message, with a full stop added to its text.
  EXPECT_EQ(PrintSismabonusForm(context, Services, *Doc, 2), WorkFile(QStringLiteral("Sal.pdf")));
  EXPECT_EQ(PrintSismabonusForm(context, Services, *Doc, 3), QString());
  EXPECT_EQ(PrintSismabonusForm(context, Services, *Doc, 1), QString());
  EXPECT_EQ(PrintSismabonusForm(context, Services, *Doc, 5), QString());
  RegisterSismabonusRoutine(2, {});
  RegisterSismabonusRoutine(3, {});
  EXPECT_EQ(ran, std::vector<int>{2});
  EXPECT_EQ(Messages(), QStringList{QStringLiteral("Modulo assente.")});
}

}  // namespace
}  // namespace arv

namespace arv {
namespace {

TEST_F(PrintFormTest, TheFrontispiecePictureIsLoadedAndDeletedAfterTheQuestion) {
  const QString file = QString::fromStdString(Temp()) + QStringLiteral("/facciata.PNG");
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(Qt::gray);
  ASSERT_TRUE(image.save(file, "PNG"));
  Show(11);
  EXPECT_FALSE(Logic->HasPicture());
  Logic->DeletePicture();  // nothing to delete: no question
  EXPECT_TRUE(Messages().isEmpty());
  Services.QueueFile(file);
  Logic->AddPicture();
  ASSERT_TRUE(Logic->HasPicture());
  QImage stored;
  // Decoding the stored bytes and comparing the size keeps the check independent of how the
  // picture is encoded.
  ASSERT_TRUE(stored.loadFromData(Logic->PictureBytes()));
  EXPECT_EQ(stored.size(), QSize(40, 30));
  Services.QueueAnswer(ModalResult::No);
  Logic->DeletePicture();
  EXPECT_TRUE(Logic->HasPicture());
  Services.QueueAnswer(ModalResult::Yes);
  Logic->DeletePicture();
  EXPECT_FALSE(Logic->HasPicture());
  // Three calls but two questions, since the first call found no picture.
  EXPECT_EQ(Messages(), QStringList(2, QStringLiteral("Eliminare l'immagine del frontespizio?")));
  // Neither adding, refusing nor deleting may leave the record open for editing.
  EXPECT_EQ(Logic->CorvaneTableDATI().State(), corvane::dsBrowse);
}

}  // namespace
}  // namespace arv
