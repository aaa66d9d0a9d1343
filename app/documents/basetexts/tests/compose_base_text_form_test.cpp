/*
 * Drives the composition dialog through its real widgets on top of the dossier fixture. The logic
 * object is set up first, with the base text's path in cFileName, and the form is then built on
 * it; results are read back from both. One test goes from preselection to the printed file, the
 * other covers a dossier without subjects.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <QDateEdit>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>

#include "app/documents/basetexts/compose_base_text_form.h"
#include "base_text_fixture.h"

namespace arv {
namespace {

TEST_F(BaseTextTest, TheDialogThroughItsWidgets) {
  AddPerson("Alberti", "Ada", "FEMMINILE", {{"RICHIEDENTE", "True"}});
  AddPerson("Bruni", "Bruno", "MASCHILE");
  SetDati({{"COMUNE", "BERGAMO"}, {"OGGETTO", "Cappotto termico"}});
  // Declared before the form, so that it outlives the form built on it.
  ComposeBaseTextLogic logic(Services, *Doc, QString::fromStdString(System()));
  logic.cFileName = BaseText(QStringLiteral("Richiesta certificato di destinazione urbanistica.rtf"));
  TComponiTestiBaseForm form(logic);
  form.show();
  EXPECT_EQ(form.SubjectGroup()->title(), QStringLiteral("Selezione soggetto richiedente"));
  EXPECT_EQ(form.cxDateEditDATASTAMPA()->date(), QDate(2024, 11, 5));
  QListWidget* list = form.cxCheckListBoxSOGGETTI();
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
  list->item(1)->setCheckState(Qt::Checked);
  // This base text takes a single requester, so checking the second item must also uncheck the
  // first in the list.
  EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked);
  if (const char* shot = std::getenv("ARV_GRAB")) form.grab().save(QString::fromLocal8Bit(shot));
  // Changed before the click because the output name carries the print date: 2025-03-01 gives the
  // "2025.03.01." prefix.
  form.cxDateEditDATASTAMPA()->setDate(QDate(2025, 3, 1));
  form.cxButtonSTAMPA()->click();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(logic.cFileName, WorkFile(QStringLiteral("2025.03.01. Richiesta certificato di destinazione urbanistica.RTF")));
  EXPECT_EQ(Opened(), QStringList{logic.cFileName});
}

TEST_F(BaseTextTest, TheDialogStaysWithoutSubjects) {
  ComposeBaseTextLogic logic(Services, *Doc, QString::fromStdString(System()));
  logic.cFileName = BaseText(QStringLiteral("Delega per l'accesso agli atti urbanistici.rtf"));
  TComponiTestiBaseForm form(logic);
  EXPECT_FALSE(form.cxButtonSTAMPA()->isEnabled());
  EXPECT_EQ(form.cxCheckListBoxSOGGETTI()->count(), 0);
}

}  // namespace
}  // namespace arv
