// The sworn statement printed through the print form's widgets: the place
// and date editors reach the composition.
#include <gtest/gtest.h>

#include <QDateEdit>
#include <QLineEdit>

#include "app/documents/asseverations/asseveration_composer.h"
#include "app/documents/print/print_form.h"
#include "app/documents/print/report_routines.h"
#include "asseveration_fixture.h"

namespace arv {
namespace {

class AsseverationFormTest : public AsseverationTest {};

TEST_F(AsseverationFormTest, PlaceAndDateEditorsReachTheDocument) {
  // Registration comes before the form is built, because the print button is expected to reach the
  // composition through the registered routine.
  RegisterAsseverationReports();
  SetDati({{"TIPOLOGIA", int32_t(2)}});
  SetProfessional({{"LSEDELEG", "Bergamo"}});
  SetRow(12, {{"TIPOSTAMPA", "2"}});
  WriteTemplate(2, 1, PlainRtf(QStringLiteral("P1")));
  WriteTemplate(2, 2, PlainRtf(QStringLiteral("P2")));
  // The third template alone holds the two placeholders, so the values typed in the editors can
  // show up in the last line and nowhere else.
  WriteTemplate(2, 3, PlainRtf(QStringLiteral("P3 $LUOGO$, $DATA$")));
  PrintFormLogic logic(Services, *Doc, QString::fromStdString(System()), QString::fromStdString(Temp()), 12);
  TStampaForm form(logic, Services, nullptr);
  if (const QString folder = qEnvironmentVariable("ARV_PRINT_FORM_PICTURES"); !folder.isEmpty()) {
    form.show();
    form.grab().save(QDir(folder).filePath(QStringLiteral("print_form_asseveration.png")));
  }
  // The place editor: the line editor that is not part of a date editor.
  QLineEdit* place = nullptr;
  // A date editor owns an inner QLineEdit whose parent is a QAbstractSpinBox, so those are
  // skipped. The match is on the seeded LSEDELEG text, so the search has to run before setText
  // changes it.
  for (QLineEdit* edit : form.findChildren<QLineEdit*>())
    if (!qobject_cast<QAbstractSpinBox*>(edit->parentWidget()) && edit->text() == QLatin1String("Bergamo")) place = edit;
  const QList<QDateEdit*> dates = form.findChildren<QDateEdit*>();
  ASSERT_NE(place, nullptr);
  ASSERT_EQ(dates.size(), 2);
  EXPECT_EQ(place->text(), QStringLiteral("Bergamo"));
  place->setText(QStringLiteral("Treviglio"));
  // The editor named here keeps its own date. The other one gets 2 December 2024, which the
  // composition writes as 02/12/2024.
  for (QDateEdit* d : dates)
    if (d->objectName() != QLatin1String("cxDBDateEditDATAEMISSIONESAL")) d->setDate(QDate(2024, 12, 2));
  form.cxButtonSTAMPAClick();
  EXPECT_EQ(logic.Toc1.Text(), QStringLiteral("P1\nP2\nP3 Treviglio, 02/12/2024\n"));
  // Empty routines replace the registered ones, so that the registration does not carry over into
  // later tests of the same process.
  for (int code : {4, 10, 12, 13}) RegisterReportRoutine(code, {});
}

}  // namespace
}  // namespace arv
