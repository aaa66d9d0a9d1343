/*
 * Converts between the shares text and an array of four numbers. The category table ties both
 * directions together: its order is the array's index order and its codes are the text's keys.
 * Reading tolerates hand-typed numbers, while writing gives one fixed form.
 */
#include "app/store/category_shares.h"

#include <QStringList>
#include <algorithm>

#include "app/store/italian_format.h"

namespace arv {

namespace {

// Needs exactly as many rows as CategoryShares has elements, and codes of three letters, since the
// reader cuts off three characters.
constexpr WorkCategory kCategories[] = {
    {"EDI", "Opere edili", "SPESEEDILIIMPORTO", "SPESEEDILIIVA"},
    {"TER", "Opere impiantistiche termotecniche", "SPESEIMPTERMICOIMPORTO", "SPESEIMPTERMICOIVA"},
    {"ELE", "Opere impiantistiche elettriche", "SPESEIMPELETTRICOIMPORTO", "SPESEIMPELETTRICOIVA"},
    {"STR", "Opere strutturali", "SPESESTRUTTURALIIMPORTO", "SPESESTRUTTURALIIVA"}};

}  // namespace

std::span<const WorkCategory> WorkCategories() { return kCategories; }

double LenientNumber(const QString& Text) {
  QString kept;
  for (const QChar c : Text)
    if (c.isDigit() || c == u'-' || c == u'+' || c == u',' || c == u'.') kept += c;
  // The last separator of either kind is the decimal one: "1.234,5%" becomes 1234.5, but "1.234"
  // alone reads as 1.234.
  const qsizetype decimal = std::max(kept.lastIndexOf(u','), kept.lastIndexOf(u'.'));
  QString plain;
  for (qsizetype i = 0; i < kept.size(); ++i) {
    const QChar c = kept[i];
    if (c == u',' || c == u'.') {
      if (i == decimal) plain += u'.';
    } else if ((c == u'-' || c == u'+') && !plain.isEmpty()) {
      continue;  // a sign only leads
    } else {
      plain += c;
    }
  }
  bool ok = false;
  const double value = plain.toDouble(&ok);
  return ok ? value : 0.0;
}

// Codes match case-sensitively, and a repeated code keeps its last number.
CategoryShares ReadCategoryShares(const QString& Text) {
  CategoryShares shares{};
  for (const QString& element : Text.split(u';')) {
    const QString trimmed = element.trimmed();
    for (size_t c = 0; c < shares.size(); ++c)
      if (trimmed.startsWith(QLatin1String(kCategories[c].Code))) shares[c] = LenientNumber(trimmed.mid(3));
  }
  return shares;
}

QString WriteCategoryShares(const CategoryShares& Shares) {
  QString text;
  for (size_t c = 0; c < Shares.size(); ++c)
    if (Shares[c] > 0)
      text += QLatin1String(kCategories[c].Code) + ItalianFormat::FormatFloat(Shares[c], FloatFormat::General, 15, 0) +
              u';';
  return text;
}

}  // namespace arv
