// The rows of the check-list and CILAS property grids, built from the rows
// of their tables: one grid row per table row, named by a fixed prefix and
// the row's IDUNICO, attached to its parent's grid row by name (so a parent
// must come before its children), and the exclusive choice of their check
// groups. Used by the model editors and the dossier window's pages.
//
// The table is a dataset of the dataset layer positioned on the row to add;
// these functions read its current record and never move it.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "app/ui/property_grid_model.h"
#include "engine/dataset/dataset.h"

namespace arv {

// The names of a grid's rows: the category prefix or the editor prefix,
// followed by the decimal IDUNICO.
struct GridRowPrefixes {
  const char* Category;
  const char* Editor;
};
inline constexpr GridRowPrefixes kCilasRows{"cxVerticalGridCILASCategoryRow", "cxVerticalGridCILASEditorRow"};
inline constexpr GridRowPrefixes kChecklistRows{"cxVerticalGridCHECKLISTCategoryRow",
                                                "cxVerticalGridCHECKLISTEditorRow"};

QString CategoryRowName(const GridRowPrefixes& Prefixes, int64_t Id);
QString EditorRowName(const GridRowPrefixes& Prefixes, int64_t Id);
// The IDUNICO of a row name of either prefix, read leniently (truncated);
// 0 for another name.
int64_t GridRowId(const GridRowPrefixes& Prefixes, const QString& Name);
// A field of the current row of a model table: its text (empty for Null
// or a missing field) and its integer (0 then).
QString ModelRowText(corvane::TDataSet& Table, const char* Field);
int64_t ModelRowInteger(corvane::TDataSet& Table, const char* Field);
// The number after the first "_" of a form field name ("TESTO_200": 200),
// read leniently; 0 without one.
int CilasFieldTag(const QString& FieldName);

// The grid row of the current CILAS row (TIPO 1 section, 2 field, 3 yes/no
// question) under the section row of PADRE, else a field's or question's
// row of PADRE, else at the top. Returns the new row's name; empty (and no
// row) for another TIPO. A field's editor by TIPOCAMPO: "M" memo, "C" text
// of at most DIMMAX characters in upper case, "D" date, "N" number, others
// the plain text editor; the tag is CilasFieldTag(NOMECAMPO); the value is
// RISPOSTA (a number or a date read from its text; Null stays Null).
QString AddCilasGridRow(PropertyGridModel& Grid, corvane::TDataSet& Table);
// A stored answer's text (Null: an invalid variant) as the value of an
// editor of Kind, as AddCilasGridRow reads RISPOSTA.
QVariant GridAnswerValue(const QVariant& Text, GridEditorKind Kind);

// The grid row of the current check-list row: TIPO 1 a category, 2 an
// entry edited by TIPOCAMPO ("M" memo, "C" sixteen upper-case characters,
// "N" number, read-only in the read-only style when FORMULA is set) with
// RISPOSTA, 3 a check group of DOMANDACHECK1 and DOMANDACHECK2 with
// RISPOSTACHECK. Entries hang under the category row of PADRE (at the top
// when there is none). Returns the name; empty for another TIPO.
QString AddChecklistGridRow(PropertyGridModel& Grid, corvane::TDataSet& Table);

// Writes the grid back to Table, row by row in grid order: each row whose
// record is found (by the IDUNICO of its name) takes its caption into
// LabelField when that differs and, for an editor row whose value is not
// Null, the value's text into AnswerField(row name). A Null value leaves
// the stored answer as it is; a new caption is written all the same.
void WriteGridRows(const PropertyGridModel& Grid, corvane::TDataSet& Table, const GridRowPrefixes& Rows,
                   const char* LabelField, const std::function<const char*(const QString& Row)>& AnswerField);

// Exclusive choice: when Now ticks more than one box, the first box ticked
// in both Now and Before is cleared. Texts hold one "0" or "1" per box.
QString ExclusiveCheckStates(const QString& Now, const QString& Before);

// The change event of the yes/no groups: the states Now that the edit of
// row Name asks for, made exclusive against that row's own states before
// the edit (each group remembers its own states, from its value on).
QString YesNoGroupChange(const PropertyGridModel& Grid, const QString& Name, const QString& Now);


}  // namespace arv
