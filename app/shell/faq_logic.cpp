/*
 * Builds the FAQ service address, downloads its XML list and turns each Row into a titled link.
 * LoadFaq fetches into a temporary file and hands the bytes to ParseFaq, which fills the caller's
 * list only after the whole ROOT has parsed. OpenFaqLink later takes one entry's link to the
 * browser service.
 */
#include "app/shell/faq_logic.h"

#include <QFile>
#include <QXmlStreamReader>

#include "app/shell/auto_update_logic.h"
#include "app/shell/frame_tools.h"
#include "engine/storage/win1252.h"

namespace arv {

QString FaqUrl(const QString& Host) {
  return QStringLiteral("http://") + Host + QStringLiteral("/zelbinSSL/faq.aspx?id=") + QString::number(kProductCode);
}

bool ParseFaq(const QByteArray& Bytes, const QString& Host, QList<FaqEntry>& Entries) {
  Entries.clear();
  const std::u16string text = corvane::Win1252ToUtf16(std::string_view(Bytes.constData(), size_t(Bytes.size())));
  QXmlStreamReader xml(QString::fromUtf16(text.data(), qsizetype(text.size())));
  // The declared encoding does not apply: the bytes were decoded above.
  while (!xml.atEnd() && !(xml.readNext() == QXmlStreamReader::StartElement &&
                           xml.name().compare(QLatin1String("ROOT"), Qt::CaseInsensitive) == 0)) {
  }
  // Reaching the end here means no ROOT element was met; Entries is already empty by then.
  if (xml.hasError() || xml.atEnd()) return false;
  QList<FaqEntry> found;
  while (xml.readNextStartElement()) {
    if (xml.name() != QLatin1String("Row")) {
      xml.skipCurrentElement();
      continue;
    }
    QString titolo, tipo, percorso;
    while (xml.readNextStartElement()) {
      const QString name = xml.name().toString();
      // Reads up to the closing tag, nested markup included, so the loop goes on with the next
      // sibling.
      const QString value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
      if (name == u"Titolo") titolo = value;
      else if (name == u"tipo") tipo = value;
      else if (name == u"Percorso") percorso = value;
    }
    const bool video = tipo == u"V";
    // A video keeps Percorso as its whole address. Otherwise Percorso is appended to the host with
    // no separator, so it must bring its own leading slash, as in "/docs/a.pdf".
    found.push_back({video ? QStringLiteral("V") : QString(), titolo,
                     video ? percorso : QStringLiteral("https://") + Host + percorso,
                     video ? QStringLiteral("Visualizza video") : QStringLiteral("Visualizza scheda tecnica (PDF)")});
  }
  if (xml.hasError()) return false;
  Entries = found;
  return true;
}

bool LoadFaq(const AppContext& Context, IAppServices& Services, QList<FaqEntry>& Entries) {
  BusyCursor busy(Services);
  const QString file = Context.TempPath + QStringLiteral("/FAQ.xml");
  QFile::remove(Context.TempPath + QStringLiteral("/FAQ.XML"));
  // With old copies gone, a download that writes nothing makes the open below fail instead of
  // showing a stale list.
  QFile::remove(file);
  HttpRequest get;
  get.Url = FaqUrl(WebHost());
  get.OutputFile = file;
  get.PlainHttpAllowed = true;
  Services.Http(get);
  QFile xml(file);
  if (!xml.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = xml.read(kHttpMemoryLimit);
  xml.close();
  xml.remove();
  return ParseFaq(bytes, WebHost(), Entries);
}

bool OpenFaqLink(IAppServices& Services, const QString& Link) {
  if (!Link.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) &&
      !Link.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive))
    return false;
  BusyCursor busy(Services);
  return Services.OpenUrl(Link);
}

}  // namespace arv
