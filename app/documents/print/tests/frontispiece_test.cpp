/*
 * Fills frontispiece templates for a test dossier and inspects the resulting document: texts,
 * pictures, sections, fonts and the value stored in VARIABILI. FrontispieceTest puts its own small
 * template and resolver in place, so its tests can address paragraphs by index, while the test of
 * the shipped template uses the file copied from the seed. Report routines and the resolver are
 * process-wide, so what a test registers has to be taken out again before the next one runs.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "app/documents/print/print_form_logic.h"
#include "app/documents/print/report_routines.h"
#include "app/documents/render/ter_pdf_converter.h"
#include "app/documents/ter_toolkit.h"
#include "app/store/pratica_document.h"
#include "engine/dataset/field.h"
#include "print_form_fixture.h"

namespace arv {
namespace {

// Resolves "$OGGETTO$" to the dossier's works.
class WorksResolver : public IPlaceholderResolver {
 public:
  QString ResolvePlaceholder(PraticaDocument&, const QString& Text) override {
    return Text == QLatin1String("$OGGETTO$") ? QStringLiteral("Cappotto termico") : Text;
  }
};

// Encodes a plain green picture of the given size as JPEG data in memory, ready to be stored in a
// picture field.
QByteArray Png(int Width, int Height) {
  QImage image(Width, Height, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG");
  return bytes;
}

// Only text runs count, so a paragraph that holds nothing but a picture reads as empty.
QString ParaText(const Paragraph& P) {
  QString out;
  for (const Inline& i : P.Inlines)
    if (i.kind == Inline::kRun) out += i.Text;
  return out;
}

// Every picture of the document, as goal width x height in twips.
QStringList Pictures(const RtfDocument& Doc) {
  QStringList out;
  for (const ParaRef& r : Doc.Paragraphs())
    for (const Inline& i : Doc.ParagraphAt(r).Inlines)
      if (i.kind == Inline::kPicture) out << QStringLiteral("%1x%2").arg(i.Pict.GoalWidth).arg(i.Pict.GoalHeight);
  return out;
}

// The resolver set here is a member of the test object, so TearDown must put the null back before
// the object dies; otherwise the process-wide pointer would dangle into the next test.
class FrontispieceTest : public PrintFormTest {
 protected:
  void SetUp() override {
    PrintFormTest::SetUp();
    SetPlaceholderResolver(&resolver_);
    // Four paragraphs: 0 the logo, 1 the row's fields, 2 the dossier picture, 3 a text with a
    // resolver placeholder. The tests below rely on this order when they read first[1] and
    // refs[1].
    WriteFrontispiece(
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
        "\\pard $INTESTAZIONE.LOGO$\\par"
        "\\pard F=$GESTIONESTAMPE.FRONTESPIZIO$;S=$GESTIONESTAMPE.FONTSIZE$;"
        "T=$GESTIONESTAMPE.TITOLO1$;I=$GESTIONESTAMPE.INTESTA1$\\par"
        "\\pard $DATI.IMMAGINE$\\par"
        "\\pard Lavori di $OGGETTO$\\par}");
  }
  void TearDown() override {
    SetPlaceholderResolver(nullptr);
    PrintFormTest::TearDown();
  }
  // The paragraph texts of the document's first section.
  QStringList FirstSection() const {
    QStringList out;
    const RtfDocument& doc = Logic->Toc1.Document();
    for (const ParaRef& r : doc.Paragraphs())
      if (r.Section == 0) out << ParaText(doc.ParagraphAt(r));
    return out;
  }

  WorksResolver resolver_;
};

TEST_F(FrontispieceTest, TheFrontispieceIsFilledAndTheReportStartsOnANewPageInTheRowsFont) {
  // TITOLO1 itself contains a placeholder, so the expected "T=Lavori: Cappotto termico" shows that
  // one brought in by a field's value is resolved as well. FONTSIZE 0 comes out as an empty text
  // and FRONTESPIZIO true as "SI".
  SetRow(11, {{"FRONTESPIZIO", "true"}, {"FONTSIZE", "0"}, {"TITOLO1", "Lavori: $OGGETTO$"},
              {"INTESTA1", "Studio Verdi"}, {"FONTNAME", "Liberation Serif"}, {"TIPOSTAMPA", "2"}});
  SetFirst(System(), "INTESTAZIONE", {{"FIGURA", Png(600, 300).toStdString()}});
  RegisterReportRoutine(11, [](PrintFormLogic& Form, const ReportArgs&) {
    Form.Toc1.TerInsertTextU(QStringLiteral("Relazione"), -1, -1, false);
  });
  Show(11);
  Logic->BuildDocument();
  // Removed before the assertions, because a failing ASSERT leaves the test at once and the
  // routine would then stay registered for the tests that follow.
  RegisterReportRoutine(11, {});
  const RtfDocument& doc = Logic->Toc1.Document();
  ASSERT_EQ(doc.Sections.size(), 2u);
  const QStringList first = FirstSection();
  ASSERT_GE(first.size(), 2);
  EXPECT_EQ(first[1], QStringLiteral("F=SI;S=;T=Lavori: Cappotto termico;I=Studio Verdi"));
  // The 600 x 300 logo fitted into 150 x 150 pixels, at 15 twips a pixel;
  // no picture in DATI: its placeholder goes.
  EXPECT_EQ(Pictures(doc), QStringList{QStringLiteral("2250x1125")});
  EXPECT_FALSE(doc.Text().contains(QStringLiteral("$DATI.IMMAGINE$")));
  EXPECT_TRUE(first.contains(QStringLiteral("Lavori di Cappotto termico"))) << first.join(u'|').toStdString();
  // The report's text is the second section's, in the row's font.
  const std::vector<ParaRef> refs = doc.Paragraphs();
  const ParaRef& report = refs.back();
  EXPECT_EQ(report.Section, 1);
  EXPECT_EQ(ParaText(doc.ParagraphAt(report)), QStringLiteral("Relazione"));
  const Inline& run = doc.ParagraphAt(report).Inlines.front();
  EXPECT_EQ(doc.Fonts[run.Format.Font].Name, QStringLiteral("Liberation Serif"));
  // The template asks for Arial, yet its paragraphs must come out in the row's font like the
  // report.
  const Inline& frontRun = doc.ParagraphAt(refs[1]).Inlines.front();
  EXPECT_EQ(doc.Fonts[frontRun.Format.Font].Name, QStringLiteral("Liberation Serif"));
  // The resolved value is kept in VARIABILI.
  corvane::TCorvaneTable variables(nullptr);
  variables.SetDatabaseName(System());
  variables.SetTableName("VARIABILI");
  variables.Open();
  // Stays false when the table has no row for the placeholder, so a value that was never stored
  // fails the test just as a wrong one does. The name is stored with its dollar signs.
  bool found = false;
  for (variables.First(); !variables.Eof(); variables.Next())
    if (variables.FieldByName("NOME")->AsString() == "$OGGETTO$")
      found = variables.FieldByName("VALORE")->AsString() == "Cappotto termico";
  EXPECT_TRUE(found);
}

// Calls InsertFrontispiece directly, without a report, so the document keeps a single section. The
// second argument decides whether the dossier picture goes in. The second call works on the same
// form and expects no pictures at all, so it must replace the earlier content instead of adding to
// it.
TEST_F(FrontispieceTest, AnEmptyLogoGoesAndTheDossierPictureIsFittedWhenAsked) {
  Doc->CorvaneTableDATI->Edit();
  Doc->CorvaneTableDATI->FieldByName("IMMAGINEFSPZ")->SetAsString(Png(1200, 600).toStdString());
  Doc->CorvaneTableDATI->Post();
  Show(11);
  Logic->InsertFrontispiece(false, true);
  // At 15 twips a pixel, 9000 x 4500 is 600 x 300 pixels: the 1200 x 600 picture at half size with
  // its proportions kept. It is also the only picture, since the empty logo adds none.
  EXPECT_EQ(Pictures(Logic->Toc1.Document()), QStringList{QStringLiteral("9000x4500")});
  EXPECT_FALSE(Logic->Toc1.Text().contains(QStringLiteral("$INTESTAZIONE.LOGO$")));
  EXPECT_EQ(Logic->Toc1.Document().Sections.size(), 1u);
  Logic->InsertFrontispiece(false, false);
  EXPECT_TRUE(Pictures(Logic->Toc1.Document()).isEmpty());
}

TEST_F(PrintFormTest, FieldTextsForTheFrontispiece) {
  corvane::TCorvaneTable table(nullptr);
  table.SetDatabaseName(Work());
  table.SetTableName("CAMPITEST");
  table.FieldDefs().Add("IMPORTO", corvane::ftBCD, 2, false);
  table.FieldDefs().Add("ZERO", corvane::ftBCD, 2, false);
  table.FieldDefs().Add("NUMERO", corvane::ftInteger, 0, false);
  table.FieldDefs().Add("NULLO", corvane::ftInteger, 0, false);
  table.FieldDefs().Add("FLAG", corvane::ftBoolean, 0, false);
  table.FieldDefs().Add("GIORNO", corvane::ftDate, 0, false);
  table.FieldDefs().Add("TESTO", corvane::ftString, 20, false);
  table.CreateTable();
  table.Open();
  table.Append();
  table.FieldByName("IMPORTO")->SetAsFloat(1234.5);
  table.FieldByName("ZERO")->SetAsFloat(0);
  table.FieldByName("NUMERO")->SetAsInteger(7);
  // NULLO is given a 0 and not left null, so it checks for integers what ZERO checks for decimals:
  // a zero prints as an empty text, while a false flag still prints "NO".
  table.FieldByName("NULLO")->SetAsInteger(0);
  table.FieldByName("FLAG")->SetAsBoolean(false);
  table.FieldByName("GIORNO")->SetAsString("05/11/2024");
  table.FieldByName("TESTO")->SetAsString("Villa Rossi");
  table.Post();
  const std::pair<const char*, const char*> expected[] = {{"IMPORTO", "1.234,50"}, {"ZERO", ""},    {"NUMERO", "7"},
                                                          {"NULLO", ""},           {"FLAG", "NO"}, {"GIORNO", "05/11/2024"},
                                                          {"TESTO", "Villa Rossi"}};
  for (const auto& [name, text] : expected)
    EXPECT_EQ(FrontispieceFieldText(*table.FieldByName(name)), QString::fromUtf8(text)) << name;
}

}  // namespace
}  // namespace arv

namespace arv {
namespace {

// The frontispiece shipped with the program, filled for a dossier: its
// placeholders all go and the report follows on page 2.
TEST_F(PrintFormTest, TheShippedFrontispieceFillsEveryPlaceholder) {
  SetOffice();
  SetFirst(System(), "INTESTAZIONE", {{"FIGURA", [] {
                                         QImage logo(300, 120, QImage::Format_RGB32);
                                         logo.fill(QColor(31, 73, 125));
                                         QByteArray bytes;
                                         QBuffer buffer(&bytes);
                                         buffer.open(QIODevice::WriteOnly);
                                         logo.save(&buffer, "JPG");
                                         return bytes.toStdString();
                                       }()}});
  SetRow(11, {{"FRONTESPIZIO", "true"}, {"TITOLO2", "Condominio Le Betulle"}, {"TIPOSTAMPA", "1"}});
  RegisterReportRoutine(11, [](PrintFormLogic& Form, const ReportArgs&) {
    int table = 0;
    CreateTerTable(Form.Toc1, table, 2, 2);
    // The title cell spans the row below it: 7000 + 3000 = 10000, the text width of a portrait
    // page.
    WriteTerCell(Form.Toc1, table, 0, 0, 10000, QStringLiteral("QUADRO ECONOMICO"), 1, 1, 10, 10, 10, 10, 350, 0, 0);
    WriteTerCell(Form.Toc1, table, 1, 0, 7000, QStringLiteral("Lavori"), 0, 2, 10, 10, 10, 10, 0, 0, 0);
    WriteTerCell(Form.Toc1, table, 1, 1, 3000, QStringLiteral("1.234,50"), 2, 2, 10, 10, 10, 10, 0, 0, 0);
  });
  Show(11);
  const QString path = Logic->BuildDocument();
  RegisterReportRoutine(11, {});
  ASSERT_FALSE(path.isEmpty());
  const QString text = Logic->Toc1.Text();
  EXPECT_FALSE(text.contains(QStringLiteral("$GESTIONESTAMPE."))) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("$INTESTAZIONE.LOGO$")));
  EXPECT_FALSE(text.contains(QStringLiteral("$DATI.IMMAGINE$")));
  EXPECT_TRUE(text.contains(QStringLiteral("Condominio Le Betulle")));
  // One page of frontispiece and one of report: a template that overflowed its page, or a report
  // that did not start on a new one, would change the count.
  int pages = 0, current = 0;
  EXPECT_TRUE(TerPdfConverter(Logic->Toc1).TerGetPageCount(pages, current));
  EXPECT_EQ(pages, 2);
  // With the variable set, the PDF is kept for looking at. QFile::copy does not overwrite, so a
  // kind11.pdf already in that folder stays as it is.
  const QString folder = qEnvironmentVariable("ARV_PRINT_FORM_PICTURES");
  if (!folder.isEmpty()) QFile::copy(path, QDir(folder).filePath(QStringLiteral("kind11.pdf")));
}

}  // namespace
}  // namespace arv

namespace arv {
namespace {

TEST_F(FrontispieceTest, ASystemFolderWithoutPlaceholdersStillGivesTheFrontispiece) {
  // Takes away the whole VARIABILI table, all three of its files. The fixture's resolver is still
  // set and knows $OGGETTO$, but without the table the placeholder stays in the text as written,
  // while the row's fields are filled and the frontispiece is still produced.
  for (const char* ext : {"dat", "idx", "blb"})
    QFile::remove(QString::fromStdString(System()) + QStringLiteral("/VARIABILI.") + QString::fromLatin1(ext));
  SetRow(11, {{"TITOLO1", "Lavori: $OGGETTO$"}});
  Show(11);
  Logic->InsertFrontispiece(false, false);
  EXPECT_TRUE(Logic->Toc1.Text().contains(QStringLiteral("T=Lavori: $OGGETTO$;"))) << Logic->Toc1.Text().toStdString();
}

}  // namespace
}  // namespace arv
