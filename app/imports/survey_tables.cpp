/*
 * Defines, creates and removes the two memory tables that receive a survey's units and holders.
 * Both creations start with ResetSurveyTable, so rows of an earlier reading are gone, and end with
 * the table open for the parsers. The automatic number PROG is part of every index, which tells
 * apart rows that are otherwise equal.
 */
#include "app/imports/survey_tables.h"

#include "app/store/dossier_layout.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

using corvane::TCorvaneTable;

void ResetSurveyTable(TCorvaneTable& Table) {
  // Closing comes first, because the table is to be deleted and redefined.
  Table.Close();
  if (Table.Exists()) Table.DeleteTable();
  // Without clearing, creating the table again through the same object would add its fields and
  // indexes to the old definitions.
  Table.FieldDefs().Clear();
  Table.IndexDefs().Clear();
}

std::unique_ptr<TCorvaneTable> SurveyMemoryTable(const char* Name) {
  auto table = std::make_unique<TCorvaneTable>(nullptr);
  table->SetDatabaseName("MEMORY");
  table->SetTableName(Name);
  return table;
}

void CreateSurveyUnitsTable(TCorvaneTable& Table) {
  ResetSurveyTable(Table);
  corvane::TCorvaneFieldDefs& f = Table.FieldDefs();
  // Numbers the rows in the order they are added. As the primary key it puts a new row last, which
  // the second layout's parser relies on when it copies a unit's municipality to its merged
  // parcels.
  f.Add("PROG", corvane::ftAutoInc);
  f.Add("CATASTO", corvane::ftString, 2);
  f.Add("COMUNE", corvane::ftString, 100);
  // Five characters hold a four-character municipality code plus a section letter.
  f.Add("CODICE", corvane::ftString, 5);
  f.Add("PROVINCIA", corvane::ftString, 2);
  for (const char* name : {"SEZIONE", "FOGLIO", "MAPPALE", "SUB", "ZONA", "CATEGORIA", "CLASSE"})
    f.Add(name, corvane::ftString, 10);
  // Text rather than a number, since the parser stores sizes with a decimal comma, such as "5,5".
  f.Add("CONSISTENZA", corvane::ftString, 30);
  f.Add("UNITAMISURA", corvane::ftString, 30);
  f.Add("RENDITA", corvane::ftBCD, 2);
  f.Add("RAL", corvane::ftBCD, 2);
  f.Add("UBICAZIONE", corvane::ftString, 80);
  f.Add("QUALITA", corvane::ftString, 80);
  f.Add("NCIVICO", corvane::ftString, 10);
  f.Add("PIANO", corvane::ftString, 5);
  for (const char* name : {"OSSERVAZIONI", "OSSERVAZIONI2", "OSSERVAZIONI3"}) f.Add(name, corvane::ftString, 105);
  f.Add("DIRITTO", corvane::ftString, 20);
  f.Add("DIVENDO", corvane::ftInteger);
  f.Add("DIVORE", corvane::ftInteger);
  f.Add("GRAFFATO", corvane::ftInteger);
  f.Add("IMPORT", corvane::ftBoolean);
  f.Add("UBICAZIONE2", corvane::ftString, 80);
  f.Add("CONSISTENZA2", corvane::ftString, 30);
  f.Add("RENDITA2", corvane::ftBCD, 2);
  f.Add("RAL2", corvane::ftBCD, 2);
  f.Add("PORZIONE", corvane::ftString, 2);
  f.Add("PORZIONE2", corvane::ftString, 2);
  f.Add("FABBRURALE", corvane::ftInteger);
  f.Add("LETTERACODICECF", corvane::ftString, 1);
  Table.IndexDefs().Add("PrimaryIndex", "PROG", layout::PrimaryUnique());
  // PROG at the end keeps the key unique when many units share one register and municipality, and
  // lists them in reading order.
  Table.IndexDefs().Add(kSurveyUnitsIndex, "CATASTO;COMUNE;PROG", layout::UniqueOnly());
  Table.CreateTable();
  Table.Open();
}

void CreateSurveyHoldersTable(TCorvaneTable& Table) {
  ResetSurveyTable(Table);
  corvane::TCorvaneFieldDefs& f = Table.FieldDefs();
  f.Add("PROG", corvane::ftAutoInc);
  f.Add("COGNOME", corvane::ftString, 100);
  f.Add("NOME", corvane::ftString, 100);
  f.Add("DDINAS", corvane::ftDate);
  f.Add("LDINAS", corvane::ftString, 100);
  f.Add("PDINAS", corvane::ftString, 2);
  f.Add("SESSO", corvane::ftString, 9);
  f.Add("CODICEFISCALE", corvane::ftString, 16);
  // Exactly the length of "PERSONA GIURIDICA".
  f.Add("NATURA", corvane::ftString, 17);
  f.Add("IMPORT", corvane::ftBoolean);
  // Holders are ordered by name, and PROG lets two of the same name coexist.
  Table.IndexDefs().Add("PrimaryIndex", "COGNOME;NOME;PROG", layout::PrimaryUnique());
  // Not declared unique, so repeated codes have to be prevented by the parser, which looks a code
  // up before adding it.
  Table.IndexDefs().Add("CodFisIndex", "CODICEFISCALE;PROG", layout::NoOptions());
  Table.CreateTable();
  Table.Open();
}

void DropSurveyTable(TCorvaneTable* Table) {
  if (Table == nullptr) return;
  try {
    Table->Close();
    // If closing throws, the deletion is skipped and the table may remain; the next creation
    // deletes it.
    if (Table->Exists()) Table->DeleteTable();
  } catch (...) {
  }
}

}  // namespace arv
