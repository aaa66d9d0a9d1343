// Saves a picture of Window as <name>.png in $ARV_GRAB_DIR when that is
// set, so that the windows the tests open can be looked at.
#pragma once

#include <QString>
#include <QWidget>

namespace arv {

inline void GrabIfAsked(QWidget& Window, const char* Name) {
  const QString dir = qEnvironmentVariable("ARV_GRAB_DIR");
  if (!dir.isEmpty()) Window.grab().save(dir + u'/' + QLatin1String(Name) + QStringLiteral(".png"));
}

}  // namespace arv
