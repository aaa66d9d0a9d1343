/*
 * Searches the units row by row from the first for one that matches each filled box, and leaves
 * the cursor there. When none matches, the cursor goes back to where it started and a message is
 * shown.
 */
#include "app/dossier/ricerca_immobile_logic.h"

#include <vector>

#include "app/store/message_boxes.h"
#include "app/store/record_helpers.h"
#include "engine/dataset/corvane_dataset.h"

namespace arv {

bool RicercaImmobileLogic::Ok() {
  // Guarantees at least one wanted field; with an empty list the first row would match.
  if (!OkEnabled()) return false;
  // Compared here rather than by the engine's search, which treats
  // trailing blanks as insignificant.
  std::vector<std::pair<corvane::TField*, std::string>> wanted;
  const std::pair<const char*, const QString*> boxes[] = {{"FOGLIO", &Foglio}, {"MAPPALE", &Numero}, {"SUB", &Sub}};
  // An empty box sets no condition: Foglio "12" alone finds the first unit with FOGLIO 12,
  // whatever its MAPPALE and SUB.
  for (const auto& [field, text] : boxes)
    if (!text->isEmpty()) wanted.emplace_back(units_.FieldByName(field), text->toStdString());
  // Pending changes are posted before the loop moves the cursor off the row being edited.
  PostIfEditing(&units_);
  const corvane::TBookmark start = units_.Bookmark();
  for (units_.First(); !units_.Eof(); units_.Next()) {
    bool same = true;
    for (const auto& [field, text] : wanted) same = same && field->AsString() == text;
    if (same) {
      lResult = true;
      return true;
    }
  }
  // An empty bookmark gives no row to return to.
  if (!start.empty()) units_.GotoBookmark(start);
  ShowInfo(services_, QStringLiteral("Immobile non trovato"));
  return false;
}

}  // namespace arv
