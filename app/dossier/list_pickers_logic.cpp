/*
 * Splits the caller's lines into tickable items and, on confirm or cancel, overwrites that same
 * list through the stored reference.
 */
#include "app/dossier/list_pickers_logic.h"

#include <cstdlib>

namespace arv {

StringListMultiSelectionLogic::StringListMultiSelectionLogic(QStringList& sListaValori, bool lResultTag)
    : sListaValori_(sListaValori), lResultTag_(lResultTag) {
  for (const QString& line : sListaValori) {
    const qsizetype at = line.indexOf(u'=');
    Item item;
    item.Text = at < 0 ? QString() : line.mid(at + 1);
    if (lResultTag_) {
      bool number = false;
      const int key = (at < 0 ? line : line.left(at)).trimmed().toInt(&number);
      if (number) {
        item.Tag = std::abs(key);
        // The sign is only the initial tick: "-3=Tetto" gives Tag 3 ticked, "3=Tetto" Tag 3
        // unticked. A key that is no number leaves Tag 0, unticked.
        item.Checked = key < 0;
      }
    }
    Items.push_back(item);
  }
}

void StringListMultiSelectionLogic::Ok() {
  sListaValori_.clear();
  for (const Item& item : Items)
    if (item.Checked) sListaValori_ << (lResultTag_ ? QString::number(item.Tag) : item.Text);
  lResult = true;
}

void StringListMultiSelectionLogic::Annulla() {
  sListaValori_.clear();
  lResult = false;
}

}  // namespace arv
