// The frame's receiving side of the companion's tray helper. The helper's
// window messages arrive as one line each on a local socket in TempPath
// (TrayMessageListener): a registered message name, or an application
// message number (0x8001, 0x8002, 0x8006, in hex or decimal). The line is
// handled as the frame's window procedures would (TrayMessageDispatch) and
// answered with one line holding the result, after the import has run, so
// the helper's send blocks as a window message would.
//
// Threads: the user-interface thread (the socket's notifications arrive on
// it).
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "app/store/app_services.h"
#include "app/store/tray_helper.h"
#include "app/store/tray_helper_import.h"
#include "engine/dataset/dataset.h"

namespace arv {

// Sends request Message (0x8001, 0x8002 or 0x8006) to the helper's socket
// with the frame's socket as its parameter: the line "<number> <frame>".
// False when the helper could not be reached.
bool SendTrayHelperRequest(const QString& HelperSocket, int64_t Message, const QString& FrameSocket);
// The registered protocol's broadcast: every helper socket in TempPath
// ("<helper's executable>-<pid>", the name compared ignoring case) gets the
// line "<Name> <frame>" (the frame's socket stands in for the broadcast
// back). Answers how many sockets took the line.
int BroadcastTrayHelperRequest(const QString& TempPath, const QString& Name, const QString& FrameSocket);

// What the frame shows when an answer arrives.
class ITrayAnswerTarget {
 public:
  virtual ~ITrayAnswerTarget() = default;
  // The active dossier window's table named SOGGETTI, PROFESSIONISTA or
  // ORGANIGRAMMA; null when no dossier window is active.
  virtual corvane::TDataSet* DossierTable(const char* Name) = 0;
  // Whether the active dossier window shows its subjects page.
  virtual bool SubjectsPageActive() = 0;
  // The dossier window's after-scroll handler of its subjects table.
  virtual void SubjectsAfterScroll() = 0;
  // The professionals import of the register; does nothing when no
  // register is open.
  virtual void ImportProfessionalsFromTrayXml() = 0;
};

// The answer of TrayMessageWindowProc for the three registered messages.
inline constexpr int64_t TrayRegisteredAnswer = -999;

class TrayMessageDispatch {
 public:
  // REQUIRES: every reference outlives the dispatch.
  TrayMessageDispatch(IAppServices& Services, const TrayHelperState& State, ITrayAnswerTarget& Target,
                      QString ExchangeFile);

  // The replacement window procedure: one of the three registered
  // identifiers is handled (registered protocol only) and answers -999;
  // any other message answers 0 (the previous procedure's default).
  int64_t TrayMessageWindowProc(int64_t Message);
  // The message handler: 0x8001, 0x8002 and 0x8006 are handled in the
  // application protocol only. Answers 0.
  int64_t WndProc(int64_t Message);

  // One received line: a registered name goes to TrayMessageWindowProc
  // (its identifier from the name table), an application number to
  // WndProc. Empty for any other word: the caller drops the connection.
  std::optional<int64_t> HandleWord(const QString& Word);

 private:
  enum class Answer { Subjects, Single, Org };
  // Runs the import; its failure is shown, as the frame shows an error
  // escaping a message handler.
  void Handle(Answer What, bool AppProtocol);
  void Import(Answer What, bool AppProtocol);

  IAppServices& services_;
  const TrayHelperState& state_;
  ITrayAnswerTarget& target_;
  QString exchangeFile_;
};

// The frame's socket: TempPath + "/arvsuperbonus-<pid>", reachable by the
// current user only; a stale socket of that name is replaced, and the
// socket is removed when the listener ends.
class TrayMessageListener : public QObject {
 public:
  using Handler = std::function<std::optional<int64_t>(const QString& Word)>;
  // Longest accepted line, without its newline.
  static constexpr int MaxLineLength = 256;

  explicit TrayMessageListener(Handler OnWord, QObject* Parent = nullptr);
  ~TrayMessageListener() override;

  // Starts listening in TempPath; false (and ErrorString set) on failure.
  bool Listen(const QString& TempPath);
  // The socket's full path, the frame's "window handle" a sender passes.
  QString SocketPath() const { return server_.fullServerName(); }
  QString ErrorString() const { return server_.errorString(); }

 private:
  void OnConnection();

  QLocalServer server_;
  Handler onWord_;
};

}  // namespace arv
