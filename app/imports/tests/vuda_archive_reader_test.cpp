// The ".VUDAX" reader over real zips of real tables: SOGGETTI and IMMOBILI
// written by this engine and, for the upgrade, in older file formats; the
// mapping of their fields, and a TempPath left as it was after good,
// damaged and hostile archives.
#include "app/imports/vuda_archive_reader.h"

#include <gtest/gtest.h>

#include <QDir>

#include "app/imports/vuda_import_logic.h"
#include "app/store/dossier_archive.h"
#include "engine/dataset/dataset_errors.h"
#include "engine/storage/field_definition.h"
#include "tests/fixtures/old_table_writer.h"
#include "vuda_fixture.h"
#include "zip_test_files.h"

namespace arv {
namespace {

using namespace corvane;
using testing_zip::BuildZip;
using testing_zip::ReadBytes;
using testing_zip::TreeOf;
using testing_zip::WriteBytes;
using testing_zip::ZipEntry;

// One source record of SOGGETTI. The codes are written as they stand here, and the expected rows
// of the mapping test are their translation.
struct SourceSubject {
  int Stato;
  int Tipo;
  const char* Cognome;
  const char* Sesso;
  int CalcCod;
  const char* NCivico;
  const char* Cap;
};

struct SourceProperty {
  const char* Catasto;
  double Consistenza;  // 0: NULL
  const char* Ettari;
  const char* Categoria;
  const char* Numero;
  const char* Subalterno;
  // The amount in hundredths: 98705 is expected as 987.05.
  int64_t RenditaCents;
};

// The order matters, because the reader numbers the subjects as it meets them. The fourth record,
// with STATO 2, is not taken over, so five records give four subjects.
const std::vector<SourceSubject> kSubjects = {
    {0, 1, "D'ANDREA", "1", 1, "12/B", "47521"}, {1, 2, "ROSSI", "2", 0, "3", "40100"},
    {0, 2, "VERDI", "2", 0, "", ""},             {2, 1, "ASSENTE", "1", 0, "", ""},
    {1, 3, "BANCA SPA", "", 0, "1", "20100"},
};

// Each record tries another way to a size text: hectares, a plain number, the categories A, B, C
// and D, and a missing size. Their order gives the IDNOTA values 1 to 7 by which the expected rows
// tell them apart.
const std::vector<SourceProperty> kProperties = {
    {"CT", 0, "2.10.05", "", "101", "", 1234},   {"TT", 350, "9.99.99", "", "102", "", 0},
    {"CF", 6, "", "A/3", "345", "3", 98705},     {"CF", 1200, "", "B/1", "346", "1", 0},
    {"CF", 14, "", "C/2", "347", "2", 5000},     {"CF", 80, "", "D/1", "348", "", 0},
    {"CF", 0, "", "A/2", "349", "4", 0},
};

// Each of these fields is filled with its own name and an "x", so a value taken from LDIRES
// instead of LDINAS would show in the result.
const char* const kSubjectTexts[] = {"NOME", "LDINAS", "PDINAS", "CODFIS", "LDIRES", "PDIRES", "IDIRES"};

// The sibling program's tables written by this engine into Folder.
void WriteCurrentTables(const std::string& Folder) {
  TCorvaneTable s(nullptr);
  s.SetDatabaseName(Folder);
  s.SetTableName("SOGGETTI");
  // The field definitions must be complete before CreateTable, which builds the file from them.
  TCorvaneFieldDefs& f = s.FieldDefs();
  for (const char* name : {"STATO", "TIPOSOGGETTO", "IDUNICO"}) f.Add(name, ftInteger);
  f.Add("COGNOME", ftString, 40);
  for (const char* name : kSubjectTexts) f.Add(name, ftString, 40);
  f.Add("DDINAS", ftDate);
  f.Add("SESSO", ftString, 1);
  f.Add("CALCCOD", ftInteger);
  f.Add("NCIVICO", ftString, 6);
  f.Add("CAP", ftString, 5);
  s.CreateTable();
  s.Open();
  // The ids count down from 100, so they cannot be mistaken for the new ones, 1 to 4, that the
  // reader gives out.
  int id = 100;
  for (const SourceSubject& r : kSubjects) {
    s.Append();
    s.FieldByName("STATO")->SetAsInteger(r.Stato);
    s.FieldByName("TIPOSOGGETTO")->SetAsInteger(r.Tipo);
    s.FieldByName("IDUNICO")->SetAsInteger(id--);
    s.FieldByName("COGNOME")->SetAsString(r.Cognome);
    for (const char* name : kSubjectTexts) s.FieldByName(name)->SetAsString(std::string(name) + "x");
    // Day first: the mapping test expects 7 November 1948.
    s.FieldByName("DDINAS")->SetAsString("07/11/1948");
    s.FieldByName("SESSO")->SetAsString(r.Sesso);
    s.FieldByName("CALCCOD")->SetAsInteger(r.CalcCod);
    s.FieldByName("NCIVICO")->SetAsString(r.NCivico);
    s.FieldByName("CAP")->SetAsString(r.Cap);
    s.Post();
  }
  // Closed before the caller zips the folder, so that the files are complete on disk.
  s.Close();

  TCorvaneTable p(nullptr);
  p.SetDatabaseName(Folder);
  p.SetTableName("IMMOBILI");
  TCorvaneFieldDefs& g = p.FieldDefs();
  for (const char* name : {"COMUNE", "PROVINCIA", "CATASTO", "ETTARI", "UBICAZIONE", "ZONA", "SEZIONE", "FOGLIO",
                           "NUMERO", "SUBALTERNO", "CATEGORIA", "CLASSE"})
    g.Add(name, ftString, 30);
  g.Add("CONSISTENZA", ftFloat);
  g.Add("RENDITA", ftBCD, 2);
  g.Add("IDNOTA", ftInteger);
  p.CreateTable();
  p.Open();
  int note = 1;
  for (const SourceProperty& r : kProperties) {
    p.Append();
    p.FieldByName("COMUNE")->SetAsString("RAVENNA");
    p.FieldByName("PROVINCIA")->SetAsString("RA");
    p.FieldByName("CATASTO")->SetAsString(r.Catasto);
    p.FieldByName("ETTARI")->SetAsString(r.Ettari);
    for (const char* name : {"UBICAZIONE", "ZONA", "SEZIONE", "FOGLIO", "CLASSE"})
      p.FieldByName(name)->SetAsString(std::string(name).substr(0, 3));
    p.FieldByName("NUMERO")->SetAsString(r.Numero);
    p.FieldByName("SUBALTERNO")->SetAsString(r.Subalterno);
    p.FieldByName("CATEGORIA")->SetAsString(r.Categoria);
    // Not setting the field leaves it null, so the reader meets a property without a size.
    if (r.Consistenza != 0) p.FieldByName("CONSISTENZA")->SetAsFloat(r.Consistenza);
    // TCurrency counts ten-thousandths, hence the factor 100: 1234 cents become 123400, which is
    // 12.34.
    p.FieldByName("RENDITA")->SetAsCurrency(TCurrency{r.RenditaCents * 100});
    p.FieldByName("IDNOTA")->SetAsInteger(note++);
    p.Post();
  }
  p.Close();
}

// The same tables in the file format of Version.
void WriteOldTables(const std::string& Folder, uint8_t Version) {
  // Names, types and lengths repeat those of WriteCurrentTables, so that one list of expected rows
  // serves every format. A field changed in one function has to be changed in the other.
  std::vector<TOldField> sf = {{.Name = "STATO", .DataType = dtInteger},
                               {.Name = "TIPOSOGGETTO", .DataType = dtInteger},
                               {.Name = "IDUNICO", .DataType = dtInteger},
                               {.Name = "COGNOME", .DataType = dtString, .Length = 40}};
  for (const char* name : kSubjectTexts) sf.push_back({.Name = name, .DataType = dtString, .Length = 40});
  sf.push_back({.Name = "DDINAS", .DataType = dtDate});
  sf.push_back({.Name = "SESSO", .DataType = dtString, .Length = 1});
  sf.push_back({.Name = "CALCCOD", .DataType = dtInteger});
  sf.push_back({.Name = "NCIVICO", .DataType = dtString, .Length = 6});
  sf.push_back({.Name = "CAP", .DataType = dtString, .Length = 5});
  std::vector<TOldRecord> sr;
  int id = 100;
  for (const SourceSubject& r : kSubjects) {
    TOldRecord rec;
    // Values go by position, not by name, so they must be added in the order in which sf lists the
    // fields.
    rec.Values = {OldInt(r.Stato), OldInt(r.Tipo), OldInt(id--), OldText(r.Cognome)};
    for (const char* name : kSubjectTexts) rec.Values.push_back(OldText(std::string(name) + "x"));
    rec.Values.push_back(OldDate(1948, 11, 7));
    rec.Values.push_back(OldText(r.Sesso));
    rec.Values.push_back(OldInt(r.CalcCod));
    // An empty text is written as null here, while WriteCurrentTables hands it to SetAsString. The
    // reader has to give an empty text for both.
    rec.Values.push_back(*r.NCivico ? OldText(r.NCivico) : OldNull());
    rec.Values.push_back(*r.Cap ? OldText(r.Cap) : OldNull());
    sr.push_back(rec);
  }
  WriteOldTable(Folder, "SOGGETTI", Version, sf, {}, sr);

  std::vector<TOldField> pf;
  // This one list drives both the field definitions and the values below, which keeps the two in
  // step.
  const char* const texts[] = {"COMUNE", "PROVINCIA", "CATASTO", "ETTARI", "UBICAZIONE", "ZONA", "SEZIONE",
                               "FOGLIO", "NUMERO", "SUBALTERNO", "CATEGORIA", "CLASSE"};
  for (const char* name : texts) pf.push_back({.Name = name, .DataType = dtString, .Length = 30});
  pf.push_back({.Name = "CONSISTENZA", .DataType = dtFloat});
  pf.push_back({.Name = "RENDITA", .DataType = dtBCD, .Decimals = 2});
  pf.push_back({.Name = "IDNOTA", .DataType = dtInteger});
  std::vector<TOldRecord> pr;
  int note = 1;
  for (const SourceProperty& r : kProperties) {
    TOldRecord rec;
    for (const char* name : texts) {
      const std::string n = name;
      // Fields without a value of their own fall through to the last branch and get the first
      // three letters of their name, as in WriteCurrentTables.
      std::string v = n == "COMUNE"       ? "RAVENNA"
                      : n == "PROVINCIA"  ? "RA"
                      : n == "CATASTO"    ? r.Catasto
                      : n == "ETTARI"     ? r.Ettari
                      : n == "NUMERO"     ? r.Numero
                      : n == "SUBALTERNO" ? r.Subalterno
                      : n == "CATEGORIA"  ? r.Categoria
                                          : n.substr(0, 3);
      rec.Values.push_back(v.empty() ? OldNull() : OldText(v));
    }
    rec.Values.push_back(r.Consistenza != 0 ? OldFloat(r.Consistenza) : OldNull());
    // Cents with two decimals: 98705 is stored as 987.05.
    rec.Values.push_back(OldBCDValue(r.RenditaCents, 2));
    rec.Values.push_back(OldInt(note++));
    pr.push_back(rec);
  }
  WriteOldTable(Folder, "IMMOBILI", Version, pf, {}, pr);
}

// Every file of Folder as an entry of a zip at Path, by its bare name.
void ZipFolder(const QString& Folder, const QString& Path) {
  // Sorting by name gives the entries a fixed order. Subfolders are not entered.
  std::vector<ZipEntry> entries;
  for (const QString& name : QDir(Folder).entryList(QDir::Files, QDir::Name))
    entries.push_back({name.toStdString(), ReadBytes(Folder + u'/' + name)});
  BuildZip(Path, entries);
}

// The tables are made in "source" and the archive in "in", both beside TempPath rather than in it,
// so the checks on TempPath see just what the reader does there.
class VudaArchiveTest : public VudaTablesTest {
 protected:
  QString Source() const { return QString::fromStdString(Root / "source"); }
  QString Archive() const { return QString::fromStdString(Root / "in") + QStringLiteral("/successione.VUDAX"); }
  // -1, the default, writes the tables with the current engine; another value is the version
  // number of an old file format.
  void MakeArchive(int OldVersion = -1) {
    std::filesystem::create_directories(Root / "source");
    std::filesystem::create_directories(Root / "in");
    if (OldVersion < 0)
      WriteCurrentTables(Source().toStdString());
    else
      WriteOldTables(Source().toStdString(), uint8_t(OldVersion));
    ZipFolder(Source(), Archive());
  }
  void Read() { ReadVudaArchive(Context, Services, Archive(), *subjects, *properties); }
};

class VudaArchiveFormatTest : public VudaArchiveTest, public ::testing::WithParamInterface<int> {};

// The same rows are expected from the current format and from each old one, so an upgrade must not
// change a value.
TEST_P(VudaArchiveFormatTest, SubjectsAndPropertiesAreMappedFieldByField) {
  MakeArchive(GetParam());
  Read();
  // IDUNICO follows the source order, but the rows come out by TIPOSOGGETTO with the blank one
  // first, so VERDI leads with id 3. SESSO "1" and "2" become words, and the empty one of the
  // company stays empty.
  EXPECT_EQ(Rows(*subjects, {"TIPOSOGGETTO", "IDUNICO", "COGNOME-RAGSOC", "SESSO", "CALCCODICE", "NCIVICODIRES",
                             "CAPDIRES", "IMPORT"}),
            (QStringList{"|3|VERDI|FEMMINILE|0|||True", "1|1|D'ANDREA|MASCHILE|1|12/B|47521|True",
                         "2|2|ROSSI|FEMMINILE|0|3|40100|True", "3|4|BANCA SPA||0|1|20100|True"}));
  subjects->First();
  // These are the values of VERDI, the first row. The target's province fields keep two
  // characters, so "PDINASx" arrives as "PD".
  EXPECT_EQ(Rows(*subjects, {"NOME", "LDINAS", "PDINAS", "CODFIS", "LDIRES", "PDIRES", "IDIRES"}).first(),
            QStringLiteral("NOMEx|LDINASx|PD|CODFISx|LDIRESx|PD|IDIRESx"));
  TDateTime birth = 0;
  ASSERT_TRUE(TryEncodeDate(1948, 11, 7, birth));
  EXPECT_EQ(subjects->FieldByName("DDINAS")->AsDateTime(), birth);

  // For "CT" the size comes from the hectares, 2.10.05 giving 2 * 10000 + 10 * 100 + 5 = 21005.
  // "TT" takes CONSISTENZA, 350, and ignores its 9.99.99. For "CF" the category decides the unit:
  // A gives "vani", B "m³", C "m²" and D no text at all. Properties arrive with IMPORT off,
  // subjects with it on.
  EXPECT_EQ(Rows(*properties, {"CATASTO", "CONSISTENZA", "CATEGORIA", "MAPPALE", "SUB", "RENDITA", "IDNOTA",
                               "IMPORT"}),
            (QStringList{"CT|21005||101||12.34|1|False", "CT|350||102||0|2|False",
                         "CF|vani 6|A/3|345|3|987.05|3|False", QString::fromUtf8("CF|1200 m³|B/1|346|1|0|4|False"),
                         QString::fromUtf8("CF|14 m²|C/2|347|2|50|5|False"), "CF||D/1|348||0|6|False",
                         "CF||A/2|349|4|0|7|False"}));
  properties->First();
  EXPECT_EQ(Rows(*properties, {"COMUNE", "PROVINCIA", "UBICAZIONE", "ZONA", "SEZIONE", "FOGLIO", "CLASSE"}).first(),
            QStringLiteral("RAVENNA|RA|UBI|ZON|SEZ|FOG|CLA"));
}

INSTANTIATE_TEST_SUITE_P(Formats, VudaArchiveFormatTest,
                         ::testing::Values(-1, int(kOldVersion100), int(kOldVersion108), int(kOldVersion300)));

TEST_F(VudaArchiveTest, ALowerCaseExtensionIsReadAsAnArchive) {
  MakeArchive();
  const QString lower = QString::fromStdString(Root / "in") + QStringLiteral("/successione.vudax");
  // Renaming keeps the content, so the extension is the one thing that differs from the other
  // cases.
  ASSERT_TRUE(QFile::rename(Archive(), lower));
  // The logic makes the memory tables of its own.
  DropSurveyTable(subjects.get());
  DropSurveyTable(properties.get());
  // The dossier tables are just the destinations the constructor asks for. The case stops after
  // Read() and checks the memory tables alone.
  VudaImportLogic logic(Context, Services, lower, Dossier("SOGGETTI"), Dossier("UNITA"), 1);
  EXPECT_TRUE(logic.Read());
  EXPECT_EQ(logic.Subjects().RecordCount(), 4);
  EXPECT_EQ(logic.Properties().RecordCount(), 7);
}

// The inputs are texts in the order of the function's parameters. Stored is UTF-8, because the
// expected units contain "³" and "²".
struct ArchiveSizeCase {
  const char* Register;
  const char* Size;
  const char* Hectares;
  const char* Category;
  const char* Stored;
};

class VudaArchiveSizeTest : public ::testing::TestWithParam<ArchiveSizeCase> {};

TEST_P(VudaArchiveSizeTest, RegisterHectaresSizeAndCategoryGiveTheSizeText) {
  const ArchiveSizeCase& c = GetParam();
  EXPECT_EQ(VudaArchiveSize(c.Register, c.Size, c.Hectares, c.Category), QString::fromUtf8(c.Stored));
}

// Each group of the hectares is a number, so "1.02.03" gives 10000 + 200 + 3 = 10203. "CT" without
// hectares gives "0" even with a size of 7, and "TT" passes its size on unchanged. An empty
// register acts like "CF", and the letter of the category may be small. With "CF", a size that is
// empty, zero or negative gives no text, and neither does category D or a missing one.
INSTANTIATE_TEST_SUITE_P(
    Cases, VudaArchiveSizeTest,
    ::testing::Values(ArchiveSizeCase{"CT", "", "2.10.05", "", "21005"}, ArchiveSizeCase{"CT", "", "1.02.03", "", "10203"},
                      ArchiveSizeCase{"CT", "7", "", "", "0"}, ArchiveSizeCase{"TT", "1.234", "2.10.05", "", "1.234"},
                      ArchiveSizeCase{"CF", "6", "", "A/3", "vani 6"}, ArchiveSizeCase{"CF", "5,5", "", "a/2", "vani 5,5"},
                      ArchiveSizeCase{"CF", "1200", "", "B/1", "1200 m³"}, ArchiveSizeCase{"", "18", "", "C/6", "18 m²"},
                      ArchiveSizeCase{"CF", "80", "", "D/1", ""}, ArchiveSizeCase{"CF", "0", "", "A/3", ""},
                      ArchiveSizeCase{"CF", "-2", "", "A/3", ""}, ArchiveSizeCase{"CF", "", "", "A/3", ""},
                      ArchiveSizeCase{"CF", "6", "", "", ""}));

TEST_F(VudaArchiveTest, HectaresWithAFractionalPartStopTheRead) {
  // The middle group is "5,5". It raises a conversion error instead of being rounded into a wrong
  // area.
  EXPECT_THROW(VudaArchiveSize("CT", "", "2.5,5.01", ""), EConvertError);
}

// TempPath holds only a SOGGETTI.DAT of its own.
class VudaArchiveCleanupTest : public VudaArchiveTest {
 protected:
  void SetUp() override {
    VudaArchiveTest::SetUp();
    // The name is that of a table in the archive, so a reader that unpacked straight into
    // TempPath, or cleaned up by table name there, would overwrite or delete this file.
    WriteBytes(Context.TempPath + QStringLiteral("/SOGGETTI.DAT"), "altro programma");
  }
  // The tree shows anything left behind, and the bytes show whether the file that was there before
  // has been overwritten.
  void ExpectTempPathAsItWas() {
    EXPECT_EQ(TreeOf(Context.TempPath), QStringList{"SOGGETTI.DAT"});
    EXPECT_EQ(ReadBytes(Context.TempPath + QStringLiteral("/SOGGETTI.DAT")), QByteArray("altro programma"));
  }
};

TEST_F(VudaArchiveCleanupTest, AGoodArchiveLeavesNothingBehind) {
  MakeArchive();
  Read();
  // The count shows that the archive really was read, so the clean folder is not just the result
  // of nothing having been unpacked.
  EXPECT_EQ(subjects->RecordCount(), 4);
  ExpectTempPathAsItWas();
}

TEST_F(VudaArchiveCleanupTest, AnUpgradedArchiveLeavesNeitherTablesNorBackups) {
  // This old version is not among the formats of the mapping test. Here the record count stands
  // for a read that worked.
  MakeArchive(kOldVersion200);
  Read();
  EXPECT_EQ(properties->RecordCount(), 7);
  ExpectTempPathAsItWas();
}

TEST_F(VudaArchiveCleanupTest, ADamagedTableRaisesAndLeavesNothingBehind) {
  MakeArchive();
  QByteArray bytes = ReadBytes(Source() + QStringLiteral("/IMMOBILI.dat"));
  // The table is cut, then zipped again, so the archive itself is sound and the error has to come
  // from opening or reading the table.
  bytes.truncate(300);
  WriteBytes(Source() + QStringLiteral("/IMMOBILI.dat"), bytes);
  ZipFolder(Source(), Archive());
  try {
    Read();
    // Reached only if nothing was raised. A try block is used because the message is checked too.
    ADD_FAILURE() << "read " << properties->RecordCount() << " properties";
  } catch (const std::exception& e) {
    // The message must name the table, so that the user learns which one is damaged.
    EXPECT_NE(std::string(e.what()).find("'IMMOBILI'"), std::string::npos) << e.what();
  }
  // An exception in the middle of the read must not leave the memory table in an insert or edit
  // state.
  EXPECT_EQ(properties->State(), dsBrowse);
  ExpectTempPathAsItWas();
}

TEST_F(VudaArchiveCleanupTest, ABadCrcRaisesTheArchiveErrorAndLeavesNothingBehind) {
  std::filesystem::create_directories(Root / "in");
  BuildZip(Archive(), {{"SOGGETTI.DAT", QByteArray(400, 'S'), false, true},
                       {"IMMOBILI.DAT", QByteArray(400, 'I'), false, true}});
  QByteArray bytes = ReadBytes(Archive());
  // A run of sixteen "I" occurs in the data of the second entry but not in its name. Changing one
  // byte there leaves the recorded CRC wrong. This works because the entry's bytes stand in the
  // zip uncompressed; otherwise the run would not be found. The first entry stays intact.
  bytes[bytes.indexOf(QByteArray(16, 'I')) + 5] = 'X';
  WriteBytes(Archive(), bytes);
  try {
    Read();
    ADD_FAILURE() << "a wrong CRC was not raised";
  } catch (const EArchiveError& e) {
    // Catching EArchiveError alone makes any other type fail the case, and the text has to name
    // the archive file.
    EXPECT_NE(std::string(e.what()).find("successione.VUDAX"), std::string::npos) << e.what();
  }
  ExpectTempPathAsItWas();
}

TEST_F(VudaArchiveCleanupTest, AnEntryOutsideItsFolderIsRefusedAndNothingIsWrittenOutside) {
  MakeArchive();
  const QByteArray table = ReadBytes(Source() + QStringLiteral("/SOGGETTI.dat"));
  // The first entry aims at the very file that SetUp put into TempPath and carries a real table,
  // so following its path would change those bytes.
  BuildZip(Archive(), {{"../SOGGETTI.DAT", table}, {"../../IMMOBILI.DAT", QByteArray("x")}});
  // Read() does not raise here: the refused entries are passed over, and both memory tables stay
  // empty.
  Read();
  EXPECT_TRUE(subjects->IsEmpty());
  EXPECT_TRUE(properties->IsEmpty());
  ExpectTempPathAsItWas();
  // "../" from the working folder is TempPath, "../../" the folder above it.
  EXPECT_EQ(QDir(QString::fromStdString(Root.Path())).entryList(QDir::Files), QStringList());
  // The folder of the archive is checked as well; it must hold the archive and nothing else.
  EXPECT_EQ(TreeOf(QString::fromStdString(Root / "in")), QStringList{"successione.VUDAX"});
}

}  // namespace
}  // namespace arv
