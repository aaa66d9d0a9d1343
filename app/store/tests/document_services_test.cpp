#include "app/store/document_services.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "app/store/italian_format.h"
#include "app/testing/fake_app_services.h"
#include "stage_totals_fixture.h"

namespace arv {
namespace {

// Services is declared before Stand because Stand is built from it; swapping the two members would
// pass an object not yet constructed.
class DocumentServicesTest : public StageTotalsTest {
 protected:
  void SetUp() override {
    StageTotalsTest::SetUp();
    // Fixes the day at 04/03/2022, the text expected in the date fields below.
    Services.SetNow(QDateTime(QDate(2022, 3, 4), QTime(10, 30)));
  }
  QString WorkingFile(const QString& Name) const { return QDir(Doc->cArchivioPath).filePath(Name); }
  // Gives "-" for a null field, so that an unset date is compared as plain text like the others.
  QString EmissionDate(const char* Field) const {
    const corvane::TField* f = Doc->CorvaneTableDATI->FieldByName(Field);
    return f->IsNull() ? QStringLiteral("-") : ItalianFormat::FormatDate(f->AsDateTime());
  }

  FakeAppServices Services;
  DocumentServicesStandIn Stand{Services};
};

// Every entry of the PDF's cross-reference table points at its object.
void ExpectWellFormedPdf(const QByteArray& Pdf) {
  // A failed ASSERT leaves this function only; the calling test goes on with its next statement.
  ASSERT_TRUE(Pdf.startsWith("%PDF-"));
  ASSERT_TRUE(Pdf.trimmed().endsWith("%%EOF"));
  // The last occurrence counts, as the trailer stands at the end. Adding 10 skips the word and its
  // line break, leaving the offset of the table as a decimal number.
  const qsizetype startxref = Pdf.lastIndexOf("startxref\n");
  ASSERT_GE(startxref, 0);
  const qsizetype xref = Pdf.mid(startxref + 10).split('\n').front().toLongLong();
  ASSERT_TRUE(Pdf.mid(xref).startsWith("xref\n"));
  const QList<QByteArray> lines = Pdf.mid(xref).split('\n');
  int object = 0;
  // The first three lines are the word xref, the subsection header and the free entry of object 0,
  // so objects in use start at index 3. Their lines end in " n ", and the first other line stops
  // the loop.
  for (int i = 3; i < lines.size() && lines[i].endsWith(" n "); ++i) {
    ++object;
    // The first ten characters of an entry are the byte offset of its object, which must begin
    // with "1 0 obj", "2 0 obj" and so on.
    const qsizetype at = lines[i].left(10).toLongLong();
    EXPECT_TRUE(Pdf.mid(at).startsWith(QByteArray::number(object) + " 0 obj")) << "object " << object;
  }
  EXPECT_EQ(object, 3);
  EXPECT_TRUE(Pdf.contains("/Count 1"));
}

// Runs the three stages on one dossier, checking each time that only the field of the emitted
// stage gets a date.
TEST_F(DocumentServicesTest, EmissionWritesTheStagePdfAndItsDateOnly) {
  struct Case {
    SalEmission Kind;
    const char* File;
    const char* Field;
  };
  const Case cases[] = {{SalEmission::Sal1, "_SAL1.PDF", "DATAEMISSIONESAL1"},
                        {SalEmission::Sal2, "_SAL2.PDF", "DATAEMISSIONESAL2"},
                        {SalEmission::SalFinale, "_SALFINALE.PDF", "DATAEMISSIONESALFINALE"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    EXPECT_EQ(SalEmissionFileName(c.Kind), QString::fromLatin1(c.File));
    EXPECT_STREQ(SalEmissionDateField(c.Kind), c.Field);
    for (const Case& other : cases) EXPECT_EQ(EmissionDate(other.Field), QStringLiteral("-"));
    Stand.ShowPrintForm(*Doc, c.Kind);
    // The edit of DATI must be posted by the call, not left pending for the caller.
    EXPECT_EQ(Doc->CorvaneTableDATI->State(), corvane::dsBrowse);
    for (const Case& other : cases)
      EXPECT_EQ(EmissionDate(other.Field), &other == &c ? QStringLiteral("04/03/2022") : QStringLiteral("-"));
    QFile pdf(WorkingFile(QString::fromLatin1(c.File)));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    ExpectWellFormedPdf(pdf.readAll());
    // The next case starts from a dossier without emissions.
    Doc->CorvaneTableDATI->Edit();
    // Clears the date again, or the check for "-" at the top of the next round would fail.
    Doc->CorvaneTableDATI->FieldByName(c.Field)->Clear();
    Doc->CorvaneTableDATI->Post();
  }
  // Emissions pile up over the rounds, in the order of the calls.
  const std::vector<SalEmission> emitted = {SalEmission::Sal1, SalEmission::Sal2, SalEmission::SalFinale};
  EXPECT_EQ(Stand.Emissions, emitted);
}

// The overload with a number returns the path of the file written. Code 26 leads to the second
// stage; the other codes tried return an empty path and add no emission.
TEST_F(DocumentServicesTest, ThePrintFormByCodeEmitsStagesAndWritesNothingElse) {
  EXPECT_EQ(Stand.ShowPrintForm(*Doc, 26), WorkingFile(QStringLiteral("_SAL2.PDF")));
  EXPECT_EQ(EmissionDate("DATAEMISSIONESAL2"), QStringLiteral("04/03/2022"));
  for (int code : {11, 24, 28, -2}) EXPECT_EQ(Stand.ShowPrintForm(*Doc, code), QString()) << code;
  EXPECT_EQ(Stand.PrintSismabonusForm(*Doc, 1), QString());
  EXPECT_EQ(Stand.Emissions, std::vector<SalEmission>{SalEmission::Sal2});
}

// A folder with the file's name makes the write fail. The date must then stay null and DATI must
// not be left in edit state, so the file has to be written before the date is stored.
TEST_F(DocumentServicesTest, FailedEmissionWriteLeavesDatiUnchanged) {
  // A folder in the way of the file.
  ASSERT_TRUE(QDir(Doc->cArchivioPath).mkdir(QStringLiteral("_SAL2.PDF")));
  EXPECT_THROW(Stand.ShowPrintForm(*Doc, SalEmission::Sal2), std::runtime_error);
  EXPECT_EQ(EmissionDate("DATAEMISSIONESAL2"), QStringLiteral("-"));
  EXPECT_EQ(Doc->CorvaneTableDATI->State(), corvane::dsBrowse);
}

TEST_F(DocumentServicesTest, OtherServicesRecordTheirCalls) {
  Stand.EditBaseText(QStringLiteral("/sys/TESTIBASE/Relazione.RTF"));
  // Starts with an old name to show that the call empties its output argument, as no report is
  // produced.
  QString produced = QStringLiteral("vecchio.pdf");
  Stand.PrintFeesReport(Doc.get(), true, false, produced, 4);
  Stand.PrintFeesReport(nullptr, false, true, produced, 0);
  // The length is given because the bytes are binary data, not text.
  Stand.ShowPicture(QByteArray("\xFF\xD8\xFF", 3));

  EXPECT_EQ(Stand.EditedBaseTexts, std::vector<QString>{QStringLiteral("/sys/TESTIBASE/Relazione.RTF")});
  ASSERT_EQ(Stand.FeesReports.size(), 2u);
  EXPECT_EQ(Stand.FeesReports[0].Window, Doc.get());
  EXPECT_TRUE(Stand.FeesReports[0].Ecobonus);
  EXPECT_FALSE(Stand.FeesReports[0].Sismabonus);
  EXPECT_EQ(Stand.FeesReports[0].Units, 4);
  EXPECT_EQ(Stand.FeesReports[1].Window, nullptr);
  EXPECT_TRUE(Stand.FeesReports[1].Sismabonus);
  EXPECT_TRUE(produced.isEmpty());
  EXPECT_EQ(Stand.ShownPictures, std::vector<QByteArray>{QByteArray("\xFF\xD8\xFF", 3)});
  EXPECT_TRUE(Stand.Emissions.empty());
}

}  // namespace
}  // namespace arv
