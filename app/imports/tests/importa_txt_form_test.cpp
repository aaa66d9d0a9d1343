// The text import wizard once through its widgets, offscreen. With
// ARV_GRAB_DIR set it leaves pictures of its pages there.
#include "app/imports/importa_txt_form.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include "app/ui/dataset_table_model.h"
#include "engine/dataset/corvane_table.h"
#include "register_fixture.h"
#include "upgraded_dossier.h"

namespace arv {
namespace {

// Each test works on its own dossier copy and opens UNITA directly, so record counts can be read
// before and after the wizard runs. The text file has two lines with one semicolon each: enough
// for a two-column split and a two-record import.
class ImportaTXTFormTest : public RegisterTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because Temp(), System() and Context are used right after it,
    // and the copy must exist before the table opens on its folder.
    RegisterTest::SetUp();
    const std::string folder = Temp() + "/dossier";
    CopyUpgradedDossier(folder, System(), Temp());
    unita_.SetDatabaseName(folder);
    unita_.SetTableName("UNITA");
    unita_.Open();
    file_ = Context.TempPath + QStringLiteral("/unita.txt");
    WriteFile(file_, "Alloggio;A/2\nBox;C/6\n");
  }
  // Does nothing while ARV_GRAB_DIR is unset or empty. The result of save() is ignored, so a
  // picture that cannot be written does not fail the test.
  static void Grab(QWidget& Window, const char* Name) {
    const QString folder = qEnvironmentVariable("ARV_GRAB_DIR");
    if (!folder.isEmpty()) Window.grab().save(folder + u'/' + QLatin1String(Name) + QStringLiteral(".png"));
  }
  // Counts the columns a user would see. The model may have more columns than the split needs, so
  // columnCount() alone would not tell how many parts a line was cut into.
  static int VisibleColumns(QTableView* Grid) {
    int shown = 0;
    for (int c = 0; c < Grid->model()->columnCount(); ++c) shown += Grid->isColumnHidden(c) ? 0 : 1;
    return shown;
  }

  corvane::TCorvaneTable unita_{nullptr};
  QString file_;
};

TEST_F(ImportaTXTFormTest, DelimitedPathBackAndCancelImportNothing) {
  const int before = unita_.RecordCount();
  TImportaTXTForm wizard(Context, Services, file_, unita_, QStringLiteral("UNITA"));
  wizard.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&wizard));
  EXPECT_EQ(wizard.windowTitle(), "Importazione guidata testo");
  EXPECT_EQ(wizard.buttonText(QWizard::NextButton), "A&vanti");
  EXPECT_EQ(wizard.buttonText(QWizard::FinishButton), "&Fine");
  EXPECT_EQ(wizard.currentId(), TImportaTXTForm::PageType);
  // The column count belongs to the fixed-width type. It is disabled on opening, and the other
  // test enables it by choosing that type.
  EXPECT_FALSE(wizard.Columns()->isEnabled());
  Grab(wizard, "importa_txt_tipo");
  wizard.next();
  ASSERT_EQ(wizard.currentId(), TImportaTXTForm::PageDelimited);
  // Cutting at the semicolon turns "Box;C/6" into "Box" and "C/6", so two columns stay visible and
  // row 1, column 1 holds "C/6".
  wizard.DelimiterButton(TextDelimiter::Semicolon)->click();
  EXPECT_EQ(VisibleColumns(wizard.SplitPreview()), 2);
  EXPECT_EQ(wizard.SplitPreview()->model()->index(1, 1).data().toString(), "C/6");
  Grab(wizard, "importa_txt_delimitati");
  wizard.next();
  ASSERT_EQ(wizard.currentId(), TImportaTXTForm::PageMap);
  // The drop-down starts empty and lists no auto-increment field.
  QTableView* grid = wizard.FieldMapGrid();
  // The column is looked up by field name, so the test does not depend on the grid's column order.
  // The cast needs the grid's model to be the DatasetTableModel itself, with no proxy in between.
  const int column = static_cast<DatasetTableModel*>(grid->model())->ColumnOf(QStringLiteral("CAMPODESTINAZIONE"));
  // The combo box is the cell's editor and exists only once editing has begun, so this call must
  // come before the search among the grid's children.
  grid->edit(grid->model()->index(0, column));
  auto* combo = grid->findChild<QComboBox*>(QStringLiteral("cxComboBoxDESTINAZIONE"));
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->itemText(0), "");
  EXPECT_EQ(combo->findText(QStringLiteral("IDUNICO")), -1);
  // findText gives -1 for a missing entry, and index 0 is the empty one, so a result of 1 or more
  // proves that the field is listed after it.
  EXPECT_GE(combo->findText(QStringLiteral("DESCRIZIONE")), 1);
  Grab(wizard, "importa_txt_campi");
  wizard.back();
  EXPECT_EQ(wizard.currentId(), TImportaTXTForm::PageDelimited);
  // Cancelling after the field page was reached shows that splitting and mapping alone write
  // nothing to UNITA.
  wizard.button(QWizard::CancelButton)->click();
  EXPECT_EQ(wizard.result(), QDialog::Rejected);
  EXPECT_EQ(unita_.RecordCount(), before);
  EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(ImportaTXTFormTest, FixedWidthPathGoesBackToItsPageAndFinishImports) {
  const int before = unita_.RecordCount();
  TImportaTXTForm wizard(Context, Services, file_, unita_, QStringLiteral("UNITA"));
  wizard.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&wizard));
  wizard.TypeButton(TextImportType::FixedWidth)->click();
  EXPECT_TRUE(wizard.Columns()->isEnabled());
  // The value set here decides how many field records the next page starts with: 2 columns give 2
  // records in the field map.
  wizard.Columns()->setValue(2);
  wizard.next();
  ASSERT_EQ(wizard.currentId(), TImportaTXTForm::PageFixed);
  EXPECT_EQ(wizard.Logic().FieldMap().RecordCount(), 2);
  // A width typed in the grid cuts the lines again.
  auto* widths = wizard.findChild<QTableView*>(QStringLiteral("cxGridCAMPI"));
  ASSERT_NE(widths, nullptr);
  auto* model = static_cast<DatasetTableModel*>(widths->model());
  const QModelIndex cell = model->index(0, model->ColumnOf(QStringLiteral("DIMENSIONE")));
  widths->setCurrentIndex(cell);
  widths->edit(cell);
  auto* editor = widths->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setText(QStringLiteral("8"));
  // Setting the text changes only the editor; the Tab key commits it to the model, which triggers
  // the new cut. With width 8 the first line "Alloggio;A/2" gives the 8 letters of "Alloggio" and
  // then ";A/2", the semicolon being plain text here.
  QTest::keyClick(editor, Qt::Key_Tab);
  EXPECT_EQ(wizard.Logic().SplitRows().at(0), (QStringList{"Alloggio", ";A/2"}));
  Grab(wizard, "importa_txt_larghezza");
  wizard.next();
  ASSERT_EQ(wizard.currentId(), TImportaTXTForm::PageMap);
  // Both types share the field page, so going back must return to the page of the chosen type,
  // here the fixed-width one and not the delimited one.
  wizard.back();
  EXPECT_EQ(wizard.currentId(), TImportaTXTForm::PageFixed);
  wizard.next();
  // The first column's destination is set through the logic object instead of the drop-down. It is
  // done after the last page change, just before Finish.
  wizard.Logic().SetDestination(0, QStringLiteral("DESCRIZIONE"));
  wizard.button(QWizard::FinishButton)->click();
  EXPECT_EQ(wizard.result(), QDialog::Accepted);
  // One record is added for each line of the file, hence 2.
  EXPECT_EQ(unita_.RecordCount(), before + 2);
  EXPECT_TRUE(Messages().isEmpty());
}

}  // namespace
}  // namespace arv
