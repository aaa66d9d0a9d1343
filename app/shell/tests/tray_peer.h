// The companion's side of one exchange over the frame's socket: a peer
// thread sends a line and waits for the answer while the calling (user
// interface) thread serves the socket, as the helper's blocking send does.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <atomic>
#include <string>
#include <thread>

namespace arv {

// What the peer's send answered: the answer line, "closed" or
// "no connection".
inline std::string SendTrayLine(const QString& Socket, const QByteArray& Line) {
  QLocalSocket s;
  s.connectToServer(Socket);
  if (!s.waitForConnected(5000)) return "no connection";
  s.write(Line);
  s.waitForBytesWritten(5000);
  while (!s.canReadLine() && s.state() == QLocalSocket::ConnectedState) s.waitForReadyRead(5000);
  if (!s.canReadLine()) return "closed";
  return s.readLine().trimmed().toStdString();
}

// Sends Line from another thread, serving events here meanwhile.
inline std::string ExchangeTrayLine(const QString& Socket, const QByteArray& Line) {
  std::atomic<bool> done = false;
  std::string answer;
  std::thread peer([&] {
    answer = SendTrayLine(Socket, Line);
    done = true;
  });
  QElapsedTimer timer;
  timer.start();
  while (!done && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  peer.join();
  QCoreApplication::processEvents();
  return answer;
}

}  // namespace arv
