/*
 * Builds a unit's text from its description and whichever land-registry fields are filled in,
 * reading either the current row or the row looked up by number.
 */
#include "app/store/unit_texts.h"

#include <string>
#include <vector>

#include "engine/dataset/dataset.h"

namespace arv {

QString DescribeUnit(corvane::TDataSet& Units, int64_t Id, bool WithCadastral, bool InBrackets) {
  // Lookup finds the row by IDUNICO without moving the cursor; a null value becomes an empty text.
  const auto text = [&](const char* Field) {
    if (Id == 0) return QString::fromStdString(Units.FieldByName(Field)->AsString());
    const corvane::TVariant value = Units.Lookup("IDUNICO", {corvane::TVariant(Id)}, Field);
    return value.IsNull() ? QString() : QString::fromStdString(value.AsString());
  };
  if (Id != 0 && Units.Lookup("IDUNICO", {corvane::TVariant(Id)}, "IDUNICO").IsNull()) return {};
  QString description = text("DESCRIZIONE");
  if (!WithCadastral) return description;
  QString pieces;
  const std::pair<const char*, const char*> parts[] = {{", foglio ", "FOGLIO"}, {", p.lla ", "MAPPALE"}, {", sub. ", "SUB"}};
  for (const auto& [label, field] : parts) {
    const QString value = text(field);
    if (!value.isEmpty()) pieces += QString::fromLatin1(label) + value;
  }
  if (!InBrackets) return description + pieces;
  if (pieces.isEmpty()) return description;
  // Drops the leading comma and space: ", foglio 3, sub. 2" becomes " (foglio 3, sub. 2)" after
  // the description.
  return description + QStringLiteral(" (") + pieces.mid(1).trimmed() + u')';
}

}  // namespace arv
