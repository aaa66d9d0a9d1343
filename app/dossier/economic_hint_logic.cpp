/*
 * Remembers the last cell shown separately from whether its hint is still up, so that an expired
 * hint does not return until the mouse reaches another cell or leaves and comes back.
 */
#include "app/dossier/economic_hint_logic.h"

#include "app/store/app_services.h"

namespace arv {

QString EconomicHintLogic::HintText(const Cell& Over) {
  const auto shown = [](const QString& Text) { return Text.isEmpty() ? QStringLiteral("-") : Text; };
  return QStringLiteral("Preventivo lavori impresa: ") + shown(Over.ProjectTaxable) + QStringLiteral("\r\n") +
         QStringLiteral("Spesa massima ammissibile: ") + shown(Over.Cap);
}

// Leaves visible_ and the remembered cell alone; each caller sets those itself.
void EconomicHintLogic::Hide() {
  timer_ = false;
  view_.HideHint();
}

void EconomicHintLogic::MouseMove(const QString& TaxableField, const std::optional<Cell>& Over,
                                  const QPoint& ScreenPos) {
  if (TaxableField == QStringLiteral("PREVENTIVOIMPONIBILE")) return;
  if (!Over) {
    Hide();
    visible_ = false;
    record_ = item_ = -1;
    return;
  }
  // Also after the hint expired: it shows again only in another cell.
  if (Over->Record == record_ && Over->Column == item_) return;
  Hide();
  record_ = Over->Record;
  item_ = Over->Column;
  view_.ShowHint(QString::fromLatin1(kEconomicHintTitle), HintText(*Over), ScreenPos);
  visible_ = true;
  timer_ = true;
  shownAt_ = services_.Now();
}

void EconomicHintLogic::Tick() {
  if (!timer_) return;
  // At 2999 ms the hint stays, at 3000 it goes.
  if (shownAt_.msecsTo(services_.Now()) < kEconomicHintMs) return;
  Hide();
  // record_ and item_ are kept on purpose: MouseMove compares against them.
  visible_ = false;
}

}  // namespace arv
