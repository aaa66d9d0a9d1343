// The positioned PDF template filler: a positions table lists, row by row,
// where a value goes on a PDF form (RIGA, the text's centre line, and
// COLONNA, the box's left edge, in millimetres from the top left), the
// box's width DIM, the alignment GIUSTIFICA, the size FONTSIZE, whether a
// drawn value may shrink (DASCANDIRE, optional) and the value STRINGA.
// FillPdfTemplate writes every row's value on each page, as a text field
// (editable) or as drawn text, into TempPath/TEMPPDF. ComposePdfBaseText
// fills the positions of "Delega per l'accesso alle planimetrie.pdf" from
// the dossier and calls the filler.
//
// Standard font number 1 is Helvetica in fields and Liberation Sans (the
// same metrics, embedded) in drawn text.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>

namespace corvane {
class TDataSet;
}

namespace arv {

class AppContext;
class ComposeBaseTextLogic;
class IAppServices;

inline constexpr const char* kFloorPlansPositionsTable = "DELEGA PER L'ACCESSO ALLE PLANIMETRIE";
inline constexpr const char* kFloorPlansOutputName = "DELEGA PLANIMETRIE";
inline constexpr const char* kDrawnTextFont = "Liberation Sans";
inline constexpr const char* kPdfCreator = "Arvenia Superbonus";

// The size in points a drawn value gets: 7 for FONTSIZE -1, else 10; when
// MayShrink and the text at that size is wider than WidthMm, the largest of
// 9, 8, ... down to 1 at which it fits (1 when none does).
int DrawnTextSize(const QString& Text, int FontSize, bool MayShrink, double WidthMm);
// The width of Text drawn in kDrawnTextFont at Points, in millimetres.
double DrawnTextWidthMm(const QString& Text, double Points);

struct PdfTemplateRequest {
  QString FormPath;    // the PDF form
  QString TempPath;    // the output goes into TempPath/TEMPPDF
  QString OutputName;  // file OutputName + "_" + Number + ".PDF"
  int Number = 0;
  bool Editable = true;
  int Pages = 1;       // pages filled from the first (at most the form's)
  bool Open = true;
};

// Fills the form with the rows of Positions (from the first, in the
// table's order) and answers the file written, opened when asked; text
// fields are named "CAMPO" + counter + "_" + Number, the counter running
// from 1 over the rows of every page. A form that is missing or will not
// load shows "Impossibile aprire il modello PDF " and its path, a file that
// cannot be written "Impossibile scrivere il file " and its path: nothing is
// then written or opened and the answer is empty. Positions stays open.
QString FillPdfTemplate(IAppServices& Services, corvane::TDataSet& Positions, const PdfTemplateRequest& Request);

// Writes values into STRINGA of Positions' rows in turn from the first, in
// capitals with accents (UpperCaseAccents), posting each row; values past
// the last row are dropped.
class PositionsWriter {
 public:
  explicit PositionsWriter(corvane::TDataSet& Positions);
  void SetNextPosition(const QString& Value);
  // Count empty values.
  void Skip(int Count);

 private:
  corvane::TDataSet& positions_;
};

// Fills the floor-plans delegation for Logic's checked subject (the first),
// the dossier's professional and its first five units, and runs the filler
// on Logic.cFileName (relative names in TestiPath) into TempPath, editable,
// one page, number 0, opened. Answers the file written ("" when none was).
// The positions table is kFloorPlansPositionsTable in TestiPath; a missing
// table raises the engine's error.
QString ComposePdfBaseText(ComposeBaseTextLogic& Logic, const QString& TestiPath, const QString& TempPath);

// Makes ComposePdfBaseText, over Context's TestiPath and TempPath at each
// use, the PDF filler of every composition dialog. REQUIRES: Context
// outlives its use.
void InstallPdfBaseTextFiller(const AppContext& Context);

}  // namespace arv
