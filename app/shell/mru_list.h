// MruList: the most-recently-used dossier paths of the File menu, most
// recent first, at most Limit entries. Adding a path puts it first, moving
// it there when the list holds it already (compared without regard to
// case); the entries beyond the limit drop off. Stored as one text, the
// entries joined by CR LF with no trailing separator.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <QStringList>

namespace arv {

class MruList {
 public:
  static constexpr int kDefaultLimit = 5;
  explicit MruList(int Limit = kDefaultLimit) : limit_(Limit) {}

  // Replaces the entries with the CR LF separated pieces of Joined, empty
  // pieces dropped, cut to the limit.
  void Load(const QString& Joined);
  QString Joined() const { return entries_.join(QStringLiteral("\r\n")); }

  void Add(const QString& Path);
  // Removes the entry equal to Path without regard to case; false when none.
  bool Remove(const QString& Path);
  const QStringList& Entries() const { return entries_; }

 private:
  int IndexOf(const QString& Path) const;

  int limit_;
  QStringList entries_;
};

}  // namespace arv
