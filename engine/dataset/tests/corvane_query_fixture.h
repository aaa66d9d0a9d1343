// Query components over the table-component fixture's folder and session,
// with the price list LISTINO (ID primary, NOME, PREZZO; no index on NOME
// or PREZZO) holding five rows.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/dataset/corvane_query.h"
#include "table_component_fixture.h"

namespace corvane {

class CorvaneQueryTest : public CorvaneTableComponentTest {
 protected:
  void SetUp() override {
    CorvaneTableComponentTest::SetUp();
    Run("CREATE TABLE LISTINO (ID INTEGER, NOME VARCHAR(20), PREZZO INTEGER, PRIMARY KEY (ID))");
    Run("INSERT INTO LISTINO (ID, NOME, PREZZO) VALUES (1, 'vite', 5);\n"
        "INSERT INTO LISTINO (ID, NOME, PREZZO) VALUES (2, 'bullone', 12);\n"
        "INSERT INTO LISTINO (ID, NOME, PREZZO) VALUES (3, 'dado', 20);\n"
        "INSERT INTO LISTINO (ID, NOME, PREZZO) VALUES (4, 'rondella', 8);\n"
        "INSERT INTO LISTINO (ID, NOME, PREZZO) VALUES (5, 'tassello', 30)");
  }
  void TearDown() override {
    Queries.clear();
    CorvaneTableComponentTest::TearDown();
  }

  // A closed query of the fixture's session and folder with SQL as its text.
  TCorvaneQuery& Query(const std::string& SQL = "") {
    Queries.push_back(std::make_unique<TCorvaneQuery>(nullptr));
    TCorvaneQuery& query = *Queries.back();
    query.SetSessionName("Session_Tabelle");
    query.SetDatabaseName(Folder.Path());
    if (!SQL.empty()) query.SQL().SetText(SQL);
    return query;
  }
  // SQL run for its effects by a query of its own.
  void Run(const std::string& SQL) {
    TCorvaneQuery query(nullptr);
    query.SetSessionName("Session_Tabelle");
    query.SetDatabaseName(Folder.Path());
    query.SQL().SetText(SQL);
    query.ExecSQL();
  }
  // The values of Field in the rows of SELECT, as text.
  std::vector<std::string> Select(const std::string& SQL, const std::string& Field) {
    TCorvaneQuery query(nullptr);
    query.SetSessionName("Session_Tabelle");
    query.SetDatabaseName(Folder.Path());
    query.SQL().SetText(SQL);
    query.Open();
    return Texts(query, Field);
  }
  static std::vector<std::string> Texts(TDataSet& DataSet, const std::string& Field) {
    std::vector<std::string> values;
    for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) values.push_back(DataSet.FieldByName(Field)->AsString());
    return values;
  }
  static std::vector<std::string> FieldNames(TDataSet& DataSet) {
    std::vector<std::string> names;
    for (TField* field : DataSet.Fields()) names.push_back(field->FieldName());
    return names;
  }
  // The names of the files in the folder.
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Folder.Path()))
      names.insert(entry.path().filename().string());
    return names;
  }

  std::vector<std::unique_ptr<TCorvaneQuery>> Queries;
};

}  // namespace corvane
