// The companion's tray helper as tests see it. Run with the temporary
// folder as its argument, it listens on "<its executable's name>-<pid>"
// there. Each request line "<message> <frame socket>" makes it write the
// exchange file (one subject, "Rossi Anna", or a copy of the packet file
// given as its second argument) and send <message> to the frame socket
// (a registered request name "CALL_KQ7_TO_DIVIZIZOROR..." is answered with
// "CALL_DIVIZIZOROR_TO_KQ7..."), blocking for the answer, which it prints.
// It ends when its standard input closes.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

namespace {

const char kPacket[] =
    "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
    "<FIELD attrname=\"COGNOME\" fieldtype=\"string\"/><FIELD attrname=\"NOME\" fieldtype=\"string\"/>"
    "<FIELD attrname=\"TIPOLOGIA\" fieldtype=\"string\"/><FIELD attrname=\"LDIRES\" fieldtype=\"string\"/>"
    "<FIELD attrname=\"PDIRES\" fieldtype=\"string\"/><FIELD attrname=\"IDIRES\" fieldtype=\"string\"/>"
    "<FIELD attrname=\"NCIVICO\" fieldtype=\"string\"/><FIELD attrname=\"CAPDIRES\" fieldtype=\"string\"/>"
    "<FIELD attrname=\"NAZIONEDIRES\" fieldtype=\"string\"/><FIELD attrname=\"PARTITAIVA\" fieldtype=\"string\"/>"
    "<FIELD attrname=\"LDINAS\" fieldtype=\"string\"/><FIELD attrname=\"PDINAS\" fieldtype=\"string\"/>"
    "<FIELD attrname=\"DDINAS\" fieldtype=\"string\"/><FIELD attrname=\"SESSO\" fieldtype=\"string\"/>"
    "<FIELD attrname=\"SCIVILE\" fieldtype=\"string\"/><FIELD attrname=\"CODFIS\" fieldtype=\"string\"/>"
    "<FIELD attrname=\"TELEFONO\" fieldtype=\"string\"/><FIELD attrname=\"EMAIL\" fieldtype=\"string\"/>"
    "</FIELDS></METADATA><ROWDATA><ROW COGNOME=\"Rossi\" NOME=\"Anna\" TIPOLOGIA=\"PERSONA FISICA\"/>"
    "</ROWDATA></DATAPACKET>";

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) return 2;
  const QString temp = QString::fromLocal8Bit(argv[1]);
  const QString packetFile = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
  QLocalServer server;
  server.setSocketOptions(QLocalServer::UserAccessOption);
  const QString name = temp + "/" + QFileInfo(QCoreApplication::applicationFilePath()).fileName() + "-" +
                       QString::number(QCoreApplication::applicationPid());
  if (!server.listen(name)) return 3;
  std::printf("listening\n");
  std::fflush(stdout);
  QObject::connect(&server, &QLocalServer::newConnection, [&] {
    QLocalSocket* request = server.nextPendingConnection();
    QObject::connect(request, &QLocalSocket::readyRead, request, [request, temp, packetFile] {
      if (!request->canReadLine()) return;
      const QList<QByteArray> parts = request->readLine().trimmed().split(' ');
      request->deleteLater();
      if (parts.size() != 2) return;
      QByteArray packet(kPacket);
      if (!packetFile.isEmpty()) {
        QFile source(packetFile);
        if (!source.open(QIODevice::ReadOnly)) return;
        packet = source.readAll();
      }
      QFile file(temp + "/ROZUDAVODI.XML");
      if (!file.open(QIODevice::WriteOnly)) return;
      file.write(packet);
      file.close();
      QLocalSocket frame;
      frame.connectToServer(QString::fromLocal8Bit(parts[1]));
      if (!frame.waitForConnected(5000)) return;
      const QByteArray asked = "CALL_KQ7_TO_DIVIZIZOROR";
      if (parts[0].startsWith(asked))
        frame.write("CALL_DIVIZIZOROR_TO_KQ7" + parts[0].mid(asked.size()) + "\n");
      else
        frame.write("0x" + QByteArray::number(parts[0].toLongLong(), 16) + "\n");
      frame.waitForBytesWritten(5000);
      while (!frame.canReadLine() && frame.waitForReadyRead(10000)) {
      }
      std::printf("answer %s\n", frame.readLine().trimmed().constData());
      std::fflush(stdout);
    });
  });
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char buffer[64];
    if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) app.quit();
  });
  return app.exec();
}
