// PraticaActionList: the dossier window's action list ActionList1 without
// widgets. It holds the 81 actions of the command catalogue
// (kDossierActionSpecs) in their fixed order with name, caption, hint and
// image, and the execute handlers by name. Several actions share one handler;
// a handler receives its sender explicitly: the action itself, a window
// button, a menu item with a handler of its own, a layout group, or a
// frame bar button named "btnOP_..." (the frame's copy of a menu item).
//
// The handlers are seams: the window fills those whose work exists; an
// action whose handler is still empty is disabled and running it does
// nothing. Trafficator is the frame's entry: code n sets the hint of
// action n - 1 and runs it; a code outside 1..81 runs nothing and raises
// EDossierCommand ("Codice comando non valido: " + the code), also logged.
//
// Threads: the user-interface thread.
#pragma once

#include <QHash>
#include <QString>
#include <functional>
#include <stdexcept>
#include <vector>

namespace arv {

inline constexpr const char* kInvalidCommandCode = "Codice comando non valido: ";

// Raised by Trafficator for a code outside the action list.
class EDossierCommand : public std::runtime_error {
 public:
  explicit EDossierCommand(int Code);
  int Code() const { return code_; }

 private:
  int code_;
};

// Who runs a handler, by component name.
struct CommandSender {
  QString Name;
};

using CommandHandler = std::function<void(const CommandSender& Sender)>;

struct PraticaAction {
  QString Name;
  QString Caption;
  QString Hint;
  QString Image;
  QString Handler;
};

// What the shared append handler does for Sender: a name containing
// "OP_INSERISCI" (upper-cased) inserts, one containing "OP_APPENDI"
// appends; otherwise ActionInserisci inserts and every other sender appends.
enum class AppendMode { Append, Insert };
AppendMode AppendModeOf(const CommandSender& Sender);

class PraticaActionList {
 public:
  PraticaActionList();

  int Count() const { return static_cast<int>(actions_.size()); }
  // REQUIRES: 0 <= Index < Count().
  const PraticaAction& At(int Index) const { return actions_.at(static_cast<size_t>(Index)); }
  // The position of the action Name; -1 when none.
  int IndexOf(const QString& Name) const;

  // Fills the handler seam Handler (an "...Execute" or "...Click" name);
  // the actions that use it become enabled. An empty Run empties it again.
  void SetHandler(const QString& Handler, CommandHandler Run);
  bool HasHandler(const QString& Handler) const { return handlers_.contains(Handler); }
  // What fills the seam Handler; empty when none.
  CommandHandler Handler(const QString& Handler) const { return handlers_.value(Handler); }
  // Runs the handler Handler with Sender; false when the seam is empty.
  bool RunHandler(const QString& Handler, const CommandSender& Sender);

  bool Enabled(int Index) const { return HasHandler(At(Index).Handler); }
  // Runs action Index's handler with Sender (the action itself when
  // Sender is empty); false, running nothing, when it is disabled.
  bool Execute(int Index, const CommandSender& Sender = {});

  // Sets the hint of action nAction - 1 to cFileName (empty clears it),
  // then executes it with the action as sender. Outside 1..Count():
  // nothing changes and EDossierCommand is raised.
  void Trafficator(int nAction, const QString& cFileName);

  // Called with the index of an action whose hint or enabled state changed.
  std::function<void(int Index)> Changed;

 private:
  void Notify(int Index) const {
    if (Changed) Changed(Index);
  }

  std::vector<PraticaAction> actions_;
  QHash<QString, CommandHandler> handlers_;
};

}  // namespace arv
