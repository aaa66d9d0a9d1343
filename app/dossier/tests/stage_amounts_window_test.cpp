// Taking and zeroing stage amounts through the program's dossier window:
// the final S.A.L. page bound by its link, the take-from action answered in
// the real percentage dialog, the stored amounts of both intervention
// cursors and of DATI, the amount engine's stage total, and the zeroing
// asked and done on the same page.
#include <gtest/gtest.h>

#include <QAction>
#include <QAbstractButton>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/dossier/get_percentuale_form.h"
#include "app/dossier/navigation_logic.h"
#include "app/ui/nav_bar.h"
#include "engine/dataset/corvane_table.h"
#include "open_window_fixture.h"

namespace arv {
namespace {

class StageAmountsWindowTest : public OpenWindowTest {
 protected:
  void FillDossier(const QString& Folder) override {
    Append(Folder, "UNITA", {{{"ORDINE", "1"}, {"DESCRIZIONE", "Alloggio A"}, {"MILLESIMI", "1000"}}});
    Append(Folder, "INTERVENTI",
           {{{"ORDINE", "1"}, {"IDUNITA", "0"}, {"CAMPO", "ALTRO"}, {"GRUPPO", "Altri interventi"},
             {"DESCRIZIONE", "Rifacimento facciata"}, {"SAL1IMPONIBILE", "1000"}, {"SAL1ALIQUOTAIVA", "10"},
             {"SAL1IVA", "100"}},
            {{"ORDINE", "2"}, {"IDUNITA", "1"}, {"CAMPO", "ALTRO"}, {"GRUPPO", "Altri interventi"},
             {"DESCRIZIONE", "Infissi alloggio A"}, {"SAL1IMPONIBILE", "250"}, {"SAL1ALIQUOTAIVA", "22"},
             {"SAL1IVA", "55"}}});
  }
  void Click(const char* Link) {
    QAbstractButton* button = form->dxNavBar1()->Link(QString::fromLatin1(Link));
    ASSERT_NE(button, nullptr) << Link;
    button->click();
  }
  // Types Percentage into the percentage dialog about to open and presses
  // "Si"; the question it showed lands in Question.
  void AnswerPercentage(const char* Percentage) {
    QTimer::singleShot(0, [this, Percentage] {
      auto* dialog = qobject_cast<TGetPercentualeForm*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      Question = dialog->dxLayoutLabeledItemDOMANDA->text();
      QLineEdit* edit = dialog->cxSpinEditPERC->findChild<QLineEdit*>();
      edit->selectAll();
      QTest::keyClicks(edit, QString::fromLatin1(Percentage));
      Grab(*dialog, QStringLiteral("preleva-importi"));
      QTest::mouseClick(dialog->cxButtonSI, Qt::LeftButton);
    });
  }
  // Stored Prefix + Column of every intervention, in ORDINE.
  QStringList Stored(const std::string& Column) {
    corvane::TCorvaneTable table(nullptr);
    table.SetSessionName(form->Document().CorvaneSessionPRATICA->SessionName());
    table.SetDatabaseName(form->Document().cArchivioPath.toStdString());
    table.SetTableName("INTERVENTI");
    table.Open();
    QStringList values;
    for (table.First(); !table.Eof(); table.Next())
      values << QString::fromStdString(table.FieldByName(Column)->AsString());
    return values;
  }
  void Trigger(const char* Action) {
    auto* action = Child<QAction>(Action);
    ASSERT_NE(action, nullptr) << Action;
    action->trigger();
  }

  QString Question;
};

TEST_F(StageAmountsWindowTest, FortyPercentOfTheFirstSalIntoTheFinalPageThenZeroed) {
  Click("dxNavBar1ItemSALF");
  ASSERT_EQ(form->ActivePageName(), QStringLiteral("cxTabSheetQUADROECONOMICOSAL"));
  ASSERT_EQ(form->Navigation().BoundStage(), 4);
  AnswerPercentage("40");
  Trigger("ActionCopiaDaSAL1");
  EXPECT_EQ(Question, QStringLiteral("Sovrascrivere gli importi attuali con gli importi del S.A.L. n. 1?"));
  EXPECT_EQ(Stored("SALFINALEIMPONIBILE"), (QStringList{QStringLiteral("400"), QStringLiteral("100")}));
  EXPECT_EQ(Stored("SALFINALEIVA"), (QStringList{QStringLiteral("40"), QStringLiteral("22")}));
  EXPECT_EQ(Stored("SALFINALEALIQUOTAIVA"), (QStringList{QStringLiteral("10"), QStringLiteral("22")}));
  // The amount engine ran for the final stage: its other-works total is there.
  corvane::TCorvaneTable& dati = *form->Document().CorvaneTableDATI;
  EXPECT_DOUBLE_EQ(dati.FieldByName("SALFINALETOTALEALTRIINTERVENTI")->AsFloat(), 500.0);
  EXPECT_EQ(Messages(), QStringList());

  Services.QueueAnswer(ModalResult::Yes);
  Trigger("ActionAzzeraImporti");
  EXPECT_EQ(Messages(), QStringList{QStringLiteral("Azzerare gli importi del S.A.L. finale?")});
  EXPECT_EQ(Stored("SALFINALEIMPONIBILE"), (QStringList{QString(), QString()}));
  EXPECT_EQ(Stored("SALFINALEALIQUOTAIVA"), (QStringList{QStringLiteral("10"), QStringLiteral("22")}));
  EXPECT_DOUBLE_EQ(dati.FieldByName("SALFINALETOTALEALTRIINTERVENTI")->AsFloat(), 0.0);
  // The project was never touched.
  EXPECT_EQ(Stored("SAL1IMPONIBILE"), (QStringList{QStringLiteral("1000"), QStringLiteral("250")}));
}

}  // namespace
}  // namespace arv
