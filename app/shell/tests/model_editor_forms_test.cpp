// The model editor windows through their widgets, offscreen, on the models
// the seeder builds.
#include "app/shell/model_editor_forms.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "model_editor_fixture.h"

namespace arv {
namespace {

// Tests seed a table into the test's own folder, open a form on it, drive the form through its
// widgets and then read the table or the recorded dialogs back.
class ModelEditorForms : public ModelEditorTest {
 protected:
  // Copies the seed's table Folder/Name into the test folder; its path.
  QString FromSeed(const QString& Folder, const QString& Name) {
    const QDir seed(QStringLiteral(ARV_SEED_DIR) + u'/' + Folder);
    // The wildcard takes the table together with its companion files of the same base name.
    // Suffixes are upper-cased because the returned path ends in ".DAT", which matters on file
    // systems that tell letter case apart. When no seed file matches, the loop copies nothing and
    // the form's Open is what fails.
    for (const QFileInfo& file : seed.entryInfoList({Name + QStringLiteral(".*")}, QDir::Files))
      EXPECT_TRUE(QFile::copy(file.filePath(), dir.filePath(Name + u'.' + file.suffix().toUpper())));
    return dir.filePath(Name + QStringLiteral(".DAT"));
  }
  // Writes a picture only when ARV_GRAB_DIR is set, so an ordinary run leaves no files behind and
  // no check depends on it.
  void Grab(QWidget& Widget, const char* Name) {
    const QString folder = qEnvironmentVariable("ARV_GRAB_DIR");
    if (!folder.isEmpty()) Widget.grab().save(folder + u'/' + QString::fromLatin1(Name) + QStringLiteral(".png"));
  }
  // ASSERT_TRUE needs a void function and returns only from this helper: after a failed wait the
  // calling test goes on.
  void Show(QWidget& Widget) {
    Widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Widget));
  }
};

TEST_F(ModelEditorForms, TheSystemCheckListOpensReadOnly) {
  const QString path = FromSeed(QStringLiteral("CHECKLIST"), QStringLiteral("ECOBONUS"));
  // Taken before the form opens, so that the comparison at the end covers opening, showing and
  // closing alike.
  const QByteArray before = Files(QStringLiteral("ECOBONUS"));
  {
    TModificaChecklistForm form(services, path, false);
    ASSERT_TRUE(form.Open()) << services.Dialogs().back().Text.toStdString();
    Show(form);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Modifica check list [ECOBONUS - SOLO LETTURA]"));
    EXPECT_EQ(form.Grid().contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_GT(form.Grid().Model().RowNames().size(), 10);
    for (QCheckBox* box : form.Grid().findChildren<QCheckBox*>()) EXPECT_FALSE(box->isEnabled());
    Grab(form, "model_editor_checklist_readonly");
    // The save button also closes a read-only form; the byte comparison below shows that it wrote
    // nothing on the way.
    form.findChild<QPushButton*>(QStringLiteral("cxButtonSALVA"))->click();
    EXPECT_FALSE(form.isVisible());
  }
  // The form is destroyed by now, so writes made by its destructor would show here too.
  EXPECT_EQ(Files(QStringLiteral("ECOBONUS")), before);
}

TEST_F(ModelEditorForms, AnEditableCheckListWritesItsBoxesAtClosing) {
  const QString path = FromSeed(QStringLiteral("CHECKLIST"), QStringLiteral("BONUSFACCIATE"));
  TModificaChecklistForm form(services, path, false);
  ASSERT_TRUE(form.Open());
  Show(form);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Modifica check list [BONUSFACCIATE]"));
  EXPECT_EQ(form.Grid().contextMenuPolicy(), Qt::CustomContextMenu);
  PropertyGridModel& m = form.Grid().Model();
  QString question;
  // The seed's row names are not fixed here: the first row edited as a check group serves as the
  // question.
  for (const QString& name : m.RowNames())
    if (m.Editor(name).Kind == GridEditorKind::CheckGroup) {
      question = name;
      break;
    }
  ASSERT_FALSE(question.isEmpty());
  form.Grid().SetFocusedRow(question);
  // Column 1 is the value column, where the focused row has its check boxes as an index widget.
  QWidget* boxes = form.Grid().indexWidget(m.IndexOf(question, 1));
  ASSERT_NE(boxes, nullptr);
  QList<QCheckBox*> two = boxes->findChildren<QCheckBox*>();
  ASSERT_EQ(two.size(), 2);
  // The answer is one character per box, and a newly ticked box clears the other. Starting from
  // "00", the first click gives "10" and the second "01"; a seed that already holds "10" goes
  // through "00" to "01", so the result does not hang on the stored answer.
  two[0]->click();
  two[1]->click();
  EXPECT_EQ(m.Value(question).toString(), QStringLiteral("01"));
  // The menu offers what the focused row allows.
  form.PopupMenu().popup(form.mapToGlobal(QPoint(200, 200)));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form.PopupMenu()));
  EXPECT_TRUE(form.PopupMenu().findChild<QAction*>(QStringLiteral("MenuItemDUPLICA"))->isVisible());
  EXPECT_TRUE(form.PopupMenu().findChild<QAction*>(QStringLiteral("MenuItemAPPENDICHL"))->isVisible());
  Grab(form.PopupMenu(), "model_editor_menu");
  form.PopupMenu().hide();
  form.Grid().SetFocusedRow(m.RowNames().front());  // a category: no "Duplica"
  // The menu recomputes its items on aboutToShow, so emitting the signal is enough to test a
  // category without popping the menu up again.
  emit form.PopupMenu().aboutToShow();
  EXPECT_FALSE(form.PopupMenu().findChild<QAction*>(QStringLiteral("MenuItemDUPLICA"))->isVisible());
  form.Grid().SetFocusedRow(question);
  Grab(form, "model_editor_checklist");
  form.findChild<QPushButton*>(QStringLiteral("cxButtonSALVA"))->click();
  // Column is keyed by IDUNICO, which GridRowId gets back from the grid's row name. The value is
  // read while the form object still exists: it is the click on the save button that writes, not
  // the destructor.
  EXPECT_EQ(Column(QStringLiteral("BONUSFACCIATE"), "RISPOSTACHECK")[GridRowId(kChecklistRows, question)], "01");
}

TEST_F(ModelEditorForms, TheCilasModelShowsItsTree) {
  const QString path = FromSeed(QStringLiteral("CILAS"), QStringLiteral("MODELLO"));
  TModificaCILASForm form(services, path);
  ASSERT_TRUE(form.Open());
  Show(form);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Modifica CILA Superbonus [MODELLO]"));
  const PropertyGridModel& m = form.Grid().Model();
  ASSERT_GT(m.RowNames().size(), 10);
  EXPECT_TRUE(m.IsCategoryRow(m.RowNames().front()));
  Grab(form, "model_editor_cilas");
  // The second table goes through the same form class while the first form is still open, each
  // form with a grid of its own.
  TModificaCILASForm subjects(services, FromSeed(QStringLiteral("CILAS"), QStringLiteral("SOGGETTI")));
  ASSERT_TRUE(subjects.Open());
  EXPECT_EQ(subjects.windowTitle(), QStringLiteral("Modifica CILA Superbonus [SOGGETTI]"));
  EXPECT_GT(subjects.Grid().Model().RowNames().size(), 5);
}

TEST_F(ModelEditorForms, AModelThatCannotBeOpenedIsReported) {
  TModificaCILASForm form(services, dir.filePath(QStringLiteral("MANCA.DAT")));
  // The logic raises an engine error for a missing table; the form turns it into a false result
  // and an error box that carries the engine's code, 11010.
  EXPECT_FALSE(form.Open());
  ASSERT_FALSE(services.Dialogs().empty());
  EXPECT_EQ(services.Dialogs().back().Type, MsgDlgType::Error);
  EXPECT_TRUE(services.Dialogs().back().Text.contains(QStringLiteral("11010"))) << services.Dialogs().back().Text.toStdString();
}

TEST_F(ModelEditorForms, TheItemDialogKeepsAnEmptyDescriptionOpen) {
  // The form works on a logic object owned by the test, so the answers can still be read after the
  // window has closed.
  GetTipoVoceLogic logic(services, GetTipoVoceLogic::Mode::NewItem);
  TGetTipoVoceForm form(logic);
  Show(form);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Nuova voce"));
  auto* memo = form.findChild<QPlainTextEdit*>(QStringLiteral("cxMemoNOME"));
  ASSERT_NE(memo, nullptr);
  // An empty memo makes the first OK fail: the window has to stay up with an information box, and
  // the same window is then completed below.
  memo->clear();
  form.findChild<QPushButton*>(QStringLiteral("cxButtonOK"))->click();
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(services.Dialogs().back().Text, QStringLiteral("Indicare la descrizione della voce."));  // the boxes end texts with a period
  EXPECT_EQ(services.Dialogs().back().Type, MsgDlgType::Information);
  EXPECT_TRUE(form.findChild<QLineEdit*>(QStringLiteral("cxTextEditDOMANDA1"))->isVisible());
  // Index 2 is the choice that ends as cTipoCampo "N" and cTipo "2" below. It takes no question
  // captions, so their edit field disappears.
  form.findChild<QComboBox*>(QStringLiteral("cxImageComboBoxTIPOCAMPO"))->setCurrentIndex(2);
  EXPECT_FALSE(form.findChild<QLineEdit*>(QStringLiteral("cxTextEditDOMANDA1"))->isVisible());
  QTest::keyClicks(memo, QStringLiteral("Superficie"));
  // Return must not break the line, since the description is a one-line label: the two words end
  // up joined, without even a blank between them.
  QTest::keyClick(memo, Qt::Key_Return);
  QTest::keyClicks(memo, QStringLiteral("lorda"));
  EXPECT_EQ(memo->toPlainText(), QStringLiteral("Superficielorda"));
  Grab(form, "item_dialog");
  form.findChild<QPushButton*>(QStringLiteral("cxButtonOK"))->click();
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(logic.lResult);
  EXPECT_EQ(logic.cEtichetta, QStringLiteral("Superficielorda"));
  EXPECT_EQ(logic.cTipoCampo, QStringLiteral("N"));
  EXPECT_EQ(logic.cTipo, QStringLiteral("2"));
}

}  // namespace
}  // namespace arv
