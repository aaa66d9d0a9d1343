/*
 * Keeps a short list of paths in which IndexOf decides, for Add and Remove alike, which entry
 * counts as the same one.
 */
#include "app/shell/mru_list.h"

namespace arv {

void MruList::Load(const QString& Joined) {
  entries_.clear();
  for (const QString& piece : Joined.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
    if (entries_.size() < limit_) entries_ << piece;
}

int MruList::IndexOf(const QString& Path) const {
  for (int i = 0; i < entries_.size(); ++i)
    if (entries_.at(i).compare(Path, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

void MruList::Add(const QString& Path) {
  if (Path.isEmpty()) return;
  const int at = IndexOf(Path);
  if (at >= 0) entries_.removeAt(at);
  // The newest spelling wins: with "A.x, B.x" held, adding "b.x" gives "b.x, A.x".
  entries_.prepend(Path);
  while (entries_.size() > limit_) entries_.removeLast();
}

bool MruList::Remove(const QString& Path) {
  const int at = IndexOf(Path);
  if (at < 0) return false;
  entries_.removeAt(at);
  return true;
}

}  // namespace arv
