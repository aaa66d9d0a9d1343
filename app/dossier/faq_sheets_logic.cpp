/*
 * Builds the address of a technical sheet from the host in system.ini and opens it through the
 * services, telling the user when that fails.
 */
#include "app/dossier/faq_sheets_logic.h"

#include <QSettings>

#include "app/store/app_context.h"
#include "app/store/app_services.h"
#include "app/store/message_boxes.h"

namespace arv {

QString FaqWebHost() {
  const QSettings ini(AppContext::SystemIniPath(), QSettings::IniFormat);
  return ini.value(QStringLiteral("SOFTWARE/Zelcor/arvSuperbonus/WebHost")).toString().trimmed();
}

QString FaqSheetUrl(const QString& Host, int Tag) {
  QString site = Host.trimmed();
  if (site.isEmpty()) return {};
  while (site.endsWith(u'/')) site.chop(1);
  // Trailing slashes are gone by now, so "host//" is "host" and gets the scheme in front; a host
  // that already contains "://" keeps its own.
  if (!site.contains(QLatin1String("://"))) site.prepend(QStringLiteral("https://"));
  return site + QStringLiteral("/images/prodotti/faq/Scheda%20tecnica%20") + QString::number(Tag) +
         QStringLiteral(".PDF");
}

void FaqSheetsLogic::MenuItemFAQ544Click(int Tag) {
  if (!Enabled()) return;
  const QString url = FaqSheetUrl(host_, Tag);
  if (!services_.OpenUrl(url)) ShowError(services_, QStringLiteral("Impossibile aprire ") + url);
}

}  // namespace arv
