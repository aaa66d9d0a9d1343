/*
 * Holds the fixed table that says which display rule belongs to which grid view and column, and
 * the functions that produce the texts. Most of them work on plain values; UnitColumnText and
 * AccountingSubjectChoices read an open dataset. Null or unreadable values generally give an empty
 * text or the text passed in, so a caller can use the result without checking first.
 * AccountingSubjectChoices and AccountingSubjectFields form a pair: the first offers keyed
 * subjects, the second turns the chosen keys into the two strings to store.
 */
#include "app/dossier/grid_display_rules.h"

#include <cstring>
#include <map>

#include "app/dossier/building_page_logic.h"
#include "app/store/field_display_texts.h"
#include "app/store/italian_format.h"
#include "app/store/record_helpers.h"
#include "app/store/unit_texts.h"
#include "engine/dataset/dataset.h"

namespace arv {

namespace {

using R = GridDisplayRule;

// A view may appear several times, once for each rule and column. View names must equal the
// widgets' object names, because the binding finds the grids by them. RulesOf returns its matches
// in this order.
constexpr GridDisplayEntry kRules[] = {
    {"cxGridUNITADBTableView1", "RECNO", R::RowNumber},
    {"cxGridUNITA_RIPARTIZIONEDBTableView1", "RECNO", R::RowNumber},
    {"cxGridUNITA_DATIENERGETICIDBTableView1", "RECNO", R::RowNumber},
    {"cxGridINTERVENTIDBTableView1", "", R::GroupBold},
    {"cxGridINTERVENTIUNITADBTableView1", "", R::GroupBold},
    {"cxGridINTERVENTI_UNITADBTableView1", "", R::GroupBold},
    {"cxGridINTERVENTI_MAXDBTableView1", "", R::GroupBold},
    {"cxGridINTERVENTI_MAXUNITADBTableView1", "", R::GroupBold},
    {"cxGridINTERVENTI_QESALDBTableView1", "", R::GroupBold},
    {"cxGridINTERVENTI_QESALUNITADBTableView1", "", R::GroupBold},
    {"cxGridUNITA_RIPARTIZIONEDBTableView1", "", R::GroupBold},
    {"cxGridDETTAGLIOUNITADBTableView1", "", R::GroupBold},
    {"cxGridUNITADBTableView1", "", R::FooterSum},
    {"cxGridINTERVENTI_MAXDBTableView1", "", R::FooterSum},
    {"cxGridINTERVENTI_MAXUNITADBTableView1", "", R::FooterSum},
    {"cxGridINTERVENTI_QESALDBTableView1", "", R::FooterSum},
    {"cxGridINTERVENTI_QESALUNITADBTableView1", "", R::FooterSum},
    {"cxGridUNITA_RIPARTIZIONEDBTableView1", "", R::FooterSum},
    {"cxGridDETTAGLIOUNITADBTableView1", "", R::FooterSum},
    {"cxGridORGANIGRAMMADBCardView1", "QUALIFICA", R::QualificaBold},
    {"cxGridORGANIGRAMMADBCardView1", "", R::TechnicalReadOnly},
    {"cxGridINTERVENTI_UNITADBTableView1", "IDUNITA", R::UnitDescription},
    {"cxGridINTERVENTI_MAXUNITADBTableView1", "IDUNITA", R::UnitDescription},
    {"cxGridINTERVENTI_QESALUNITADBTableView1", "IDUNITA", R::UnitDescription},
    {"cxGridDETTAGLIOUNITADBTableView1", "", R::TotalRowBold},
    {"cxGridDOCCONTABILEDBTableView1", "TIPO", R::DocumentKind},
    {"cxGridINTERVENTI_QESALDBTableView1", "SPESAAMMISSIBILEMAX", R::CapDash},
    {"cxGridINTERVENTI_QESALUNITADBTableView1", "SPESAAMMISSIBILEMAX", R::CapDash},
    {"cxGridINTERVENTI_QESALUNITADBTableView1", "DESCRIZIONE", R::WorksPercentage},
};

constexpr const char* kTechnicalRows[] = {"QUALIFICA", "NOMINATIVO", "TELEFONO", "EMAIL", "NOTE", "MODIFICA"};

// Footer items of the thousandths sums, by view.
struct ThousandthsFooter {
  const char* View;
  int Items[2];
};
constexpr ThousandthsFooter kThousandths[] = {{"cxGridUNITADBTableView1", {0, 1}},
                                              {"cxGridUNITA_RIPARTIZIONEDBTableView1", {0, 10}}};

constexpr const char* kUntouchedCampi[] = {"TRAINATI9", "TRAINATI10", "TRAINATI11", "TRAINATI12"};

// A value that cannot be converted counts as 0, which FooterText shows as an empty footer and
// WorksPercentageText treats as no percentage.
double ToDouble(const QVariant& Value) {
  bool ok = false;
  const double value = Value.toDouble(&ok);
  return ok ? value : 0.0;
}

}  // namespace

// The span points at a constant array with static storage, so callers may keep it.
std::span<const GridDisplayEntry> GridDisplayRules() { return kRules; }

std::vector<GridDisplayRule> RulesOf(const QString& View, const QString& Column) {
  std::vector<GridDisplayRule> rules;
  for (const GridDisplayEntry& entry : kRules) {
    if (View.compare(QLatin1String(entry.View), Qt::CaseInsensitive) != 0) continue;
    // An empty column in the table matches whatever column is asked for. For
    // cxGridINTERVENTI_QESALUNITADBTableView1 and DESCRIZIONE the result is GroupBold, FooterSum
    // and WorksPercentage; its IDUNITA and SPESAAMMISSIBILEMAX entries are skipped here.
    if (*entry.Column != '\0' && Column.compare(QLatin1String(entry.Column), Qt::CaseInsensitive) != 0) continue;
    rules.push_back(entry.Rule);
  }
  return rules;
}

std::span<const char* const> TechnicalWriterRows() { return kTechnicalRows; }

QString FooterText(const QVariant& Sum, bool Thousandths, int Decimals) {
  if (Sum.isNull() || !Sum.isValid()) return {};
  const double value = ToDouble(Sum);
  if (value == 0.0) return {};
  // Decimals matters for thousandths alone; the currency form below has its own fixed 2.
  if (Thousandths) return QString::fromStdString(FormatItalianNumber(value, Decimals));
  return ItalianFormat::FormatFloat(value, FloatFormat::Currency, 18, 2);
}

bool IsThousandthsFooter(const QString& View, int Item) {
  for (const ThousandthsFooter& footer : kThousandths)
    if (View == QLatin1String(footer.View)) return Item == footer.Items[0] || Item == footer.Items[1];
  return false;
}

QString WorksPercentageText(const QString& Description, const QVariant& Campo, const QVariant& Percentage,
                            bool PercentageBound) {
  if (!PercentageBound || Campo.isNull() || !Campo.isValid()) return Description;
  const QString campo = Campo.toString();
  // These values keep their plain description even when a percentage above 0 is bound. The
  // comparison is exact, including case.
  for (const char* untouched : kUntouchedCampi)
    if (campo == QLatin1String(untouched)) return Description;
  const double percentage = Percentage.isNull() ? 0.0 : ToDouble(Percentage);
  // Written as a negation so that a NaN is turned away too, along with 0 and negative numbers.
  if (!(percentage > 0.0)) return Description;
  return Description + QStringLiteral(" [") + QString::fromStdString(FormatItalianNumber(percentage, 2)) +
         QStringLiteral(" %]");
}

QString DocumentKindText(const QVariant& Kind, const QVariant& Altro, const QString& Display) {
  if (Kind.isNull() || !Kind.isValid()) return Display;
  // Kind 5 with a null ALTRO does not stop here: it goes on to the list and shows the name found
  // there, or Display if the list has none.
  if (Kind.toInt() == 5 && !Altro.isNull() && Altro.isValid()) return Altro.toString();
  // The kind's name as the detail's list shows it.
  for (const ComboItem& item : TipoDocContabileItems())
    if (item.Value == Kind.toInt()) return QString::fromUtf8(item.Text);
  return Display;
}

QString UnitColumnText(corvane::TDataSet& Units, const QVariant& Id) {
  if (Id.isNull() || !Id.isValid()) return {};
  bool ok = false;
  const qlonglong id = Id.toLongLong(&ok);
  // DescribeUnit reads the current row for id 0; no unit has that id.
  if (!ok || id == 0) return {};
  return DescribeUnit(Units, id, true, false);
}

bool SplitSupplier(const QString& Chosen, QString& Name, QString& VatNumber) {
  // Splitting at the first tab leaves later ones in the second part: A, tab, B, tab, C gives the
  // name A and the number B, tab, C. Without a tab both outputs keep what they held.
  const qsizetype tab = Chosen.indexOf(u'\t');
  if (tab < 0) return false;
  Name = Chosen.left(tab);
  VatNumber = Chosen.mid(tab + 1);
  return true;
}

// The names are compared with their case, and an empty or unknown name falls through to 4, so a
// caller cannot tell those from the last stage.
int AllocationStageOf(const QString& TaxableField) {
  if (TaxableField == QStringLiteral("PREVENTIVOIMPONIBILE")) return 1;
  if (TaxableField == QStringLiteral("SAL1IMPONIBILE")) return 2;
  if (TaxableField == QStringLiteral("SAL2IMPONIBILE")) return 3;
  return 4;
}

QString AllocationModeCaption(const QVariant& Mode) {
  if (Mode.isNull() || !Mode.isValid()) return {};
  bool ok = false;
  const int mode = Mode.toInt(&ok);
  // A failed conversion yields 0, which is a real mode; without this test unreadable text would
  // show the caption for manual allocation.
  if (!ok) return {};
  switch (mode) {
    case 0:
      return QStringLiteral("Modalità attualmente selezionata: ripartizione manuale per ciascun intervento");
    case 1:
      return QStringLiteral("Modalità attualmente selezionata: proporzionale agli importi degli interventi");
    case 2:
      return QStringLiteral("Modalità attualmente selezionata: per categorie di opere e proporzionale");
    default:
      return {};
  }
}

std::vector<SubjectChoice> AccountingSubjectChoices(bool Condominium, const QString& CondominiumName,
                                                    const QString& CondominiumFiscalCode,
                                                    corvane::TDataSet& Subjects) {
  std::vector<SubjectChoice> choices;
  // The condominium has no row in Subjects, so it gets the fixed key "0" and is put ahead of the
  // rows read below.
  if (Condominium)
    choices.push_back({QStringLiteral("0"), CondominiumName + QStringLiteral(" - ") + CondominiumFiscalCode,
                       CondominiumName, CondominiumFiscalCode});
  // Lives until the function returns, so it covers both the walk through the rows and the move
  // back to the bookmark.
  ControlsDisabled disabled(Subjects);
  const corvane::TBookmark here = Subjects.Bookmark();
  for (Subjects.First(); !Subjects.Eof(); Subjects.Next()) {
    // The second trim removes the joining space when one part is empty: a firm with "ALFA " as
    // COGNOME-RAGSOC and no NOME becomes "ALFA".
    const QString name = (QString::fromStdString(Subjects.FieldByName("COGNOME-RAGSOC")->AsString()).trimmed() +
                          u' ' + QString::fromStdString(Subjects.FieldByName("NOME")->AsString()))
                             .trimmed();
    const QString code = QString::fromStdString(Subjects.FieldByName("CODFIS")->AsString());
    choices.push_back({QString::fromStdString(Subjects.FieldByName("IDUNICO")->AsString()),
                       name + QStringLiteral(" - ") + code, name, code});
  }
  // An empty bookmark means there is no row to go back to, as can happen with an empty table.
  if (!here.empty()) Subjects.GotoBookmark(here);
  return choices;
}

std::pair<QString, QString> AccountingSubjectFields(const std::vector<SubjectChoice>& Choices,
                                                    const QStringList& Chosen) {
  QStringList keys, texts;
  for (const QString& key : Chosen) {
    // The outer loop over Chosen sets the order of the result, and the break takes the first
    // choice with that key. Keys and texts are appended together, so both lists stay in step: keys
    // "7" and "0" give "7;0" with the texts in the same order.
    for (const SubjectChoice& choice : Choices) {
      if (choice.Key != key) continue;
      keys << key;
      texts << choice.Name + QStringLiteral(" (") + choice.FiscalCode + u')';
      break;
    }
  }
  return {keys.join(u';'), texts.join(QStringLiteral("; "))};
}

}  // namespace arv
