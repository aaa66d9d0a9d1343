/*
 * Keeps the consent state of one dialog and launches the remote-support program after consent. The
 * mode picks the declarations, the form writes their flags by index, and btnOKClick turns the
 * flags into lResult. StartRemoteSupport knows no dialog: it gets the question as a callback.
 */
#include "app/shell/consenso_ticket_logic.h"

#include <QProcess>

#include "app/shell/frame_tools.h"
#include "app/shell/maker_contacts.h"
#include "app/store/message_boxes.h"

namespace arv {

namespace {

constexpr const char* kTicketDeclarations[] = {
    "Dichiaro di essere stato autorizzato dall'interessato alla trasmissione dei suoi dati personali a Zelcor, in "
    "qualità di responsabile del trattamento, per le finalità di assistenza tecnica.",
    "Dichiaro di aver letto le condizioni del conferimento dell'incarico a Zelcor quale responsabile del "
    "trattamento, che confermo e sottoscrivo telematicamente e, pertanto, nomino Zelcor responsabile del "
    "trattamento, autorizzandolo espressamente al trattamento dei dati personali contenuti nella documentazione "
    "trasmessa."};

constexpr const char* kRemoteDeclarations[] = {
    "Dichiaro di autorizzare Zelcor all'accesso in remoto sul mio PC, nonché a visionare ed eventualmente acquisire "
    "i documenti ivi contenuti, anche comprensivi di dati personali di terzi interessati, qualora necessario per "
    "l'espletamento del servizio di assistenza tecnica.",
    "Dichiaro di essere stato autorizzato dall'interessato alla condivisione/trasmissione dei suoi dati personali a "
    "Zelcor, in qualità di responsabile del trattamento, per le finalità di assistenza tecnica.",
    "Dichiaro di aver letto le condizioni del conferimento dell'incarico a Zelcor quale responsabile del "
    "trattamento, che confermo e sottoscrivo telematicamente e, pertanto, nomino Zelcor responsabile del "
    "trattamento, autorizzandola espressamente al trattamento dei dati personali contenuti nella documentazione "
    "acquisita."};

}  // namespace

ConsensoTicketLogic::ConsensoTicketLogic(IAppServices& Services, bool TeamViewer)
    : lTeamViewer(TeamViewer), services_(Services) {
  // The texts hold accented letters, so they are read as UTF-8; fromLatin1 would turn each such
  // letter into two characters.
  if (TeamViewer)
    for (const char* d : kRemoteDeclarations) declarations_ << QString::fromUtf8(d);
  else
    for (const char* d : kTicketDeclarations) declarations_ << QString::fromUtf8(d);
  // One unticked flag for each declaration, three in remote mode. The accessors use at(), so an
  // index of 3 there throws std::out_of_range.
  checked_.assign(size_t(declarations_.size()), false);
}

// Stops at the first unticked flag, so several missing ticks still give one message. With true,
// false, true the second flag ends the loop and lResult is left untouched.
bool ConsensoTicketLogic::btnOKClick() {
  for (const bool c : checked_) {
    if (c) continue;
    ShowInfo(services_, QString::fromUtf8(kConsentRequired));
    return false;
  }
  lResult = true;
  return true;
}

void ConsensoTicketLogic::btnVisualizzaCondizioniClick() {
  const QString url = QStringLiteral("https://") + WebHost() + QStringLiteral("/incarico_responsabile_trattamento_dati/");
  if (!services_.OpenUrl(url)) ShowError(services_, QStringLiteral("Impossibile aprire ") + url);
}

// Trimming makes a setting of blanks alone count as unset.
QString RemoteSupportCommand() { return ProgramSetting(QStringLiteral("RemoteSupportCommand")).trimmed(); }

bool StartRemoteSupport(IAppServices& Services, const ConsentAsker& AskConsent) {
  // splitCommand splits at spaces but keeps double-quoted parts together, so a quoted program path
  // with spaces followed by -a gives two words.
  const QStringList words = QProcess::splitCommand(RemoteSupportCommand());
  // The order matters: with no command configured the user is not asked for a consent that nothing
  // would use.
  if (words.isEmpty() || !AskConsent(true)) return false;
  if (Services.StartProgram(words.front(), words.mid(1))) return true;
  ShowError(Services, QStringLiteral("Impossibile avviare ") + words.front());
  return false;
}

}  // namespace arv
