/*
 * Empties the date on Delete, or on Backspace over a full selection, and lets a digit typed into
 * the empty editor start from today; keys that do not empty it go on to QDateEdit.
 */
#include "app/dossier/nullable_date_edit.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace arv {

NullableDateEdit::NullableDateEdit(QWidget* Parent) : QDateEdit(Parent) { setCalendarPopup(true); }

void NullableDateEdit::keyPressEvent(QKeyEvent* Event) {
  const bool all = lineEdit()->selectedText().size() == lineEdit()->text().size();
  if (Event->key() == Qt::Key_Delete || (Event->key() == Qt::Key_Backspace && all)) {
    Clear();
    Event->accept();
    return;
  }
  // Typing into the blank "no date" starts from today.
  if (IsEmpty() && !Event->text().isEmpty() && Event->text().at(0).isDigit()) setDate(QDate::currentDate());
  QDateEdit::keyPressEvent(Event);
}

}  // namespace arv
