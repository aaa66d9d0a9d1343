/*
 * Joins the parameter collection with a real table: values go through a prepared statement into
 * DATI, or move directly between parameters and fields. In the first case ParseSQL swaps the names
 * for question marks, BuildParamDefinitions lays the values out, and TQueryStatement runs with
 * both results. The table is refreshed before it is read, since the rows must show what was
 * stored.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/dataset/corvane_database.h"
#include "engine/dataset/corvane_params.h"
#include "engine/sql/query_statement.h"
#include "table_component_fixture.h"

namespace corvane {
namespace {

using ParamStatementTest = CorvaneTableComponentTest;

// Parameters cut from a statement reach the engine's execution: a long
// text as a memo BLOB, a blank text as NULL, a repeated name once.
TEST_F(ParamStatementTest, ParametersReachTheStatement) {
  TCorvaneTable& dati = Dati();
  dati.Open();
  TCorvaneParams params;
  int pos = 1, line = 1, column = 1, last_line = 0, last_column = 0;
  std::string sql;
  params.ParseSQL("UPDATE DATI SET NOTE = :testo, NOME = :nome WHERE IDUNICO = :id OR IDUNITA = :id", pos, line,
                  column, last_line, last_column, true, sql);
  params.ParamByName("testo")->SetAsString(std::string(600, 'n'));
  params.ParamByName("nome")->SetAsString("  ");
  // Items stand in order of appearance, and the third is the first of the two placeholders named
  // id. Setting it gives the value to both.
  params.Items(2)->SetAsInteger(2);
  // Must stay alive until the statement has run, because a memo's record entry is an address into
  // memory held here.
  TParamRecords records;
  params.BuildParamDefinitions(records);
  TQueryStatement statement(*dati.DBHandle());
  statement.PrepareStatement(sql);
  TDataCursor* result = nullptr;
  std::string plan;
  // One definition is passed per question mark, so the repeated id counts twice and the four
  // entries match the four placeholders.
  statement.ExecuteStatement(result, uint16_t(records.Definitions.size()), records.Definitions.data(),
                             records.Record.data(), false, plan);
  dati.Refresh();
  ASSERT_TRUE(dati.FindKey({2}));
  EXPECT_EQ(dati.FieldByName("NOTE")->AsString(), std::string(600, 'n'));
  EXPECT_TRUE(dati.FieldByName("NOME")->IsNull());
  // A row outside the WHERE clause keeps its old name.
  ASSERT_TRUE(dati.FindKey({1}));
  EXPECT_EQ(dati.FieldByName("NOME")->AsString(), "uno");
}

// A parameter takes a field's type, value and name, and gives its value
// back to a field.
TEST_F(ParamStatementTest, ParametersAndFieldsExchangeValues) {
  TCorvaneTable& dati = Dati();
  dati.Open();
  ASSERT_TRUE(dati.FindKey({3}));
  TCorvaneParams params;
  // Starts without a name or type, so both must come from the field.
  TCorvaneParam& nome = *params.CreateParam(ftUnknown, "");
  nome.AssignField(*dati.FieldByName("NOME"));
  EXPECT_EQ(nome.Name(), "NOME");
  EXPECT_EQ(nome.DataType(), ftString);
  EXPECT_EQ(nome.AsString(), "tre");
  EXPECT_TRUE(nome.Bound());
  TCorvaneParam& note = *params.CreateParam(ftUnknown, "N");
  note.AssignField(*dati.FieldByName("NOTE"));
  EXPECT_EQ(note.DataType(), ftMemo);
  EXPECT_TRUE(note.IsNull());
  // A null taken from a field still counts as a bound value, unlike a parameter that was never
  // set.
  EXPECT_TRUE(note.Bound());
  nome.SetAsString("trentatré");
  // The row has to be in edit mode before the fields are written, and the values reach the table
  // with Post.
  dati.Edit();
  nome.AssignToField(*dati.FieldByName("NOME"));
  note.AssignToField(*dati.FieldByName("NOTE"));
  dati.Post();
  dati.Refresh();
  ASSERT_TRUE(dati.FindKey({3}));
  EXPECT_EQ(dati.FieldByName("NOME")->AsString(), "trentatré");
  EXPECT_TRUE(dati.FieldByName("NOTE")->IsNull());
}

}  // namespace
}  // namespace corvane
