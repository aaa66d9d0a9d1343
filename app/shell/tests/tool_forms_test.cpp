// The settings dialog, the municipalities window and the fee calculator
// through their widgets, offscreen. With ARV_GRAB_DIR set the tests also
// write pictures of the windows there.
#include <QCheckBox>
#include <QAbstractItemView>
#include <QBuffer>
#include <QImage>
#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include "app/shell/comuni_table_form.h"
#include "app/shell/frame_menus.h"
#include "app/shell/main_form.h"
#include "app/shell/tool_windows.h"
#include "app/shell/fee_calculator_form.h"
#include "app/shell/settings_form.h"
#include "app/store/document_services.h"
#include "app/store/field_display_texts.h"
#include "app/testing/modal_waiter.h"
#include "app/testing/recording_pratica_window.h"
#include "app/store/pratica_document.h"
#include "app/ui/document_services_maker.h"
#include "app/ui/grid_helpers.h"
#include "app/ui/skin.h"
#include "engine/dataset/corvane_table.h"
#include "frame_fixture.h"

namespace arv {
namespace {

// Does nothing while the variable is unset or empty. The folder has to exist already, because
// saving a picture does not create it, and a failed save does not fail the test.
void Grab(QWidget& Widget, const QString& Name) {
  const QString folder = qEnvironmentVariable("ARV_GRAB_DIR");
  if (!folder.isEmpty()) Widget.grab().save(folder + u'/' + Name + QStringLiteral(".png"));
}

class ToolFormsTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    Install();
    Start();
  }
  // The window is activated because the tests type into it and move the focus, and leaving a field
  // is what makes many of the forms act. A failed assertion here ends only this function; the test
  // itself goes on.
  static void Show(QWidget& Widget) {
    Widget.show();
    Widget.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Widget));
  }
  static QStringList Labels(QWidget& Widget) {
    QStringList out;
    for (const QLabel* label : Widget.findChildren<QLabel*>()) out << label->text();
    return out;
  }
  DocumentServicesStandIn documents{services};
};

// Follows a town from typing to file: the name is typed with real key events, leaving the box
// looks it up, the province and the postal code are filled in, and the row is posted. The editors
// are found by object names that equal their fields' names.
TEST_F(ToolFormsTest, SettingsLeavingTheTownFillsProvinceAndPostalCode) {
  TImpostazioniForm form(*context, services, documents, nullptr);
  Show(form);
  QStringList tabs;
  for (int i = 0; i < form.Pages()->count(); ++i) tabs << form.Pages()->tabText(i);
  EXPECT_EQ(tabs, QStringList({QStringLiteral("Intestazione studio"), QStringLiteral("Logo dello studio"),
                               QStringLiteral("Altre preferenze")}));
  for (const char* label : {"Ragione sociale:", "Sede studio in:", "C.A.P.:", "Titolare trattamento dati personali:",
                            "Frequenza aggiornamento del programma:", "(valori consentiti da 0 a 4)"})
    EXPECT_TRUE(Labels(form).contains(QString::fromUtf8(label))) << label;
  auto* town = form.findChild<QComboBox*>(QStringLiteral("LSEDELEG"));
  auto* ragione = form.findChild<QLineEdit*>(QStringLiteral("RAGIONESOCIALE"));
  ASSERT_NE(town, nullptr);
  // The box offers the whole table of municipalities, so a small count would mean that the list
  // was not loaded.
  EXPECT_GT(town->count(), 7000);
  ragione->setFocus();
  QTest::keyClicks(ragione, QStringLiteral("Studio Tecnico Rossi"));
  town->setFocus();
  QTest::keyClicks(town, QStringLiteral("ROMA"));
  // The completer's list offers the town; choosing it closes the list.
  QAbstractItemView* offered = town->completer()->popup();
  ASSERT_TRUE(offered->isVisible());
  EXPECT_EQ(offered->model()->index(0, 0).data().toString(), QStringLiteral("ROMA"));
  // The open list is a popup that takes the keyboard. Escape shuts it and leaves the typed ROMA in
  // the box, so that the next line can really move the focus away.
  QTest::keyClick(offered, Qt::Key_Escape);
  ragione->setFocus();
  // Lets work queued by leaving the box run before the results are read.
  QApplication::processEvents();
  EXPECT_EQ(form.findChild<QLineEdit*>(QStringLiteral("PSEDELEG"))->text(), QStringLiteral("RM"));
  EXPECT_EQ(form.findChild<QLineEdit*>(QStringLiteral("CAPSEDELEG"))->text(), QStringLiteral("00118"));
  // Posted at once: the file already holds them.
  auto intestazione = SystemTable("INTESTAZIONE");
  EXPECT_EQ(intestazione->FieldByName("RAGIONESOCIALE")->AsString(), "Studio Tecnico Rossi");
  EXPECT_EQ(intestazione->FieldByName("PSEDELEG")->AsString(), "RM");
  EXPECT_EQ(intestazione->FieldByName("CAPSEDELEG")->AsString(), "00118");
  // The test's own table on INTESTAZIONE is given up before the logic writes the logo into the
  // same table.
  intestazione.reset();
  // A logo inserted shows on its page.
  QImage logo(200, 80, QImage::Format_RGB32);
  logo.fill(QColor(0x1F, 0x4E, 0x8C));
  const QString png = Files() + QStringLiteral("/logo.png");
  ASSERT_TRUE(logo.save(png, "PNG"));
  ASSERT_TRUE(form.Logic().InsertPicture(png));
  // The picture was inserted through the logic and not through a button of the form, so the form
  // has to be told to show it.
  form.RefreshPicture();
  EXPECT_FALSE(form.findChild<QLabel*>(QStringLiteral("cxDBImageFIGURA"))->pixmap().isNull());
  for (int i = 0; i < form.Pages()->count(); ++i) {
    form.Pages()->setCurrentIndex(i);
    Grab(form, QStringLiteral("settings-%1").arg(i + 1));
  }
  form.findChild<QPushButton*>(QStringLiteral("btnChiudi"))->click();
  EXPECT_FALSE(form.isVisible());
}

TEST_F(ToolFormsTest, MunicipalitiesSearchSelectsTheFoundRowAlone) {
  TTabellaComuniForm form(*context, services);
  Show(form);
  QTest::keyClicks(form.SearchBox(), QStringLiteral("san g"));
  const int row = form.Grid()->currentIndex().row();
  // An invalid index has row -1, so this stops the test when the search found nothing.
  ASSERT_GE(row, 0);
  const QString found = form.Grid()->model()->index(row, 1).data().toString();
  EXPECT_TRUE(found.startsWith(QStringLiteral("SAN G"))) << found.toStdString();
  // Moving the current row must also drop the earlier selection: exactly one row may be selected,
  // the one found. The search was typed in lower case and still finds the upper-case name.
  EXPECT_EQ(SelectedRows(*form.Grid()->selectionModel()), QList<int>{row});
  EXPECT_TRUE(form.Grid()->isColumnHidden(form.Logic().Model().ColumnOf(QStringLiteral("SOPPRESSO"))));
  Grab(form, QStringLiteral("comuni"));
  form.SearchBox()->clear();
  // An empty search goes back to the first row instead of staying on the last match.
  EXPECT_EQ(form.Grid()->currentIndex().row(), 0);
}

TEST_F(ToolFormsTest, FeeCalculatorComputesFromItsEditors) {
  TCalcolaCompensiForm form(*context, services, documents, nullptr);
  Show(form);
  auto* eco = qobject_cast<QCheckBox*>(form.Editor(QStringLiteral("ECOBONUS")));
  QWidget* nuove = form.Editor(QStringLiteral("NUOVEEDILI"));
  ASSERT_NE(eco, nullptr);
  // The amount can be edited only once its bonus is ticked. Ticking ECOBONUS opens NUOVEEDILI and
  // leaves NUOVESTRU closed.
  EXPECT_FALSE(nuove->isEnabled());
  eco->click();
  EXPECT_TRUE(nuove->isEnabled());
  EXPECT_FALSE(form.Editor(QStringLiteral("NUOVESTRU"))->isEnabled());
  nuove->setFocus();
  QTest::keyClicks(nuove, QStringLiteral("80000"));
  // Moving the focus away makes the editor hand its 80000 over before the calculation starts.
  form.Editor(QStringLiteral("SPESEPERC"))->setFocus();
  // Queued before the click, because a question asked during the calculation is answered before
  // click() returns.
  services.QueueAnswer(ModalResult::No);
  form.findChild<QPushButton*>(QStringLiteral("btnCalcola"))->click();
  const double total = form.Logic().Compensi().FieldByName("TOTALE")->AsFloat();
  EXPECT_GT(total, 0);
  // The expected text is built from the computed total, so this checks the editor's format (euro
  // sign, Italian separators, two decimals) and not the amount itself.
  EXPECT_EQ(qobject_cast<QLineEdit*>(form.Editor(QStringLiteral("TOTALE")))->text(),
            QStringLiteral("€ ") + QString::fromStdString(FormatItalianNumber(total, 2)));
  EXPECT_EQ(form.Grid()->model()->rowCount(), 17);
  Grab(form, QStringLiteral("compensi"));
}

// The frame's "Strumenti" items open the windows; the settings dialog's
// closing applies the skin to the whole program.
class FrameToolItemsTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    // Only installs and loads: the main form of each test does the starting itself.
    InstallAndLoad();
  }
};

TEST_F(FrameToolItemsTest, UntickingTheSkinInTheSettingsRemovesItFromTheProgram) {
  TMainForm form(*context, services, frame);
  ASSERT_TRUE(form.Start({}, false));
  ASSERT_TRUE(context->UseSkins);
  const QPalette skinned = SkinPalette(context->Skin.SkinName);
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), skinned.color(QPalette::Window));
  bool opened = false;
  // Has to be set up before the item is triggered, because trigger() returns only after the dialog
  // has been closed, and nothing else would close it.
  OnModal<TImpostazioniForm>([&](TImpostazioniForm& Settings) {
    opened = true;
    Settings.Pages()->setCurrentIndex(2);
    Settings.findChild<QCheckBox*>(QStringLiteral("cxDBCheckBoxUSESKIN"))->click();
    Settings.findChild<QPushButton*>(QStringLiteral("btnChiudi"))->click();
  });
  form.Menus()->Item(QStringLiteral("btnImpostazioni"))->trigger();
  ASSERT_TRUE(opened);
  EXPECT_FALSE(context->UseSkins);
  // Compared with the palette taken before the dialog opened; the colour must differ in the
  // application's palette and not just in the dialog's.
  EXPECT_NE(QApplication::palette().color(QPalette::Window), skinned.color(QPalette::Window));
  EXPECT_FALSE(SystemTable("IMPOSTAZIONI")->FieldByName("USESKIN")->AsBoolean());
  // The other two items open their windows.
  for (const char* item : {"btnComuni", "btnCalcolaCompensiExt"}) {
    QString title;
    OnModal<QDialog>([&](QDialog& Window) {
      // The title is copied because the window may be gone once trigger() returns. It stays empty
      // when no window opened, which is what the check looks for.
      title = Window.windowTitle();
      Window.reject();
    });
    form.Menus()->Item(QLatin1String(item))->trigger();
    EXPECT_FALSE(title.isEmpty()) << item;
  }
  // The palette belongs to the application and outlives this test, so the skin is put back for the
  // tests that follow.
  context->UseSkins = true;
  ApplySkin(*context);
}

TEST_F(FrameToolItemsTest, TheLogoIsShownInAPictureWindow) {
  QImage image(120, 60, QImage::Format_RGB32);
  image.fill(QColor(0x20, 0x60, 0xA0));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(image.save(&buffer, "PNG"));
  FrameDocumentServices viewer(services, nullptr);
  QSize shown;
  OnModal<QDialog>([&](QDialog& Window) {
    // Without a label the size stays invalid and the comparison below fails. Equal sizes mean that
    // the picture is shown unscaled.
    if (auto* label = Window.findChild<QLabel*>()) shown = label->pixmap().size();
    Grab(Window, QStringLiteral("picture-viewer"));
    Window.reject();
  });
  viewer.ShowPicture(png);
  EXPECT_EQ(shown, image.size());
  // Without installed services the frame's object also records the picture itself, unlike when it
  // passes the call on.
  ASSERT_EQ(viewer.ShownPictures.size(), 1u);
}

// Logs the calls it gets.
class LoggingDocumentServices : public DocumentServicesStandIn {
 public:
  // Keeps a reference to the list, so the list has to outlive the object. The overrides do not
  // call the base class, so nothing is recorded there.
  LoggingDocumentServices(IAppServices& Services, QStringList& Log) : DocumentServicesStandIn(Services), log_(Log) {}
  void EditBaseText(const QString& FileName) override { log_ << "EditBaseText " + FileName; }
  void PrintFeesReport(PraticaDocument*, bool, bool, QString& FileName, int Units) override {
    log_ << QStringLiteral("PrintFeesReport %1").arg(Units);
    FileName = QStringLiteral("/t/compensi.pdf");
  }
  void ShowPicture(const QByteArray&) override { log_ << "ShowPicture"; }
  // Differs from the next overload only in the type of its last argument. The two log different
  // words, so a call passed on to the wrong one shows in the log.
  void ShowPrintForm(PraticaDocument&, SalEmission Kind) override {
    log_ << QStringLiteral("Emission %1").arg(static_cast<int>(Kind));
  }
  QString ShowPrintForm(PraticaDocument&, int nIDStampa) override {
    log_ << QStringLiteral("ShowPrintForm %1").arg(nIDStampa);
    return QStringLiteral("/t/stampa.pdf");
  }
  QString PrintSismabonusForm(PraticaDocument&, int Type) override {
    log_ << QStringLiteral("PrintSismabonusForm %1").arg(Type);
    return QStringLiteral("/t/sisma.pdf");
  }
  void ComposeBaseText(PraticaDocument&, const QString& BaseText) override { log_ << "ComposeBaseText " + BaseText; }

 private:
  QStringList& log_;
};

// Each call is made with a value of its own, so the log proves both the arguments and the order,
// and the returned paths prove that results come back through the frame's object.
TEST_F(ToolFormsTest, TheFramesDocumentServicesHandEveryCallToTheInstalledOnes) {
  QStringList log;
  FrameDocumentServices frame(services, nullptr, std::make_unique<LoggingDocumentServices>(services, log));
  RecordingPraticaWindow window;
  PraticaDocument doc(window);
  QString fees;
  frame.EditBaseText(QStringLiteral("/t/Lettera.RTF"));
  frame.PrintFeesReport(&doc, true, false, fees, 3);
  frame.ShowPrintForm(doc, SalEmission::Sal2);
  EXPECT_EQ(frame.ShowPrintForm(doc, 7), QStringLiteral("/t/stampa.pdf"));
  EXPECT_EQ(frame.PrintSismabonusForm(doc, 2), QStringLiteral("/t/sisma.pdf"));
  frame.ComposeBaseText(doc, QStringLiteral("/t/Base.RTF"));
  frame.ShowPicture(QByteArray("no picture"));
  EXPECT_EQ(fees, QStringLiteral("/t/compensi.pdf"));
  EXPECT_EQ(log, (QStringList{"EditBaseText /t/Lettera.RTF", "PrintFeesReport 3", "Emission 2", "ShowPrintForm 7",
                              "PrintSismabonusForm 2", "ComposeBaseText /t/Base.RTF", "ShowPicture"}));
  // The frame's own records stay empty: with services installed it passes the calls on and does
  // not show or record anything itself.
  EXPECT_TRUE(frame.ShownPictures.empty());
  EXPECT_TRUE(frame.EditedBaseTexts.empty());
}

TEST_F(ToolFormsTest, DocumentServicesComeFromTheInstalledMakerElseAreTheStandIn) {
  AppContext context;
  QStringList log;
  EXPECT_FALSE(DocumentServicesMakerSet());
  EXPECT_NE(dynamic_cast<DocumentServicesStandIn*>(MakeDocumentServices(context, services, nullptr).get()), nullptr);
  SetDocumentServicesMaker([&log](AppContext&, IAppServices& Services, QWidget*) {
    return std::unique_ptr<IDocumentServices>(new LoggingDocumentServices(Services, log));
  });
  EXPECT_TRUE(DocumentServicesMakerSet());
  RecordingPraticaWindow window;
  PraticaDocument doc(window);
  // The services live only until the end of this statement; what they did remains in the log.
  MakeDocumentServices(context, services, nullptr)->ShowPrintForm(doc, 11);
  SetDocumentServicesMaker({});
  EXPECT_FALSE(DocumentServicesMakerSet());
  EXPECT_EQ(log, QStringList{"ShowPrintForm 11"});
}

}  // namespace
}  // namespace arv
