// The rules of the bill-of-quantities import that need no table: which
// intervention of the dossier a deduction category lands on, which
// categories fold into another, how an amount is split into rounded parts,
// the allocation text of an item not connected to a deduction, and the
// bill's unit references.
//
// Threads: any.
#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace arv {

// The deduction category of items not connected to a tax deduction; they
// are shared out over the other categories.
inline constexpr int kPf5SharedCategory = 28;

// Where a work row of a category goes in INTERVENTI.
struct Pf5Target {
  QString Campo;        // "TRAINATICOMUNI1", "ALTRO", ...
  int AgencyCode = 0;   // CODICEINTERVENTOADE, for "ALTRO" only
  bool OnUnit = false;  // the row's unit; false: unit 0
  bool operator==(const Pf5Target&) const = default;
};

// The target of Category for an item with (HasReference) or without a unit
// reference, in a multi-unit building (MultiUnit: type 1 or 4) or not;
// none for the categories that are not imported (28 included).
std::optional<Pf5Target> Pf5TargetOf(int Category, bool HasReference, bool MultiUnit);

// The category a work row of Category is added into before the writing
// (5 into 4, 7 into 6, 14 and 15 into 13); Category itself for the others.
int Pf5MergedInto(int Category);

// Amount split into Parts (>= 1) parts of equal weight: each but the last
// round2(Amount / Parts), the last what remains.
std::vector<double> SplitIntoParts(double Amount, int Parts);

// One line of an allocation text: share (percent) " - " category.
struct AllocationShare {
  double Share = 0;
  int Category = 0;
};
// The lines of Text (CR LF or LF separated) in order; a line without
// " - " or with a category that is no number is skipped.
std::vector<AllocationShare> ParseAllocation(const QString& Text);

// The amount of each line of Shares for an item of Total: round2(Total x
// share / 100), except the last line when the shares sum exactly to 100,
// which takes Total minus the others' parts. Lines without a category or a
// share above 0 get 0, and their part does not move to another line.
std::vector<double> AllocationAmounts(double Total, const std::vector<AllocationShare>& Shares);

// A bill's unit reference: "31/4" is mappale 31, sub 4; "9" sub 9.
struct BillReference {
  QString Mappale;  // empty when the reference has no "/"
  QString Sub;
  bool HasMappale = false;
};
BillReference ParseBillReference(const QString& Reference);

}  // namespace arv
