/*
 * Formats date values as Italian text, with an empty text or a fixed placeholder when there is no
 * date.
 */
#include "app/store/date_texts.h"

namespace arv {

namespace {

constexpr const char16_t* kMonthNames[12] = {u"gennaio",   u"febbraio", u"marzo",    u"aprile",
                                             u"maggio",    u"giugno",   u"luglio",   u"agosto",
                                             u"settembre", u"ottobre",  u"novembre", u"dicembre"};

// Padded(7, 2) gives "07"; without the zeros the dotted dates would not sort in date order.
QString Padded(int Value, int Width) { return QStringLiteral("%1").arg(Value, Width, 10, QChar(u'0')); }

}  // namespace

QString ItalianMonthName(int Month) {
  if (Month < 1 || Month > 12) return {};
  return QString::fromUtf16(kMonthNames[Month - 1]);
}

QString DateToLongText(TDateTime Date) {
  int y, m, d;
  // A value that cannot be decoded is treated like a missing date, so callers can test for an
  // empty result.
  if (Date == 0 || !ItalianFormat::TryDecodeDate(Date, y, m, d)) return {};
  return QString::number(d) + (d == 1 ? QStringLiteral("° ") : QStringLiteral(" ")) + ItalianMonthName(m) + u' ' +
         QString::number(y);
}

QString DateTextOrSlashes(TDateTime Date) {
  if (Date == 0) return QStringLiteral("  /  /   ");
  return ItalianFormat::FormatDate(Date);
}

QString DateTextOrBlank(TDateTime Date) {
  // Written as a negated comparison so that a NaN, too, gives the placeholder.
  if (!(Date > 0)) return QStringLiteral("    /   /    ");
  return ItalianFormat::FormatDate(Date);
}

QString DateToDottedText(TDateTime Date) {
  int y, m, d;
  if (!(Date > 0) || !ItalianFormat::TryDecodeDate(Date, y, m, d)) return {};
  return Padded(y, 4) + u'.' + Padded(m, 2) + u'.' + Padded(d, 2);
}

}  // namespace arv
