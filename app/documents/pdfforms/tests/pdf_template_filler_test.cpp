/*
 * Tests the filling of a PDF form from a table of positions in its two modes, editable fields and
 * text drawn on the page. FillerTest builds the table and a small A4 form in a test folder, and
 * Fill runs FillPdfTemplate on them. Fields are read back with ProbeForm and drawn text with
 * ReadPages, while the fake services record messages and opened files. The last test checks
 * PositionsWriter, which puts the texts into such a table.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <poppler/cpp/poppler-font.h>

#include "app/documents/pdfforms/pdf_template_filler.h"
#include "app/testing/fake_app_services.h"
#include "engine/dataset/corvane_table.h"
#include "engine/storage/tests/test_folder.h"
#include "engine_fixture.h"
#include "file_size_limit.h"
#include "pdf_form_probe.h"
#include "poppler_pages.h"

namespace arv {
namespace {

// One row of the positions table. Riga is the distance from the page's top and Colonna the one
// from its left, in millimetres like the width Dim. In drawn text a FontSize of 0 stands for 10
// points and -1 for 7, as DrawnTextSizes expects.
struct Row {
  double Riga, Colonna, Dim;
  const char* Value;
  int FontSize;
  const char* Justify;
  int Shrink;  // -1: the table has no DASCANDIRE; else its value
};

class FillerTest : public corvane::EngineTest {
 protected:
  std::string Folder() const { return Root / "testi"; }
  QString Temp() const { return QString::fromStdString(Root / "temp"); }

  // A table of positions with Rows; without DASCANDIRE when WithShrink is
  // false.
  corvane::TCorvaneTable& Positions(const std::vector<Row>& Rows, bool WithShrink = true) {
    std::filesystem::create_directories(Folder());
    // The reference returned is to the table that table_ owns, so a second call in the same test
    // would leave the first reference dangling.
    table_ = std::make_unique<corvane::TCorvaneTable>(nullptr);
    corvane::TCorvaneTable& t = *table_;
    t.SetDatabaseName(Folder());
    t.SetTableName("POSIZIONI");
    t.FieldDefs().Add("CAMPO", corvane::ftString, 20, false);
    for (const char* name : {"RIGA", "COLONNA", "DIM"}) t.FieldDefs().Add(name, corvane::ftFloat, 0, false);
    t.FieldDefs().Add("STRINGA", corvane::ftString, 250, false);
    t.FieldDefs().Add("FONTSIZE", corvane::ftInteger, 0, false);
    t.FieldDefs().Add("GIUSTIFICA", corvane::ftString, 10, false);
    if (WithShrink) t.FieldDefs().Add("DASCANDIRE", corvane::ftBoolean, 0, false);
    t.CreateTable();
    t.Open();
    for (const Row& r : Rows) {
      t.Append();
      t.FieldByName("RIGA")->SetAsFloat(r.Riga);
      t.FieldByName("COLONNA")->SetAsFloat(r.Colonna);
      t.FieldByName("DIM")->SetAsFloat(r.Dim);
      t.FieldByName("STRINGA")->SetAsString(r.Value);
      t.FieldByName("FONTSIZE")->SetAsInteger(r.FontSize);
      t.FieldByName("GIUSTIFICA")->SetAsString(r.Justify);
      if (WithShrink && r.Shrink >= 0) t.FieldByName("DASCANDIRE")->SetAsBoolean(r.Shrink == 1);
      t.Post();
    }
    return t;
  }
  // An A4 portrait form of Pages pages, each reading "Pagina n".
  QString Form(int Pages) {
    const QString path = QString::fromStdString(Root / "modulo.pdf");
    QPdfWriter writer(path);
    // At 72 dots per inch and without margins a painter unit is one point from the page's corner,
    // so the text starts 40 points in and its baseline is 40 points down.
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    for (int page = 1; page <= Pages; ++page) {
      if (page > 1) writer.newPage();
      painter.drawText(QPointF(40, 40), QStringLiteral("Pagina %1").arg(page));
    }
    painter.end();
    return path;
  }
  QString Fill(corvane::TCorvaneTable& Table, const QString& FormPath, bool Editable, int Pages, int Number = 0,
               bool Open = true) {
    PdfTemplateRequest request;
    request.FormPath = FormPath;
    request.TempPath = Temp();
    request.OutputName = QStringLiteral("PROVA");
    request.Number = Number;
    request.Editable = Editable;
    request.Pages = Pages;
    request.Open = Open;
    return FillPdfTemplate(Services, Table, request);
  }
  QStringList Opened() const {
    QStringList out;
    for (const FakeCall& call : Services.Calls())
      if (call.Name == QLatin1String("OpenFile")) out << call.Text;
    return out;
  }

  // Members are destroyed in reverse order, so the table goes before the folder that holds its
  // files; Root has to stay declared ahead of it.
  corvane::TTestFolder Root;
  FakeAppServices Services;
  std::unique_ptr<corvane::TCorvaneTable> table_;
};

// Three rows on two pages make six fields, and the counter runs on across pages: the first field
// of page 2 is CAMPO4_0. A box starts 2 mm above RIGA and is 5 mm high, so 70.5 gives a top of
// 68.5. ALTRO is no known alignment and takes over that of the row before, here DESTRA. Quadding
// is 0 for left, 1 for centre and 2 for right.
TEST_F(FillerTest, EditableFieldsAreNamedByCounterInRowAndPageOrder) {
  corvane::TCorvaneTable& t = Positions({{50, 20, 60, "Primo", 0, "DESTRA", 0},
                                         {60, 30, 40, "Secondo", 0, "ALTRO", 0},
                                         {70.5, 40, 50.25, "Terzo è", 0, "CENTRO", 0}});
  const QString path = Fill(t, Form(2), true, 2);
  ASSERT_EQ(path, Temp() + QStringLiteral("/TEMPPDF/PROVA_0.PDF"));
  const testing_forms::ProbedForm form = testing_forms::ProbeForm(path);
  ASSERT_TRUE(form.Read);
  ASSERT_EQ(form.Fields.size(), 6u);
  const struct {
    int Page;
    double Left, Top, Width;
    const char* Value;
    int Quadding;
  } expected[] = {{0, 20, 48, 60, "Primo", 2},  {0, 30, 58, 40, "Secondo", 2}, {0, 40, 68.5, 50.25, "Terzo è", 1},
                  {1, 20, 48, 60, "Primo", 2},  {1, 30, 58, 40, "Secondo", 2}, {1, 40, 68.5, 50.25, "Terzo è", 1}};
  for (size_t i = 0; i < 6; ++i) {
    const testing_forms::ProbedField& f = form.Fields[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(f.Name, QStringLiteral("CAMPO%1_0").arg(i + 1));
    EXPECT_EQ(f.Page, expected[i].Page);
    EXPECT_NEAR(f.BoxMm.left(), expected[i].Left, 0.01);
    EXPECT_NEAR(f.BoxMm.top(), expected[i].Top, 0.01);
    EXPECT_NEAR(f.BoxMm.width(), expected[i].Width, 0.01);
    EXPECT_NEAR(f.BoxMm.height(), 5, 0.01);
    EXPECT_EQ(f.Value, QString::fromUtf8(expected[i].Value));
    EXPECT_EQ(f.Quadding, expected[i].Quadding);
    EXPECT_TRUE(f.HasAppearance);
  }
  EXPECT_TRUE(form.NeedAppearances);
  EXPECT_EQ(form.Info.at(QStringLiteral("/Creator")), QStringLiteral("Arvenia Superbonus"));
  EXPECT_EQ(Opened(), QStringList{path});
}

// With no earlier row to take an alignment from, the empty one falls back to left. The request for
// three pages is cut to the pages the form has.
TEST_F(FillerTest, AnUnknownFirstAlignmentIsLeftAndTheNumberNamesFieldsAndFile) {
  corvane::TCorvaneTable& t = Positions({{50, 20, 60, "Uno", 0, "", 0}, {60, 20, 60, "Due", 0, "SINISTRA", 0}});
  const QString path = Fill(t, Form(1), true, 3, 7, false);
  ASSERT_EQ(path, Temp() + QStringLiteral("/TEMPPDF/PROVA_7.PDF"));
  const testing_forms::ProbedForm form = testing_forms::ProbeForm(path);
  ASSERT_EQ(form.Fields.size(), 2u);  // the form has one page only
  EXPECT_EQ(form.Fields[0].Name, QStringLiteral("CAMPO1_7"));
  EXPECT_EQ(form.Fields[1].Name, QStringLiteral("CAMPO2_7"));
  EXPECT_EQ(form.Fields[0].Quadding, 0);
  EXPECT_TRUE(Opened().isEmpty());
}

// The width of Text in Liberation Sans at Points, in millimetres, from the
// font file's own advances.
double WidthMm(const QString& Text, int Points) {
  // The font's pixel size is set to Points, so the advances come out in points, and 25.4 / 72
  // turns them into millimetres.
  const QRawFont font(QStringLiteral("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"), Points);
  double width = 0;
  for (const QPointF& advance : font.advancesForGlyphIndexes(font.glyphIndexesForString(Text), QRawFont::UseDesignMetrics)) width += advance.x();
  return width * 25.4 / 72;
}

TEST_F(FillerTest, DrawnTextSizes) {
  const QString wide = QStringLiteral("Larghissimo");
  // Half the width at 10 points, so a size near 5 fits. The loop finds the largest whole size that
  // does, and the assertion after it keeps that size distinct from the 7 points of a FontSize of
  // -1.
  const double box = WidthMm(wide, 10) / 2;
  int fitting = 9;
  while (fitting > 1 && WidthMm(wide, fitting) > box) --fitting;
  ASSERT_LT(fitting, 7);
  // DASCANDIRE false lets a wide text shrink and true keeps its size: in the same box Larghissimo
  // gets the fitting size and Larghissimo! stays at 10 points. The exclamation mark lets FindWord
  // tell the two apart.
  corvane::TCorvaneTable& t = Positions({{40, 20, 80, "Normale", 0, "SINISTRA", 0},
                                         {60, 20, 80, "Piccolo", -1, "SINISTRA", 0},
                                         {80, 20, box, "Larghissimo", 0, "SINISTRA", 0},
                                         {100, 20, box, "Larghissimo!", 0, "SINISTRA", 1},
                                         {120, 100, 60, "Destra", 0, "DESTRA", 1}});
  const QString path = Fill(t, Form(1), false, 1);
  ASSERT_FALSE(path.isEmpty());
  EXPECT_TRUE(testing_forms::ProbeForm(path).Fields.empty());
  const std::vector<testing_poppler::PdfPage> pages = testing_poppler::ReadPages(path);
  ASSERT_EQ(pages.size(), 1u);
  const struct {
    const char* Word;
    double Points;
  } sizes[] = {{"Normale", 10}, {"Piccolo", 7}, {"Larghissimo", double(fitting)}, {"Larghissimo!", 10}, {"Destra", 10}};
  for (const auto& [word, points] : sizes) {
    const testing_poppler::PageWord* w = testing_poppler::FindWord(pages[0], QString::fromLatin1(word));
    ASSERT_NE(w, nullptr) << word << " in " << pages[0].Text.toStdString();
    EXPECT_NEAR(w->FontSize, points, 0.05) << word;
  }
  // Points per millimetre. Left-aligned text starts at COLONNA, 20 mm or about 56.7 points; RIGA
  // marks the middle of its height; right-aligned text ends at COLONNA plus DIM, 100 + 60 = 160
  // mm.
  constexpr double k = 72 / 25.4;
  const testing_poppler::PageWord* normal = testing_poppler::FindWord(pages[0], QStringLiteral("Normale"));
  EXPECT_NEAR(normal->Left, 20 * k, 1.5);
  EXPECT_NEAR(normal->Top + normal->Height / 2, 40 * k, 3);
  const testing_poppler::PageWord* right = testing_poppler::FindWord(pages[0], QStringLiteral("Destra"));
  EXPECT_NEAR(right->Left + right->Width, 160 * k, 1.5);
  // The drawn text's font is Liberation Sans, embedded.
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(path.toStdString()));
  ASSERT_TRUE(doc);
  bool embedded = false;
  for (const poppler::font_info& font : doc->fonts())
    if (font.name().find("LiberationSans") != std::string::npos) embedded = font.is_embedded();
  EXPECT_TRUE(embedded);
  // The size rule on its own: shrinking gives the fitting size, -1 without shrinking gives 7
  // although the text is too wide, and a box of 0.1 mm stops at 1 point.
  EXPECT_EQ(DrawnTextSize(wide, 0, true, box), fitting);
  EXPECT_EQ(DrawnTextSize(wide, -1, false, box), 7);
  EXPECT_EQ(DrawnTextSize(wide, 0, true, 0.1), 1);
}

// The word is wider than its 5 mm box and still drawn at 10 points: a table without the column
// does not shrink, unlike one whose column holds false.
TEST_F(FillerTest, WithoutTheShrinkColumnAWideTextKeepsItsSize) {
  corvane::TCorvaneTable& t = Positions({{40, 20, 5, "Larghissimo", 0, "SINISTRA", -1}}, false);
  const std::vector<testing_poppler::PdfPage> pages = testing_poppler::ReadPages(Fill(t, Form(1), false, 1));
  ASSERT_EQ(pages.size(), 1u);
  const testing_poppler::PageWord* w = testing_poppler::FindWord(pages[0], QStringLiteral("Larghissimo"));
  ASSERT_NE(w, nullptr);
  EXPECT_NEAR(w->FontSize, 10, 0.05);
}

// Both bad forms end alike, with an empty path and a message naming the form. TEMPPDF must not
// even exist, so the form has to be read before the output folder is made.
TEST_F(FillerTest, AFormThatIsMissingOrNotAPdfWritesNothing) {
  corvane::TCorvaneTable& t = Positions({{50, 20, 60, "Primo", 0, "DESTRA", 0}});
  const QString missing = QString::fromStdString(Root / "assente.pdf");
  EXPECT_EQ(Fill(t, missing, true, 1), QString());
  const QString text = QString::fromStdString(Root / "testo.pdf");
  QFile file(text);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("testo qualsiasi");
  file.close();
  EXPECT_EQ(Fill(t, text, false, 1), QString());
  // The message boxes end a text with a period.
  EXPECT_EQ(Services.DialogTexts(), (QStringList{QStringLiteral("Impossibile aprire il modello PDF ") + missing + u'.',
                                                 QStringLiteral("Impossibile aprire il modello PDF ") + text + u'.'}));
  EXPECT_FALSE(QFileInfo::exists(Temp() + QStringLiteral("/TEMPPDF")));
  EXPECT_TRUE(Opened().isEmpty());
}

TEST_F(FillerTest, AnOutputThatCannotBeWrittenIsReportedAndKeepsTheEarlierOne) {
  corvane::TCorvaneTable& t = Positions({{50, 20, 60, "Primo", 0, "DESTRA", 0}});
  const QString form = Form(1);
  const QString earlier = Fill(t, form, true, 1);
  ASSERT_FALSE(earlier.isEmpty());
  const qint64 size = QFileInfo(earlier).size();
  QString again;
  {
    // A quarter of the earlier file's size makes the write fail partway. The limit holds for the
    // whole process, so the block lifts it before the checks run.
    testing_forms::FileSizeLimit limit(size / 4);
    again = Fill(t, form, true, 1);
  }
  EXPECT_EQ(again, QString());
  // The message names the final path. The folder may hold only the earlier file at its old size,
  // so a partial file left under another name would show up here.
  EXPECT_EQ(Services.DialogTexts(), QStringList{QStringLiteral("Impossibile scrivere il file ") + earlier + u'.'});
  EXPECT_EQ(QFileInfo(earlier).size(), size);
  EXPECT_EQ(QDir(Temp() + QStringLiteral("/TEMPPDF")).entryList(QDir::Files), QStringList{QStringLiteral("PROVA_0.PDF")});
  EXPECT_EQ(Opened(), QStringList{earlier});
}

TEST_F(FillerTest, PositionsAreWrittenInCapitalsRowByRowAndNeverAppended) {
  corvane::TCorvaneTable& t = Positions({{50, 20, 60, "vecchio", 0, "", 0}, {60, 20, 60, "vecchio", 0, "", 0},
                                         {70, 20, 60, "vecchio", 0, "", 0}});
  // Puts the cursor on the last row, which shows that the writer starts at the first row wherever
  // the table stood.
  t.Last();
  PositionsWriter w(t);
  w.SetNextPosition(QStringLiteral("Cantù è più àèéìòù"));
  // Skip also empties the row it passes, so the old text goes. One row is then left for three
  // values: terzo fills it, while quarto and quinto are dropped.
  w.Skip(1);
  for (const char* value : {"terzo", "quarto", "quinto"}) w.SetNextPosition(QString::fromLatin1(value));
  QStringList strings;
  for (t.First(); !t.Eof(); t.Next()) strings << QString::fromStdString(t.FieldByName("STRINGA")->AsString());
  EXPECT_EQ(strings, (QStringList{QStringLiteral("CANTÙ È PIÙ ÀÈÉÌÒÙ"), QString(), QStringLiteral("TERZO")}));
}

}  // namespace
}  // namespace arv
