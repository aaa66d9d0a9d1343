/*
 * Reads the program's settings from system.ini, opening it anew on each call, and fills the
 * maker's contact record from four of them and WebHost().
 */
#include "app/shell/maker_contacts.h"

#include <QSettings>

#include "app/shell/frame_tools.h"
#include "app/store/app_context.h"

namespace arv {

QString ProgramSetting(const QString& Key, const QString& Default) {
  const QSettings ini(AppContext::SystemIniPath(), QSettings::IniFormat);
  const QString value = ini.value(QStringLiteral("SOFTWARE/Zelcor/arvSuperbonus/") + Key).toString();
  // A key that is present but blank counts as missing: an empty MakerPhone gives
  // kDefaultMakerPhone.
  return value.isEmpty() ? Default : value;
}

MakerContacts ReadMakerContacts() {
  return {ProgramSetting(QStringLiteral("MakerName"), QString::fromUtf8(kDefaultMakerName)),
          ProgramSetting(QStringLiteral("MakerAddress"), QString::fromUtf8(kDefaultMakerAddress)),
          ProgramSetting(QStringLiteral("MakerPhone"), QString::fromUtf8(kDefaultMakerPhone)),
          ProgramSetting(QStringLiteral("SupportMail"), QString::fromUtf8(kDefaultSupportMail)), WebHost()};
}

}  // namespace arv
