// DossierActionList: the dossier window's ordered action list (the names of
// kDossierActions) as the stand-in windows keep it until the real dossier
// window exists: each action records its runs and carries the hint the
// last command set. Trafficator is the window's command entry: code n sets
// the hint of entry n - 1 and runs it.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace arv {

struct DossierAction {
  QString Name;
  QString Hint;
  int Runs = 0;
  // What running the action does besides recording it; may be empty.
  std::function<void(const DossierAction&)> OnExecute;
};

class DossierActionList {
 public:
  DossierActionList();

  // Sets the hint of entry nAction - 1 to cFileName and runs it; a code
  // outside the list does nothing.
  void Trafficator(int nAction, const QString& cFileName);

  int Count() const { return static_cast<int>(actions_.size()); }
  // REQUIRES: 0 <= Index < Count().
  DossierAction& operator[](int Index) { return actions_.at(static_cast<size_t>(Index)); }
  const DossierAction& operator[](int Index) const { return actions_.at(static_cast<size_t>(Index)); }

  // "Name|Hint" per run, in order.
  QStringList RunLog;

 private:
  std::vector<DossierAction> actions_;
};

}  // namespace arv
