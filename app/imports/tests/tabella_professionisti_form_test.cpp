// The register window through its widgets, offscreen. With ARV_GRAB_DIR set
// the cases leave a picture of the window there.
#include "app/imports/tabella_professionisti_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include "memory_dataset.h"
#include "register_fixture.h"

namespace arv {
namespace {

// The context gets plain pointers to both members, so they must outlive each form built over that
// context. They do, because the forms are locals of the test bodies. Both open the same COMUNI
// table, as two separate table objects with their own current record.
class RegisterFormTest : public RegisterTest {
 protected:
  void SetUp() override {
    RegisterTest::SetUp();
    comuni_.SetDatabaseName(System());
    comuni_.SetTableName("COMUNI");
    comuni_.Open();
    lookup_.SetDatabaseName(System());
    lookup_.SetTableName("COMUNI");
    lookup_.Open();
    Context.CorvaneTableCOMUNI = &comuni_;
    Context.CorvaneTableCOMUNIFORLOOKUP = &lookup_;
  }
  // The pointers are cleared while comuni_ and lookup_ still exist. gtest destroys the fixture's
  // members only after TearDown, so the context is not left pointing at destroyed tables.
  void TearDown() override {
    Context.CorvaneTableCOMUNI = Context.CorvaneTableCOMUNIFORLOOKUP = nullptr;
    RegisterTest::TearDown();
  }
  // The result of save() is dropped: a folder that does not exist costs the picture but does not
  // fail the case.
  static void Grab(QWidget& Window, const char* Name) {
    const QString folder = qEnvironmentVariable("ARV_GRAB_DIR");
    if (!folder.isEmpty()) Window.grab().save(folder + u'/' + QLatin1String(Name) + QStringLiteral(".png"));
  }
  // A separator shows as "|", so comparing the list checks where the separators stand as well as
  // the texts and their order.
  static QStringList Texts(const QList<QAction*>& Actions) {
    QStringList out;
    for (const QAction* a : Actions) out << (a->isSeparator() ? QStringLiteral("|") : a->text());
    return out;
  }
  static int VisibleColumns(QTableView* Grid) {
    int shown = 0;
    for (int c = 0; c < Grid->model()->columnCount(); ++c) shown += Grid->isColumnHidden(c) ? 0 : 1;
    return shown;
  }
  // Leaves Editor by moving the focus on, as the user's Tab does.
  static void Leave(QWidget* Editor) {
    // Tab moves the focus away from the widget that has it, so Editor must take it first. The
    // pending events run before returning, so that a caller can read the fields straight away.
    Editor->setFocus();
    QTest::keyClick(Editor, Qt::Key_Tab);
    QCoreApplication::processEvents();
  }

  corvane::TCorvaneTable comuni_{nullptr}, lookup_{nullptr};
};

// The null third argument opens the window for editing. The two cases below pass a target data set
// and get a picker instead.
TEST_F(RegisterFormTest, EditingShowsThePopupTheTabsAndTheDetailWithRecords) {
  TTabellaProfessionistiForm form(Context, Services, nullptr);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(form.windowTitle(), "Tabella professionisti");
  EXPECT_EQ(form.CloseButton()->text(), "Chiudi");
  EXPECT_FALSE(form.OkButton()->isVisible());
  ASSERT_NE(form.Popup(), nullptr);
  EXPECT_EQ(Texts(form.Popup()->actions()),
            (QStringList{"Appendi", "Elimina", "|", "Importa da KEVO Studio Tecnico ..."}));
  QStringList tabs;
  for (int i = 0; i < form.Detail()->count(); ++i) tabs << form.Detail()->tabText(i);
  EXPECT_EQ(tabs, (QStringList{"Dati anagrafici", "Dati professionista", "Contatti e recapiti"}));
  // Fill() is not called here; the detail stays hidden until the append below gives it a record to
  // show.
  EXPECT_FALSE(form.Detail()->isVisible());

  // Action 0 is "Appendi", as the list compared above shows. The new record starts with
  // kNewProfessional as its name.
  form.Popup()->actions().at(0)->trigger();
  EXPECT_TRUE(form.Detail()->isVisible());
  EXPECT_EQ(VisibleColumns(form.Grid()), 1);
  const int column = form.Logic().Model().DescriptionColumn();
  EXPECT_EQ(form.Grid()->model()->headerData(column, Qt::Horizontal).toString(), "Descrizione");
  // The editors are found by object name, which is the name of the field they edit, so a changed
  // object name makes this lookup return null.
  auto* cognome = form.findChild<QLineEdit*>(QStringLiteral("COGNOME-RAGSOC"));
  ASSERT_NE(cognome, nullptr);
  EXPECT_EQ(cognome->text(), kNewProfessional);

  // The editors write their fields; a town fills its province.
  cognome->setFocus();
  // The editor already holds the text kNewProfessional. Selecting it all makes the typed "Gialli"
  // replace it rather than join it.
  cognome->selectAll();
  QTest::keyClicks(cognome, QStringLiteral("Gialli"));
  Leave(cognome);
  auto* nome = form.findChild<QLineEdit*>(QStringLiteral("NOME"));
  nome->setFocus();
  QTest::keyClicks(nome, QStringLiteral("Marta"));
  Leave(nome);
  auto* town = form.findChild<QComboBox*>(QStringLiteral("LDINAS"));
  ASSERT_NE(town, nullptr);
  EXPECT_GT(town->count(), 1000);
  town->setFocus();
  // Nobody types a province: "RM" in PDINAS, checked below, has to come from the town once the
  // focus has left its editor.
  town->setEditText(QStringLiteral("ROMA"));
  Leave(town);
  auto* sesso = form.findChild<QComboBox*>(QStringLiteral("SESSO"));
  ASSERT_NE(sesso, nullptr);
  EXPECT_EQ(sesso->count(), 3);
  corvane::TCorvaneTable& table = form.Logic().Professionisti();
  EXPECT_EQ(table.FieldByName("COGNOME-RAGSOC")->AsString(), "Gialli");
  EXPECT_EQ(table.FieldByName("NOME")->AsString(), "Marta");
  EXPECT_EQ(table.FieldByName("PDINAS")->AsString(), "RM");
  form.Detail()->setCurrentIndex(1);
  Grab(form, "tabella_professionisti_editing");
  form.Detail()->setCurrentIndex(0);
  Grab(form, "tabella_professionisti_anagrafici");

  // Closing ends the edit and keeps it. The result is Rejected, yet the table is back in dsBrowse
  // and the record is stored, so in the editing window Rejected does not mean that changes were
  // dropped.
  form.CloseButton()->click();
  EXPECT_EQ(form.result(), QDialog::Rejected);
  EXPECT_EQ(table.State(), corvane::dsBrowse);
  // Reading through OpenRegister() rather than the form's own table checks what was stored, not
  // what the form still holds.
  auto stored = OpenRegister();
  stored->First();
  EXPECT_EQ(stored->FieldByName("COGNOME-RAGSOC")->AsString(), "Gialli");
  EXPECT_EQ(stored->FieldByName("PDINAS")->AsString(), "RM");
  EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(RegisterFormTest, PickerHasOkAndAnnullaNoPopupNoDetailAndADoubleClickPicks) {
  Fill();
  corvane::TMemoryDataSet target;
  // The target names its columns as the register does. It starts without records, so picking
  // raises no question and adds exactly one.
  target.AddColumn("COGNOME-RAGSOC", corvane::ftString, 60);
  target.AddColumn("NOME", corvane::ftString, 60);
  target.Open();
  TTabellaProfessionistiForm form(Context, Services, &target);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(form.CloseButton()->text(), "Annulla");
  EXPECT_TRUE(form.OkButton()->isVisible());
  EXPECT_EQ(form.Popup(), nullptr);
  EXPECT_NE(form.Grid()->contextMenuPolicy(), Qt::CustomContextMenu);
  EXPECT_FALSE(form.Detail()->isVisible());
  Grab(form, "tabella_professionisti_picker");

  const int column = form.Logic().Model().DescriptionColumn();
  const QModelIndex second = form.Grid()->model()->index(1, column);
  // Row 1 is the second row. The description column joins surname and name, while the target gets
  // the surname alone in COGNOME-RAGSOC.
  EXPECT_EQ(second.data().toString(), "Rossi Anna");
  form.Grid()->setCurrentIndex(second);
  const QRect cell = form.Grid()->visualRect(second);
  // Mouse events for a cell go to the viewport, and visualRect() gives its place in viewport
  // coordinates.
  QTest::mouseClick(form.Grid()->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::mouseDClick(form.Grid()->viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_FALSE(form.isVisible());
  ASSERT_EQ(target.Rows.size(), 1u);
  target.First();
  EXPECT_EQ(target.FieldByName("COGNOME-RAGSOC")->AsString(), "Rossi");
  EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(RegisterFormTest, DecliningTheOverwriteKeepsThePickerOpen) {
  Fill();
  corvane::TMemoryDataSet target;
  target.AddColumn("COGNOME-RAGSOC", corvane::ftString, 60);
  target.Open();
  // One record already in the target is what makes the form ask before it overwrites.
  target.Append();
  target.FieldByName("COGNOME-RAGSOC")->SetAsString("Esposito");
  target.Post();
  TTabellaProfessionistiForm form(Context, Services, &target);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // The question is put and answered inside click(), so the answer has to be queued before it.
  Services.QueueAnswer(ModalResult::No);
  form.OkButton()->click();
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(Messages(), QStringList{kOverwriteTechnicianQuestion});
  EXPECT_EQ(target.FieldByName("COGNOME-RAGSOC")->AsString(), "Esposito");
  // After the refusal the window still works: the same form can be closed without a pick.
  form.CloseButton()->click();
  EXPECT_EQ(form.result(), QDialog::Rejected);
}

}  // namespace
}  // namespace arv
