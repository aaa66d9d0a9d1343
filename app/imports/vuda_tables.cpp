/*
 * Defines the layout of the two memory tables that stand between the document readers and the
 * dossier, and decides which subjects are kept and under which type. Both Create functions work in
 * the same order: reset, define the fields, create, open. The field names and widths are a
 * contract with the readers, which fill the fields by name.
 */
#include "app/imports/vuda_tables.h"

#include "app/imports/survey_tables.h"
#include "app/store/dossier_layout.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

using corvane::TCorvaneTable;

void CreateVudaSubjectsTable(TCorvaneTable& Table) {
  ResetSurveyTable(Table);
  corvane::TCorvaneFieldDefs& f = Table.FieldDefs();
  f.Add("TIPOSOGGETTO", corvane::ftString, 1);
  f.Add("IDUNICO", corvane::ftInteger);
  f.Add("COGNOME-RAGSOC", corvane::ftString, 28);
  f.Add("NOME", corvane::ftString, 31);
  f.Add("LDINAS", corvane::ftString, 40);
  f.Add("PDINAS", corvane::ftString, 2);
  f.Add("DDINAS", corvane::ftDate);
  f.Add("SESSO", corvane::ftString, 9);
  f.Add("CALCCODICE", corvane::ftInteger);
  f.Add("CODFIS", corvane::ftString, 16);
  f.Add("LDIRES", corvane::ftString, 40);
  f.Add("PDIRES", corvane::ftString, 2);
  f.Add("IDIRES", corvane::ftString, 46);
  f.Add("NCIVICODIRES", corvane::ftString, 6);
  f.Add("CAPDIRES", corvane::ftString, 6);
  f.Add("IMPORT", corvane::ftBoolean);
  // The index is defined before CreateTable, which builds the table from the definitions. IDUNICO
  // as the second key part keeps apart several subjects of one type.
  Table.IndexDefs().Add("PrimaryIndex", "TIPOSOGGETTO;IDUNICO", layout::PrimaryUnique());
  Table.CreateTable();
  Table.Open();
}

void CreateVudaPropertiesTable(TCorvaneTable& Table) {
  ResetSurveyTable(Table);
  corvane::TCorvaneFieldDefs& f = Table.FieldDefs();
  f.Add("COMUNE", corvane::ftString, 40);
  f.Add("PROVINCIA", corvane::ftString, 2);
  f.Add("CATASTO", corvane::ftString, 2);
  f.Add("UBICAZIONE", corvane::ftString, 50);
  f.Add("ZONA", corvane::ftString, 7);
  f.Add("SEZIONE", corvane::ftString, 4);
  f.Add("FOGLIO", corvane::ftString, 4);
  f.Add("MAPPALE", corvane::ftString, 8);
  f.Add("SUB", corvane::ftString, 5);
  f.Add("CATEGORIA", corvane::ftString, 5);
  f.Add("CLASSE", corvane::ftString, 4);
  f.Add("RENDITA", corvane::ftBCD, 2);
  // Nine characters just hold "vani " with a room count of four, such as "vani 12,5".
  f.Add("CONSISTENZA", corvane::ftString, 9);
  f.Add("IMPORT", corvane::ftBoolean);
  f.Add("IDNOTA", corvane::ftInteger);
  Table.CreateTable();
  Table.Open();
}

// Status is tested first, so "2" skips a record of whatever type. Type "2" with status "1" stays
// "2"; type "2" with a blank status gives an empty string, which still means a kept subject,
// unlike nullopt.
std::optional<QString> VudaSubjectType(const QString& Type, const QString& Status) {
  if (Status == QLatin1String("2")) return std::nullopt;
  if (Type != QLatin1String("2")) return Type;
  return Status == QLatin1String("1") ? Type : QString();
}

}  // namespace arv
