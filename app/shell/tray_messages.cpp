/*
 * Carries requests to the tray helper and its answers back over local sockets, one text line at a
 * time. Outgoing requests name the frame's own socket, where the listener takes a connection,
 * reads one word and passes it to its handler. The dispatcher turns that word into a message of
 * one of two protocols, and the helper state decides which of them may import. The import fills
 * the open dossier's tables from the exchange file, or goes to the register when no dossier is
 * open.
 */
#include "app/shell/tray_messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <utility>

#include "app/store/message_boxes.h"

namespace arv {

namespace {

// True means the bytes were written, not that the peer read or accepted them. The wait blocks the
// calling thread for up to 2 seconds to connect and 2 more to write.
bool SendLine(const QString& Socket, const QByteArray& Line) {
  QLocalSocket socket;
  socket.connectToServer(Socket);
  if (!socket.waitForConnected(2000)) return false;
  socket.write(Line + '\n');
  const bool sent = socket.waitForBytesWritten(2000);
  socket.disconnectFromServer();
  return sent;
}

}  // namespace

bool SendTrayHelperRequest(const QString& HelperSocket, int64_t Message, const QString& FrameSocket) {
  // The line is the decimal number, a space and the socket path, so message 0x8001 is sent as
  // "32769 " followed by the path.
  return SendLine(HelperSocket, QByteArray::number(qlonglong(Message)) + ' ' + FrameSocket.toUtf8());
}

int BroadcastTrayHelperRequest(const QString& TempPath, const QString& Name, const QString& FrameSocket) {
  int sent = 0;
  const QString prefix = QString::fromLatin1(TrayHelperExeName) + QLatin1Char('-');
  // Sockets are listed under QDir::System on Unix; with QDir::Files alone they would be missed. An
  // entry that accepts no connection is skipped and not counted.
  for (const QFileInfo& entry : QDir(TempPath).entryInfoList(QDir::System | QDir::Files, QDir::Name)) {
    if (!entry.fileName().startsWith(prefix, Qt::CaseInsensitive)) continue;
    if (SendLine(entry.filePath(), Name.toLatin1() + ' ' + FrameSocket.toUtf8())) ++sent;
  }
  return sent;
}

TrayMessageDispatch::TrayMessageDispatch(IAppServices& Services, const TrayHelperState& State,
                                         ITrayAnswerTarget& Target, QString ExchangeFile)
    : services_(Services), state_(State), target_(Target), exchangeFile_(std::move(ExchangeFile)) {}

// A standard exception ends here as an error box, so the callers still return their normal answer
// to the waiting helper.
void TrayMessageDispatch::Handle(Answer What, bool AppProtocol) {
  try {
    Import(What, AppProtocol);
  } catch (const std::exception& e) {
    ShowError(services_, QString::fromUtf8(e.what()));
  }
}

void TrayMessageDispatch::Import(Answer What, bool AppProtocol) {
  // The chart table doubles as the test for an open dossier, whichever import was asked for.
  corvane::TDataSet* chart = target_.DossierTable("ORGANIGRAMMA");
  if (chart == nullptr) {
    // No dossier window: the register's import, on its protocol's answer.
    if ((AppProtocol && What == Answer::Subjects) || (!AppProtocol && What == Answer::Single))
      target_.ImportProfessionalsFromTrayXml();
    return;
  }
  switch (What) {
    case Answer::Subjects:
      if (target_.SubjectsPageActive()) {
        // The after-scroll step runs only if the import reports success, so the page is not
        // refreshed for nothing.
        if (corvane::TDataSet* subjects = target_.DossierTable("SOGGETTI");
            subjects != nullptr && ImportFromTrayHelperXml(services_, exchangeFile_, *subjects, TrayImportKind::Subjects))
          target_.SubjectsAfterScroll();
      } else {
        ImportFromTrayHelperXml(services_, exchangeFile_, *chart, TrayImportKind::ChartMember);
      }
      break;
    case Answer::Single:
      if (corvane::TDataSet* professional = target_.DossierTable("PROFESSIONISTA"))
        ImportFromTrayHelperXml(services_, exchangeFile_, *professional, TrayImportKind::Professional);
      break;
    case Answer::Org: ImportFromTrayHelperXml(services_, exchangeFile_, *chart, TrayImportKind::WholeChart); break;
  }
}

int64_t TrayMessageDispatch::TrayMessageWindowProc(int64_t Message) {
  std::optional<Answer> what;
  // Tested before the comparisons, so that -1 cannot match a message field that holds -1.
  if (Message == -1) return 0;
  if (Message == state_.MsgSubjects) what = Answer::Subjects;
  else if (Message == state_.MsgSingle) what = Answer::Single;
  else if (Message == state_.MsgOrg) what = Answer::Org;
  if (!what) return 0;
  // In the application protocol a registered message is still answered, but imports nothing.
  if (!state_.TrayHelperUsesAppMessages) Handle(*what, false);
  return TrayRegisteredAnswer;
}

// The answer is 0 in every case, so the helper cannot tell from it whether an import ran.
int64_t TrayMessageDispatch::WndProc(int64_t Message) {
  if (!state_.TrayHelperUsesAppMessages) return 0;
  if (Message == TrayAppMsgSubjects) Handle(Answer::Subjects, true);
  else if (Message == TrayAppMsgSingle) Handle(Answer::Single, true);
  else if (Message == TrayAppMsgOrg) Handle(Answer::Org, true);
  return 0;
}

std::optional<int64_t> TrayMessageDispatch::HandleWord(const QString& Word) {
  // Names are compared with case, unlike the 0x prefix below.
  for (const char* name : {TrayMsgSubjectsName, TrayMsgSingleName, TrayMsgOrgName}) {
    if (Word != QLatin1String(name)) continue;
    // In the application protocol the names are not registered: the
    // procedure still swallows them with its answer.
    const int64_t id = RegisteredWindowMessage(Word);
    if (id < 0 || state_.TrayHelperUsesAppMessages) return TrayRegisteredAnswer;
    return TrayMessageWindowProc(id);
  }
  bool ok = false;
  // "0x8001" loses its prefix and is read in base 16, giving 32769, the same as the word "32769"
  // in base 10.
  const qlonglong number = Word.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? Word.mid(2).toLongLong(&ok, 16)
                                                                                    : Word.toLongLong(&ok, 10);
  // No value, unlike an answer of 0, makes the listener drop the connection without replying.
  if (!ok || (number != TrayAppMsgSubjects && number != TrayAppMsgSingle && number != TrayAppMsgOrg))
    return std::nullopt;
  return WndProc(number);
}

TrayMessageListener::TrayMessageListener(Handler OnWord, QObject* Parent)
    : QObject(Parent), onWord_(std::move(OnWord)) {
  // Must be set before listen, since the access rights are applied when the socket is created.
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, &TrayMessageListener::OnConnection);
}

TrayMessageListener::~TrayMessageListener() { server_.close(); }

bool TrayMessageListener::Listen(const QString& TempPath) {
  const QString name = TempPath + QStringLiteral("/arvsuperbonus-") + QString::number(QCoreApplication::applicationPid());
  // A socket file left by an ended process with the same id would make listen fail.
  QLocalServer::removeServer(name);
  return server_.listen(name);
}

void TrayMessageListener::OnConnection() {
  // One signal can stand for several waiting connections, so the queue is emptied.
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // With the socket as context, the handler is disconnected when the socket is deleted.
    connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
      if (!socket->canReadLine()) {
        // An incomplete line may still grow, but not past the limit plus one byte for a carriage
        // return.
        if (socket->bytesAvailable() > MaxLineLength + 1) socket->abort();
        return;
      }
      // Two extra bytes leave room for "\r\n" after a word of full length. A longer line is cut
      // without its newline or fails the size test below.
      const QByteArray line = socket->readLine(MaxLineLength + 2);
      QByteArray word = line;
      if (word.endsWith('\n')) word.chop(1);
      if (word.endsWith('\r')) word.chop(1);
      std::optional<int64_t> answer;
      if (word.size() <= MaxLineLength && line.endsWith('\n')) {
        try {
          answer = onWord_(QString::fromLatin1(word));
        } catch (const std::exception&) {
          // An import that failed still answers: the helper must not hang.
          answer = 0;
        }
      }
      if (!answer) {
        socket->abort();
        return;
      }
      socket->write(QByteArray::number(qlonglong(*answer)) + '\n');
      socket->flush();
      // One connection serves one word; closing it also leads to the socket's deletion.
      socket->disconnectFromServer();
    });
  }
}

}  // namespace arv
