/*
 * Maps deduction categories to their targets, splits amounts into rounded parts and reads two
 * short text formats, with no table access and no state kept between calls. Categories go through
 * one constant rule list, and a category without a row there has no target. Amounts are rounded to
 * two decimals, with the last part absorbing the rounding difference where the parts must add up.
 * ParseAllocation yields the shares that AllocationAmounts takes, and its amounts match those
 * shares by index.
 */
#include "app/imports/pf5_rules.h"

#include <QStringList>
#include <array>

#include "app/store/category_shares.h"
#include "app/store/number_texts.h"

namespace arv {

namespace {

enum class Kind { Building, Driven, Other };

struct CategoryRule {
  int Category;
  Kind kind;
  int Driven;  // the number of "TRAINATI<n>" for a driven measure
  const char* Building;
};

// Building is read only for Kind::Building rows, so the nullptr in the others is never turned into
// a string. Categories 22 to 28 have no row and therefore no target.
constexpr std::array<CategoryRule, 22> kRules{{
    {1, Kind::Building, 0, "ECOBONUS1"},  {2, Kind::Building, 0, "ECOBONUS2"}, {3, Kind::Other, 0, nullptr},
    {4, Kind::Driven, 1, nullptr},        {5, Kind::Driven, 1, nullptr},       {6, Kind::Driven, 3, nullptr},
    {7, Kind::Driven, 3, nullptr},        {8, Kind::Driven, 2, nullptr},       {9, Kind::Driven, 6, nullptr},
    {10, Kind::Driven, 8, nullptr},       {11, Kind::Driven, 7, nullptr},      {12, Kind::Driven, 5, nullptr},
    {13, Kind::Building, 0, "SISMABONUS"}, {14, Kind::Building, 0, "SISMABONUS"}, {15, Kind::Building, 0, "SISMABONUS"},
    {16, Kind::Other, 0, nullptr},        {17, Kind::Other, 0, nullptr},       {18, Kind::Other, 0, nullptr},
    {19, Kind::Driven, 9, nullptr},       {20, Kind::Driven, 10, nullptr},     {21, Kind::Driven, 11, nullptr},
    {29, Kind::Driven, 12, nullptr},
}};

}  // namespace

std::optional<Pf5Target> Pf5TargetOf(int Category, bool HasReference, bool MultiUnit) {
  if (Category <= 0) return std::nullopt;
  for (const CategoryRule& rule : kRules) {
    if (rule.Category != Category) continue;
    switch (rule.kind) {
      case Kind::Building: return Pf5Target{QString::fromLatin1(rule.Building), 0, false};
      case Kind::Other: return Pf5Target{QStringLiteral("ALTRO"), Category, HasReference};
      case Kind::Driven: {
        const QString n = QString::number(rule.Driven);
        if (HasReference) return Pf5Target{QStringLiteral("TRAINATI") + n, 0, true};
        // Category 8 has Driven 2: with a reference it gives TRAINATI2 on the unit, without one
        // TRAINATICOMUNI2 in a multi-unit building and TRAINATI2 on unit 0 otherwise.
        return Pf5Target{(MultiUnit ? QStringLiteral("TRAINATICOMUNI") : QStringLiteral("TRAINATI")) + n, 0, false};
      }
    }
  }
  return std::nullopt;
}

// Categories folded together have the same target in kRules (4 and 5 both lead to number 1), so
// merging does not change where a row lands. Keep the two in step.
int Pf5MergedInto(int Category) {
  switch (Category) {
    case 5: return 4;
    case 7: return 6;
    case 14:
    case 15: return 13;
    default: return Category;
  }
}

std::vector<double> SplitIntoParts(double Amount, int Parts) {
  std::vector<double> parts;
  // No parts gives an empty list and avoids the division by zero.
  if (Parts < 1) return parts;
  double given = 0;
  for (int i = 0; i + 1 < Parts; ++i) {
    const double part = RoundDecimals(2, Amount / Parts);
    parts.push_back(part);
    given += part;
  }
  // 100 in 3 parts gives 33.33, 33.33 and 33.34, so the parts add up to the amount again.
  parts.push_back(RoundDecimals(2, Amount - given));
  return parts;
}

std::vector<AllocationShare> ParseAllocation(const QString& Text) {
  std::vector<AllocationShare> shares;
  QString normal = Text;
  normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  for (const QString& line : normal.split(u'\n', Qt::SkipEmptyParts)) {
    // The first " - " separates share from category; "50 - 4" is share 50 for category 4.
    const qsizetype dash = line.indexOf(QStringLiteral(" - "));
    if (dash < 0) continue;
    bool ok = false;
    const int category = line.mid(dash + 3).trimmed().toInt(&ok);
    if (!ok) continue;
    shares.push_back({LenientNumber(line.left(dash)), category});
  }
  return shares;
}

std::vector<double> AllocationAmounts(double Total, const std::vector<AllocationShare>& Shares) {
  std::vector<double> amounts(Shares.size(), 0.0);
  double sum = 0;
  for (const AllocationShare& share : Shares) sum += share.Share;
  // The sum is rounded so that floating-point noise does not hide a full 100.
  const bool whole = RoundDecimals(2, sum) == 100.0;
  const int last = static_cast<int>(Shares.size()) - 1;
  // The remainder is what the other lines stand for, given or not: a line
  // aimed at nothing does not shift its part onto the last one.
  double given = 0;
  for (size_t i = 0; i < Shares.size(); ++i) {
    // Total 0.10 with shares 33.33, 33.33 and 33.34 gives 0.03, 0.03 and, as the remainder, 0.04;
    // rounding the last line by itself would give 0.03 and lose a cent.
    const double amount = whole && static_cast<int>(i) == last ? RoundDecimals(2, Total - given)
                                                               : RoundDecimals(2, Total * Shares[i].Share / 100);
    given += amount;
    if (Shares[i].Category > 0 && Shares[i].Share > 0) amounts[i] = amount;
  }
  return amounts;
}

BillReference ParseBillReference(const QString& Reference) {
  BillReference result;
  const QString text = Reference.trimmed();
  // Only the first slash separates: "31/4/2" has Sub "4/2".
  const qsizetype slash = text.indexOf(u'/');
  if (slash < 0) {
    result.Sub = text;
    return result;
  }
  result.HasMappale = true;
  result.Mappale = text.left(slash).trimmed();
  result.Sub = text.mid(slash + 1).trimmed();
  return result;
}

}  // namespace arv
