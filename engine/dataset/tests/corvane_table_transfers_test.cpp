/*
 * Moves rows between tables, text files and streams, and checks what arrives, what is refused and
 * what progress is reported. Most tests fill DATI through the fixture, write it out, and read the
 * result into COPIA, an empty table of the same layout. Transfers are run on closed and on open
 * tables, and a table is expected to be in the same state afterwards. Refusals are checked by
 * error code and, where the caller needs more, by the field name or message the exception carries.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/dataset/corvane_table.h"
#include "engine/dataset/stream.h"
#include "engine/storage/tests/raised_code.h"
#include "table_component_fixture.h"

namespace corvane {
namespace {

class TableTransferTest : public CorvaneTableComponentTest {
 protected:
  // An empty table with DATI's layout.
  TCorvaneTable& EmptyDati(const std::string& Name) {
    TCorvaneTable& table = Table(Name);
    DefineDati(table);
    table.CreateTable();
    return table;
  }
};

TEST_F(TableTransferTest, ExportAndImportThroughAClosedTable) {
  TCorvaneTable& dati = Dati();
  const std::vector<std::string> fields = {"IDUNICO", "NOME"};
  std::vector<int> percents;
  dati.OnExportProgress = [&](TComponent*, uint16_t Percent) { percents.push_back(Percent); };
  EXPECT_EQ(dati.ExportTable(Folder / "dati.csv", ';', true, &fields, "yyyy-mm-dd", "hh:mm:ss", ','), 5u);
  // The 30 characters are the header line with its line end (14), the first row (9) and the second
  // row without its line end (7).
  EXPECT_EQ(ReadFile("dati.csv").substr(0, 30), "IDUNICO;NOME\r\n1;\"uno\"\r\n2;\"due\"");
  EXPECT_FALSE(percents.empty());
  // The export opened what it needed for itself and let go of it again.
  EXPECT_EQ(dati.Database(), nullptr);

  TCorvaneTable& copy = EmptyDati("COPIA");
  // Without a field list the header line names the columns. NOME is second in the file but fourth
  // in the table, so matching by position would put the names in the wrong field.
  EXPECT_EQ(copy.ImportTable(Folder / "dati.csv", ';', true, nullptr, "yyyy-mm-dd", "hh:mm:ss", ','), 5u);
  copy.Open();
  EXPECT_EQ(Column(copy, "IDUNICO"), (std::vector<int>{1, 2, 3, 4, 5}));
  copy.Last();
  EXPECT_EQ(copy.FieldByName("NOME")->AsString(), "cinque");
  // ORDINE was not exported, so the import leaves it null.
  EXPECT_TRUE(copy.FieldByName("ORDINE")->IsNull());
}

TEST_F(TableTransferTest, AnImportColumnTheTableLacksIsSkipped) {
  TCorvaneTable& copy = EmptyDati("COPIA");
  copy.Open();
  WriteFile("righe.csv", "7,zzz,sette\r\n8,yyy,otto\r\n");
  // The unknown name still uses up its column: "zzz" is dropped and "sette" reaches NOME.
  const std::vector<std::string> fields = {"IDUNICO", "MANCA", "NOME"};
  EXPECT_EQ(copy.ImportTable(Folder / "righe.csv", ',', false, &fields, "yyyy-mm-dd", "hh:mm:ss", '.'), 2u);
  EXPECT_TRUE(copy.Active());
  copy.First();
  EXPECT_EQ(Column(copy, "IDUNICO"), (std::vector<int>{7, 8}));
  copy.First();
  EXPECT_EQ(copy.FieldByName("NOME")->AsString(), "sette");
}

TEST_F(TableTransferTest, AnExportColumnTheTableLacksIsRefused) {
  TCorvaneTable& dati = Dati();
  const std::vector<std::string> fields = {"MANCA"};
  EXPECT_NE(RaisedCode([&] { dati.ExportTable(Folder / "x.csv", ',', false, &fields, "", "", '.'); }), 0);
  EXPECT_EQ(dati.Database(), nullptr);
}

TEST_F(TableTransferTest, AStreamImageCarriesTheRowsAndReplacesTheStreamsContent) {
  TCorvaneTable& dati = Dati();
  // The stream starts longer than the image will be, so a size below 100000 shows that the old
  // content was cut off and not just overwritten at the front.
  TMemoryStream stream(std::string(100000, 'x'));
  dati.SaveToStream(stream);
  const int64_t size = stream.Size();
  EXPECT_LT(size, 100000);
  TCorvaneTable& copy = EmptyDati("COPIA");
  copy.Open();
  // The whole stream is read, wherever its position stands.
  stream.Seek(0, soEnd);
  copy.LoadFromStream(stream);
  EXPECT_EQ(copy.RecordCount(), 5);
  copy.First();
  EXPECT_EQ(copy.FieldByName("NOME")->AsString(), "uno");
  // The rows are appended: loading them again breaks the primary index.
  EXPECT_EQ(RaisedCode([&] { copy.LoadFromStream(stream); }), 9729);
  // The failed load does not close a table that was open before it.
  EXPECT_TRUE(copy.Active());
}

TEST_F(TableTransferTest, AnExportColumnTheTableLacksIsNamedInTheError) {
  TCorvaneTable& dati = Dati();
  const std::vector<std::string> fields = {"IDUNICO", "MANCA"};
  // The exception is caught here because its field name is checked as well as its code.
  try {
    dati.ExportTable(Folder / "x.csv", ',', false, &fields, "", "", '.');
    ADD_FAILURE() << "the export passed";
  } catch (const ECorvaneEngineError& e) {
    EXPECT_EQ(e.ErrorCode, CORVANE_OUTOFRANGE);
    EXPECT_EQ(e.ErrorFieldName, "MANCA");
  }
}

// More names than the engine's column table holds are refused before the
// file is touched.
TEST_F(TableTransferTest, ListsBeyondTheColumnTableAreRefused) {
  // One more than the 1024 names that pass at the end of the test.
  const std::vector<std::string> names(1025, "NOME");
  TCorvaneTable& dati = Dati();
  // The import file has to exist, or the import could fail for that reason and not for its list.
  WriteFile("righe.csv", "\"a\"\r\n");
  struct Case {
    const char* Name;
    uint16_t Code;
    std::function<void()> Run;
  } cases[] = {
      {"import", CORVANE_IMPORTERROR,
       [&] { dati.ImportTable(Folder / "righe.csv", ',', false, &names, "", "", '.'); }},
      {"export", CORVANE_EXPORTERROR,
       [&] { dati.ExportTable(Folder / "fuori.csv", ',', false, &names, "", "", '.'); }},
  };
  for (const Case& c : cases) {
    try {
      c.Run();
      ADD_FAILURE() << c.Name << " passed";
    } catch (const ECorvaneEngineError& e) {
      EXPECT_EQ(e.ErrorCode, c.Code) << c.Name;
      EXPECT_EQ(e.ErrorMessage, "Invalid number of fields") << c.Name;
    }
  }
  // The refused export did not create its file, and the refused import added no row to the five.
  EXPECT_FALSE(std::ifstream(Folder / "fuori.csv").good());
  dati.Open();
  EXPECT_EQ(dati.RecordCount(), 5);
  // The largest list passes.
  const std::vector<std::string> most(1024, "NOME");
  // Repeating one column is allowed; the limit is on the length of the list.
  EXPECT_EQ(dati.ExportTable(Folder / "fuori.csv", ',', false, &most, "", "", '.'), 5u);
}

TEST_F(TableTransferTest, ImportProgressRisesToOneHundredAndOnlyItsOwnEventHears) {
  // Each line has 24 characters besides its number, so the 5000 lines come to 138893 bytes, which
  // takes three blocks.
  std::string text;
  // Several of the reader's 64 KB blocks.
  for (int i = 1; i <= 5000; ++i) text += std::to_string(i) + ",\"riga di prova lunga\"\r\n";
  WriteFile("molte.csv", text);
  const std::vector<std::string> fields = {"IDUNICO", "NOME"};
  TCorvaneTable& copy = EmptyDati("COPIA");
  std::vector<int> others;
  // The other three events share one handler, so a call to any of them shows up in others. The
  // first import has no handler of its own and must still run to the end.
  copy.OnExportProgress = copy.OnLoadFromStreamProgress = copy.OnSaveToStreamProgress =
      [&](TComponent*, uint16_t Percent) { others.push_back(Percent); };
  EXPECT_EQ(copy.ImportTable(Folder / "molte.csv", ',', false, &fields, "", "", '.'), 5000u);
  EXPECT_TRUE(others.empty());

  std::vector<int> percents;
  copy.OnImportProgress = [&](TComponent* Sender, uint16_t Percent) {
    EXPECT_EQ(Sender, &copy);
    percents.push_back(Percent);
  };
  // The second import brings the same IDUNICO values, which the primary index would refuse beside
  // the first ones.
  copy.EmptyTable();
  EXPECT_EQ(copy.ImportTable(Folder / "molte.csv", ',', false, &fields, "", "", '.'), 5000u);
  ASSERT_GE(percents.size(), 2u);
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  // Sorted and without equal neighbours means strictly rising: no percentage is reported twice.
  EXPECT_EQ(std::adjacent_find(percents.begin(), percents.end()), percents.end());
  EXPECT_EQ(percents.back(), 100);
  EXPECT_TRUE(others.empty());
}

}  // namespace
}  // namespace corvane
