/*
 * Ticks one boolean column over a units dataset and decides whether the picker may close.
 * Selecting, copying and both closing checks go through EachUnit, which walks the records and puts
 * the cursor back. The caption, copy menu and kW rules are free functions on plain values, and the
 * class fills their arrays and vectors from dataset fields. Close posts pending edits before it
 * judges the kW, so a refusal keeps what was posted.
 */
#include "app/ui/select_unita_logic.h"

#include <utility>

#include "app/store/message_boxes.h"
#include "app/store/record_helpers.h"

namespace arv {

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
  // The table starts at index 0: n = 12 reads index 11, while 0 and 13 leave before the array is
  // touched.
  if (n < 1 || n > 12) return {};
  return QString::fromUtf8(kCaptions[n - 1]);
}

std::vector<CopyMenuItem> CopyMenuItems(const std::array<bool, 12>& DatiTrainati, const QString& cCampoCheck) {
  std::vector<CopyMenuItem> items;
  for (int n = 1; n <= 12; ++n) {
    // Copying a column onto itself would change nothing; case is ignored, so "trainati3" drops
    // item 3.
    if (cCampoCheck.compare(QStringLiteral("TRAINATI") + QString::number(n), Qt::CaseInsensitive) == 0) continue;
    const QString caption = TrainatoCaption(n);
    // The empty caption keeps 4 out even when DatiTrainati[3] is true.
    if (caption.isEmpty() || !DatiTrainati[n - 1]) continue;
    items.push_back({n, caption});
  }
  return items;
}

bool KwRefusesClose(bool KwColumnShown, const std::vector<UnitaTick>& Units) {
  if (!KwColumnShown) return false;
  // Written as not greater than 0, the test also refuses NaN; an unticked unit at 0 kW does not
  // count.
  for (const UnitaTick& unit : Units)
    if (unit.Checked && !(unit.Kw > 0)) return true;
  return false;
}

SelectUnitaLogic::SelectUnitaLogic(IAppServices& Services, corvane::TDataSet& Units, QString Title,
                                   QString CampoCheck, QString CampoKw, corvane::TDataSet* Dati)
    : services_(Services),
      units_(Units),
      title_(std::move(Title)),
      campoCheck_(std::move(CampoCheck)),
      campoKw_(std::move(CampoKw)),
      dati_(Dati) {}

bool SelectUnitaLogic::FvLimitVisible() const {
  return campoCheck_.compare(QStringLiteral("TRAINATI9"), Qt::CaseInsensitive) == 0;
}

std::vector<CopyMenuItem> SelectUnitaLogic::CopyMenu() const {
  if (dati_ == nullptr || !dati_->Active()) return {};
  std::array<bool, 12> trainati{};
  // A DATI without one of these fields leaves that flag false, so its item is left out.
  for (int n = 1; n <= 12; ++n)
    if (corvane::TField* field = dati_->FindField("TRAINATI" + std::to_string(n))) trainati[n - 1] = field->AsBoolean();
  return CopyMenuItems(trainati, campoCheck_);
}

template <class TVisit>
void SelectUnitaLogic::EachUnit(TVisit Visit) {
  PostIfEditing(&units_);
  // The empty bookmark stands for "no record to return to".
  const corvane::TBookmark here = units_.IsEmpty() ? corvane::TBookmark() : units_.Bookmark();
  ControlsDisabled disabled(units_);
  for (units_.First(); !units_.Eof(); units_.Next()) Visit();
  // The walk ends at Eof, so the cursor must be moved even when the old record cannot be found
  // again.
  if (!here.empty() && units_.BookmarkValid(here))
    units_.GotoBookmark(here);
  else
    units_.First();
}

void SelectUnitaLogic::SelectAll(bool Value) {
  const std::string column = campoCheck_.toStdString();
  EachUnit([&] {
    units_.Edit();
    units_.FieldByName(column)->SetAsBoolean(Value);
    units_.Post();
  });
}

void SelectUnitaLogic::CopyFrom(int n) {
  const std::string column = campoCheck_.toStdString();
  const std::string from = "TRAINATI" + std::to_string(n);
  EachUnit([&] {
    // The source is read from the same record that is written, and a false source clears an
    // existing tick.
    const bool value = units_.FieldByName(from)->AsBoolean();
    units_.Edit();
    units_.FieldByName(column)->SetAsBoolean(value);
    units_.Post();
  });
}

bool SelectUnitaLogic::Close() {
  PostIfEditing(&units_);
  PostIfEditing(dati_);
  if (!KwVisible()) return true;
  std::vector<UnitaTick> ticks;
  const std::string column = campoCheck_.toStdString(), kw = campoKw_.toStdString();
  // The kW are judged after the walk, so the cursor is back on its record before the message
  // appears.
  EachUnit([&] { ticks.push_back({units_.FieldByName(column)->AsBoolean(), units_.FieldByName(kw)->AsFloat()}); });
  if (!KwRefusesClose(true, ticks)) return true;
  ShowInfo(services_, QString::fromUtf8(kKwMissingMessage));
  return false;
}

bool SelectUnitaLogic::AnyTicked() {
  bool any = false;
  const std::string column = campoCheck_.toStdString();
  EachUnit([&] { any = any || units_.FieldByName(column)->AsBoolean(); });
  return any;
}

}  // namespace arv
