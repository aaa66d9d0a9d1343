// The annex block of subject rows, copied from the model on engine tables.
#include "app/store/cilas_subject_rows.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fstream>

#include "app/store/dossier_tables.h"
#include "app/store/system_seed.h"
#include "engine/dataset/corvane_table.h"
#include "engine/storage/engine_error.h"

namespace arv {
namespace {

// %1 takes the table name, so model and dossier copy share one layout. The primary index starts
// with IDMODELLO and PADRE, so walking the table does not give rows in IDUNICO order.
const char* kLayout = R"({"table": "%1", "userMajorVersion": 1, "userMinorVersion": 0,
  "fields": [{"name": "IDUNICO", "type": "AutoInc"}, {"name": "IDMODELLO", "type": "Integer"},
             {"name": "PADRE", "type": "Integer"}, {"name": "ORDINE", "type": "Integer"},
             {"name": "TIPO", "type": "Integer"}, {"name": "DESCRIZIONE", "type": "String", "size": 60},
             {"name": "NOMECAMPO", "type": "String", "size": 20}, {"name": "RISPOSTA", "type": "Memo"}],
  "indexes": [{"name": "PrimaryIndex", "fields": "IDMODELLO;PADRE;ORDINE;IDUNICO", "options": ["primary", "unique"]}]})";

// Lays out two folders under one temporary directory: Sistema/CILAS with the model table SOGGETTI,
// and Pratica with the dossier's CILASSOGGETTI. A test seeds them with Model and Dossier, then
// calls AppendCilasSubjectRows on the open dossier table.
class CilasSubjectRows : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    system = dir.filePath("Sistema").toStdString();
    ASSERT_TRUE(QDir().mkpath(dir.filePath("Sistema/CILAS")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("Pratica")));
  }
  // Closes the table while its folder still exists; the temporary directory goes only when the
  // fixture is destroyed.
  void TearDown() override { table.Close(); }

  // A table Name in Folder from CSV rows.
  void Make(const QString& Folder, const char* Name, const std::string& Csv) {
    // Layout and rows are written under the same base name. Both streams are temporaries, so the
    // files are closed before SeedTable reads them.
    const std::string base = QDir(Folder).filePath(QString::fromLatin1(Name)).toStdString();
    std::ofstream(base + ".json") << QString::fromLatin1(kLayout).arg(QLatin1String(Name)).toStdString();
    std::ofstream(base + ".csv") << "IDUNICO,IDMODELLO,PADRE,ORDINE,TIPO,DESCRIZIONE,NOMECAMPO,RISPOSTA\n" << Csv;
    SeedTable(base + ".json", Folder.toStdString());
  }
  void Model(const std::string& Csv) { Make(dir.filePath("Sistema/CILAS"), "SOGGETTI", Csv); }
  // Must run before any append, since it also opens the table member; empty Csv gives an open
  // table without rows.
  void Dossier(const std::string& Csv) {
    Make(dir.filePath("Pratica"), "CILASSOGGETTI", Csv);
    OpenDossierTable(table, nullptr, dir.filePath("Pratica").toStdString(), "CILASSOGGETTI", "", false);
  }
  // IDUNICO:IDMODELLO:PADRE of every row, in IDUNICO order.
  std::vector<std::string> Rows() {
    // The map sorts by numeric key, undoing the index order, so that expected lists can be written
    // in the order the rows were added.
    std::map<int64_t, std::string> rows;
    for (table.First(); !table.Eof(); table.Next())
      rows[table.FieldByName("IDUNICO")->AsLargeInt()] = table.FieldByName("IDUNICO")->AsString() + ":" +
                                                           table.FieldByName("IDMODELLO")->AsString() + ":" +
                                                           table.FieldByName("PADRE")->AsString();
    std::vector<std::string> out;
    for (const auto& [id, text] : rows) out.push_back(text);
    return out;
  }

  QTemporaryDir dir;
  std::string system;
  corvane::TCorvaneTable table{nullptr};
};

// With an empty field name, rows are added only if the dossier has none for that IDMODELLO. The
// second call for 1 therefore adds nothing yet still returns true, while 2 gets its own block with
// keys 4 to 6 and children pointing at 4.
TEST_F(CilasSubjectRows, WithoutAFieldNameTheBlockIsAppendedOnce) {
  Model("1,1,0,1,1,Progettista,,\n2,1,1,2,2,Nome,TESTO_1,\n3,1,1,3,2,Codice fiscale,TESTO_2,\n");
  Dossier("");
  EXPECT_TRUE(AppendCilasSubjectRows(table, 1, QString(), system));
  EXPECT_TRUE(AppendCilasSubjectRows(table, 1, QString(), system));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1:1:0", "2:1:1", "3:1:1"}));
  EXPECT_TRUE(AppendCilasSubjectRows(table, 2, QString(), system));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1:1:0", "2:1:1", "3:1:1", "4:2:0", "5:2:4", "6:2:4"}));
}

// With a field name, the answer stored in that field decides. An empty RISPOSTA keeps the two
// rows, and once it holds ROSSI the next call adds a second block, 3 and 4, under the same
// IDMODELLO.
TEST_F(CilasSubjectRows, AFieldHoldingAnAnswerAppendsAgain) {
  Model("1,1,0,1,1,Progettista,,\n2,1,1,2,2,Nome,TESTO_1,\n");
  Dossier("1,3,0,1,1,Progettista,,\n2,3,1,2,2,Nome,TESTO_1,\n");
  EXPECT_TRUE(AppendCilasSubjectRows(table, 3, QStringLiteral("TESTO_1"), system));
  EXPECT_EQ(Rows().size(), 2u);  // the field has no answer: nothing
  // Row 2 holds TESTO_1; it must be current before Edit, because Rows leaves the table at its end.
  ASSERT_TRUE(table.Locate("IDUNICO", corvane::TVariant(2), {}));
  table.Edit();
  table.FieldByName("RISPOSTA")->SetAsString("ROSSI");
  table.Post();
  EXPECT_TRUE(AppendCilasSubjectRows(table, 3, QStringLiteral("TESTO_1"), system));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1:3:0", "2:3:1", "3:3:0", "4:3:3"}));
  // A field the copy does not have appends too.
  EXPECT_TRUE(AppendCilasSubjectRows(table, 3, QStringLiteral("TESTO_99"), system));
  EXPECT_EQ(Rows().size(), 6u);
}

// The dossier already uses key 1, so model rows 1 to 4 become 2 to 5. Parent 1 turns into 2 and
// parent 3 into 4, while parent 0 stays 0 as the mark of a top row.
TEST_F(CilasSubjectRows, ParentsPointAtTheNewKeys) {
  // Rows 3 and 4 have rows 1 and 3 as parents.
  Model("1,1,0,1,1,Progettista,,\n2,1,0,2,1,Impresa,,\n3,1,1,3,1,Studio,,\n4,1,3,4,2,Nome,TESTO_1,\n");
  Dossier("1,1,0,1,1,Vecchio,,\n");
  EXPECT_TRUE(AppendCilasSubjectRows(table, 2, QString(), system));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1:1:0", "2:2:0", "3:2:0", "4:2:2", "5:2:4"}));
}

// Model is not called, so the system folder has no SOGGETTI. The engine's exception reaches the
// caller and the dossier table stays empty.
TEST_F(CilasSubjectRows, AMissingModelRaisesTheEnginesError) {
  Dossier("");
  EXPECT_THROW(AppendCilasSubjectRows(table, 1, QString(), system), corvane::ECorvaneEngineError);
  EXPECT_TRUE(Rows().empty());
}

}  // namespace
}  // namespace arv
