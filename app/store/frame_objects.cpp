/*
 * Keeps the progress bar, window list and cover panel as plain values that can be read back, with
 * a log line for each progress-bar call, even one that changes nothing.
 */
#include "app/store/frame_objects.h"

namespace arv {

void RecordingProgressBar::SetPosition(int Value) {
  Position = Value;
  Log << QStringLiteral("Position %1").arg(Value);
}

void RecordingProgressBar::SetMaximum(int Value) {
  Maximum = Value;
  Log << QStringLiteral("Maximum %1").arg(Value);
}

void RecordingProgressBar::SetVisible(bool Value) {
  Visible = Value;
  Log << QStringLiteral("Visible %1").arg(Value ? 1 : 0);
}

void RecordingWindowList::AddWindow(const QString& Caption, QObject* Window) {
  Entries.append(Entry{Caption, Window});
}

void RecordingWindowList::RemoveWindow(QObject* Window) {
  // Removes every entry of the window, should it have been added twice.
  Entries.removeIf([Window](const Entry& e) { return e.Window == Window; });
}

void RecordingWindowList::RenameWindow(QObject* Window, const QString& Caption) {
  for (Entry& e : Entries)
    if (e.Window == Window) e.Caption = Caption;
}

QStringList RecordingWindowList::Captions() const {
  QStringList out;
  for (const Entry& e : Entries) out << e.Caption;
  return out;
}

void RecordingCoverPanel::SetVisible(bool Value) {
  // Counts only changes from hidden to visible, so showing a visible panel again adds nothing.
  if (Value && !Visible) ++Shown;
  Visible = Value;
}

}  // namespace arv
