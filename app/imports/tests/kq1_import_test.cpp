// The import of transfer and due-diligence documents: the three choices for
// the subjects, the building data from the first DATI record, the units
// rule, the progress steps, and damaged or hostile archives that change
// nothing of the dossier and leave nothing in TempPath.
#include <gtest/gtest.h>

#include <QFile>

#include "app/imports/kq1_import_logic.h"
#include "engine/dataset/dataset_messages.h"
#include "kq_import_fixture.h"

namespace arv {
namespace {

// File order, key order and index order all differ. The file has ALFA, ZETA, BETA; the keys would
// give ZETA (3), BETA (5), ALFA (7); the copy is expected as BETA, ZETA, ALFA, with TIPO 1 before
// TIPO 2 and names sorted within the type. A copy in any other order is therefore noticed.
const std::vector<PacketRow> kDocumentSubjects = {
    {{"TIPO", "2"}, {"COGNOME-RAGSOC", "ALFA COSTRUZIONI SRL"}, {"IDUNICO", "7"}},
    {{"TIPO", "1"}, {"COGNOME-RAGSOC", "ZETA"}, {"NOME", "PIERO"}, {"IDUNICO", "3"}},
    {{"TIPO", "1"}, {"COGNOME-RAGSOC", "BETA"}, {"NOME", "LUCIA"}, {"IDUNICO", "5"}},
};

// For a count of 3 the rows are ORDINE 3, 2, 1 with keys 103, 102, 101 and sheets 13, 12, 11, so
// each field of a copied unit tells which row it came from.
std::vector<PacketRow> DocumentUnits(int Count) {
  std::vector<PacketRow> rows;
  // Written in reverse, so that the index order (ORDINE) differs from the file's.
  for (int i = Count; i >= 1; --i)
    rows.push_back({{"ORDINE", std::to_string(i)}, {"IDUNICO", std::to_string(100 + i)},
                    {"DESCRIZIONE", "Documento " + std::to_string(i)}, {"FOGLIO", std::to_string(10 + i)}});
  return rows;
}

class Kq1ImportTest : public KqImportTest {
 protected:
  // Packs the three packets under the entry names the import looks for; the same names are
  // expected in its error messages.
  QString Document(const std::string& Subjects, const std::string& Units, const std::string& Dati) {
    return Archive("Rogito.KQ1", {{"DATI.XML", Dati}, {"SOGGETTI.XML", Subjects}, {"IMMOBILI.XML", Units}});
  }
  // The second DATI record, PISA, is there to be ignored, and the additional field CAMPOESTRANEO
  // must not stop the import.
  QString PlainDocument(int Units = 2) {
    return Document(SubjectsPacket(kDocumentSubjects), UnitsPacket(DocumentUnits(Units)),
                    DatiPacket({{{"COMUNE", "LUCCA"}, {"PROVINCIA", "LU"}, {"CAMPOESTRANEO", "x"}},
                                {{"COMUNE", "PISA"}, {"PROVINCIA", "PI"}}}));
  }
  // The two choices are set on the logic object before Import() runs. When the import raises, the
  // exception leaves this method before lResult is checked, and the failure tests catch it with
  // RaisedMessage.
  void Run(const QString& File, CopyChoice Soggetti, CopyChoice Immobili) {
    Kq1ImportLogic logic(Context, Services, *doc, File);
    logic.Soggetti = Soggetti;
    logic.Immobili = Immobili;
    logic.Import();
    EXPECT_TRUE(logic.lResult);
  }
};

struct SubjectsCase {
  CopyChoice Choice;
  QStringList ByKey;  // the dossier's subjects in the order they were added
};

class Kq1SubjectsTest : public Kq1ImportTest, public ::testing::WithParamInterface<SubjectsCase> {};

TEST_P(Kq1SubjectsTest, TheChoiceReplacesAppendsOrLeavesTheSubjectsTakenInIndexOrder) {
  // A subject already in the dossier tells the choices apart: Overwrite removes ROSSI, Append
  // keeps it ahead of the copies, and Skip leaves it alone.
  AddSubject("ROSSI", "MARIO");
  Run(PlainDocument(), GetParam().Choice, CopyChoice::Skip);
  EXPECT_EQ(SubjectsByKey(), GetParam().ByKey);
  EXPECT_TRUE(TempPathClean());
}

INSTANTIATE_TEST_SUITE_P(
    Choices, Kq1SubjectsTest,
    ::testing::Values(SubjectsCase{CopyChoice::Overwrite, {"BETA", "ZETA", "ALFA COSTRUZIONI SRL"}},
                      SubjectsCase{CopyChoice::Append, {"ROSSI", "BETA", "ZETA", "ALFA COSTRUZIONI SRL"}},
                      SubjectsCase{CopyChoice::Skip, {"ROSSI"}}));

TEST_F(Kq1ImportTest, TypedPacketValuesArriveInTheDossiersFields) {
  const std::string note(700, 'n');
  // The length of 700 is meant to exceed what a string field holds, so a value cut on its way
  // through the import would not match.
  const std::string subjects = packets::DataPacketXml(
      {{"TIPO", "i4"}, {"COGNOME-RAGSOC", "string"}, {"NOME", "string"}, {"IDUNICO", "i4"},
       {"DATADOCCCF", "date"}, {"COMMITTENTE", "boolean"}, {"NOTE", "string"}, {"LEGALI", "bin.hex"}},
      {{{"TIPO", "1"}, {"COGNOME-RAGSOC", "VERDI"}, {"IDUNICO", "1"}, {"DATADOCCCF", "20210304"},
        {"COMMITTENTE", "TRUE"}, {"NOTE", note}, {"LEGALI", "Avv. Neri"}}});
  Run(Document(subjects, UnitsPacket({}), DatiPacket({})), CopyChoice::Overwrite, CopyChoice::Skip);
  Subjects().First();
  // The value counts days from 30/12/1899: 1 March 2021 is 44256, so the packet's 20210304 gives
  // 44259, with no fraction because there is no time of day.
  EXPECT_EQ(Subjects().FieldByName("DATADOCCCF")->AsDateTime(), 44259.0);  // 04/03/2021
  EXPECT_TRUE(Subjects().FieldByName("COMMITTENTE")->AsBoolean());
  // A text longer than a string field holds comes through whole.
  EXPECT_EQ(Subjects().FieldByName("NOTE")->AsString(), note);
  EXPECT_EQ(Subjects().FieldByName("LEGALI")->AsString(), "Avv. Neri");
}

TEST_F(Kq1ImportTest, TheBuildingTakesTheFirstDatiRecordByNameAndTheProgressStepsThree) {
  Run(PlainDocument(), CopyChoice::Skip, CopyChoice::Overwrite);
  EXPECT_EQ(Column(Dati(), "COMUNE"), QStringList{"LUCCA"});
  EXPECT_EQ(Column(Dati(), "PROVINCIA"), QStringList{"LU"});
  // M is the bar's maximum and P its position: a maximum of 3, one step for each of the three
  // packets' worth of work, and a return to 0 before the bar is hidden.
  EXPECT_EQ(bar.AfterLastMaximum(), (QStringList{"M3", "P0", "P1", "P2", "P3", "P0"}));
  EXPECT_FALSE(bar.Visible);
  EXPECT_EQ(Messages(), QStringList{"Operazione completata."});
  EXPECT_TRUE(TempPathClean());
}

TEST_F(Kq1ImportTest, SkippingTheBuildingLeavesDatiAndUnits) {
  AddUnits(1);
  Run(PlainDocument(), CopyChoice::Overwrite, CopyChoice::Skip);
  // Column writes a blank field as "-", so COMUNE was not filled although the document has LUCCA.
  // The Immobili choice governs the building data and the units together.
  EXPECT_EQ(Column(Dati(), "COMUNE"), QStringList{"-"});
  EXPECT_EQ(Column(Units(), "DESCRIZIONE"), QStringList{"Esistente 1"});
}

// The name becomes part of the test's name, so it must be unique and made of letters and digits
// only. Existing is the number of units put in the dossier before the import, Incoming the number
// in the document.
struct UnitsRuleCase {
  const char* Name;
  int Tipologia, Existing, Incoming;
  CopyChoice Choice;
  QStringList Descriptions;  // the dossier's units afterwards, in ORDINE order
};

class Kq1UnitsRuleTest : public Kq1ImportTest, public ::testing::WithParamInterface<UnitsRuleCase> {};

// Types 2 and 3 hold a single unit, which keeps the document's description. Types 1 and 4 take
// every incoming unit and give it a numbered description that continues from the units already
// present.
TEST_P(Kq1UnitsRuleTest, UnitsJoinByTheBuildingType) {
  const UnitsRuleCase& c = GetParam();
  // The building type and the existing units must be in place before the import, because the
  // outcome depends on both.
  SetTipologia(c.Tipologia);
  AddUnits(c.Existing);
  Run(PlainDocument(c.Incoming), CopyChoice::Skip, c.Choice);
  EXPECT_EQ(Column(Units(), "DESCRIZIONE"), c.Descriptions);
  // Every unit taken is heated and ordered by its key.
  for (Units().First(); !Units().Eof(); Units().Next()) {
    // Units that were there before are skipped, since the two checks below hold only for imported
    // ones.
    if (QString::fromStdString(Units().FieldByName("DESCRIZIONE")->AsString()).startsWith(u"Esistente")) continue;
    EXPECT_TRUE(Units().FieldByName("RISCALDATA")->AsBoolean());
    EXPECT_EQ(Units().FieldByName("ORDINE")->AsLargeInt(), Units().FieldByName("IDUNICO")->AsLargeInt());
  }
}

// Numbering starts at the units left plus one: 4 existing and 2 appended give n. 5 and n. 6, while
// Overwrite empties the table first and starts from n. 1. For a single-unit type, Append onto one
// unit takes none, whereas Overwrite makes room for the first.
INSTANTIATE_TEST_SUITE_P(
    Cases, Kq1UnitsRuleTest,
    ::testing::Values(
        UnitsRuleCase{"SingleUnitEmptyTakesOnlyTheFirst", 2, 0, 3, CopyChoice::Overwrite, {"Documento 1"}},
        UnitsRuleCase{"SingleUnitWithOneTakesNone", 3, 1, 2, CopyChoice::Append, {"Esistente 1"}},
        UnitsRuleCase{"SingleUnitOverwriteEmptiesFirst", 2, 1, 3, CopyChoice::Overwrite, {"Documento 1"}},
        UnitsRuleCase{"CondominiumAppendsNumbered",
                      1,
                      4,
                      2,
                      CopyChoice::Append,
                      {"Esistente 1", "Esistente 2", "Esistente 3", "Esistente 4", "Unità immobiliare n. 5",
                       "Unità immobiliare n. 6"}},
        UnitsRuleCase{"TypeFourCountsTheUnitsBefore",
                      4,
                      3,
                      2,
                      CopyChoice::Append,
                      {"Esistente 1", "Esistente 2", "Esistente 3", "Unità immobiliare n. 4",
                       "Unità immobiliare n. 5"}},
        UnitsRuleCase{"CondominiumOverwriteNumbersFromOne",
                      1,
                      2,
                      2,
                      CopyChoice::Overwrite,
                      {"Unità immobiliare n. 1", "Unità immobiliare n. 2"}}),
    [](const ::testing::TestParamInfo<UnitsRuleCase>& Info) { return std::string(Info.param.Name); });

TEST_F(Kq1ImportTest, TheUnitsComeInTheirIndexOrderWithTheirOwnFields) {
  SetTipologia(2);
  Run(PlainDocument(3), CopyChoice::Skip, CopyChoice::Overwrite);
  // The packet lists ORDINE 3, 2, 1: the first by index order is ORDINE 1.
  EXPECT_EQ(Column(Units(), "FOGLIO"), QStringList{"11"});
}

TEST_F(Kq1ImportTest, TheUnitsBeneficiariesMoveToTheCopiedSubjectsOrGo) {
  // The document's unit names its subjects 3 (ZETA) and 5 (BETA), and 8,
  // which it does not hold.
  const std::string units = UnitsPacket({{{"ORDINE", "1"}, {"IDUNICO", "1"}, {"DESCRIZIONE", "Villa"},
                                          {"IDSOGGETTIBENEFICIARI", "3<60>;5<40>;8"},
                                          {"SOGGETTIBENEFICIARITESTO", "testo del documento"}}});
  // The subjects travel in the same document, because the unit's references can only be translated
  // while the subjects are being copied.
  const QString file = Document(SubjectsPacket(kDocumentSubjects), units, DatiPacket({}));
  SetTipologia(2);
  AddSubject("ROSSI", "MARIO");
  Run(file, CopyChoice::Append, CopyChoice::Overwrite);
  // ROSSI keeps the first key; the three copies follow in index order.
  Subjects().First();
  // ROSSI was added first and so has the lowest key. The loop searches for it because the table's
  // row order need not follow the keys.
  const int64_t first = [this] {
    int64_t low = INT64_MAX;
    for (Subjects().First(); !Subjects().Eof(); Subjects().Next())
      low = std::min(low, Subjects().FieldByName("IDUNICO")->AsLargeInt());
    return low;
  }();
  const QString beta = QString::number(first + 1), zeta = QString::number(first + 2);
  // The document's keys 3 and 5 become the new keys of ZETA and BETA. The order and the shares in
  // angle brackets are kept, and the unknown 8 is dropped.
  EXPECT_EQ(Column(Units(), "IDSOGGETTIBENEFICIARI"), QStringList{zeta + "<60>;" + beta + "<40>"});
  // The text is built anew from the subjects copied, so the document's own "testo del documento"
  // must not survive.
  EXPECT_EQ(Column(Units(), "SOGGETTIBENEFICIARITESTO"), QStringList{"ZETA PIERO (); BETA LUCIA ()"});

  // Without the subjects the unit keeps no beneficiaries.
  Run(file, CopyChoice::Skip, CopyChoice::Overwrite);
  // The copies from the first run are still in the dossier, yet the references are cleared: they
  // are translated only through subjects copied in the same run.
  EXPECT_EQ(Column(Units(), "IDSOGGETTIBENEFICIARI"), QStringList{"-"});
  EXPECT_EQ(Column(Units(), "SOGGETTIBENEFICIARITESTO"), QStringList{"-"});
}

TEST_F(Kq1ImportTest, ASubjectsPacketCutMidRowNamesTheFileAndChangesNothing) {
  AddSubject("ROSSI", "MARIO");
  AddUnits(2);
  std::string cut = SubjectsPacket(kDocumentSubjects);
  // Keeps the packet up to "ZE", so the first row is complete and the second breaks off inside a
  // value. The units and DATI packets are sound, which leaves this cut as the only cause of
  // failure.
  cut.resize(cut.find("ZETA") + 2);
  const QString file = Document(cut, UnitsPacket(DocumentUnits(2)), DatiPacket({{{"COMUNE", "LUCCA"}}}));
  const std::string message = RaisedMessage([&] { Run(file, CopyChoice::Overwrite, CopyChoice::Overwrite); });
  // The message must lead the user to the spot: the entry's name, then the line and column where
  // reading stopped.
  EXPECT_NE(message.find("SOGGETTI.XML"), std::string::npos) << message;
  EXPECT_NE(message.find("line"), std::string::npos) << message;
  EXPECT_NE(message.find("column"), std::string::npos) << message;
  // Overwrite was asked for both parts, so finding the old rows intact shows that the packets are
  // read before anything is deleted.
  EXPECT_EQ(SubjectsByKey(), QStringList{"ROSSI"});
  EXPECT_EQ(Column(Units(), "DESCRIZIONE"), (QStringList{"Esistente 1", "Esistente 2"}));
  EXPECT_EQ(Column(Dati(), "COMUNE"), QStringList{"-"});
  EXPECT_EQ(Messages(), QStringList());
  EXPECT_TRUE(TempPathClean());
  // The progress bar must be hidden on the failure path too, not only after a completed import.
  EXPECT_FALSE(bar.Visible);
}

TEST_F(Kq1ImportTest, BrokenPacketsRaiseBeforeAnythingIsDeleted) {
  // Expected is a piece of the message, not the whole of it: mostly the name of the entry at
  // fault.
  struct Case {
    const char* Name;
    std::string Units;
    const char* Expected;
  };
  // Each case spoils only the units packet: a key field under another name, two rows with the same
  // key, text in an integer field, markup that is no packet, names equal but for their case
  // (ORDINE and ordine), and a field name of 300 characters.
  const std::vector<Case> cases = {
      {"units without ORDINE", UnitsPacket(DocumentUnits(2), "NUMERO"), "Field 'ORDINE' not found"},
      {"duplicate unit keys",
       UnitsPacket({{{"ORDINE", "1"}, {"IDUNICO", "4"}}, {{"ORDINE", "1"}, {"IDUNICO", "4"}}}),
       "IMMOBILI.XML"},
      {"a value its type cannot hold", UnitsPacket({{{"ORDINE", "primo"}, {"IDUNICO", "4"}}}), "IMMOBILI.XML"},
      {"not a packet", "<html/>", "IMMOBILI.XML"},
      {"two fields of one name",
       packets::DataPacketXml({{"ORDINE", "i4"}, {"IDUNICO", "i4"}, {"ordine", "string"}}, {}), "IMMOBILI.XML"},
      {"a field name the engine cannot hold",
       packets::DataPacketXml({{"ORDINE", "i4"}, {"IDUNICO", "i4"}, {std::string(300, 'X'), "string"}},
                              {{{"ORDINE", "1"}, {"IDUNICO", "1"}, {std::string(300, 'X'), "lungo"}}}),
       "IMMOBILI.XML"},
  };
  // The dossier is filled once for all the cases. This works because no case may change it, so
  // each one finds the same rows as the one before.
  AddSubject("ROSSI", "MARIO");
  AddUnits(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The subjects and DATI packets are valid here, so the unchanged subjects show that the units
    // are checked before the subjects are replaced.
    const QString file = Document(SubjectsPacket(kDocumentSubjects), c.Units, DatiPacket({{{"COMUNE", "LUCCA"}}}));
    const std::string message = RaisedMessage([&] { Run(file, CopyChoice::Overwrite, CopyChoice::Overwrite); });
    EXPECT_NE(message.find(c.Expected), std::string::npos) << message;
    EXPECT_EQ(SubjectsByKey(), QStringList{"ROSSI"});
    EXPECT_EQ(Column(Units(), "DESCRIZIONE"), QStringList{"Esistente 1"});
    EXPECT_EQ(Column(Dati(), "COMUNE"), QStringList{"-"});
    EXPECT_TRUE(TempPathClean());
  }
}

TEST_F(Kq1ImportTest, AnEntryReachingOutsideTheArchiveWritesNothingThere) {
  AddSubject("ROSSI", "MARIO");
  const QString file = Archive("Fuga.KQ1", {{"../DATI.XML", DatiPacket({{{"COMUNE", "LUCCA"}}})},
                                            {"SOGGETTI.XML", SubjectsPacket(kDocumentSubjects)},
                                            {"IMMOBILI.XML", UnitsPacket(DocumentUnits(1))}});
  const std::string message = RaisedMessage([&] { Run(file, CopyChoice::Overwrite, CopyChoice::Overwrite); });
  // The entry is not accepted as DATI.XML in spite of its name, so the message has to mention that
  // file.
  EXPECT_NE(message.find("DATI.XML"), std::string::npos) << message;
  // Checks the place the entry's relative path would lead to, one folder above TempPath, and then
  // the root of the test's own folders.
  EXPECT_FALSE(QFile::exists(Context.TempPath + QStringLiteral("/../DATI.XML")));
  EXPECT_FALSE(QFile::exists(QString::fromStdString(Root / "DATI.XML")));
  EXPECT_EQ(SubjectsByKey(), QStringList{"ROSSI"});
  EXPECT_TRUE(TempPathClean());
}

TEST_F(Kq1ImportTest, AMissingDocumentRaisesAndLeavesNothing) {
  const QString missing = QString::fromStdString(Root / "assente.KQ1");
  const std::string message = RaisedMessage([&] { Run(missing, CopyChoice::Overwrite, CopyChoice::Overwrite); });
  // Only the presence of a message is checked, not its wording.
  EXPECT_FALSE(message.empty());
  EXPECT_TRUE(TempPathClean());
}

}  // namespace
}  // namespace arv
