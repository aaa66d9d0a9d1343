// The CILAS form files: filling, renumbering and joining small forms made
// by the generator, each read back with qpdf.
#include <gtest/gtest.h>

#include <QFile>

#include "app/interventions/cilas_pdf.h"
#include "app/ui/pdf_files.h"
#include "cilas_forms_fixture.h"
#include "engine/storage/tests/test_folder.h"

namespace arv::interventions {
namespace {

// Makes a small form in a test folder, then fills, renumbers and joins copies of it and reads
// their fields back. Filling goes from a source path to a target path, so A.PDF stays the
// unchanged template for each test. Renumbering rewrites a file in place and carries a counter to
// the next one; it has to come before joining, because forms filled from one template share their
// field names. Names the form lacks come back as a list, while an unreadable source raises
// EPdfError.
class CilasPdfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Five lines give four fields, since the Sezione line names none: TESTO_1, CHECK_2, TESTO_3
    // and CHECK_4, in that order. The counters 4 and 8 and the indexes used in the tests rest on
    // this order.
    MakeCilasForm(Folder(), Path("A.PDF"),
                  {"1,0,1,1,Sezione,,", "2,1,2,2,Nome,TESTO_1,C", "3,1,3,3,Casella,CHECK_2,", "4,1,4,2,Data,TESTO_3,D",
                   "5,1,5,3,Seconda casella,CHECK_4,"});
    // The order is title, author, producer, creator. Author and producer differ slightly, so a
    // swap of the two would show.
    Info = {QStringLiteral("CILA Superbonus"), QStringLiteral("Studio Rossi"), QStringLiteral("Studio Rossi srl"),
            QStringLiteral("Arvenia Superbonus")};
  }
  QString Folder() const { return QString::fromStdString(Root.Path()); }
  QString Path(const char* Name) const { return Folder() + QLatin1Char('/') + QLatin1String(Name); }
  static QStringList Names(const std::vector<CilasPdfField>& Fields) {
    QStringList out;
    for (const CilasPdfField& f : Fields) out << f.Name;
    return out;
  }

  corvane::TTestFolder Root;
  CilasPdfInfo Info;
};

TEST_F(CilasPdfTest, ValuesLandInTheirFieldsAndBoxesAgreeWithTheirState) {
  struct Case {
    const char* Box;
    const char* Written;
    const char* Value;
    const char* State;
  } cases[] = {{"CHECK_2", "Yes", "Yes", "Yes"}, {"CHECK_2", "No", "No", "Off"}, {"CHECK_2", "", "No", "Off"},
               {"CHECK_4", "yes", "No", "Off"}};
  // A PDF box keeps its value and its appearance state apart, so both are compared. Only the exact
  // word Yes ticks it: the lower-case yes and the empty text both end as value No with state Off.
  for (const Case& c : cases) {
    const std::vector<CilasFieldValue> values = {{QStringLiteral("TESTO_1"), QStringLiteral("Società Edile Lariana")},
                                                 {QLatin1String(c.Box), QLatin1String(c.Written)}};
    // Each case starts again from A.PDF, so no tick is carried over from the case before. The
    // empty result shows that both names were found in the form.
    EXPECT_TRUE(FillCilasForm(Path("A.PDF"), values, Path("F.PDF"), Info).isEmpty());
    for (const CilasPdfField& f : ReadCilasFields(Path("F.PDF"))) {
      if (f.Name == QLatin1String(c.Box)) {
        EXPECT_TRUE(f.Check);
        EXPECT_EQ(f.Value, QLatin1String(c.Value)) << c.Box << " " << c.Written;
        EXPECT_EQ(f.State, QLatin1String(c.State)) << c.Box << " " << c.Written;
      } else if (f.Name == QLatin1String("TESTO_1")) {
        EXPECT_EQ(f.Value, QStringLiteral("Società Edile Lariana"));
      }
    }
  }
  // A ticked box is cleared again by "No" (value and state both).
  ASSERT_TRUE(FillCilasForm(Path("A.PDF"), {{QStringLiteral("CHECK_2"), QStringLiteral("Yes")}}, Path("T.PDF"), Info)
                  .isEmpty());
  // The source here is the already filled T.PDF, not the template, so the box really starts
  // ticked.
  ASSERT_TRUE(FillCilasForm(Path("T.PDF"), {{QStringLiteral("CHECK_2"), QStringLiteral("No")}}, Path("U.PDF"), Info)
                  .isEmpty());
  const std::vector<CilasPdfField> cleared = ReadCilasFields(Path("U.PDF"));
  // Guards the index 1 used below, the place of CHECK_2 in the template.
  ASSERT_GE(cleared.size(), 2u);
  EXPECT_EQ(cleared[1].Name, QStringLiteral("CHECK_2"));
  EXPECT_EQ(cleared[1].Value, QStringLiteral("No"));
  EXPECT_EQ(cleared[1].State, QStringLiteral("Off"));
}

TEST_F(CilasPdfTest, TheFieldsAFormLacksAreAnsweredOnceInOrder) {
  const std::vector<CilasFieldValue> values = {{QStringLiteral("TESTO_950"), QStringLiteral("x")},
                                               {QStringLiteral("TESTO_1"), QStringLiteral("Rossi")},
                                               {QStringLiteral("CHECK_77"), QStringLiteral("Yes")},
                                               {QStringLiteral("TESTO_950"), QStringLiteral("y")}};
  // TESTO_950 is given twice but reported once, at its first place, ahead of CHECK_77. The known
  // TESTO_1 between them is still filled.
  EXPECT_EQ(FillCilasForm(Path("A.PDF"), values, Path("F.PDF"), Info), (QStringList{"TESTO_950", "CHECK_77"}));
  EXPECT_EQ(ReadCilasFields(Path("F.PDF")).front().Value, QStringLiteral("Rossi"));
}

TEST_F(CilasPdfTest, FilledAndJoinedDocumentsCarryTheirInformation) {
  ASSERT_TRUE(FillCilasForm(Path("A.PDF"), {}, Path("F.PDF"), Info).isEmpty());
  // The copy has the same field names as F.PDF; the shared counter then gives 1 to 4 to the one
  // and 5 to 8 to the other, so none clash in the joined file.
  ASSERT_TRUE(QFile::copy(Path("F.PDF"), Path("G.PDF")));
  int counter = 0;
  RenumberCilasFields(Path("F.PDF"), counter);
  RenumberCilasFields(Path("G.PDF"), counter);
  JoinCilasForms({Path("F.PDF"), Path("G.PDF")}, Path("J.PDF"), Info);
  for (const char* file : {"F.PDF", "J.PDF"}) {
    const QMap<QString, QString> info = ReadPdfInformation(Path(file));
    EXPECT_EQ(info.value(QStringLiteral("Title")), QStringLiteral("CILA Superbonus")) << file;
    EXPECT_EQ(info.value(QStringLiteral("Creator")), QStringLiteral("Arvenia Superbonus")) << file;
    EXPECT_EQ(info.value(QStringLiteral("Author")), QStringLiteral("Studio Rossi")) << file;
    EXPECT_EQ(info.value(QStringLiteral("Producer")), QStringLiteral("Studio Rossi srl")) << file;
    // NeedAppearances asks the PDF viewer to draw the fields from their values, and it has to
    // survive the join as well as the filling.
    EXPECT_TRUE(ReadNeedAppearances(Path(file))) << file;
  }
}

TEST_F(CilasPdfTest, RenumberingRunsAcrossFilesAndJoiningKeepsEveryFieldAndValue) {
  ASSERT_TRUE(FillCilasForm(Path("A.PDF"), {{QStringLiteral("TESTO_1"), QStringLiteral("Primo")}}, Path("1.PDF"), Info)
                  .isEmpty());
  // The same template with other answers, so after the join a value tells which file its field
  // came from.
  ASSERT_TRUE(FillCilasForm(Path("A.PDF"),
                            {{QStringLiteral("TESTO_1"), QStringLiteral("Secondo")},
                             {QStringLiteral("CHECK_4"), QStringLiteral("Yes")}},
                            Path("2.PDF"), Info)
                  .isEmpty());
  int counter = 0;
  RenumberCilasFields(Path("1.PDF"), counter);
  EXPECT_EQ(counter, 4);
  RenumberCilasFields(Path("2.PDF"), counter);
  EXPECT_EQ(counter, 8);
  // Text fields and boxes share one sequence, padded to seven digits, and keep their prefix.
  // CHECK_2, the second field of the second file, becomes CHECK_0000006 because the first file
  // used up four numbers.
  EXPECT_EQ(Names(ReadCilasFields(Path("2.PDF"))),
            (QStringList{"TESTO_0000005", "CHECK_0000006", "TESTO_0000007", "CHECK_0000008"}));

  // The order of the list is the order of the fields in the result.
  JoinCilasForms({Path("1.PDF"), Path("2.PDF")}, Path("J.PDF"), Info);
  const std::vector<CilasPdfField> joined = ReadCilasFields(Path("J.PDF"));
  EXPECT_EQ(Names(joined), (QStringList{"TESTO_0000001", "CHECK_0000002", "TESTO_0000003", "CHECK_0000004",
                                        "TESTO_0000005", "CHECK_0000006", "TESTO_0000007", "CHECK_0000008"}));
  // Has to hold before the indexes up to 7 are read.
  ASSERT_EQ(joined.size(), 8u);
  EXPECT_EQ(joined[0].Value, QStringLiteral("Primo"));
  EXPECT_EQ(joined[4].Value, QStringLiteral("Secondo"));
  // Indexes 3 and 7 are the same box, CHECK_4, in the two files. The first fill did not mention it
  // and it reads No; the second ticked it.
  EXPECT_EQ(joined[3].Value, QStringLiteral("No"));
  EXPECT_EQ(joined[7].Value, QStringLiteral("Yes"));
  EXPECT_EQ(joined[7].State, QStringLiteral("Yes"));
}

TEST_F(CilasPdfTest, AnUnreadableTemplateRaisesAndWritesNothing) {
  QFile bad(Path("BAD.PDF"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("%PDF-1.4 this is not a form");
  bad.close();
  // Two ways to fail: a file that exists but is no PDF form, and a path with no file behind it.
  for (const char* source : {"BAD.PDF", "MISSING.PDF"}) {
    EXPECT_THROW(FillCilasForm(Path(source), {}, Path("OUT.PDF"), Info), EPdfError) << source;
    // The first input is good, so the join fails only on the second one and still has to leave no
    // output.
    EXPECT_THROW(JoinCilasForms({Path("A.PDF"), Path(source)}, Path("OUT.PDF"), Info), EPdfError) << source;
  }
  // The full listing also catches a partly written or temporary file, not just OUT.PDF.
  EXPECT_EQ(FilesUnder(Folder()), (QStringList{"A.PDF", "BAD.PDF"}));
}

}  // namespace
}  // namespace arv::interventions
