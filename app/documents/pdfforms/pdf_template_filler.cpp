/*
 * Turns dossier data into a filled PDF in two stages linked by the positions table.
 * ComposePdfBaseText writes values into the rows through PositionsWriter, in a fixed order that
 * must match the table's rows. FillPdfTemplate then reads the rows back and puts each on the form
 * as an editable field or as text painted on an overlay, saves the result and may open it.
 * DrawnTextWidthMm and the painting share one font, so a size chosen by measuring holds when
 * drawn.
 */
#include "app/documents/pdfforms/pdf_template_filler.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QRawFont>
#include <vector>

#include "app/documents/attachments/pdf_overlay.h"
#include "app/documents/basetexts/compose_base_text_logic.h"
#include "app/documents/basetexts/professional_texts.h"
#include "app/documents/pdfforms/pdf_form_file.h"
#include "app/documents/pdfforms/sismabonus_forms.h"
#include "app/documents/render/pdf_information.h"
#include "app/store/app_context.h"
#include "app/store/dossier_tables.h"
#include "app/store/italian_format.h"
#include "app/store/italian_texts.h"
#include "app/store/message_boxes.h"
#include "app/store/pratica_document.h"
#include "app/ui/shell_open.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

namespace {

QFont DrawnFont(double Points) {
  QFont font(QString::fromLatin1(kDrawnTextFont));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(Points);
  return font;
}

// One row of the positions table as the filler reads it.
struct Position {
  double Row = 0, Column = 0, Width = 0;
  QString Value;
  int FontSize = 0;
  QString Justify;
  bool MayShrink = false;
};

// A numeric column that is missing or null reads as 0, so a table without it still works.
Position ReadPosition(corvane::TDataSet& Positions) {
  Position p;
  const auto number = [&](const char* Name) {
    corvane::TField* field = Positions.FindField(Name);
    return field == nullptr || field->IsNull() ? 0.0 : field->AsFloat();
  };
  p.Row = number("RIGA");
  p.Column = number("COLONNA");
  p.Width = number("DIM");
  p.Value = RowText(Positions, "STRINGA");
  p.FontSize = static_cast<int>(number("FONTSIZE"));
  p.Justify = RowText(Positions, "GIUSTIFICA");
  const corvane::TField* shrink = Positions.FindField("DASCANDIRE");
  // A missing or null DASCANDIRE leaves shrinking off, and so does a stored true. A stored false
  // turns it on.
  p.MayShrink = shrink != nullptr && !shrink->IsNull() && !shrink->AsBoolean();
  return p;
}

// GIUSTIFICA onto the alignment; anything else keeps Current.
FieldAlignment AlignmentOf(const QString& Justify, FieldAlignment Current) {
  if (Justify == QLatin1String("SINISTRA")) return FieldAlignment::Left;
  if (Justify == QLatin1String("CENTRO")) return FieldAlignment::Centre;
  if (Justify == QLatin1String("DESTRA")) return FieldAlignment::Right;
  return Current;
}

Qt::Alignment QtAlignment(FieldAlignment Alignment) {
  switch (Alignment) {
    case FieldAlignment::Centre: return Qt::AlignHCenter;
    case FieldAlignment::Right: return Qt::AlignRight;
    case FieldAlignment::Left: break;
  }
  return Qt::AlignLeft;
}

// Rows are gathered in this form first because a page's overlay is painted in one go, after its
// size is known. Points is already the final, possibly shrunk size.
struct DrawnText {
  QRectF BoxMm;
  QString Text;
  int Points;
  FieldAlignment Alignment;
};

// A date field in the short date form, any other as its text.
QString ValueText(corvane::TDataSet& Table, const char* Name) {
  corvane::TField* field = Table.FindField(Name);
  if (field == nullptr || field->IsNull()) return {};
  // A date of zero or below counts as no date and gives an empty text.
  if (field->DataType() == corvane::ftDate || field->DataType() == corvane::ftDateTime)
    return field->AsDateTime() > 0 ? ItalianFormat::FormatDate(field->AsDateTime()) : QString();
  return QString::fromStdString(field->AsString());
}

// "Via Roma" and "5" give "Via Roma n. 5"; without a number the street stands alone.
QString WithNumber(const QString& Street, const QString& Number) {
  return Number.isEmpty() ? Street : Street + QStringLiteral(" n. ") + Number;
}

}  // namespace

double DrawnTextWidthMm(const QString& Text, double Points) {
  // Design metrics at one pixel a point: what the PDF writer lays out.
  QRawFont font = QRawFont::fromFont(DrawnFont(Points));
  // At this pixel size one pixel stands for one point, so the summed advances are points: 72 of
  // them come to 25.4 mm.
  font.setPixelSize(Points);
  double width = 0;
  for (const QPointF& advance :
       font.advancesForGlyphIndexes(font.glyphIndexesForString(Text), QRawFont::UseDesignMetrics))
    width += advance.x();
  return width / kPointsPerMm;
}

int DrawnTextSize(const QString& Text, int FontSize, bool MayShrink, double WidthMm) {
  // Sizes other than -1 make no difference here: 14 also starts at 10.
  int size = FontSize == -1 ? 7 : 10;
  // A text 50 mm wide at 10 points in a 42 mm box measures about 45 at 9 and 40 at 8, so 8 is
  // returned. For a start of 7 the loop tries 9, 8 and 7 again, which are too wide as well, and so
  // goes on to 6. Size 1 is accepted unmeasured.
  if (MayShrink && DrawnTextWidthMm(Text, size) > WidthMm)
    for (size = 9; size > 1 && DrawnTextWidthMm(Text, size) > WidthMm; --size) {
    }
  return size;
}

QString FillPdfTemplate(IAppServices& Services, corvane::TDataSet& Positions, const PdfTemplateRequest& Request) {
  PdfFormFile pdf;
  if (!pdf.Load(Request.FormPath)) {
    ShowError(Services, QString::fromLatin1(kPdfTemplateOpenError) + QDir::toNativeSeparators(Request.FormPath));
    return {};
  }
  const int pages = std::min(Request.Pages, pdf.PageCount());
  // Declared outside both loops, so a row with a blank or unknown GIUSTIFICA takes the alignment
  // of the row before it, even across pages: after DESTRA, a blank row is also set right.
  FieldAlignment alignment = FieldAlignment::Left;
  int counter = 0;
  for (int page = 0; page < pages; ++page) {
    std::vector<DrawnText> drawn;
    // Each page goes through the whole table again. First is needed because the cursor may stand
    // at the end, after the previous page or after the rows were filled.
    for (Positions.First(); !Positions.Eof(); Positions.Next()) {
      const Position p = ReadPosition(Positions);
      alignment = AlignmentOf(p.Justify, alignment);
      if (Request.Editable) {
        // The counter runs on across pages because fields sharing a name would count as one field.
        // Three rows on two pages with Number 0 give CAMPO1_0 to CAMPO6_0.
        ++counter;
        pdf.AddTextField(page, QStringLiteral("CAMPO%1_%2").arg(counter).arg(Request.Number),
                         QRectF(p.Column, p.Row - 2, p.Width, 5), alignment, p.Value);
        continue;
      }
      const int points = DrawnTextSize(p.Value, p.FontSize, p.MayShrink, p.Width);
      const QFontMetricsF metrics(DrawnFont(points));
      // The metrics are in pixels of the font's resolution: 16 pixels at 96 dpi are 12 points,
      // about 4.2 mm. The box is then built around RIGA: with a height of 4 and RIGA 100 it runs
      // from 97.7 to 102.7.
      const double height = metrics.height() * 72.0 / metrics.fontDpi() / kPointsPerMm;
      drawn.push_back({QRectF(p.Column, p.Row - (height / 2 + 0.3), p.Width, height + 1), p.Value, points, alignment});
    }
    // Nothing is gathered in editable mode or from an empty table, so no overlay is made.
    if (drawn.empty()) continue;
    const QSizeF size = pdf.PageSizeMm(page) * kPointsPerMm;
    const QByteArray overlay = DrawnPdfPage(size.width(), size.height(), [&](QPainter& Painter) {
      Painter.setPen(Qt::black);
      for (const DrawnText& text : drawn) {
        Painter.setFont(DrawnFont(text.Points));
        const QRectF box(text.BoxMm.topLeft() * kPointsPerMm, text.BoxMm.size() * kPointsPerMm);
        // TextDontClip lets a value that is still too wide run past its box instead of being cut
        // off.
        Painter.drawText(box, QtAlignment(text.Alignment) | Qt::AlignVCenter | Qt::TextDontClip, text.Text);
      }
    });
    pdf.PlaceOverlay(page, overlay);
  }
  // By now the fields of all pages exist; a field added later would miss its appearance.
  if (Request.Editable) pdf.GenerateAppearances();
  PdfInfo info = PdfInfo::FromSettings(QString());
  info.Creator = QString::fromLatin1(kPdfCreator);
  pdf.SetInfo(info);

  const QString folder = QDir(Request.TempPath).filePath(QStringLiteral("TEMPPDF"));
  const QString target =
      QDir(folder).filePath(Request.OutputName + u'_' + QString::number(Request.Number) + QStringLiteral(".PDF"));
  // mkpath also succeeds when the folder is already there. If it fails, Save is not tried. An
  // earlier output with the same name and number is replaced.
  if (!QDir().mkpath(folder) || !pdf.Save(target)) {
    ShowError(Services, QString::fromLatin1(kPdfWriteFileError) + QDir::toNativeSeparators(target));
    return {};
  }
  if (Request.Open)
    ShellOpenFile(Services, target, [&Services](const QString& File) {
      return Services.OpenFile(File) ? kShellOpenSucceeded : kShellNoAssociation;
    });
  return target;
}

PositionsWriter::PositionsWriter(corvane::TDataSet& Positions) : positions_(Positions) { positions_.First(); }

// The cursor is the only link between a value and its place, so the order of calls decides which
// row gets what. One call too many or too few shifts all the values after it.
void PositionsWriter::SetNextPosition(const QString& Value) {
  if (positions_.Eof()) return;
  positions_.Edit();
  positions_.FieldByName("STRINGA")->SetAsString(UpperCaseAccents(Value).toStdString());
  positions_.Post();
  positions_.Next();
}

void PositionsWriter::Skip(int Count) {
  // Skipped rows are overwritten with empty text rather than passed over, which clears what an
  // earlier run left in them.
  for (int i = 0; i < Count; ++i) SetNextPosition(QString());
}

QString ComposePdfBaseText(ComposeBaseTextLogic& Logic, const QString& TestiPath, const QString& TempPath) {
  PraticaDocument& window = Logic.fPraticaForm;
  corvane::TCorvaneTable positions(nullptr), units(nullptr);
  OpenDossierTable(positions, window.CorvaneSessionPRATICA, TestiPath.toStdString(), kFloorPlansPositionsTable, "",
                   false);
  OpenDossierTable(units, window.CorvaneSessionPRATICA, window.cArchivioPath.toStdString(), "UNITA", "", false);
  PositionsWriter w(positions);

  corvane::TDataSet& s = *window.CorvaneTableSOGGETTI;
  const std::vector<QString> tags = Logic.CheckedTags();
  if (tags.empty() || !Logic.LocateSubject(tags.front())) {
    // The subject part takes 48 rows in all three branches: 28 for a natural person (1 + 4 + 1 +
    // 16 + 6), then 20 for any other subject (1 + 1 + 1 + 1 + 16). Each branch blanks the part it
    // does not use, so the professional's rows start at the same place.
    w.Skip(48);
  } else if (ValueText(s, "NATURA") != QLatin1String("PERSONA FISICA")) {
    w.Skip(28);
    w.SetNextPosition(QStringLiteral("rappresentante legale"));
    w.SetNextPosition(ValueText(s, "COGNOME-RAGSOC"));
    w.SetNextPosition(ValueText(s, "LSEDELEG"));
    w.SetNextPosition(WithNumber(ValueText(s, "ISEDELEG"), ValueText(s, "NCIVICOSEDELEG")));
    QString code = ValueText(s, "PIVA");
    if (code.isEmpty()) code = ValueText(s, "CODFIS");
    // The code goes one character to a row. Past its end mid gives an empty string, so an 11-digit
    // number leaves the last 5 of the 16 rows blank.
    for (int i = 0; i < 16; ++i) w.SetNextPosition(code.mid(i, 1));
  } else {
    // Trimming removes the joining space when NOME is empty.
    w.SetNextPosition((ValueText(s, "COGNOME-RAGSOC") + u' ' + ValueText(s, "NOME")).trimmed());
    for (const char* field : {"LDINAS", "DDINAS", "LDIRES", "PDIRES"}) w.SetNextPosition(ValueText(s, field));
    w.SetNextPosition(WithNumber(ValueText(s, "IDIRES"), ValueText(s, "NCIVICODIRES")));
    const QString code = ValueText(s, "CODFIS");
    for (int i = 0; i < 16; ++i) w.SetNextPosition(code.mid(i, 1));
    for (const char* field : {"TELEFONO", "EMAIL", "TIPODOCCCF", "NUMDOCCCF", "AUTDOCCCF", "DATADOCCCF"})
      w.SetNextPosition(ValueText(s, field));
    w.Skip(20);
  }

  corvane::TDataSet& pro = *window.CorvaneTablePROFESSIONISTA;
  w.SetNextPosition(ValueText(pro, "COGNOME-RAGSOC") + u' ' + ValueText(pro, "NOME"));
  for (const char* field : {"TIPODOC", "NUMDOC", "DATADOC", "AUTDOC"}) w.SetNextPosition(ValueText(pro, field));

  units.First();
  for (int block = 0; block < 5; ++block) {
    if (units.Eof()) {
      // Absent units still use up their rows: with two units, 10 rows are filled and 15 cleared,
      // and the place and date that follow keep their row.
      w.Skip(5);
      continue;
    }
    // The municipality comes from the dossier's DATI table, so it is the same for each unit. The
    // second row of the block is left empty.
    w.SetNextPosition(RowText(*window.CorvaneTableDATI, "COMUNE"));
    w.SetNextPosition(QString());
    for (const char* field : {"FOGLIO", "MAPPALE", "SUB"}) w.SetNextPosition(ValueText(units, field));
    units.Next();
  }
  corvane::TDateTime printed = 0;
  if (Logic.PrintDate.isValid())
    ItalianFormat::TryEncodeDate(Logic.PrintDate.year(), Logic.PrintDate.month(), Logic.PrintDate.day(), printed);
  w.SetNextPosition(ValueText(pro, "LSEDELEG") + QStringLiteral(", ") + ItalianFormat::FormatDate(printed));

  QString form = Logic.cFileName;
  if (QFileInfo(form).isRelative()) form = QDir(TestiPath).filePath(form);
  PdfTemplateRequest request;
  request.FormPath = form;
  request.TempPath = TempPath;
  request.OutputName = QString::fromLatin1(kFloorPlansOutputName);
  // The writer leaves the cursor behind the last row written; the filler rewinds the table itself.
  return FillPdfTemplate(Logic.Services(), positions, request);
}

void InstallPdfBaseTextFiller(const AppContext& Context) {
  // The reference capture means the paths are read when a dialog asks for a PDF, not when the
  // filler is installed.
  SetDefaultPdfFiller([&Context](ComposeBaseTextLogic& Logic) {
    return ComposePdfBaseText(Logic, Context.TestiPath, Context.TempPath);
  });
}

}  // namespace arv
