// make-sismabonus-forms DATA-FOLDER SEED-FOLDER: draws the four Sismabonus
// forms (A4 landscape) with Qt and gives them their text fields "CAMPOn"
// with libqpdf, into SEED-FOLDER/ASSEVERAZIONI; and draws the floor-plans
// delegation (A4 portrait, no fields: it is filled by position) into
// SEED-FOLDER/TESTI, its boxes where the positions table of DATA-FOLDER's
// positions/ puts the values. Run by the build after the seeder.
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/documents/attachments/pdf_overlay.h"
#include "app/documents/basetexts/compose_base_text_logic.h"
#include "app/documents/pdfforms/pdf_form_file.h"
#include "app/documents/pdfforms/pdf_template_filler.h"
#include "app/documents/pdfforms/sismabonus_forms.h"
#include "app/documents/render/pdf_information.h"
#include "app/store/system_seed.h"
#include "forms_text.h"

namespace {

using arv::kPointsPerMm;

// Draws PDF forms in two passes. Qt first paints the pages into a temporary ".drawn" file, which
// is then loaded, given its text fields and document information, and saved under the final name.
// For the four field forms the layout is computed before painting, and painting records the
// rectangle of each box, so that fields and boxes coincide. The delegation takes its places from a
// CSV table and gets no fields. The entry point creates the folders, makes the forms one after
// another and ends at the first failure.
QRectF Mm(double Left, double Top, double Width, double Height) {
  return QRectF(Left * kPointsPerMm, Top * kPointsPerMm, Width * kPointsPerMm, Height * kPointsPerMm);
}
// Coordinates are kept in millimetres up to the drawing call. The result is in points, which are
// the painter's units only because DrawPages sets the writer to 72 dots per inch.
QPointF Mm(double X, double Y) { return QPointF(X * kPointsPerMm, Y * kPointsPerMm); }

// Qt substitutes another family when this one is not installed, which changes text widths but not
// the layout, as that is computed from fixed measures.
QFont Font(double Points, bool Bold = false) {
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPointSizeF(Points);
  font.setBold(Bold);
  return font;
}

struct FieldBox {
  // Counted from 0, as DrawPages passes it.
  int Page;
  int Field;
  QRectF Box;  // millimetres
};

// A drawing of Pages pages of PageSize into Path; Draw gets each page.
bool DrawPages(const QString& Path, const QPageSize& Size, QPageLayout::Orientation Orientation, int Pages,
               const std::function<void(QPainter&, int)>& Draw) {
  QPdfWriter writer(Path);
  // At 72 dots per inch one painter unit is one point. Another resolution would scale every
  // position and box drawn through Mm, while the fields added later would stay in place.
  writer.setResolution(72);
  // Zero margins put the origin at the corner of the sheet, so measures count from the paper's
  // edge.
  writer.setPageLayout(QPageLayout(Size, Orientation, QMarginsF(0, 0, 0, 0)));
  writer.setCreator(QString::fromLatin1(arv::kPdfCreator));
  // Declared after the writer so that it is destroyed first; a painter must not outlive the device
  // it paints on.
  QPainter painter;
  if (!painter.begin(&writer)) return false;
  for (int page = 0; page < Pages; ++page) {
    // begin already opens the first page, so a new one is asked for only between pages. Otherwise
    // the file would start with a blank page.
    if (page > 0) writer.newPage();
    Draw(painter, page);
  }
  // Ends the painting explicitly, so that its result reaches the caller, which loads the file
  // next.
  return painter.end();
}

bool AddFieldsAndSave(const QString& Drawn, const QString& Target, const QString& Title,
                      const std::vector<FieldBox>& Fields) {
  arv::PdfFormFile pdf;
  if (!pdf.Load(Drawn)) return false;
  for (const FieldBox& field : Fields)
    pdf.AddTextField(field.Page, QStringLiteral("CAMPO%1").arg(field.Field), field.Box, arv::FieldAlignment::Left,
                     QString(), 9);
  // Runs after the last field is added. The delegation passes no fields and skips it.
  if (!Fields.empty()) pdf.GenerateAppearances();
  arv::PdfInfo info;
  info.Title = Title;
  info.Author = info.Creator = QString::fromLatin1(arv::kPdfCreator);
  info.Producer = QString::fromLatin1(arv::kPdfCreator);
  pdf.SetInfo(info);
  // The result is kept so that the temporary file can be removed before returning, whether or not
  // saving succeeded.
  const bool saved = pdf.Save(Target);
  QFile::remove(Drawn);
  return saved;
}

// ---- the Sismabonus forms: two columns of labelled boxes per page.

constexpr double kWidth = 297, kHeight = 210, kMargin = 14, kColumn = 130, kGap = 9;
// Millimetres, like the line above. The two columns fill the sheet exactly: 14 + 130 + 9 + 130 =
// 283, which is 297 less the right margin. A box 5.8 high in a pitch of 7.4 leaves 1.6 between
// lines, and a label of 60 leaves 70 for the box.
constexpr double kPitch = 7.4, kBoxHeight = 5.8, kLabel = 60;

struct Placed {
  int Page;
  double X, Y;
  // Points into the Lines of the FormText given to LayOut, which must outlive the placements.
  const formsmaker::Line* Line;
};

// Fills the left column, then the right one, then a new page, keeping the order of Text.Lines.
// Pages is output only and is 1 even for a text without lines.
std::vector<Placed> LayOut(const formsmaker::FormText& Text, int& Pages) {
  std::vector<Placed> placed;
  int page = 0, column = 0;
  double y = 40;
  // The first page starts lower to leave room for the opening text. page is captured by reference,
  // so the value follows a page change.
  const auto top = [&] { return page == 0 ? 40.0 : 30.0; };
  for (size_t i = 0; i < Text.Lines.size(); ++i) {
    const formsmaker::Line& line = Text.Lines[i];
    // A heading needs room for its first line under it.
    const double needed = line.Field == 0 ? 2 * kPitch + 2 : kPitch;
    // Nothing may pass 194 mm, which keeps the footer at 200 free. With plain fields only, a
    // column holds 20 lines on the first page (40 + 20 * 7.4 = 188, and one more would end at
    // 195.4) and 22 on later ones.
    if (y + needed > kHeight - 16) {
      if (column == 0) {
        column = 1;
      } else {
        column = 0;
        ++page;
      }
      // Must follow the change of page, since the start height depends on it.
      y = top();
    }
    // A heading gets 2 mm of air above it, except at the top of a column. The same 2 mm are part
    // of the room asked for above.
    if (line.Field == 0 && y > top()) y += 2;
    placed.push_back({page, kMargin + column * (kColumn + kGap), y, &line});
    y += kPitch;
  }
  Pages = page + 1;
  return placed;
}

// Type counts from 1. One beyond the list of texts makes at() throw before anything is drawn.
bool MakeSismabonusForm(int Type, const QString& Target) {
  const formsmaker::FormText& text = formsmaker::SismabonusFormTexts().at(static_cast<size_t>(Type - 1));
  const QString title = QString::fromUtf8(arv::kSismabonusForms[Type - 1].Title);
  int pages = 1;
  // Done before any painting because the footer of each page, the first included, prints the total
  // number of pages.
  const std::vector<Placed> placed = LayOut(text, pages);
  // Filled by the drawing callback through its reference capture, so it is complete only after
  // DrawPages has returned.
  std::vector<FieldBox> fields;
  const bool drawn = DrawPages(Target + QStringLiteral(".drawn"), QPageSize(QPageSize::A4), QPageLayout::Landscape, pages,
                               [&](QPainter& Painter, int Page) {
    Painter.setPen(Qt::black);
    Painter.setFont(Font(13, true));
    Painter.drawText(Mm(kMargin, 10, kWidth - 2 * kMargin, 8), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("SISMABONUS - ") + title);
    Painter.setFont(Font(9));
    Painter.drawText(Mm(kMargin, 18, kWidth - 2 * kMargin, 6), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromUtf8(text.Subtitle));
    Painter.setPen(QPen(QColor(0, 0, 0), 0.8));
    Painter.drawLine(Mm(kMargin, 25), Mm(kWidth - kMargin, 25));
    if (Page == 0) {
      Painter.setFont(Font(9, false));
      Painter.drawText(Mm(kMargin, 27, kWidth - 2 * kMargin, 8), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                       QString::fromUtf8(text.Opening));
    }
    for (const Placed& p : placed) {
      // The whole list is gone through for each page, and entries of other pages are passed over.
      if (p.Page != Page) continue;
      // A heading gets a rule under it but no box, and so adds no field.
      if (p.Line->Field == 0) {
        Painter.setFont(Font(9.5, true));
        Painter.setPen(Qt::black);
        Painter.drawText(Mm(p.X, p.Y, kColumn, kBoxHeight), Qt::AlignLeft | Qt::AlignBottom,
                         QString::fromUtf8(p.Line->Label).toUpper());
        Painter.setPen(QPen(QColor(90, 90, 90), 0.5));
        Painter.drawLine(Mm(p.X, p.Y + kBoxHeight + 0.6), Mm(p.X + kColumn, p.Y + kBoxHeight + 0.6));
        continue;
      }
      Painter.setFont(Font(8.5));
      Painter.setPen(Qt::black);
      // The label is 2 mm narrower than its share, which keeps it off the box.
      Painter.drawText(Mm(p.X, p.Y, kLabel - 2, kBoxHeight), Qt::AlignLeft | Qt::AlignVCenter,
                       QString::fromUtf8(p.Line->Label));
      // Stays in millimetres because it serves twice: converted for the drawn rectangle, and
      // unconverted as the place of the text field.
      const QRectF box(p.X + kLabel, p.Y, kColumn - kLabel, kBoxHeight);
      Painter.setPen(QPen(QColor(120, 120, 120), 0.5));
      Painter.setBrush(QColor(238, 243, 250));
      Painter.drawRect(Mm(box.left(), box.top(), box.width(), box.height()));
      Painter.setBrush(Qt::NoBrush);
      fields.push_back({Page, p.Line->Field, box});
    }
    Painter.setPen(Qt::black);
    Painter.setFont(Font(7));
    Painter.drawText(Mm(kMargin, kHeight - 10, kWidth - 2 * kMargin, 5), Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("%1 - pagina %2 di %3").arg(title).arg(Page + 1).arg(pages));
  });
  // When drawing fails, the second pass is not tried and no final file is written.
  return drawn && AddFieldsAndSave(Target + QStringLiteral(".drawn"), Target, title, fields);
}

// ---- the floor-plans delegation, after its positions table.

struct PositionRow {
  std::string Position;
  // Millimetres from the top left corner of the sheet: Row is the vertical position, Column the
  // horizontal one.
  double Row, Column, Width;
};

// Throws when the file cannot be opened or a number cannot be read; main turns both into an error
// message and exit code 1.
std::vector<PositionRow> ReadPositions(const QString& CsvPath) {
  QFile file(CsvPath);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + CsvPath.toStdString());
  const std::vector<std::vector<std::string>> rows = arv::ParseCsv(file.readAll().toStdString());
  std::vector<PositionRow> positions;
  // Starts at 1 because the first row holds the column headings. Rows with fewer than four cells,
  // such as blank lines, are passed over.
  for (size_t i = 1; i < rows.size(); ++i) {
    if (rows[i].size() < 4) continue;
    positions.push_back({rows[i][0], std::stod(rows[i][1]), std::stod(rows[i][2]), std::stod(rows[i][3])});
  }
  return positions;
}

bool MakeDelegation(const QString& CsvPath, const QString& Target) {
  // Read before drawing, so an unreadable table leaves no half-made file.
  const std::vector<PositionRow> positions = ReadPositions(CsvPath);
  std::map<std::string, QString> labels;
  for (const formsmaker::PositionLabel& label : formsmaker::DelegationLabels())
    labels[label.Position] = QString::fromUtf8(label.Label);
  const QString title = QStringLiteral("Delega per l'accesso alle planimetrie catastali");
  const bool drawn = DrawPages(Target + QStringLiteral(".drawn"), QPageSize(QPageSize::A4), QPageLayout::Portrait, 1,
                               [&](QPainter& Painter, int) {
    // Sets pen and font on each call, so callers need not restore them. It leaves a plain black
    // pen behind, which is why the code sets its own pen again before drawing lines.
    const auto text = [&](double X, double Y, double W, double H, const QString& Text, double Points, bool Bold,
                          Qt::Alignment Align) {
      Painter.setPen(Qt::black);
      Painter.setFont(Font(Points, Bold));
      Painter.drawText(Mm(X, Y, W, H), Align | Qt::TextWordWrap, Text);
    };
    text(20, 12, 170, 8, QStringLiteral("DELEGA PER L'ACCESSO ALLE PLANIMETRIE CATASTALI"), 14, true, Qt::AlignHCenter);
    text(20, 21, 170, 10,
         QStringLiteral("Consultazione delle planimetrie di unità immobiliari urbane da parte di un professionista "
                        "delegato dal titolare di diritti reali"),
         9, false, Qt::AlignHCenter);
    const auto heading = [&](double Y, const QString& Text) {
      text(20, Y, 170, 6, Text, 10, true, Qt::AlignLeft | Qt::AlignVCenter);
      Painter.setPen(QPen(QColor(90, 90, 90), 0.6));
      Painter.drawLine(Mm(20, Y + 6.5), Mm(190, Y + 6.5));
    };
    heading(36, QStringLiteral("DELEGANTE - PERSONA FISICA"));
    heading(106, QStringLiteral("OPPURE DELEGANTE - SOGGETTO DIVERSO DA PERSONA FISICA"));
    heading(153, QStringLiteral("DELEGA"));
    text(20, 183, 170, 12,
         QStringLiteral("a richiedere e a consultare presso gli uffici provinciali - Territorio dell'Agenzia delle "
                        "Entrate le planimetrie delle seguenti unità immobiliari urbane, delle quali il delegante è "
                        "titolare di diritti reali:"),
         9, false, Qt::AlignLeft | Qt::AlignTop);
    const std::pair<double, const char*> columns[] = {
        {24, "Comune"}, {88, "Sezione"}, {112, "Foglio"}, {138, "Particella"}, {166, "Subalterno"}};
    for (const auto& [x, caption] : columns)
      text(x, 196, 26, 5, QString::fromLatin1(caption), 8, true, Qt::AlignLeft | Qt::AlignVCenter);
    // Five numbered rows 8 mm apart, with tops from 202.5 to 234.5. The boxes beside them come
    // from the table, so the two must agree.
    for (int u = 0; u < 5; ++u)
      text(16, 202.5 + u * 8, 7, 5, QStringLiteral("%1.").arg(u + 1), 8, false, Qt::AlignLeft | Qt::AlignVCenter);
    text(20, 252, 80, 5, QStringLiteral("Luogo e data"), 9, false, Qt::AlignLeft | Qt::AlignVCenter);
    text(125, 252, 65, 5, QStringLiteral("Firma del delegante"), 9, false, Qt::AlignHCenter | Qt::AlignVCenter);
    Painter.setPen(QPen(Qt::black, 0.5));
    Painter.drawLine(Mm(125, 265), Mm(190, 265));
    text(20, 276, 170, 10,
         QStringLiteral("Si allega copia del documento di identità del delegante e del delegato. Il delegato "
                        "dichiara di accettare la delega."),
         8, false, Qt::AlignLeft | Qt::AlignTop);
    for (const PositionRow& p : positions) {
      // A position with no label, or an empty one, still gets its box or line below.
      const auto label = labels.find(p.Position);
      // A label that opens its line starts at the margin; one within the
      // line ends just before its box.
      if (label != labels.end() && !label->second.isEmpty()) {
        // On the values' base line, the bottom of their box.
        Painter.setPen(Qt::black);
        Painter.setFont(Font(8.5));
        // Column 60 gives a label from 20 to 58.5, and column 120 one from 78.5 to 118.5, aligned
        // right. Both end 1.5 mm before the box.
        if (p.Column < 100)
          Painter.drawText(Mm(20, p.Row - 2.2, p.Column - 21.5, 5), Qt::AlignLeft | Qt::AlignBottom, label->second);
        else
          Painter.drawText(Mm(p.Column - 41.5, p.Row - 2.2, 40, 5), Qt::AlignRight | Qt::AlignBottom, label->second);
      }
      Painter.setPen(QPen(QColor(110, 110, 110), 0.5));
      if (p.Width <= 6)
        Painter.drawRect(Mm(p.Column, p.Row - 3, p.Width, 6));
      else
        Painter.drawLine(Mm(p.Column, p.Row + 2.6), Mm(p.Column + p.Width, p.Row + 2.6));
    }
  });
  return drawn && AddFieldsAndSave(Target + QStringLiteral(".drawn"), Target, title, {});
}

}  // namespace

int main(int argc, char** argv) {
  // Must exist before any font is used. It also takes Qt's own options out of argc and argv, so
  // the count checked next covers just the remaining arguments.
  QGuiApplication application(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: make-sismabonus-forms DATA-FOLDER SEED-FOLDER\n");
    return 2;
  }
  const QDir data(QString::fromLocal8Bit(argv[1])), seed(QString::fromLocal8Bit(argv[2]));
  try {
    const QString forms = seed.filePath(QStringLiteral("ASSEVERAZIONI")), texts = seed.filePath(QStringLiteral("TESTI"));
    // mkpath also succeeds when the folder already exists, so the program can be run again on the
    // same seed folder.
    if (!QDir().mkpath(forms) || !QDir().mkpath(texts)) throw std::runtime_error("cannot create the seed folders");
    for (int type = 1; type <= 4; ++type) {
      const QString target = QDir(forms).filePath(QString::fromLatin1(arv::kSismabonusForms[type - 1].Template));
      // The makers report failure as false, and it becomes an exception here so that all failures
      // end in the one handler. Forms saved before it stay in place.
      if (!MakeSismabonusForm(type, target)) throw std::runtime_error("cannot write " + target.toStdString());
    }
    const QString csv = data.filePath(QStringLiteral("positions/") + QString::fromUtf8(arv::kFloorPlansPositionsTable) +
                                      QStringLiteral(".csv"));
    const QString delegation = QDir(texts).filePath(QString::fromUtf8(arv::kFloorPlansProxy));
    if (!MakeDelegation(csv, delegation)) throw std::runtime_error("cannot write " + delegation.toStdString());
  } catch (const std::exception& e) {
    // Exit code 1 means the work failed, while 2 above is kept for wrong usage.
    std::fprintf(stderr, "make-sismabonus-forms: %s\n", e.what());
    return 1;
  }
  return 0;
}
