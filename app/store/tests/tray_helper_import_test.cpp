/*
 * Runs the tray helper import against an in-memory table and checks the rows, the questions asked
 * and the state left behind. A test first opens the table with the columns of its kind, then
 * writes an XML packet to the path that the import reads, and then imports and walks the rows. The
 * table, the fake services and the temporary folder belong to the fixture, so each test starts
 * without rows, dialogs or an exchange file. Later tests make the import fail half way and check
 * that the table is as it was before.
 */
#include "app/store/tray_helper_import.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/testing/fake_app_services.h"
#include "engine/dataset/dataset_messages.h"
#include "engine/storage/engine_error.h"
#include "app/store/tests/tray_tables_fixture.h"
#include "memory_dataset.h"

namespace arv {
namespace {

using corvane::TMemoryDataSet;
using Row = std::map<std::string, std::string>;

class TrayHelperImportTest : public testing::Test {
 protected:
  // Has to run before rows are added or imported. IDUNICO and ORDINE are integer columns, and the
  // names passed in become strings of 60 characters. The BeforePost hook numbers rows 1, 2, 3 and
  // so on, but only where IDUNICO is still Null. An id wrongly copied from a file would therefore
  // survive and be noticed.
  void Open(const std::vector<std::string>& Columns) {
    T.AddColumn("IDUNICO", corvane::ftAutoInc);
    T.AddColumn("ORDINE", corvane::ftInteger);
    for (const std::string& c : Columns) T.AddColumn(c, corvane::ftString, 60);
    T.BeforePost = [this](corvane::TDataSet* d) {
      if (d->FieldByName("IDUNICO")->IsNull()) d->FieldByName("IDUNICO")->SetAsInteger(++lastId_);
    };
    T.Open();
  }

  // WriteOnly truncates, so a second packet in the same test replaces the first. The file is
  // closed when f goes out of scope, which puts the bytes on disk before the import opens it.
  void Write(const std::string& Bytes) {
    QFile f(Path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bytes.data(), qint64(Bytes.size()));
  }

  // Fields declares the columns and Rows fills them, independently of each other, so a row may
  // leave out a declared field. Values go into the XML unescaped and must not contain quotes, "&"
  // or "<".
  void WritePacket(const std::vector<std::string>& Fields, const std::vector<Row>& Rows) {
    std::string xml = "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
    for (const std::string& f : Fields) xml += "<FIELD attrname=\"" + f + "\" fieldtype=\"string\" WIDTH=\"60\"/>";
    xml += "</FIELDS></METADATA><ROWDATA>";
    for (const Row& r : Rows) {
      xml += "<ROW";
      for (const auto& [k, v] : r) xml += " " + k + "=\"" + v + "\"";
      xml += "/>";
    }
    Write(xml + "</ROWDATA></DATAPACKET>");
  }

  bool Import(TrayImportKind Kind) { return ImportFromTrayHelperXml(S, Path(), T, Kind); }
  QString Path() const { return TrayExchangeFilePath(dir_.path()); }
  std::string Get(const char* Field) { return T.FieldByName(Field)->AsString(); }
  int Count() { return int(T.Rows.size()); }

  // Leaves IDUNICO to the BeforePost hook, while ORDINE is given by the caller so that a test can
  // tell whether an import changed it.
  void AddChartRow(const std::string& Role, int Ordine) {
    T.Append();
    T.FieldByName("QUALIFICA")->SetAsString(Role);
    T.FieldByName("ORDINE")->SetAsInteger(Ordine);
    T.Post();
  }

  // Removed together with its content after each test, so no exchange file of an earlier test can
  // be picked up.
  QTemporaryDir dir_;
  FakeAppServices S;
  TMemoryDataSet T;
  int lastId_ = 0;
};

TEST_F(TrayHelperImportTest, ExchangeFileLiesInTheTemporaryFolder) {
  EXPECT_EQ(TrayExchangeFilePath("/tmp/x"), QString("/tmp/x/ROZUDAVODI.XML"));
}

TEST_F(TrayHelperImportTest, SubjectNationalityAndCompanyFields) {
  Open(kSubjectColumns);
  // The first three records are persons and differ in nationality: missing, "italia" in lower
  // case, and a foreign country. The fourth is a company, whose address has to end up in other
  // columns.
  WritePacket(kSubjectFileFields,
              {{{"COGNOME", "Rossi"}, {"NOME", "Anna"}, {"TIPOLOGIA", "PERSONA FISICA"}, {"NCIVICO", "4"}},
               {{"COGNOME", "Bianchi"}, {"TIPOLOGIA", "PERSONA FISICA"}, {"NAZIONEDIRES", "italia"}},
               {{"COGNOME", "Weber"}, {"TIPOLOGIA", "PERSONA FISICA"}, {"NAZIONEDIRES", "Germania"}},
               {{"COGNOME", "Edil Srl"}, {"TIPOLOGIA", "SOCIETA"}, {"LDIRES", "Forli"}, {"NCIVICO", "9"},
                {"NAZIONEDIRES", "Italia"}, {"PARTITAIVA", "01234567890"}, {"CODFIS", "01234567890"}}});
  EXPECT_TRUE(Import(TrayImportKind::Subjects));
  ASSERT_EQ(Count(), 4);
  T.First();
  EXPECT_EQ(Get("COGNOME-RAGSOC"), "Rossi");
  EXPECT_EQ(Get("NATURA"), "PERSONA FISICA");
  EXPECT_EQ(Get("NCIVICODIRES"), "4");
  // A person without NAZIONEDIRES counts as Italian, and "italia" in the next row is turned into
  // "italiana" too. Other countries, such as "Germania", are copied as they are.
  EXPECT_EQ(Get("NAZIONEDIRES"), "italiana");
  T.Next();
  EXPECT_EQ(Get("NAZIONEDIRES"), "italiana");
  T.Next();
  EXPECT_EQ(Get("NAZIONEDIRES"), "Germania");
  T.Next();
  // For a SOCIETA the LDIRES, NCIVICO and NAZIONEDIRES values go to the SEDELEG columns. The
  // nation stays "Italia" here, without the change made for persons, and the columns filled for
  // persons stay empty.
  EXPECT_EQ(Get("LSEDELEG"), "Forli");
  EXPECT_EQ(Get("NCIVICOSEDELEG"), "9");
  EXPECT_EQ(Get("NAZIONESEDELEG"), "Italia");
  EXPECT_EQ(Get("PIVA"), "01234567890");
  EXPECT_EQ(Get("LDIRES"), "");
  EXPECT_EQ(Get("NAZIONEDIRES"), "");
  // Browse state shows that the last row was posted and none is left open for editing.
  EXPECT_EQ(T.State(), corvane::dsBrowse);
}

TEST_F(TrayHelperImportTest, SubjectOptionalGroupsOnlyWhenPresent) {
  Open(kSubjectColumns);
  std::vector<std::string> fields = kSubjectFileFields;
  WritePacket(fields, {{{"COGNOME", "Rossi"}, {"TIPOLOGIA", "PERSONA FISICA"}}});
  // This row has LEGALI filled before the import appends its own. If a value were carried over
  // from an earlier row, it would show up in the new one.
  T.Append();
  T.FieldByName("LEGALI")->SetAsString("old");
  T.Post();
  EXPECT_TRUE(Import(TrayImportKind::Subjects));
  T.Last();
  EXPECT_TRUE(T.FieldByName("LEGALI")->IsNull());

  // Now the packet declares the optional fields. NUMDOC and DATADOC are declared but given no
  // value in the record, which must not stop the import. Several values land under other names,
  // for example RILASCIATARIODOC in AUTDOCCCF and VALIDITADOC in DATASCADENZACCF.
  for (const char* f : {"LEGALI", "TIPODOC", "NUMDOC", "RILASCIATARIODOC", "DATADOC", "VALIDITADOC"})
    fields.push_back(f);
  WritePacket(fields, {{{"COGNOME", "Verdi"}, {"TIPOLOGIA", "PERSONA FISICA"}, {"LEGALI", "Mario"},
                        {"TIPODOC", "CI"}, {"RILASCIATARIODOC", "Comune"}, {"VALIDITADOC", "2030"}}});
  EXPECT_TRUE(Import(TrayImportKind::Subjects));
  T.Last();
  EXPECT_EQ(Get("LEGALI"), "Mario");
  EXPECT_EQ(Get("TIPODOCCCF"), "CI");
  EXPECT_EQ(Get("AUTDOCCCF"), "Comune");
  EXPECT_EQ(Get("DATASCADENZACCF"), "2030");
}

TEST_F(TrayHelperImportTest, ProfessionalKeepsTheLastRecord) {
  Open(kProfessionalColumns);
  T.Append();
  T.FieldByName("COGNOME-RAGSOC")->SetAsString("Old");
  T.Post();
  const std::vector<std::string>& fields = kProfessionalFileFields;
  // Two records and one existing row must end as a single row holding the second record. FAX
  // stands only in the first record, so finding it Null at the end proves that nothing of "Primo"
  // is mixed into "Secondo".
  WritePacket(fields, {{{"COGNOME", "Primo"}, {"SITO", "a.it"}, {"FAX", "1"}},
                       {{"COGNOME", "Secondo"}, {"SITO", "b.it"}, {"PROFESSIO", "Ingegnere"}, {"LSEDE", "Bari"}}});
  EXPECT_TRUE(Import(TrayImportKind::Professional));
  ASSERT_EQ(Count(), 1);
  EXPECT_EQ(Get("COGNOME-RAGSOC"), "Secondo");
  EXPECT_EQ(Get("SITOWEB"), "b.it");
  EXPECT_EQ(Get("TITOLOPROFESSIONALE"), "Ingegnere");
  EXPECT_EQ(Get("LSEDELEG"), "Bari");
  EXPECT_TRUE(T.FieldByName("FAX")->IsNull());  // absent attribute: Null
}

TEST_F(TrayHelperImportTest, ChartMemberAppendsOnEmptyChart) {
  Open(kChartColumns);
  WritePacket({"COGNOME", "NOME", "QUALIFICA", "EMAIL", "IDUNICO"},
              {{{"COGNOME", "Neri"}, {"NOME", "Luca"}, {"QUALIFICA", "Direttore lavori"}, {"EMAIL", "l@n.it"},
                {"IDUNICO", "77"}}});
  EXPECT_TRUE(Import(TrayImportKind::ChartMember));
  // With no row in the chart there is nothing to overwrite, so the import appends without a
  // question. NOMINATIVO is put together from COGNOME, a blank and NOME, and the first row gets
  // ORDINE 1.
  EXPECT_TRUE(S.Dialogs().empty());
  ASSERT_EQ(Count(), 1);
  EXPECT_EQ(Get("NOMINATIVO"), "Neri Luca");
  EXPECT_EQ(Get("EMAIL"), "l@n.it");
  EXPECT_EQ(T.FieldByName("IDUNICO")->AsInteger(), 1);  // the file's IDUNICO is not copied
  EXPECT_EQ(T.FieldByName("ORDINE")->AsInteger(), 1);
}

TEST_F(TrayHelperImportTest, ChartMemberAsksBeforeOverwriting) {
  Open(kChartColumns);
  AddChartRow("Progettista", 5);
  WritePacket({"COGNOME", "NOME", "QUALIFICA"}, {{{"COGNOME", "Neri"}, {"NOME", "Luca"}, {"QUALIFICA", "X"}}});
  // The order of the answers matters. No comes first and must leave NOMINATIVO empty; after a Yes
  // the name would already be there. Import returns true for both answers, so for this kind the
  // result doesn't tell whether the row was overwritten.
  for (ModalResult answer : {ModalResult::No, ModalResult::Yes}) {
    // Forgets the question of the previous round, so exactly one dialog is expected each time.
    S.ClearCalls();
    S.QueueAnswer(answer);
    EXPECT_TRUE(Import(TrayImportKind::ChartMember));
    ASSERT_EQ(S.Dialogs().size(), 1u);
    EXPECT_EQ(S.Dialogs()[0].Text, QString("Sovrascrivere i dati del \"Progettista\" con il professionista selezionato?"));
    EXPECT_EQ(S.Dialogs()[0].DefaultButton, MsgDlgBtn::No);
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(Get("NOMINATIVO"), answer == ModalResult::No ? "" : "Neri Luca");
    // Overwriting replaces the person but keeps the place of the row in the chart.
    EXPECT_EQ(T.FieldByName("ORDINE")->AsInteger(), 5);
  }
}

TEST_F(TrayHelperImportTest, WholeChartMergesByRole) {
  Open(kChartColumns);
  AddChartRow("Progettista", 9);
  AddChartRow("Collaudatore", 3);
  WritePacket({"COGNOME", "NOME", "QUALIFICA", "NOMINATIVO"},
              {{{"COGNOME", "Neri"}, {"QUALIFICA", "Collaudatore"}, {"NOMINATIVO", "Neri L."}},
               {{"COGNOME", "Gialli"}, {"QUALIFICA", "Geologo"}, {"NOMINATIVO", "Gialli P."}}});
  // Refusing the whole chart returns false, unlike refusing a single member, and leaves both rows
  // alone.
  S.QueueAnswer(ModalResult::No);
  EXPECT_FALSE(Import(TrayImportKind::WholeChart));
  EXPECT_EQ(Count(), 2);
  ASSERT_EQ(S.Dialogs().size(), 1u);
  EXPECT_EQ(S.Dialogs()[0].Text, QString("Sovrascrivere i dati dell'organigramma con i dati della pratica selezionata?"));

  S.QueueAnswer(ModalResult::Yes);
  EXPECT_TRUE(Import(TrayImportKind::WholeChart));
  ASSERT_EQ(Count(), 3);
  // Rows are collected by role, so the checks don't depend on the order in which the merge leaves
  // them.
  std::map<std::string, std::pair<std::string, int>> byRole;
  int maxOrder = 0;
  for (T.First(); !T.Eof(); T.Next()) {
    byRole[Get("QUALIFICA")] = {Get("NOMINATIVO"), T.FieldByName("ORDINE")->AsInteger()};
    maxOrder = std::max(maxOrder, T.FieldByName("ORDINE")->AsInteger());
  }
  // A role found in both places takes the name from the file and keeps its own ORDINE, here 3.
  // "Progettista" is missing from the file and stays with 9, and "Geologo" is new and is appended,
  // which makes three rows. NOMINATIVO comes from the file as it stands and is not built from
  // COGNOME and NOME.
  EXPECT_EQ(byRole["Collaudatore"], std::make_pair(std::string("Neri L."), 3));
  EXPECT_EQ(byRole["Progettista"].second, 9);
  EXPECT_EQ(byRole["Geologo"].first, "Gialli P.");
  EXPECT_GT(byRole["Geologo"].second, 0);
}

TEST_F(TrayHelperImportTest, MissingOrEmptyFileImportsNothing) {
  Open(kSubjectColumns);
  // Nothing has been written yet. A missing file is an ordinary outcome that gives false, not an
  // exception, and so is the packet without rows that follows.
  EXPECT_FALSE(Import(TrayImportKind::Subjects));
  WritePacket(kSubjectFileFields, {});
  EXPECT_FALSE(Import(TrayImportKind::Subjects));
  EXPECT_EQ(Count(), 0);
  EXPECT_TRUE(S.Dialogs().empty());
  // Busy calls have to balance on the early exits too, or the application would go on showing
  // itself as busy.
  EXPECT_EQ(S.BusyDepth(), 0);
}

TEST_F(TrayHelperImportTest, BadFileLeavesTheTableUnchanged) {
  Open(kSubjectColumns);
  T.Append();
  T.FieldByName("COGNOME-RAGSOC")->SetAsString("Existing");
  T.Post();
  std::vector<std::string> noCodFis = kSubjectFileFields;
  std::erase(noCodFis, "CODFIS");
  // One way to spoil the file, with a part of the error text expected for it. Inside the lambdas,
  // Write means the fixture's method, not this member.
  struct Case {
    const char* Name;
    std::function<void()> Write;
    const char* Message;
  };
  const Row person = {{"COGNOME", "Rossi"}, {"TIPOLOGIA", "PERSONA FISICA"}};
  const std::vector<Case> cases = {
      {"no CODFIS", [&] { WritePacket(noCodFis, {person, person}); }, "Field 'CODFIS' not found"},
      {"cut off", [&] { Write("<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"COGNOME\" fieldtype=\"str"); },
       "line 1, column"},
  };
  for (const Case& c : cases) {
    c.Write();
    // The try block is used because the message has to be checked as well as the type. ADD_FAILURE
    // is reached only if the import returns normally.
    try {
      Import(TrayImportKind::Subjects);
      ADD_FAILURE() << c.Name;
    } catch (const corvane::EDatabaseError& e) {
      // Only a part of the text is compared, which leaves the exact column of the syntax error
      // open.
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << c.Name << ": " << e.what();
    }
    // Just the "Existing" row may remain after each case. The cases share one table, so a leftover
    // of the first would also upset the second.
    EXPECT_EQ(Count(), 1) << c.Name;
    EXPECT_EQ(T.State(), corvane::dsBrowse) << c.Name;
    EXPECT_EQ(S.BusyDepth(), 0) << c.Name;
  }
}

TEST_F(TrayHelperImportTest, FailedPostRemovesTheRowsAppended) {
  Open(kSubjectColumns);
  WritePacket(kSubjectFileFields, {{{"COGNOME", "Uno"}, {"TIPOLOGIA", "PERSONA FISICA"}},
                                   {{"COGNOME", "Due"}, {"TIPOLOGIA", "PERSONA FISICA"}}});
  // The fixture's hook is kept and called from the new one, since rows still need their ids. "Uno"
  // is posted normally and "Due" fails, so the import must also take back a row that was already
  // stored.
  auto idPost = T.BeforePost;
  T.BeforePost = [&](corvane::TDataSet* d) {
    if (d->FieldByName("COGNOME-RAGSOC")->AsString() == "Due") corvane::DatabaseError("Key violation");
    idPost(d);
  };
  EXPECT_THROW(Import(TrayImportKind::Subjects), corvane::EDatabaseError);
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(T.State(), corvane::dsBrowse);
}

TEST_F(TrayHelperImportTest, RegisterAppendsEveryRecordAndUndoesThemAllOnAFailedPost) {
  Open(kProfessionalColumns);
  T.Append();  // a professional already there
  T.FieldByName("COGNOME-RAGSOC")->SetAsString("Zero");
  T.Post();
  WritePacket(kProfessionalFileFields, {{{"COGNOME", "Uno"}, {"SITO", "uno.it"}}, {{"COGNOME", "Due"}, {"NCIVICO", "3"}}});
  // The packet has the same fields as for Professional, but here every record gets a row of its
  // own and the existing one stays: 1 + 2 = 3.
  EXPECT_TRUE(Import(TrayImportKind::Register));
  ASSERT_EQ(Count(), 3);
  T.Last();
  EXPECT_EQ(Get("COGNOME-RAGSOC"), "Due");
  EXPECT_EQ(Get("NCIVICODIRES"), "3");
  T.Prior();
  EXPECT_EQ(Get("SITOWEB"), "uno.it");

  auto idPost = T.BeforePost;
  T.BeforePost = [&](corvane::TDataSet* d) {
    if (d->FieldByName("COGNOME-RAGSOC")->AsString() == "Due") corvane::DatabaseError("Key violation");
    idPost(d);
  };
  // The same file is imported a second time. "Uno" goes in again before "Due" fails, and only this
  // new "Uno" may be removed. The three rows from before, which include an older "Uno", have to
  // stay.
  EXPECT_THROW(Import(TrayImportKind::Register), corvane::EDatabaseError);
  EXPECT_EQ(Count(), 3);
  EXPECT_EQ(T.State(), corvane::dsBrowse);
}

}  // namespace
}  // namespace arv
