// A dossier for the interventions builder's tests: the amount engine's
// dossier fixture (DATI, UNITA, INTERVENTI and a PraticaDocument over them)
// and a catalogue INTERVENTI of the test's own in a system folder beside
// it. Rows are read back as texts of their fields.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/interventions/interventions_builder.h"
#include "engine/storage/tests/test_folder.h"
#include "stage_totals_fixture.h"

namespace arv::interventions {

// One catalogue row of a fixture.
struct FixtureEntry {
  const char* Key;
  double SpesaMono, SpesaCondo1, SpesaCondo2;
  const char* NumCampo;
  double NumImporto, NumImportoRidotto;
};

// The fixture catalogue: ECOBONUS1 at 50.000 / 20.000 / 15.000,
// ECOBONUS2 at 30.000 / 20.000 / 15.000, SISMABONUS at 90.000 / 96.000,
// the flat driven measures at 10.000 / 8.000, photovoltaics at 2.000 per kW
// (reduced 1.500) up to 30.000, storage at 1.000 per kW up to 30.000,
// charging points at 2.000 / 1.500 / 1.200.
inline const std::vector<FixtureEntry>& FixtureCatalogue() {
  static const std::vector<FixtureEntry> entries = [] {
    std::vector<FixtureEntry> e = {
        {"ECOBONUS1", 50000, 20000, 15000, "", 0, 0},
        {"ECOBONUS2_1", 30000, 20000, 15000, "", 0, 0},
        {"ECOBONUS2_2", 30000, 20000, 15000, "", 0, 0},
        {"SISMABONUS", 90000, 96000, 96000, "", 0, 0},
        {"TRAINATI9", 30000, 30000, 30000, "FOTOVOLTAICOKW", 2000, 1500},
        {"TRAINATI10", 30000, 30000, 30000, "ACCUMULOKW", 1000, 0},
        {"TRAINATI11", 2000, 1500, 1200, "NUMCOLONNINE", 0, 0},
    };
    static const char* const flat[] = {"TRAINATI1", "TRAINATI2", "TRAINATI3", "TRAINATI4", "TRAINATI5",
                                       "TRAINATI6", "TRAINATI7", "TRAINATI8", "TRAINATI12"};
    for (const char* key : flat) e.push_back({key, 10000, 8000, 8000, "", 0, 0});
    return e;
  }();
  return entries;
}

class InterventionsTest : public StageTotalsTest {
 protected:
  void SetUp() override {
    StageTotalsTest::SetUp();
    MakeCatalogue(FixtureCatalogue());
  }

  // Replaces the system folder's catalogue with Entries.
  void MakeCatalogue(const std::vector<FixtureEntry>& Entries) {
    corvane::TCorvaneTable table(nullptr);
    table.SetDatabaseName(System.Path());
    table.SetTableName(kCatalogueTable);
    if (table.Exists()) table.DeleteTable();
    corvane::TCorvaneFieldDefs& f = table.FieldDefs();
    f.Clear();
    f.Add(kCatalogueKeyField, corvane::ftString, 20);
    f.Add("TITOLO", corvane::ftString, 100);
    f.Add("TESTO", corvane::ftMemo);
    f.Add("INTERVENTIADE", corvane::ftMemo);
    for (const char* amount : {"SPESAMONO", "SPESACONDO1", "SPESACONDO2"}) f.Add(amount, corvane::ftBCD, 2);
    f.Add("NUMCAMPO", corvane::ftString, 20);
    f.Add("NUMIMPORTO", corvane::ftBCD, 2);
    f.Add("NUMIMPORTORIDOTTO", corvane::ftBCD, 2);
    table.IndexDefs().Clear();
    table.IndexDefs().Add("", kCatalogueKeyField, corvane::TIndexOptions{corvane::ixPrimary, corvane::ixUnique});
    table.CreateTable();
    table.Open();
    for (const FixtureEntry& e : Entries) {
      table.Append();
      table.FieldByName(kCatalogueKeyField)->SetAsString(e.Key);
      table.FieldByName("TITOLO")->SetAsString(std::string("Titolo ") + e.Key);
      table.FieldByName("TESTO")->SetAsString(std::string("Testo ") + e.Key);
      table.FieldByName("SPESAMONO")->SetAsFloat(e.SpesaMono);
      table.FieldByName("SPESACONDO1")->SetAsFloat(e.SpesaCondo1);
      table.FieldByName("SPESACONDO2")->SetAsFloat(e.SpesaCondo2);
      if (*e.NumCampo != '\0') table.FieldByName("NUMCAMPO")->SetAsString(e.NumCampo);
      table.FieldByName("NUMIMPORTO")->SetAsFloat(e.NumImporto);
      table.FieldByName("NUMIMPORTORIDOTTO")->SetAsFloat(e.NumImportoRidotto);
      table.Post();
    }
    table.Close();
  }
  // The fixture catalogue without Key.
  static std::vector<FixtureEntry> CatalogueWithout(const std::string& Key) {
    std::vector<FixtureEntry> entries;
    for (const FixtureEntry& e : FixtureCatalogue())
      if (Key != e.Key) entries.push_back(e);
    return entries;
  }

  InterventionsBuilder Builder() { return InterventionsBuilder(*Doc, System.Path()); }

  // Building type and choices of DATI, posted.
  void Choose(int Tipologia, const ColumnValues& Values) {
    ColumnValues all = {{"TIPOLOGIA", int32_t(Tipologia)}};
    all.insert(all.end(), Values.begin(), Values.end());
    SetDati(all);
  }
  // A unit with its heating and driven measures; its IDUNICO.
  int64_t AddChosenUnit(const std::string& Description, bool Heated, const ColumnValues& Values) {
    const int64_t id = AddUnit(1, 1, false);
    corvane::TCorvaneTable& units = *Doc->CorvaneTableUNITA;
    units.Edit();
    Write(units, {{"DESCRIZIONE", Description}, {"RISCALDATA", Heated}});
    Write(units, Values);
    units.Post();
    return id;
  }

  // Every field of the row as text ("-" for Null).
  static std::map<std::string, std::string> RowTexts(corvane::TDataSet& Table) {
    std::map<std::string, std::string> row;
    for (corvane::TField* field : Table.Fields())
      row[field->FieldName()] = field->DataType() == corvane::ftBCD ? Stored(field)
                                : field->IsNull()                     ? "-"
                                                                      : field->AsString();
    return row;
  }
  // Every row of the dossier's INTERVENTI by IDUNICO.
  std::map<int64_t, std::map<std::string, std::string>> AllRows() {
    auto table = FixtureTable("INTERVENTI");
    std::map<int64_t, std::map<std::string, std::string>> rows;
    for (table->First(); !table->Eof(); table->Next())
      rows[table->FieldByName("IDUNICO")->AsLargeInt()] = RowTexts(*table);
    return rows;
  }
  // The rows of (Campo, IdUnita).
  std::vector<std::map<std::string, std::string>> RowsOf(const std::string& Campo, int64_t IdUnita) {
    std::vector<std::map<std::string, std::string>> found;
    for (const auto& [id, row] : AllRows())
      if (row.at("CAMPO") == Campo && row.at("IDUNITA") == std::to_string(IdUnita)) found.push_back(row);
    return found;
  }
  // The one row of (Campo, IdUnita); fails the test when there is not
  // exactly one.
  std::map<std::string, std::string> RowOf(const std::string& Campo, int64_t IdUnita) {
    const auto rows = RowsOf(Campo, IdUnita);
    EXPECT_EQ(rows.size(), 1u) << Campo << " on unit " << IdUnita;
    return rows.empty() ? std::map<std::string, std::string>() : rows.front();
  }
  // The amounts of a row: UNI, MAX, DETRAZIONEMAX, NUMUNITA.
  static std::vector<std::string> Amounts(const std::map<std::string, std::string>& Row) {
    if (Row.empty()) return {};
    return {Row.at("SPESAAMMISSIBILEUNI"), Row.at("SPESAAMMISSIBILEMAX"), Row.at("DETRAZIONEMAX"),
            Row.at("NUMUNITA")};
  }

  corvane::TTestFolder System;
};

}  // namespace arv::interventions
