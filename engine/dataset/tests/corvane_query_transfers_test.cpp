// Transfers of a query's result: text export and import, stream images,
// and the closed-dataset error of a query that is not open.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "corvane_query_fixture.h"
#include "engine/dataset/corvane_params.h"
#include "engine/dataset/dataset.h"
#include "engine/dataset/stream.h"

namespace corvane {
namespace {

using QueryTransferTest = CorvaneQueryTest;

TEST_F(QueryTransferTest, AClosedQueryRefusesEveryTransfer) {
  // The query is created but never opened, so each call below has to fail on the dataset's state.
  // The test also writes no x.csv, so the import must report the closed dataset and not a missing
  // file.
  TCorvaneQuery& query = Query("SELECT NOME FROM LISTINO");
  TMemoryStream stream;
  const std::string csv = Folder / "x.csv";
  const std::vector<std::function<void()>> transfers = {
      [&] { query.ExportTable(csv, ',', false, nullptr, "", "", '.'); },
      [&] { query.ImportTable(csv, ',', false, nullptr, "", "", '.'); },
      [&] { query.SaveToStream(stream); },
      [&] { query.LoadFromStream(stream); },
  };
  // Each transfer gets its own try block, and ADD_FAILURE does not stop the test, so one call that
  // wrongly succeeds still lets the remaining ones be checked. The index names the culprit in the
  // output.
  for (size_t i = 0; i < transfers.size(); ++i) {
    try {
      transfers[i]();
      ADD_FAILURE() << "transfer " << i << " ran on a closed query";
    } catch (const EDatabaseError& e) {
      EXPECT_NE(std::string(e.what()).find(SDataSetClosed), std::string::npos) << i << ": " << e.what();
    }
  }
  // A refused transfer must not have opened the query as a side effect.
  EXPECT_FALSE(query.Active());
}

// The export holds the statement's own columns and rows, computed ones too.
TEST_F(QueryTransferTest, AnExportWritesTheResultsColumnsAndRows) {
  // The same rows are exported from both kinds of result. The plain filter can be answered live,
  // while the descending order forces a result that is not live even though live was requested.
  for (bool live : {true, false}) {
    TCorvaneQuery& query = Query(live ? "SELECT NOME, PREZZO*2 AS DOPPIO FROM LISTINO WHERE PREZZO > 10"
                                      : "SELECT NOME, PREZZO*2 AS DOPPIO FROM LISTINO WHERE PREZZO > 10 "
                                        "ORDER BY NOME DESC");
    query.SetRequestLive(true);
    query.Open();
    // Without this check both passes could run on the same kind of result and the test would still
    // succeed.
    ASSERT_EQ(query.ResultIsLive(), live);
    // The return value is the number of rows written. With the third argument true the column
    // names go into the file too, which the search for DOPPIO relies on.
    EXPECT_EQ(query.ExportTable(Folder / "r.csv", ';', true, nullptr, "", "", ','), 3u) << live;
    const std::string text = ReadFile("r.csv");
    EXPECT_NE(text.find("DOPPIO"), std::string::npos) << text;
    // The computed column appears under its alias only, so the name of the source column behind it
    // must be absent.
    EXPECT_EQ(text.find("PREZZO"), std::string::npos) << text;
    for (const char* row : {"bullone", "dado", "tassello"}) EXPECT_NE(text.find(row), std::string::npos) << text;
    // 60 is the doubled value of a price of 30, which shows that the expression's result was
    // written and not the stored price.
    EXPECT_NE(text.find("60"), std::string::npos) << text;
    // The price of vite is below 10, so the WHERE clause keeps it out of the export.
    EXPECT_EQ(text.find("vite"), std::string::npos) << text;
    // Exporting leaves the query open for further use.
    EXPECT_TRUE(query.Active());
    query.Close();
  }
}

// Rows imported through a live result reach the source table.
TEST_F(QueryTransferTest, AnImportThroughALiveResultAppendsToTheSourceTable) {
  // The file has no heading row, so the import below passes false, and its values stand in the
  // order of the selected columns: ID, NOME, PREZZO.
  WriteFile("nuovi.csv", "6,chiodo,3\r\n7,staffa,40\r\n");
  TCorvaneQuery& query = Query("SELECT ID, NOME, PREZZO FROM LISTINO");
  query.SetRequestLive(true);
  query.Open();
  ASSERT_TRUE(query.ResultIsLive());
  // The count covers both lines; the line end after the second one does not add an empty third
  // row.
  EXPECT_EQ(query.ImportTable(Folder / "nuovi.csv", ',', false, nullptr, "", "", '.'), 2u);
  query.Close();
  // A separate statement reads the table itself, so rows that had stayed only in the query's
  // result would not be found. No other row has a price of 3 or 40, hence exactly two names.
  EXPECT_EQ(Select("SELECT NOME, PREZZO FROM LISTINO WHERE PREZZO IN (3, 40) ORDER BY PREZZO", "NOME"),
            (std::vector<std::string>{"chiodo", "staffa"}));
}

// A result's stream image loads into another query's live result.
TEST_F(QueryTransferTest, AStreamImageOfAResultLoadsIntoAnotherResult) {
  Run("CREATE TABLE COPIA (ID INTEGER, NOME VARCHAR(20), PREZZO INTEGER, PRIMARY KEY (ID))");
  // The source needs no live result, since it is only read. Its descending order also shows that
  // an image can come from a sorted result.
  TCorvaneQuery& source = Query("SELECT ID, NOME, PREZZO FROM LISTINO WHERE PREZZO >= 12 ORDER BY NOME DESC");
  source.Open();
  // The stream starts with 1000 bytes of filler. Saving has to replace them, because the load
  // further down would otherwise meet filler where it expects the image; the test does not reset
  // the stream in between.
  TMemoryStream stream(std::string(1000, 'x'));
  source.SaveToStream(stream);
  // The source is closed before the load, so the image has to be complete in itself.
  source.Close();
  TCorvaneQuery& target = Query("SELECT ID, NOME, PREZZO FROM COPIA");
  target.SetRequestLive(true);
  target.Open();
  ASSERT_TRUE(target.ResultIsLive());
  target.LoadFromStream(stream);
  target.Close();
  EXPECT_EQ(Select("SELECT NOME FROM COPIA ORDER BY NOME", "NOME"),
            (std::vector<std::string>{"bullone", "dado", "tassello"}));
}

// A parameter carries a table's or a result's stream image as a BLOB and
// loads it into another table; its value also goes to and from a file.
TEST_F(QueryTransferTest, AParameterCarriesAStreamImageAndAFile) {
  Run("CREATE TABLE COPIA (ID INTEGER, NOME VARCHAR(20), PREZZO INTEGER, PRIMARY KEY (ID))");
  TCorvaneParams params;
  // The parameter starts without a type, so the ftBlob seen below can only come from
  // AssignDataSet.
  TCorvaneParam& image = *params.CreateParam(ftUnknown, "IMMAGINE");
  TCorvaneTable& listino = Table("LISTINO");
  listino.Open();
  image.AssignDataSet(listino);
  EXPECT_EQ(image.DataType(), ftBlob);
  // The table's own stream image is the reference: the parameter must hold the same bytes, with
  // nothing added.
  TMemoryStream direct;
  listino.SaveToStream(direct);
  EXPECT_EQ(image.AsString(), direct.Data());

  TCorvaneQuery& result = Query("SELECT ID, NOME, PREZZO FROM LISTINO WHERE PREZZO < 10");
  result.Open();
  // A second assignment replaces the first image. If the whole table's image were kept, COPIA
  // would receive more than the two rows priced below 10.
  image.AssignDataSet(result);
  TCorvaneTable& copia = Table("COPIA");
  copia.Open();
  image.AssignToDataSet(copia);
  EXPECT_EQ(Select("SELECT NOME FROM COPIA ORDER BY NOME", "NOME"), (std::vector<std::string>{"rondella", "vite"}));

  image.SaveToFile(Folder / "immagine.bin");
  EXPECT_EQ(ReadFile("immagine.bin"), image.AsString());
  TCorvaneParam& back = *params.CreateParam(ftUnknown, "LETTA");
  // The type given to the load is the one the parameter takes, here ftGraphic, while the bytes
  // stay as the file has them.
  back.LoadFromFile(Folder / "immagine.bin", ftGraphic);
  EXPECT_EQ(back.DataType(), ftGraphic);
  EXPECT_EQ(back.AsString(), image.AsString());
  // One case reads a file that does not exist, the other writes into a folder that does not exist.
  // Both must raise a database error whose text contains the path.
  for (const std::function<void()>& run : std::vector<std::function<void()>>{
           [&] { back.LoadFromFile(Folder / "manca.bin", ftBlob); },
           [&] { image.SaveToFile(Folder / "manca/x.bin"); }}) {
    try {
      run();
      ADD_FAILURE() << "a missing file was accepted";
    } catch (const EDatabaseError& e) {
      EXPECT_NE(std::string(e.what()).find("manca"), std::string::npos) << e.what();
    }
  }
  // The failed load had asked for ftBlob, so the old type shows that the parameter was left as it
  // was.
  EXPECT_EQ(back.DataType(), ftGraphic);
}

}  // namespace
}  // namespace corvane
