// The two generic list pickers: StringListSelectionLogic (one choice, for
// TStringListSelectionForm) and StringListMultiSelectionLogic (ticks, for
// TStringListMultiSelectionForm). The caller's list of the multiple choice
// holds "key=text" lines and is replaced by the result: with the tag flag
// the ticked items' keys as positive decimal numbers (a negative key
// starts ticked), otherwise their texts.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace arv {

inline constexpr const char* kSelectionCaption = "Selezione";

class StringListSelectionLogic {
 public:
  explicit StringListSelectionLogic(const QStringList& Items) : Items(Items) {}
  // The first item is selected on show.
  void FormShow() { Selected = Items.isEmpty() ? -1 : 0; }
  void Ok() { nSelezione = Selected; }
  void Annulla() { nSelezione = -1; }

  const QStringList Items;
  int Selected = -1;
  int nSelezione = -1;
};

class StringListMultiSelectionLogic {
 public:
  struct Item {
    QString Text;
    int Tag = 0;
    bool Checked = false;
  };
  // REQUIRES: sListaValori outlives the logic.
  StringListMultiSelectionLogic(QStringList& sListaValori, bool lResultTag);

  std::vector<Item> Items;
  // Fills the caller's list with the ticked items; lResult true.
  void Ok();
  // Empties the caller's list; lResult false.
  void Annulla();

  bool lResult = false;

 private:
  QStringList& sListaValori_;
  bool lResultTag_;
};

}  // namespace arv
