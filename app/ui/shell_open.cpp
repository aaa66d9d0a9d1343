/*
 * Starts the desktop's opener as a child process and turns its outcome into a shell code, then
 * into an Italian message. ShellOpenFile settles missing and unreadable files itself, hands the
 * rest to the given opener or to XdgOpen, and shows whatever text ShellOpenErrorText returns.
 * XdgOpen waits for a limited time; a child still running then goes into PendingOpeners, the state
 * shared between calls, and ReapFinishedOpeners collects it later. That list has no lock, so the
 * calls must stay on one thread.
 */
#include "app/ui/shell_open.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <vector>

#include "app/store/italian_texts.h"
#include "app/store/message_boxes.h"

namespace arv {

namespace {

struct CodeReason {
  int Code;
  const char* Reason;
};

// kShellNoAssociation (31) has no row, because its text depends on the file's extension.
constexpr CodeReason kReasons[] = {
    {0, "Risorse di sistema esaurite"},
    {2, "File non trovato"},
    {3, "Percorso del file non valido"},
    {5, "Accesso al file non consentito"},
    {8, "Memoria esaurita"},
    {11, "Formato EXE non valido"},
    {26, "Violazione della condivisione"},
    {27, "Associazione file incompleta"},
    {28, "Transazione scaduta"},
    {29, "Transazione fallita"},
    {30, "Transazione non completata (DDE busy)"},
    {32, "Una DLL richiesta non è stata trovata"},
};

// Extension is upper case with its dot, the form NoAssociationText builds before it compares.
struct ProductText {
  const char* Extension;
  const char* Text;
};

// The maker's other products and the PDF reader: the whole reason.
constexpr ProductText kProductTexts[] = {
    {".PDF", "Acrobat Reader non installato correttamente"},
    {".ZEL", "Calamo non installato correttamente"},
    {".PLV", "Pelagon non installato correttamente"},
    {".PKM", "Pelagon non installato correttamente"},
    {".PKL", "Pelagon non installato correttamente"},
    {".494", "Pelagon 494 non installato correttamente"},
    {".PAE", "Pelagon Acustica Edifici non installato correttamente"},
    {".PXK", "Pelagon CAD non installato correttamente"},
    {".PK5", "Pelagon Capitolati non installato correttamente"},
    {".PGX", "Pelagon Certificazione Energetica non installato correttamente"},
    {".PP5", "Pelagon Piani di Manutenzione non installato correttamente"},
    {".QTE", "Quotalis II non installato correttamente"},
    {".VUDA", "VU.D.A. II non installato correttamente"},
    {".196", "Velmora.196 non installato correttamente"},
};

// What the child exits with when execve fails. XdgOpen tests it before the general mapping, which
// would turn it into 29.
constexpr int kExecFailed = 127;
constexpr int kPollMs = 10;

// Openers that outlived their wait, to be reaped once they end.
std::vector<pid_t>& PendingOpeners() {
  static std::vector<pid_t> pending;
  return pending;
}

QString NoAssociationText(const QString& FileName) {
  const QString suffix = QFileInfo(FileName).suffix();
  // Only the part after the last dot counts: "a.tar.gz" gives ".GZ".
  const QString extension = suffix.isEmpty() ? QString() : u'.' + UpperCaseAZ(suffix);
  for (const ProductText& p : kProductTexts)
    if (extension == QLatin1String(p.Extension)) return QString::fromUtf8(p.Text);
  QString text =
      QStringLiteral("Nessun programma associato a questo tipo di file (") + extension + QStringLiteral(").");
  if (extension == u".RTF")
    text += QStringLiteral(
        " Utilizzare le funzioni del sistema operativo per associare i file con estensione .RTF "
        "ad un elaboratore di testi (Microsoft Word, Open Office Writer ecc.)");
  return text;
}

}  // namespace

int ShellCodeOfXdgOpenExit(int ExitCode) {
  switch (ExitCode) {
    case 0: return kShellOpenSucceeded;
    case 2: return kShellFileNotFound;
    case 3:
    case 4: return kShellNoAssociation;
  }
  return 29;
}

int XdgOpen(const QString& Path, const QString& Program, int WaitMs) {
  // Openers left over from earlier calls would otherwise stay zombies until the program ends.
  ReapFinishedOpeners();
  // A Program with a slash is taken as a path; a bare name is searched on PATH.
  const QString executable = Program.contains(u'/') ? Program : QStandardPaths::findExecutable(Program);
  if (executable.isEmpty() || !QFileInfo(executable).isExecutable()) return kShellNoAssociation;
  // Everything the child needs is made before the fork: after it, only
  // async-signal-safe calls.
  QByteArray file = QFile::encodeName(executable);
  QByteArray argument = QFile::encodeName(Path);
  // argv points into file and argument, so both buffers must stay alive and unchanged until
  // execve.
  char* argv[] = {file.data(), argument.data(), nullptr};
  // O_CLOEXEC does not reach the copies dup2 makes, so the child's three streams stay open through
  // execve.
  const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  const pid_t pid = ::fork();
  if (pid < 0) {
    if (devNull >= 0) ::close(devNull);
    return 0;  // no resources for a process
  }
  // The child closes the inherited descriptors from 3 up and moves to its own session, away from
  // the program's terminal. It leaves with _exit because exit would run the parent's exit handlers
  // and flush its copied buffers.
  if (pid == 0) {
    if (devNull >= 0) {
      ::dup2(devNull, STDIN_FILENO);
      ::dup2(devNull, STDOUT_FILENO);
      ::dup2(devNull, STDERR_FILENO);
    }
    ::close_range(3, ~0U, 0);
    ::setsid();
    ::execve(file.constData(), argv, environ);
    ::_exit(kExecFailed);
  }
  if (devNull >= 0) ::close(devNull);
  int status = 0;
  // Blocks the calling thread while it polls. With WaitMs = 3000 there are at most 300 sleeps of
  // 10 ms and 301 checks; with 0 there is one check and no sleep. waited counts the sleeps asked
  // for, so the real wait can be a little longer.
  for (int waited = 0;; waited += kPollMs) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0) return kShellOpenSucceeded;  // reaped elsewhere: its outcome is unknown
    if (waited >= WaitMs) {
      // Still opening: it goes on by itself and is reaped by a later call.
      PendingOpeners().push_back(pid);
      return kShellOpenSucceeded;
    }
    ::usleep(kPollMs * 1000);
  }
  // A child ended by a signal has no exit code to map.
  if (!WIFEXITED(status)) return 29;
  return WEXITSTATUS(status) == kExecFailed ? kShellNoAssociation : ShellCodeOfXdgOpenExit(WEXITSTATUS(status));
}

int ReapFinishedOpeners() {
  std::vector<pid_t>& pending = PendingOpeners();
  // waitpid answers 0 only while the child runs. Its pid (just reaped) and -1 (no longer a child
  // to wait for) both take it off the list.
  std::erase_if(pending, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
  return int(pending.size());
}

QString ShellOpenErrorText(int Code, const QString& FileName) {
  QString reason;
  if (Code == kShellNoAssociation) {
    reason = NoAssociationText(FileName);
  } else {
    // Success (33) matches no row, so the reason stays empty and no message is built.
    for (const CodeReason& r : kReasons)
      if (r.Code == Code) reason = QString::fromUtf8(r.Reason);
  }
  if (reason.isEmpty()) return {};
  return QStringLiteral("Impossibile avviare il file\r\n") + reason;
}

void ShellOpenFile(IAppServices& Services, const QString& FileName, const ShellOpener& Opener) {
  const QFileInfo file(FileName);
  int code;
  // Existence is tested first because isReadable is false for a missing file too, which would then
  // be reported as code 5.
  if (!file.exists())
    code = kShellFileNotFound;
  else if (!file.isReadable())
    code = kShellAccessDenied;
  else
    code = Opener ? Opener(FileName) : XdgOpen(FileName);
  const QString text = ShellOpenErrorText(code, FileName);
  if (!text.isEmpty()) ShowError(Services, text);
}

}  // namespace arv
