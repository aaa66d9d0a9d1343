/*
 * Fills the action list from the catalogue and runs handlers looked up by name. Enabled state is
 * not stored: an action counts as enabled while its handler name has an entry in handlers_, so
 * changing that table and notifying must go together.
 */
#include "app/dossier/pratica_actions.h"

#include <QLoggingCategory>

#include "app/ui/dossier_actions.h"

namespace arv {

namespace {

Q_LOGGING_CATEGORY(lcCommands, "arv.dossier.commands")

QString Utf8(const char* Text) { return Text != nullptr ? QString::fromUtf8(Text) : QString(); }

}  // namespace

EDossierCommand::EDossierCommand(int Code)
    : std::runtime_error(std::string(kInvalidCommandCode) + std::to_string(Code)), code_(Code) {}

AppendMode AppendModeOf(const CommandSender& Sender) {
  // Only the OP_ tests ignore case: "btnOp_Inserisci" inserts, while "actioninserisci" fails the
  // exact comparison below and appends.
  const QString upper = Sender.Name.toUpper();
  if (upper.contains(QLatin1String("OP_INSERISCI"))) return AppendMode::Insert;
  if (upper.contains(QLatin1String("OP_APPENDI"))) return AppendMode::Append;
  return Sender.Name == QLatin1String("ActionInserisci") ? AppendMode::Insert : AppendMode::Append;
}

PraticaActionList::PraticaActionList() {
  actions_.reserve(kDossierActionSpecs.size());
  for (const DossierActionSpec& spec : kDossierActionSpecs)
    actions_.push_back(
        {Utf8(spec.Name), Utf8(spec.Caption), Utf8(spec.Hint), Utf8(spec.Image), Utf8(spec.Handler)});
}

int PraticaActionList::IndexOf(const QString& Name) const {
  for (int i = 0; i < Count(); ++i)
    if (At(i).Name == Name) return i;
  return -1;
}

void PraticaActionList::SetHandler(const QString& Handler, CommandHandler Run) {
  if (Run)
    handlers_.insert(Handler, std::move(Run));
  else
    handlers_.remove(Handler);
  // Runs after the table has changed, so a Changed callback already sees the new enabled state,
  // and goes through the whole list because actions may share a handler.
  for (int i = 0; i < Count(); ++i)
    if (At(i).Handler == Handler) Notify(i);
}

bool PraticaActionList::RunHandler(const QString& Handler, const CommandSender& Sender) {
  const auto found = handlers_.constFind(Handler);
  if (found == handlers_.constEnd()) return false;
  // A copy: the handler may refill its own seam while it runs.
  const CommandHandler run = found.value();
  run(Sender);
  return true;
}

bool PraticaActionList::Execute(int Index, const CommandSender& Sender) {
  const PraticaAction& action = At(Index);
  return RunHandler(action.Handler, Sender.Name.isEmpty() ? CommandSender{action.Name} : Sender);
}

void PraticaActionList::Trafficator(int nAction, const QString& cFileName) {
  if (nAction < 1 || nAction > Count()) {
    const EDossierCommand error(nAction);
    qCWarning(lcCommands).noquote() << error.what();
    throw error;
  }
  const int index = nAction - 1;
  actions_[static_cast<size_t>(index)].Hint = cFileName;
  // The hint is set and announced before the run, so the handler can read the file name from it.
  // It stays set even when the action is disabled and Execute runs nothing.
  Notify(index);
  Execute(index);
}

}  // namespace arv
