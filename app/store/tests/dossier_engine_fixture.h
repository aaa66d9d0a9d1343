// Dossier tables of the engine in a temporary folder, made with SQL, and
// table components over them that the fixture frees before the session.
// Form() is a dossier window's view of them: the fixture's session and
// folder, and a look-up table of units.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/store/dossier_tables.h"
#include "corvane_table_fixture.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

class DossierEngineTest : public corvane::CorvaneTableTest {
 protected:
  void TearDown() override {
    Tables.clear();
    CorvaneTableTest::TearDown();
  }

  // A closed table component, bound to nothing yet.
  corvane::TCorvaneTable& NewTable() {
    Tables.push_back(std::make_unique<corvane::TCorvaneTable>(nullptr));
    return *Tables.back();
  }
  // Table opened on Name through OpenDossierTable, in the fixture's folder.
  corvane::TCorvaneTable& Opened(const std::string& Name, const std::string& IndexName = "",
                                 bool Exclusive = false) {
    corvane::TCorvaneTable& table = NewTable();
    OpenDossierTable(table, Session.get(), Folder.Path(), Name, IndexName, Exclusive);
    return table;
  }
  // Whether Name can be opened exclusively now (no one else holds it).
  bool OpensExclusively(const std::string& Name) {
    corvane::TCorvaneTable table(nullptr);
    try {
      OpenDossierTable(table, Session.get(), Folder.Path(), Name, "", true);
    } catch (const corvane::EDatabaseError&) {
      return false;
    }
    return table.Active();
  }
  // The column's values from the first row to the last; the cursor ends at
  // the end.
  static std::vector<int> Column(corvane::TDataSet& DataSet, const std::string& Field) {
    std::vector<int> values;
    for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) values.push_back(DataSet.FieldByName(Field)->AsInteger());
    return values;
  }

  DossierWindowTables Form() {
    if (UnitsLookup == nullptr) UnitsLookup = &NewTable();
    return DossierWindowTables{Session.get(), Folder.Path(), UnitsLookup};
  }

  std::vector<std::unique_ptr<corvane::TCorvaneTable>> Tables;
  corvane::TCorvaneTable* UnitsLookup = nullptr;
};

}  // namespace arv
