/*
 * Checks Italian words with Hunspell and underlines the refused ones in a text document. The
 * SpellChecker constructor loads the dictionary or leaves hunspell_ null, and a null one accepts
 * every word. For each text block, highlightBlock asks WrongWords for the ranges, and WrongWords
 * passes each word outside a placeholder to WordAccepted. That in turn calls Spelled for the whole
 * word and, if needed, for its plain-apostrophe form and its two parts.
 */
#include "app/ui/spell_checker.h"

#include <hunspell.hxx>

#include <QFile>
#include <QStringEncoder>
#include <QTextCharFormat>

namespace arv {

namespace {

bool HasDictionary(const QString& Folder) {
  return !Folder.isEmpty() && QFile::exists(Folder + QStringLiteral("/it_IT.aff")) &&
         QFile::exists(Folder + QStringLiteral("/it_IT.dic"));
}

}  // namespace

QString SpellChecker::DictionaryFolder(const QString& CommonPath, const QString& SearchFolder) {
  if (HasDictionary(CommonPath)) return CommonPath;
  if (HasDictionary(SearchFolder)) return SearchFolder;
  return {};
}

SpellChecker::SpellChecker(const QString& Folder) {
  if (!HasDictionary(Folder)) return;
  const QByteArray aff = QFile::encodeName(Folder + QStringLiteral("/it_IT.aff"));
  const QByteArray dic = QFile::encodeName(Folder + QStringLiteral("/it_IT.dic"));
  hunspell_ = std::make_unique<Hunspell>(aff.constData(), dic.constData());
  encoding_ = QByteArray::fromStdString(hunspell_->get_dict_encoding());
  if (encoding_.isEmpty()) encoding_ = "ISO8859-1";
}

// Defined here because the header only declares Hunspell, and unique_ptr needs the full type to
// delete it.
SpellChecker::~SpellChecker() = default;

bool SpellChecker::Spelled(const QString& Word) const {
  if (!hunspell_) return true;
  // A new encoder for each word keeps hasError about this word alone.
  QStringEncoder encoder(encoding_.constData(), QStringConverter::Flag::Stateless);
  // An encoding name Qt cannot convert falls back to Latin-1.
  if (!encoder.isValid()) encoder = QStringEncoder(QStringConverter::Latin1);
  const QByteArray bytes = encoder.encode(Word);
  // A character the dictionary's encoding lacks cannot be in it.
  if (encoder.hasError()) return false;
  return hunspell_->spell(bytes.toStdString());
}

bool SpellChecker::WordAccepted(const QString& Word) const {
  if (Spelled(Word)) return true;
  if (!Word.contains(u'\'') && !Word.contains(QChar(0x2019))) return false;
  QString plain = Word;
  plain.replace(QChar(0x2019), u'\'');
  // Dictionaries that know the elided forms only with the plain apostrophe.
  if (plain != Word && Spelled(plain)) return true;
  // "dell'edificio" splits at 4 into "dell'" and "edificio". Only the first apostrophe splits, and
  // a word that ends with it has no rest and stays refused.
  const qsizetype at = plain.indexOf(u'\'');
  const QString head = plain.left(at + 1), rest = plain.mid(at + 1);
  return !rest.isEmpty() && Spelled(head) && Spelled(rest);
}

// A word is a run of letters, with single apostrophes allowed between letters and one at the end,
// so "po'" and "dell'edificio" are each one word. Digits and hyphens end a word.
SpellHighlighter::SpellHighlighter(const SpellChecker& Checker, QTextDocument* Document)
    : QSyntaxHighlighter(Document),
      checker_(Checker),
      word_(QStringLiteral("\\p{L}+(?:['\\x{2019}]\\p{L}+)*['\\x{2019}]?")) {}

QList<QPair<int, int>> SpellHighlighter::WrongWords(const QString& Text) const {
  QList<QPair<int, int>> wrong;
  if (!checker_.Present()) return wrong;
  // Placeholder names ("$DATI-SOGGETTO$") are not words of the text.
  static const QRegularExpression placeholder(QStringLiteral("\\$[^\\s$]+\\$"));
  // Half-open ranges: "$DATI-SOGGETTO$" at the start of Text gives (0, 15), which covers the words
  // at 1 and 6.
  QList<QPair<int, int>> names;
  for (auto it = placeholder.globalMatch(Text); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    names.append({int(match.capturedStart()), int(match.capturedEnd())});
  }
  const auto inName = [&names](int At) {
    for (const auto& [from, to] : names)
      if (At >= from && At < to) return true;
    return false;
  };
  for (auto it = word_.globalMatch(Text); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    // The start is enough to decide, since a match holds only letters and apostrophes and cannot
    // cross a dollar sign.
    if (inName(int(match.capturedStart()))) continue;
    if (!checker_.WordAccepted(match.captured()))
      wrong.append({int(match.capturedStart()), int(match.capturedLength())});
  }
  return wrong;
}

void SpellHighlighter::highlightBlock(const QString& Text) {
  QTextCharFormat marked;
  marked.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
  marked.setUnderlineColor(Qt::red);
  // Positions count from the start of the block, as setFormat expects.
  for (const auto& [start, length] : WrongWords(Text)) setFormat(start, length, marked);
}

}  // namespace arv
