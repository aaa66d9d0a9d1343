/*
 * Lists the spending limits of the interventions, with one table for each group of works that has
 * rows. Run opens INTERVENTI and UNITA, then sets a filter for one section after another and calls
 * Table, which writes the rows that pass and skips the section if there are none. The filter, the
 * index and the current UNITA row are shared state: a section must set its filter before Table
 * runs and find its unit before UnitCaption does. The counter moves on with each table and goes
 * back to the caller.
 */
#include "app/documents/reports/spending_caps_report.h"

#include <QStringList>
#include <functional>
#include <memory>

#include "app/documents/print/print_form_logic.h"
#include "app/documents/print/report_routines.h"
#include "app/documents/reports/report_title.h"
#include "app/documents/ter_toolkit.h"
#include "app/store/dossier_tables.h"
#include "app/store/number_texts.h"
#include "app/store/pratica_document.h"
#include "app/store/unit_allocation.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

namespace {

constexpr int kRowHeight = 350, kBorder = 10;
// Both column sets below must add up to this width: 7400 + 1300 + 1300 and 5600 + 1200 + 600 +
// 1300 + 1300 are each 10000.
constexpr int kCaptionWidth = 10000;
constexpr int kLeft = 0, kCentre = 1, kRight = 2;
constexpr int kHeading = 1, kData = 2;

// A column of a caps table: heading, INTERVENTI field, width and whether
// the value is an amount (else written as stored).
struct CapColumn {
  const char* Heading;
  const char* Field;
  int Width;
  bool Amount;
};

constexpr CapColumn kThreeColumns[] = {
    {"", "DESCRIZIONE", 7400, false},
    {"SPESA TOTALE AMMISSIBILE", "SPESAAMMISSIBILEMAX", 1300, true},
    {"DETRAZIONE MASSIMA", "DETRAZIONEMAX", 1300, true},
};
// Adds the limit for one unit and the number of units, for the driving works of buildings with
// several units.
constexpr CapColumn kFiveColumns[] = {
    {"", "DESCRIZIONE", 5600, false},
    {"SPESA AMMISSIBILE", "SPESAAMMISSIBILEUNI", 1200, true},
    {"Unità", "NUMUNITA", 600, false},
    {"SPESA TOTALE AMMISSIBILE", "SPESAAMMISSIBILEMAX", 1300, true},
    {"DETRAZIONE MASSIMA", "DETRAZIONEMAX", 1300, true},
};

// Doubles inner apostrophes so that the text stays one literal in the filter.
QString Quoted(const QString& Text) {
  QString inner = Text;
  inner.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QLatin1Char('\'') + inner + QLatin1Char('\'');
}
QString CampoLike(const QString& Pattern) { return QStringLiteral("CAMPO LIKE ") + Quoted(Pattern); }

QString Text(corvane::TDataSet& Table, const char* Field) {
  return QString::fromStdString(Table.FieldByName(Field)->AsString());
}

// Holds the tables, font and counter of one run; both tables are released with the object, also
// when an error passes through.
class SpendingCaps {
 public:
  SpendingCaps(PrintFormLogic& Form, int Counter) : form_(Form), ter_(Form.Toc1), counter_(Counter) {}

  int Run() {
    corvane::TCorvaneTable& options = form_.CorvaneTableGESTIONESTAMPE();
    font_ = Text(options, "FONTNAME");
    size_ = options.FieldByName("FONTSIZE")->AsInteger();
    ter_.SetTerDefaultFont(font_, size_, 0, 0, false);
    // With a cover page the title is left out only if no table comes before this report.
    if (!options.FieldByName("FRONTESPIZIO")->AsBoolean() || counter_ > 0) {
      form_.cTitoloStampa = Text(options, "DESCRIZIONE");
      WriteTitleBlock(ter_, font_, size_, form_.cTitoloStampa, 3);
    }
    multiUnit_ = IsMultiUnitBuilding(form_.CorvaneTableDATI().FieldByName("TIPOLOGIA")->AsInteger());

    const std::string folder = form_.fPraticaForm.cArchivioPath.toStdString();
    corvane::TCorvaneSession* session = form_.fPraticaForm.CorvaneSessionPRATICA;
    works_ = std::make_unique<corvane::TCorvaneTable>(nullptr);
    units_ = std::make_unique<corvane::TCorvaneTable>(nullptr);
    OpenDossierTable(*works_, session, folder, "INTERVENTI", "", false);
    OpenDossierTable(*units_, session, folder, "UNITA", "", false);

    Filter(QStringLiteral("ORDINE>=1 AND ORDINE<=3"));
    // The two column sets are arrays of different sizes and so different types, which is why each
    // has its own call.
    if (multiUnit_)
      Table(QStringLiteral("INTERVENTI TRAINANTI"), kFiveColumns);
    else
      Table(QStringLiteral("INTERVENTI TRAINANTI"), kThreeColumns);

    Filter(CampoLike(QStringLiteral("%COMUNI%")));
    Table(QStringLiteral("INTERVENTI TRAINATI SU PARTI COMUNI"), kThreeColumns);

    // Stays set for the sections that follow, so their rows come in this index's order.
    works_->SetIndexName("IdUnitaIndex");
    if (multiUnit_) {
      // The list is complete before the loop starts, so changing the filter inside does not
      // disturb it.
      for (const QString& id : CollectUnits(QStringLiteral("IDUNITA>0 AND ORDINE<100"))) {
        Filter(QStringLiteral("IDUNITA=") + id + QStringLiteral(" AND ORDINE<100"));
        // A successful search also places units_ on the row that the caption reads; a unit not
        // found gets no table.
        if (FindUnit(id)) Table(UnitCaption(QStringLiteral("INTERVENTI TRAINATI - ")), kThreeColumns);
      }
    } else {
      // One table of the driven rows; the common-part rows are the second
      // section's.
      Filter(CampoLike(QStringLiteral("TRAINATI%")));
      // The pattern TRAINATI% also matches TRAINATICOMUNI rows, which the section before has
      // already listed.
      Table(QStringLiteral("INTERVENTI TRAINATI"), kThreeColumns, [](corvane::TDataSet& W) {
        return !Text(W, "CAMPO").startsWith(QLatin1String("TRAINATICOMUNI"));
      });
    }

    Filter(CampoLike(QStringLiteral("%ALTRO%")) + QStringLiteral(" AND IDUNITA=0"));
    Table(multiUnit_ ? QStringLiteral("ALTRI INTERVENTI SU PARTI COMUNI") : QStringLiteral("ALTRI INTERVENTI"),
          kThreeColumns);

    // Unlike the section above, this one goes through the units of the rows with ORDINE from 100
    // up.
    for (const QString& id : CollectUnits(QStringLiteral("ORDINE>=100"))) {
      Filter(QStringLiteral("IDUNITA=") + id + QStringLiteral(" AND ORDINE>=100"));
      if (!FindUnit(id)) continue;
      Table(multiUnit_ ? UnitCaption(QStringLiteral("ALTRI INTERVENTI - ")) : QStringLiteral("ALTRI INTERVENTI"),
            kThreeColumns);
    }
    return counter_;
  }

 private:
  // Filtering is off while the text changes; the new filter then holds until the next call.
  void Filter(const QString& Text) {
    works_->SetFiltered(false);
    works_->SetFilter(Text.toStdString());
    works_->SetFiltered(true);
  }
  // Gives the distinct units of the filtered rows in the order met, skipping rows without one: 4,
  // 4, empty, 2 gives {4, 2}. It replaces the current filter, so the caller sets its own
  // afterwards.
  QStringList CollectUnits(const QString& FilterText) {
    Filter(FilterText);
    QStringList ids;
    for (works_->First(); !works_->Eof(); works_->Next()) {
      const QString id = Text(*works_, "IDUNITA");
      if (!id.isEmpty() && !ids.contains(id)) ids << id;
    }
    return ids;
  }
  bool FindUnit(const QString& Id) {
    return units_->Locate("IDUNICO", corvane::TVariant(int64_t(Id.toLongLong())), {});
  }
  // Reads the current row of units_, so FindUnit must have succeeded first.
  QString UnitCaption(const QString& Head) {
    QString caption = Head + Text(*units_, "DESCRIZIONE");
    const QString sub = Text(*units_, "SUB");
    if (!sub.isEmpty()) caption += QStringLiteral(" (sub. ") + sub + QLatin1Char(')');
    return caption;
  }
  void Cell(int Table, int Row, int Column, int Width, const QString& Value, int Align, int VAlign) {
    WriteTerCell(ter_, Table, Row, Column, Width, Value, Align, VAlign, kBorder, kBorder, kBorder, kBorder, kRowHeight,
                 0, 0);
  }

  // The rows of works_ that Keep accepts as one table under Caption;
  // nothing when none.
  template <size_t N>
  void Table(const QString& Caption, const CapColumn (&Columns)[N],
             const std::function<bool(corvane::TDataSet&)>& Keep = {}) {
    corvane::TCorvaneTable& w = *works_;
    // Counted beforehand because the table is created with a fixed number of rows: 5 works need 7,
    // with the caption and the headings. The writing pass must use the same Keep test.
    int rows = 0;
    for (w.First(); !w.Eof(); w.Next())
      if (!Keep || Keep(w)) ++rows;
    if (rows == 0) return;
    CreateTerTable(ter_, counter_, rows + 2, int(N));
    // Taken after the creation, which moves the counter on to this table.
    const int table = counter_;
    SetTerStyle(ter_, kTerStyleBold, true);
    SetTerFontAndSize(ter_, font_, size_ + 1);
    Cell(table, 0, 0, kCaptionWidth, Caption, kCentre, kHeading);
    SetTerFontAndSize(ter_, font_, size_);
    SetTerStyle(ter_, kTerStyleBold, false);
    for (size_t c = 0; c < N; ++c)
      Cell(table, 1, int(c), Columns[c].Width, QString::fromUtf8(Columns[c].Heading), kCentre, kHeading);
    int row = 2;
    for (w.First(); !w.Eof(); w.Next()) {
      if (Keep && !Keep(w)) continue;
      for (size_t c = 0; c < N; ++c) {
        const CapColumn& column = Columns[c];
        // Amounts go out in the currency form; the description and the number of units are written
        // as stored.
        const QString value =
            column.Amount ? FormatAmount(FloatFormat::Currency, 18, 2, w.FieldByName(column.Field)->AsFloat(), false,
                                         false)
                          : Text(w, column.Field);
        Cell(table, row, int(c), column.Width, value, c == 0 ? kLeft : kRight, kData);
      }
      ++row;
    }
    // Leaves the table first, so that the line break separates it from the next one.
    ter_.TerPosAfterTable(true, false);
    InsertLineBreaks(ter_, CurrentParagraphId(ter_), 1);
  }

  PrintFormLogic& form_;
  TerControl& ter_;
  int counter_;
  QString font_;
  int size_ = 10;
  bool multiUnit_ = false;
  std::unique_ptr<corvane::TCorvaneTable> works_, units_;
};

}  // namespace

int PrintSpendingCaps(PrintFormLogic& Form, int Counter) { return SpendingCaps(Form, Counter).Run(); }

void RegisterSpendingCapsReport() {
  // The table counter comes from Args, and the one returned is not used here.
  RegisterReportRoutine(3, [](PrintFormLogic& Form, const ReportArgs& Args) { PrintSpendingCaps(Form, Args.TableCounter); });
}

}  // namespace arv
