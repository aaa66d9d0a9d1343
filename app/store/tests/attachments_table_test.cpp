/*
 * Runs BuildAttachmentsTable against real engine tables and real files, then reads ALLEGATI back
 * as plain rows. A test first fills source tables such as SOGGETTI or DOCCONTABILE, then creates
 * small files whose names hold a tag and a row number, and then calls the build. The expected rows
 * join the two: a file brings in the source row with its number, chapters are lettered over the
 * sources that have such files, and paragraphs count the rows inside a chapter. The order matters,
 * since the build looks at tables and folder at the moment of the call.
 */
#include "app/store/attachments_table.h"

#include <gtest/gtest.h>

#include <QFile>
#include <fstream>

#include "app/store/dossier_creation.h"
#include "stage_totals_fixture.h"

namespace arv {
namespace {

// One ALLEGATI row as text: CAPITOLO, PARAGRAFO, TIPO, TIPODESCRIZIONE,
// DESCRIZIONE and ID.
struct AttachmentRow {
  std::string Capitolo;
  int Paragrafo;
  std::string Tipo, TipoDescrizione, Descrizione;
  int Id;
  // Compares all members, so EXPECT_EQ on two vectors of rows checks content, count and order
  // together.
  bool operator==(const AttachmentRow&) const = default;
};

// GoogleTest finds this by argument-dependent lookup; without it a failed comparison would print
// the struct as raw bytes.
void PrintTo(const AttachmentRow& r, std::ostream* os) {
  *os << r.Capitolo << " " << r.Paragrafo << " " << r.Tipo << " " << r.TipoDescrizione << " [" << r.Descrizione
      << "] " << r.Id;
}

class AttachmentsTableTest : public StageTotalsTest {
 protected:
  void SetUp() override {
    StageTotalsTest::SetUp();
    CreateSoggettiTable(Folder.Path(), *Session, nullptr);
    CreateDocContabileTable(Folder.Path(), *Session);
    // ECOBONUS and BONUSFACCIATE as the check-list models have them; this
    // dossier has no SISMABONUS.
    for (const char* table : {"ECOBONUS", "BONUSFACCIATE"})
      Run(std::string("CREATE TABLE ") + table + " (IDUNICO AUTOINC, ETICHETTA VARCHAR(250), PRIMARY KEY (IDUNICO))");
  }

  // Fill runs between Append and Post, so it sets only the fields it cares about. The tests count
  // on row i getting key i: Rossi3 is expected under ID 3.
  void AddRows(const std::string& Table, int Count, const std::function<void(corvane::TDataSet&, int)>& Fill) {
    auto table = FixtureTable(Table);
    for (int i = 1; i <= Count; ++i) {
      table->Append();
      Fill(*table, i);
      table->Post();
    }
  }
  // The stream is a temporary, closed at the end of the statement, so the file is complete on disk
  // before the build runs.
  void Touch(const std::string& Name) { std::ofstream(Folder.Path() + "/" + Name) << "x"; }

  // Opens ALLEGATI anew at each call and keeps the table's own order, which is part of what the
  // tests compare.
  std::vector<AttachmentRow> Allegati() {
    auto table = FixtureTable("ALLEGATI");
    std::vector<AttachmentRow> rows;
    for (table->First(); !table->Eof(); table->Next()) {
      auto text = [&](const char* f) { return table->FieldByName(f)->AsString(); };
      rows.push_back({text("CAPITOLO"), table->FieldByName("PARAGRAFO")->AsInteger(), text("TIPO"),
                      text("TIPODESCRIZIONE"), text("DESCRIZIONE"), table->FieldByName("ID")->AsInteger()});
    }
    return rows;
  }

  // Five accounting documents: 1 to 4 of the first S.A.L., 5 of the final one.
  void AddAccountingDocuments() {
    AddRows("DOCCONTABILE", 5, [](corvane::TDataSet& t, int i) {
      // IDSAL 3 is worded "SAL finale" and 1 "SAL n. 1"; TIPO 1 is "Fattura" and 2 "Bonifico".
      // Document 5 thus becomes "SAL finale.  Bonifico num. 15".
      t.FieldByName("IDSAL")->SetAsInteger(i == 5 ? 3 : 1);
      t.FieldByName("TIPO")->SetAsInteger(i == 5 ? 2 : 1);
      t.FieldByName("NUMERO")->SetAsString(std::to_string(10 + i));
    });
  }
};

TEST_F(AttachmentsTableTest, OneChapterPerSourceWithAttachments) {
  AddRows("SOGGETTI", 3, [](corvane::TDataSet& t, int i) {
    t.FieldByName("COGNOME-RAGSOC")->SetAsString("Rossi" + std::to_string(i));
    t.FieldByName("NOME")->SetAsString("Anna");
  });
  AddRows("ECOBONUS", 12, [](corvane::TDataSet& t, int i) {
    t.FieldByName("ETICHETTA")->SetAsString("Voce " + std::to_string(i));
  });
  AddRows("BONUSFACCIATE", 2, [](corvane::TDataSet& t, int) { t.FieldByName("ETICHETTA")->SetAsString("Facciata"); });
  AddAccountingDocuments();
  // Four rows come from eight files. The two files of document 5 give one row, number 20 has no
  // document, $SMB$ has no table here, and the $BFC$ name carries 1 without the five digits of the
  // others, so BONUSFACCIATE takes no chapter.
  for (const char* name : {"$SOG$00003-ci.pdf", "$ECB$00012-foto.jpg", "$DOC$00002-f.pdf", "$DOC$00005-a.pdf",
                           "$DOC$00005-b.pdf", "$DOC$00020-x.pdf", "$SMB$00001-y.pdf", "$BFC$1-z.pdf"})
    Touch(name);

  BuildAttachmentsTable(*Doc);

  const std::vector<AttachmentRow> expected = {
      {"A", 1, "$SOG$", "Soggetti", "Rossi3 Anna", 3},
      {"B", 1, "$ECB$", "Check list Ecobonus", "Voce 12", 12},
      {"C", 1, "$DOC$", "Documentazione contabile", "SAL n. 1.  Fattura num. 12", 2},
      {"C", 2, "$DOC$", "Documentazione contabile", "SAL finale.  Bonifico num. 15", 5},
  };
  EXPECT_EQ(Allegati(), expected);
}

// With no files for the other sources, accounting documents move from chapter C to A: letters
// follow the sources present and are not fixed per source.
TEST_F(AttachmentsTableTest, OnlyAccountingDocumentsTakeChapterAAndARebuildStartsAfresh) {
  AddAccountingDocuments();
  Touch("$DOC$00001-a.pdf");
  Touch("$DOC$00004-b.pdf");
  BuildAttachmentsTable(*Doc);
  const std::vector<AttachmentRow> expected = {
      {"A", 1, "$DOC$", "Documentazione contabile", "SAL n. 1.  Fattura num. 11", 1},
      {"A", 2, "$DOC$", "Documentazione contabile", "SAL n. 1.  Fattura num. 14", 4},
  };
  EXPECT_EQ(Allegati(), expected);

  // The table is emptied, not appended to, and follows the files.
  ASSERT_TRUE(QFile::remove(QString::fromStdString(Folder.Path() + "/$DOC$00001-a.pdf")));
  // After the file of document 1 is gone, document 4 moves from paragraph 2 to 1, so paragraphs
  // are numbered anew at each build.
  BuildAttachmentsTable(*Doc);
  const std::vector<AttachmentRow> after = {
      {"A", 1, "$DOC$", "Documentazione contabile", "SAL n. 1.  Fattura num. 14", 4},
  };
  EXPECT_EQ(Allegati(), after);
}

TEST_F(AttachmentsTableTest, PendingEditsArePostedBeforeTheRowsAreRead) {
  AddAccountingDocuments();
  Touch("$DOC$00003-a.pdf");
  OpenWindowTable(*Doc->CorvaneTableDOCCONTABILE, "DOCCONTABILE", "");
  corvane::TCorvaneTable& docs = *Doc->CorvaneTableDOCCONTABILE;
  // Stops on the document whose file was created. The loop has no end-of-table test and relies on
  // row 3 being among the five just added.
  for (docs.First(); docs.FieldByName("IDUNICO")->AsInteger() != 3; docs.Next()) {}
  docs.Edit();
  // Left unposted on purpose: the stored number is still 13, so finding 99 in ALLEGATI means the
  // build posted the edit first.
  docs.FieldByName("NUMERO")->SetAsString("99");
  BuildAttachmentsTable(*Doc);
  EXPECT_EQ(docs.State(), corvane::dsBrowse);
  const std::vector<AttachmentRow> expected = {
      {"A", 1, "$DOC$", "Documentazione contabile", "SAL n. 1.  Fattura num. 99", 3},
  };
  EXPECT_EQ(Allegati(), expected);
}

}  // namespace
}  // namespace arv
