/*
 * Prints a dossier's checklist as a series of tables, one for each top-level category. The form
 * supplies the print options, the code that picks the dossier table and the text control that is
 * written to. One cursor walks the table for top-level categories, while a second one on the same
 * table looks up the nodes of each category by id. A node found there becomes one row, laid out by
 * its type.
 */
#include "app/documents/reports/checklist_report.h"

#include <QStringList>

#include "app/documents/print/print_form_logic.h"
#include "app/documents/print/report_routines.h"
#include "app/documents/reports/report_title.h"
#include "app/documents/ter_toolkit.h"
#include "app/store/dossier_tables.h"
#include "app/store/number_texts.h"
#include "app/store/pratica_document.h"
#include "app/store/record_helpers.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

namespace {

constexpr int kRowHeight = 350, kBorder = 10;
constexpr int kFullWidth = 10000;
// Red is the lowest byte: 222 + 234 * 256 + 246 * 65536 = 16181982.
constexpr int kCategoryColor = 16181982;  // red 222, green 234, blue 246
constexpr int kTypeCategory = 1, kTypeValue = 2, kTypeCheck = 3;
constexpr int kLeft = 0, kCentre = 1, kRight = 2;
const QString kIndent = QStringLiteral("   ");

QString Text(corvane::TDataSet& Table, const char* Field) {
  return QString::fromStdString(Table.FieldByName(Field)->AsString());
}

class Checklist {
 public:
  explicit Checklist(PrintFormLogic& Form) : form_(Form), ter_(Form.Toc1) {}

  void Run() {
    corvane::TCorvaneTable& options = form_.CorvaneTableGESTIONESTAMPE();
    font_ = Text(options, "FONTNAME");
    size_ = options.FieldByName("FONTSIZE")->AsInteger();
    ter_.SetTerDefaultFont(font_, size_, 0, 0, false);
    if (!options.FieldByName("FRONTESPIZIO")->AsBoolean()) WriteTitleBlock(ter_, font_, size_, form_.cTitoloStampa, 3);

    const std::string name = ChecklistTableName(form_.nIDStampa).toStdString();
    const std::string folder = form_.fPraticaForm.cArchivioPath.toStdString();
    corvane::TCorvaneSession* session = form_.fPraticaForm.CorvaneSessionPRATICA;
    // Two cursors on one table: the lookups in Category move nodes, and a walk sharing that cursor
    // would lose its place.
    corvane::TCorvaneTable list(nullptr), nodes(nullptr);
    OpenDossierTable(list, session, folder, name, "", false);
    OpenDossierTable(nodes, session, folder, name, "CodIndex", false);
    for (list.First(); !list.Eof(); list.Next()) {
      if (list.FieldByName("TIPO")->AsInteger() != kTypeCategory || list.FieldByName("PADRE")->AsInteger() != 0)
        continue;
      QStringList ids;
      // Category prints the first id as the heading, so it relies on the category itself leading
      // the list.
      CollectTreeChildIds(nodes, list.FieldByName("IDUNICO")->AsLargeInt(), ids);
      Category(nodes, ids);
    }
  }

 private:
  void Cell(int Table, int Row, int Column, int Width, const QString& Value, int Align, int Color = 0,
            bool CheckBox = false, const QString& Check = {}) {
    WriteTerCell(ter_, Table, Row, Column, Width, Value, Align, 1, kBorder, kBorder, kBorder, kBorder, kRowHeight, 0,
                 Color, CheckBox, Check);
  }

  void Category(corvane::TCorvaneTable& Nodes, const QStringList& Ids) {
    CreateTerTable(ter_, counter_, int(Ids.size()), 3);
    // Read after the call, which leaves the new table's id in counter_.
    const int table = counter_;
    int64_t subCategory = -1;
    for (int row = 0; row < Ids.size(); ++row) {
      // A node that is not found leaves its row unwritten; the later rows keep their places
      // because row follows Ids.
      if (!Nodes.FindKey({corvane::TVariant(int32_t(Ids[row].toInt()))})) continue;
      const QString label = Text(Nodes, "ETICHETTA");
      const int type = Nodes.FieldByName("TIPO")->AsInteger();
      if (row == 0) {
        SetTerStyle(ter_, kTerStyleBold, true);
        SetTerFontAndSize(ter_, font_, size_ + 1);
        Cell(table, row, 0, kFullWidth, label, kCentre, kCategoryColor);
        SetTerFontAndSize(ter_, font_, size_);
        SetTerStyle(ter_, kTerStyleBold, false);
        continue;
      }
      // Only direct children of the latest subcategory are indented: after one with IDUNICO 12, a
      // node with PADRE 12 gets three spaces and a node with another parent none.
      const QString indent = Nodes.FieldByName("PADRE")->AsLargeInt() == subCategory ? kIndent : QString();
      // Each layout fills the full width of 10,000: one cell alone, 4000 + 6000, 4000 + 2000 +
      // 4000 for amounts, or 8000 + 1000 + 1000 for check boxes.
      switch (type) {
        case kTypeCategory:
          Cell(table, row, 0, kFullWidth, label, kLeft);
          subCategory = Nodes.FieldByName("IDUNICO")->AsLargeInt();
          break;
        case kTypeValue: {
          Cell(table, row, 0, 4000, indent + label, kLeft);
          const QString answer = Text(Nodes, "RISPOSTA");
          if (Text(Nodes, "TIPOCAMPO") != QLatin1String("N")) {
            Cell(table, row, 1, 6000, indent + answer, kLeft);
          } else {
            Cell(table, row, 1, 2000, ChecklistAmountText(answer), kRight);
            Cell(table, row, 2, 4000, QString(), kLeft);
          }
          break;
        }
        case kTypeCheck: {
          Cell(table, row, 0, 8000, indent + label, kLeft);
          // One character per box: "10" passes "1" to the first and "0" to the second. A text that
          // is too short passes an empty state.
          const QString state = Text(Nodes, "RISPOSTACHECK");
          Cell(table, row, 1, 1000, Text(Nodes, "DOMANDACHECK1"), kCentre, 0, true, state.mid(0, 1));
          SetTerFontAndSize(ter_, font_, size_);
          Cell(table, row, 2, 1000, Text(Nodes, "DOMANDACHECK2"), kCentre, 0, true, state.mid(1, 1));
          SetTerFontAndSize(ter_, font_, size_);
          break;
        }
        default:
          break;
      }
    }
    // The caret has to leave the table first, so that the line breaks and the next category's
    // table follow it.
    ter_.TerPosAfterTable(true, false);
    InsertLineBreaks(ter_, CurrentParagraphId(ter_), 2);
  }

  PrintFormLogic& form_;
  TerControl& ter_;
  QString font_;
  int size_ = 10;
  int counter_ = 0;
};

}  // namespace

// Of the registered codes, -2 is the one that reaches the default.
QString ChecklistTableName(int Kind) {
  switch (Kind) {
    case 1: return QStringLiteral("ECOBONUS");
    case -1: return QStringLiteral("SISMABONUS");
    default: return QStringLiteral("BONUSFACCIATE");
  }
}

// Plain notation is tried first, so "1234.5" is read as it stands. Failing that, dots are dropped
// as thousands separators and the rest is read as Italian: "1.234,56" becomes "1234,56", then
// 1234.56. An answer that neither reading accepts comes back unchanged.
QString ChecklistAmountText(const QString& Answer) {
  const QString text = Answer.trimmed();
  bool ok = false;
  double value = text.toDouble(&ok);
  if (!ok) {
    QString italian = text;
    italian.remove(QLatin1Char('.'));
    ok = ItalianFormat::TryParseFloat(italian, value);
  }
  if (!ok) return Answer;
  return FormatAmount(FloatFormat::Currency, 18, 2, value, false, false);
}

void PrintChecklist(PrintFormLogic& Form) { Checklist(Form).Run(); }

void RegisterChecklistReport() {
  // The routine ignores its arguments: Run picks the table from the form's nIDStampa, so one
  // function serves all three codes.
  for (int code : {1, -1, -2})
    RegisterReportRoutine(code, [](PrintFormLogic& Form, const ReportArgs&) { PrintChecklist(Form); });
}

}  // namespace arv
