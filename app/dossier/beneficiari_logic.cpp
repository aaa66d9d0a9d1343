/*
 * Moves the beneficiaries between their stored text and the picker's rows, and judges the sum of
 * their shares. Reading only marks rows that are already there, so the caller fills in the rows
 * first; writing goes through the ticked rows and gathers ids, names and sum in one pass. That sum
 * then decides which question, if any, is asked.
 */
#include "app/dossier/beneficiari_logic.h"

#include <QStringList>
#include <cmath>

#include "app/store/italian_format.h"

namespace arv {

QString BeneficiarioName(const QString& CognomeRagSoc, const QString& Nome, const QString& CodFis) {
  QString name = CognomeRagSoc + u' ' + Nome;
  if (!CodFis.isEmpty()) name += QStringLiteral(" (") + CodFis + u')';
  return name;
}

// "5<40>;9" ticks row 5 with a share of 40 and ticks row 9, leaving its share as it was. Rows not
// named are not unticked.
void ReadBeneficiari(const QString& Text, std::vector<BeneficiarioRow>& Rows) {
  for (const QString& part : Text.split(u';')) {
    const qsizetype open = part.indexOf(u'<');
    bool isNumber = false;
    const int id = (open < 0 ? part : part.left(open)).trimmed().toInt(&isNumber);
    if (!isNumber) continue;
    BeneficiarioRow* row = nullptr;
    for (BeneficiarioRow& r : Rows)
      if (r.IdSoggetto == id) row = &r;
    if (row == nullptr) continue;
    row->Selezionato = true;
    if (open < 0) continue;
    const qsizetype close = part.indexOf(u'>', open + 1);
    // A missing ">" is tolerated: "5<40" takes the rest of the part and still reads 40.
    QString share = part.mid(open + 1, close < 0 ? -1 : close - open - 1);
    // Shares written with a point or with the Italian separator are read alike.
    share.replace(u'.', ItalianFormat::DecimalSeparator);
    double value = 0;
    if (ItalianFormat::TryParseFloat(share, value)) row->Percentuale = value;
  }
}

void SetSelezionato(BeneficiarioRow& Row, bool Value) {
  Row.Selezionato = Value;
  if (!Value) Row.Percentuale = 0;
}

// The link works one way here: a share of 0 leaves the tick, because a ticked row without a share
// is valid.
void SetPercentuale(BeneficiarioRow& Row, double Value) {
  Row.Percentuale = Value;
  if (Value > 0) Row.Selezionato = true;
}

BeneficiariText WriteBeneficiari(const std::vector<BeneficiarioRow>& Rows) {
  BeneficiariText out;
  for (const BeneficiarioRow& row : Rows) {
    if (!row.Selezionato) continue;
    if (!out.Ids.isEmpty()) out.Ids += u';';
    out.Ids += QString::number(row.IdSoggetto);
    // A ticked row without a share is written as its bare id and adds nothing to Sum.
    if (row.Percentuale > 0) {
      out.Ids += u'<' + ItalianFormat::FormatFloat(row.Percentuale, FloatFormat::General, 15, 0) + u'>';
      out.Sum += row.Percentuale;
    }
    if (!out.Names.isEmpty()) out.Names += QStringLiteral("; ");
    out.Names += row.Nominativo.trimmed();
  }
  return out;
}

ShareQuestion ShareQuestionFor(double Sum) {
  if (!(Sum > 0)) return ShareQuestion::None;
  // The lower limit lets three equal shares through: 3 x 33.33 gives 99.99 and asks nothing, while
  // 3 x 33.3 gives 99.9 and asks.
  const double rounded = std::round(Sum * 100) / 100;
  if (rounded < 99.99) return ShareQuestion::BelowHundred;
  if (rounded > 100) return ShareQuestion::AboveHundred;
  return ShareQuestion::None;
}

QString ShareQuestionText(ShareQuestion Question) {
  switch (Question) {
    case ShareQuestion::BelowHundred: return QString::fromUtf8(kShareSumBelowQuestion);
    case ShareQuestion::AboveHundred: return QString::fromUtf8(kShareSumAboveQuestion);
    case ShareQuestion::None: break;
  }
  return {};
}

}  // namespace arv
