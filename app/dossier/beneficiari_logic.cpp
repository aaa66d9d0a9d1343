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
    QString share = part.mid(open + 1, close < 0 ? -1 : close - open - 1);
    share.replace(u'.', ItalianFormat::DecimalSeparator);
    double value = 0;
    if (ItalianFormat::TryParseFloat(share, value)) row->Percentuale = value;
  }
}

void SetSelezionato(BeneficiarioRow& Row, bool Value) {
  Row.Selezionato = Value;
  if (!Value) Row.Percentuale = 0;
}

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

QString TrainatoCaption(int n) {
  static const char* const kCaptions[12] = {
      "Interventi riguardanti strutture opache verticali, strutture opache orizzontali (coperture e pavimenti), "
      "finestre comprensive di infissi",
      "Installazione di collettori solari per la produzione di acqua calda",
      "Sostituzione di impianti di climatizzazione invernale",
      "",
      "Installazione dispositivi multimediali per il controllo da remoto degli impianti",
      "Schermature solari e chiusure oscuranti",
      "Micro-cogeneratori in sostituzione di impianti esistenti",
      "Generatori di calore alimentati da biomasse combustibili",
      "Installazione di impianti solari fotovoltaici",
      "Installazione di sistemi di accumulo integrati negli impianti solari fotovoltaici",
      "Installazione di infrastrutture per la ricarica di veicoli elettrici",
      "Eliminazione delle barriere architettoniche",
  };
  if (n < 1 || n > 12) return {};
  return QString::fromUtf8(kCaptions[n - 1]);
}

std::vector<CopyMenuItem> CopyMenuItems(const std::array<bool, 12>& DatiTrainati, const QString& cCampoCheck) {
  std::vector<CopyMenuItem> items;
  for (int n = 1; n <= 12; ++n) {
    if (cCampoCheck.compare(QStringLiteral("TRAINATI") + QString::number(n), Qt::CaseInsensitive) == 0) continue;
    const QString caption = TrainatoCaption(n);
    if (caption.isEmpty() || !DatiTrainati[n - 1]) continue;
    items.push_back({n, caption});
  }
  return items;
}

bool KwRefusesClose(bool KwColumnShown, const std::vector<UnitaTick>& Units) {
  if (!KwColumnShown) return false;
  for (const UnitaTick& unit : Units)
    if (unit.Checked && !(unit.Kw > 0)) return true;
  return false;
}

}  // namespace arv
