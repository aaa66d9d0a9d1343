// SpellChecker: Italian spelling through hunspell, for the long-text
// editor. The dictionary is the pair it_IT.aff and it_IT.dic, looked for in
// the common folder (CommonPath) and then in the system's dictionary
// folder; without it the checker accepts every word. Words are converted
// to the dictionary's own encoding before they are checked.
//
// WordAccepted adds the rule for elisions: a word with an apostrophe
// ("'" or "’") that the dictionary refuses is checked again with every "’"
// made "'", and accepted when that form is, or when the part up to and
// including the first apostrophe and the rest are both accepted
// ("dell'edificio", "l’impianto").
//
// SpellHighlighter marks the refused words of a text document as the user
// types, with the red wavy underline; the names of placeholders between
// dollar signs ("$DATI-SOGGETTO$") are not checked.
//
// Threads: one thread per checker.
#pragma once

#include <QRegularExpression>
#include <QString>
#include <QSyntaxHighlighter>
#include <memory>

class Hunspell;
class QTextDocument;

namespace arv {

inline constexpr const char* kSystemDictionaryFolder = "/usr/share/hunspell";

class SpellChecker {
 public:
  // The folder holding it_IT.aff and it_IT.dic: CommonPath when it has
  // both, else SearchFolder when it has both, else empty.
  static QString DictionaryFolder(const QString& CommonPath,
                                  const QString& SearchFolder = QLatin1String(kSystemDictionaryFolder));

  // Loads the dictionary of Folder; an empty Folder gives a checker without
  // one.
  explicit SpellChecker(const QString& Folder);
  ~SpellChecker();
  SpellChecker(const SpellChecker&) = delete;
  SpellChecker& operator=(const SpellChecker&) = delete;

  bool Present() const { return hunspell_ != nullptr; }
  // The dictionary's answer for one word; true without a dictionary.
  bool Spelled(const QString& Word) const;
  // Spelled, with the rule for elisions.
  bool WordAccepted(const QString& Word) const;

 private:
  std::unique_ptr<Hunspell> hunspell_;
  QByteArray encoding_;
};

class SpellHighlighter : public QSyntaxHighlighter {
  Q_OBJECT

 public:
  // REQUIRES: Checker outlives the highlighter.
  SpellHighlighter(const SpellChecker& Checker, QTextDocument* Document);

  // The words of Text that the checker refuses, as (start, length).
  QList<QPair<int, int>> WrongWords(const QString& Text) const;

 protected:
  void highlightBlock(const QString& Text) override;

 private:
  const SpellChecker& checker_;
  QRegularExpression word_;
};

}  // namespace arv
