/*
 * Turns the bytes of an XML data packet into a list of fields and rows of typed values. The bytes
 * are first brought to an encoding the XML reader can follow, then read in one forward pass: FIELD
 * elements build the column list, and each ROW is converted against the columns collected so far,
 * so FIELDS has to come before ROWDATA. A text its fieldtype cannot hold raises an error, which
 * the parser raises again with the position in the file. Nothing is returned until the whole
 * document has been read.
 */
#include "app/store/data_packet.h"

#include <QDate>
#include <QFile>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <cmath>

#include "engine/dataset/dataset_messages.h"
#include "engine/dataset/field.h"
#include "engine/storage/win1252.h"

namespace arv {

namespace {

using corvane::TVariant;

// Folds only a to z, whatever the locale: "idUnico" equals "IDUNICO", but bytes of accented
// letters must match exactly.
bool SameAscii(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    if (up(a[i]) != up(b[i])) return false;
  }
  return true;
}

// Callers count on this not returning: they go straight on to use the parsed value, with no return
// after the call.
[[noreturn]] void BadValue(const std::string& FieldType, const std::string& Text) {
  corvane::DatabaseError("Invalid " + FieldType + " value in the data packet: '" + Text + "'");
}

// Surrounding blanks are accepted, but an empty text, "12.0" or a number beyond 64 bits raises.
int64_t ParseInteger(const std::string& FieldType, const std::string& Text) {
  bool ok = false;
  const qint64 v = QString::fromStdString(Text).trimmed().toLongLong(&ok);
  if (!ok) BadValue(FieldType, Text);
  return v;
}

double ParseFloat(const std::string& FieldType, const std::string& Text) {
  bool ok = false;
  const double v = QString::fromStdString(Text).trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(v)) BadValue(FieldType, Text);
  return v;
}

// Days since 30/12/1899 of "yyyymmdd", plus the day fraction of
// "Thh:nn:ss" and optional milliseconds.
double ParseDateTime(const std::string& FieldType, const std::string& Text) {
  const QString t = QString::fromStdString(Text).trimmed();
  const QDate day = QDate::fromString(t.left(8), QStringLiteral("yyyyMMdd"));
  if (t.size() < 8 || !day.isValid()) BadValue(FieldType, Text);
  // 18991231 gives 1; days before the base date give negative numbers.
  double days = double(QDate(1899, 12, 30).daysTo(day));
  if (t.size() > 8) {
    const QString rest = t.mid(8);
    // The shortest accepted time is nine characters, such as "T12:30:00"; the fixed positions
    // below depend on this check.
    if (rest.size() < 9 || rest[0] != 'T' || rest[3] != ':' || rest[6] != ':') BadValue(FieldType, Text);
    bool ok1 = false, ok2 = false, ok3 = false, ok4 = true;
    const int h = rest.mid(1, 2).toInt(&ok1), n = rest.mid(4, 2).toInt(&ok2), s = rest.mid(7, 2).toInt(&ok3);
    // Whatever follows the seconds is read as one whole number: "T12:30:00250" has 250
    // milliseconds, and a separator there makes the conversion fail.
    const int ms = rest.size() > 9 ? rest.mid(9).toInt(&ok4) : 0;
    if (!ok1 || !ok2 || !ok3 || !ok4 || h > 23 || n > 59 || s > 59 || ms < 0 || ms > 999) BadValue(FieldType, Text);
    // 12:00:00 is 43200 seconds, 43200000 / 86400000 = 0.5 of a day.
    days += (((h * 60 + n) * 60 + s) * 1000.0 + ms) / 86400000.0;
  }
  return days;
}

// The bytes as UTF-8 text for the XML reader: an undeclared encoding whose
// bytes are not UTF-8 is Windows-1252.
QByteArray AsXmlText(const std::string& Bytes) {
  QByteArray data = QByteArray::fromStdString(Bytes);
  const qsizetype declEnd = data.startsWith("<?xml") ? data.indexOf("?>") : -1;
  const bool declared = declEnd > 0 && data.left(declEnd).contains("encoding");
  // With a declared encoding the reader decodes the bytes itself; converting them here as well
  // would contradict the declaration.
  if (declared) return data;
  // The decoder works only when its result is turned into a QString, so the discarded conversion
  // below is what sets the error flag.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  (void)QString(utf8(data));
  if (!utf8.hasError()) return data;
  return QByteArray::fromStdString(corvane::Win1252ToUtf8(Bytes));
}

}  // namespace

// Scans from the start, so of two fields with the same name the first one wins.
int DataPacket::FieldIndex(const std::string& Name) const {
  for (size_t i = 0; i < Fields.size(); ++i)
    if (SameAscii(Fields[i].Name, Name)) return int(i);
  return -1;
}

// The reference points into Rows and lasts only while the packet is alive and its rows unchanged.
// An unknown field raises the dataset error, a row out of range std::out_of_range.
const TVariant& DataPacket::Value(size_t Row, const std::string& Name) const {
  const int i = FieldIndex(Name);
  if (i < 0) corvane::DatabaseErrorFmt(corvane::SFieldNotFound, Name);
  return Rows.at(Row).at(size_t(i));
}

TVariant DataPacketValue(const std::string& FieldType, const std::string& Text) {
  const std::string t = QString::fromStdString(FieldType).toLower().toStdString();
  // Texts keep their blanks, and bin.hex stays the hexadecimal text as written, not decoded.
  if (t == "string" || t == "string.uni" || t == "bin.hex" || t == "wstring") return TVariant(Text);
  if (t == "i1" || t == "i2" || t == "i4" || t == "ui1" || t == "ui2" || t == "ui4") {
    const int64_t v = ParseInteger(FieldType, Text);
    // The limit is that of the 32-bit result for all six types, so a ui4 of 2147483648 raises
    // instead of wrapping.
    if (v < INT32_MIN || v > INT32_MAX) BadValue(FieldType, Text);
    return TVariant(int32_t(v));
  }
  if (t == "i8" || t == "ui8") return TVariant(ParseInteger(FieldType, Text));
  if (t == "r8" || t == "r4" || t == "fixed" || t == "fixedfmt") return TVariant(ParseFloat(FieldType, Text));
  if (t == "boolean") {
    const QString b = QString::fromStdString(Text).trimmed().toUpper();
    if (b == "TRUE" || b == "1") return TVariant(true);
    if (b == "FALSE" || b == "0") return TVariant(false);
    BadValue(FieldType, Text);
  }
  if (t == "date" || t == "datetime" || t == "sqldatetime")
    return TVariant::FromDateTime(ParseDateTime(FieldType, Text));
  return TVariant(Text);
}

DataPacket ParseDataPacket(const std::string& Bytes) {
  DataPacket packet;
  QXmlStreamReader xml(AsXmlText(Bytes));
  bool inFields = false, inRows = false, sawPacket = false;
  // Always leaves by an exception, so the code after a call can rely on the condition it tested.
  auto fail = [&xml](const QString& what) {
    corvane::DatabaseError(QStringLiteral("Malformed data packet at line %1, column %2: %3")
                               .arg(xml.lineNumber())
                               .arg(xml.columnNumber())
                               .arg(what)
                               .toStdString());
  };
  // A syntax error also ends this loop; the hasError check after it tells an error from a normal
  // end.
  while (!xml.atEnd()) {
    const QXmlStreamReader::TokenType token = xml.readNext();
    if (token == QXmlStreamReader::EndElement) {
      if (xml.name() == u"FIELDS") inFields = false;
      if (xml.name() == u"ROWDATA") inRows = false;
      continue;
    }
    if (token != QXmlStreamReader::StartElement) continue;
    const QStringView name = xml.name();
    const QXmlStreamAttributes attrs = xml.attributes();
    if (name == u"DATAPACKET") {
      sawPacket = true;
    } else if (name == u"FIELDS") {
      inFields = true;
    } else if (name == u"ROWDATA") {
      inRows = true;
    } else if (name == u"FIELD" && inFields) {
      const QString fieldName = attrs.value(QLatin1String("attrname")).toString();
      if (fieldName.isEmpty()) fail(QStringLiteral("FIELD without attrname"));
      packet.Fields.push_back({fieldName.toStdString(), attrs.value(QLatin1String("fieldtype")).toString().toStdString()});
    } else if (name == u"ROW" && inRows) {
      // Every value starts as Null and the row is as wide as the field list, which keeps value i
      // in step with field i.
      std::vector<TVariant> row(packet.Fields.size(), TVariant::Null());
      for (size_t i = 0; i < packet.Fields.size(); ++i) {
        const QString key = QString::fromStdString(packet.Fields[i].Name);
        // XML attribute names are matched with their case here, unlike in FieldIndex. An attribute
        // that is present but empty is still converted, so an empty i4 raises where an absent one
        // stays Null.
        if (!attrs.hasAttribute(key)) continue;
        try {
          row[i] = DataPacketValue(packet.Fields[i].FieldType, attrs.value(key).toString().toStdString());
        } catch (const std::exception& e) {
          // Replaces the plain conversion error with one that carries the position of the row.
          fail(QString::fromStdString(e.what()));
        }
      }
      packet.Rows.push_back(std::move(row));
    }
  }
  // Comes before the DATAPACKET check so that broken XML is reported as such and not as a missing
  // element.
  if (xml.hasError()) fail(xml.errorString());
  if (!sawPacket) fail(QStringLiteral("no DATAPACKET element"));
  return packet;
}

DataPacket ReadDataPacket(const QString& Path) {
  QFile file(Path);
  if (!file.open(QIODevice::ReadOnly))
    corvane::DatabaseError("Cannot read the data packet " + Path.toStdString() + ": " +
                           file.errorString().toStdString());
  return ParseDataPacket(file.readAll().toStdString());
}

}  // namespace arv
