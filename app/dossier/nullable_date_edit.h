// NullableDateEdit: a date editor that can be left empty. Bound with
// FieldBinder::BindDate, its lowest date stands for "no date" and shows
// blank; Delete (or Backspace with the whole text selected) empties it.
//
// Threads: the user-interface thread.
#pragma once

#include <QDateEdit>

namespace arv {

class NullableDateEdit : public QDateEdit {
  Q_OBJECT

 public:
  explicit NullableDateEdit(QWidget* Parent = nullptr);
  bool IsEmpty() const { return date() == minimumDate(); }
  void Clear() { setDate(minimumDate()); }

 protected:
  void keyPressEvent(QKeyEvent* Event) override;
};

}  // namespace arv
