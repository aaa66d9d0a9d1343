/*
 * Changes letter case one UTF-16 unit at a time through fixed tables, so results do not depend on
 * the locale. The public functions work on a copy and leave their argument alone.
 */
#include "app/store/italian_texts.h"

namespace arv {

namespace {

// Paired by position with kUpperAccents; a new vowel needs the same index in both and a higher
// kAccentCount.
constexpr char16_t kLowerAccents[] = u"àèéìòù";
constexpr char16_t kUpperAccents[] = u"ÀÈÉÌÒÙ";
constexpr int kAccentCount = 6;

char16_t ToUpper(char16_t c) {
  if (c >= u'a' && c <= u'z') return char16_t(c - u'a' + u'A');
  for (int i = 0; i < kAccentCount; ++i)
    if (c == kLowerAccents[i]) return kUpperAccents[i];
  return c;
}

char16_t ToLower(char16_t c) {
  if (c >= u'A' && c <= u'Z') return char16_t(c - u'A' + u'a');
  for (int i = 0; i < kAccentCount; ++i)
    if (c == kUpperAccents[i]) return kLowerAccents[i];
  return c;
}

bool IsWordBreak(char16_t c) { return c == u' ' || c == u'\''; }

}  // namespace

QString UpperCaseAZ(const QString& Text) {
  QString out = Text;
  for (QChar& c : out)
    if (c >= u'a' && c <= u'z') c = QChar(char16_t(c.unicode() - u'a' + u'A'));
  return out;
}

QString UpperCaseAccents(const QString& Text) {
  QString out = Text;
  for (QChar& c : out) c = QChar(ToUpper(c.unicode()));
  return out;
}

// wordStart carries over from the previous character, so in "D'ORO" the apostrophe makes the O a
// capital: "D'Oro". Other signs do not start a word: "(RM)" becomes "(rm)".
QString LowerCaseAccents(const QString& Text) {
  QString out = Text;
  bool wordStart = true;
  for (QChar& c : out) {
    const char16_t u = c.unicode();
    c = QChar(wordStart && !IsWordBreak(u) ? ToUpper(u) : ToLower(u));
    wordStart = IsWordBreak(u);
  }
  return out;
}

// The period is looked for before the cut, so "S. (X)" keeps its own and gives "S.". Without "("
// the blanks around the text stay.
QString CleanPlaceName(const QString& Text) {
  QString out = Text;
  if (out.endsWith(u'.')) out.chop(1);
  const qsizetype open = out.indexOf(u'(');
  if (open >= 0) {
    out.truncate(open);
    // Blanks are the control characters and the space.
    qsizetype begin = 0, end = out.size();
    while (begin < end && out[begin].unicode() <= u' ') ++begin;
    while (end > begin && out[end - 1].unicode() <= u' ') --end;
    out = out.mid(begin, end - begin);
  }
  return out;
}

}  // namespace arv
