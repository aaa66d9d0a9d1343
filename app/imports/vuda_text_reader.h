// The reader of ".VUDA" succession documents (the fixed-width "Modello 4"):
// one record per line, the first two bytes giving its type; "04" records
// are subjects, "05" records properties, the others are ignored. Fields are
// cut at their 1-based byte positions first and only then decoded from
// Windows-1252 and trimmed, so accented names keep the positions after them.
// A line that ends before a field gives that field empty.
//
// Pure over bytes (the fuzz target drives ReadVudaText); any thread that
// owns the tables.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace corvane {
class TDataSet;
}

namespace arv {

// Bytes [Position, Position + Length) of Line (1-based), as far as the line
// reaches, decoded from Windows-1252 and trimmed.
QString VudaField(const QByteArray& Line, int Position, int Length);

// The income field (11 bytes: 9 integer digits and 2 hundredths, no
// separator) in hundredths. A "-" anywhere makes it negative and counts as
// the digit 0 where it stands; leading blanks count as 0; anything else
// that is not a digit, or a blank field, gives 0.
int64_t VudaIncomeCents(const QByteArray& Field);

// CONSISTENZA of a property: the first non-blank of rooms ("vani " + it),
// square metres (+ " m²"), cubic metres (+ " m³"), hectares (+ " ha");
// empty when all are blank. Not cut here (the field holds 9 characters).
QString VudaSizeText(const QString& Rooms, const QString& SquareMetres, const QString& CubicMetres,
                     const QString& Hectares);

// Appends a row to Subjects (SOGGETTI_VISURA) for every "04" record the
// subject rule keeps, IDUNICO 1, 2, ... in reading order, ticked; and one to
// Properties (IMMOBILI_VISURA) for every "05" record, unticked. A birth
// date, flag or note number that does not convert raises the field's
// conversion error (EConvertError) with the pending row cancelled; the rows
// before it stay.
void ReadVudaText(const QByteArray& Bytes, corvane::TDataSet& Subjects, corvane::TDataSet& Properties);

}  // namespace arv
