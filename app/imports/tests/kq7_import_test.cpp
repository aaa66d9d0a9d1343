// The import from another dossier: a ".KQ7" saved by the packer from a
// dossier the store made (and one of the older layout without
// MILLESIMIIMPIANTI and CATEGORIA), its subjects copied with new keys, the
// beneficiaries of its units moved to them, the 16 building fields, the
// professional and the organisation chart.
#include <gtest/gtest.h>

#include "app/imports/kq7_import_logic.h"
#include "app/store/dossier_packer.h"
#include "app/store/schema_upgrade.h"
#include "kq_import_fixture.h"
#include "upgraded_dossier.h"

namespace arv {
namespace {

using Values = std::map<std::string, std::string>;

TEST(RebuildBeneficiariesTest, KeysMoveToTheNewSubjectsAndTheOthersDrop) {
  // The map goes from a key in the source to the key given in the dossier. Key 40 is deliberately
  // missing from subjects below, so a pair can exist whose new subject cannot be described.
  const std::map<int64_t, int64_t> pairs = {{4, 12}, {9, 15}, {6, 40}};
  const std::map<int64_t, QString> subjects = {{12, QStringLiteral("ROSSI MARIO (RSSMRA80A01H501U)")},
                                               {15, QStringLiteral("BIANCHI ANNA (BNCNNA85B41F205X)")}};
  auto describe = [&](int64_t Key) -> std::optional<QString> {
    const auto found = subjects.find(Key);
    if (found == subjects.end()) return std::nullopt;
    return found->second;
  };
  struct Case {
    const char* Source;
    const char* List;
    const char* Text;
  };
  // Entries keep the source's order, and the share in angle brackets is carried over as text, so
  // "25,5" keeps its comma. In the first case 4 becomes 12 and 9 becomes 15, while 11 has no pair
  // and drops out of both list and text. In the last one "x" is no key, the empty entry is
  // skipped, and the empty share of 4 loses its brackets, leaving "12".
  const std::vector<Case> cases = {
      {"4<50>;9<50>;11", "12<50>;15<50>", "ROSSI MARIO (RSSMRA80A01H501U); BIANCHI ANNA (BNCNNA85B41F205X)"},
      {"9;4<25,5>", "15;12<25,5>", "BIANCHI ANNA (BNCNNA85B41F205X); ROSSI MARIO (RSSMRA80A01H501U)"},
      {"11<50>;13", "", ""},
      // A pair whose new subject is not in the dossier.
      {"6<100>", "", ""},
      {"", "", ""},
      {"x<10>;;4<>", "12", "ROSSI MARIO (RSSMRA80A01H501U)"},
  };
  for (const Case& c : cases) {
    // The out parameter starts non-empty, so the cases that expect no text prove that it is
    // cleared and not just left alone.
    QString text = QStringLiteral("stale");
    EXPECT_EQ(RebuildBeneficiaries(QString::fromUtf8(c.Source), pairs, describe, text), QString::fromUtf8(c.List))
        << c.Source;
    EXPECT_EQ(text, QString::fromUtf8(c.Text)) << c.Source;
  }
}

class Kq7ImportTest : public KqImportTest {
 protected:
  // The other dossier: two subjects, three units whose first names both
  // and a subject it lacks, building fields, a professional and a member.
  QString OtherDossier(bool OlderLayout) {
    // The folder and the archive have fixed names, so a test calls this once and reuses the
    // returned path if it imports twice.
    const std::string folder = Root / "origine";
    CopyUpgradedDossier(folder, System(), Temp());
    const QString f = QString::fromStdString(folder);
    // The keys are taken from the stored records, because the beneficiary lists below must name
    // the subjects by the keys this dossier really gave them.
    const int64_t rossi =
        AppendRow(f, "SOGGETTI", {{"COGNOME-RAGSOC", "ROSSI"}, {"NOME", "MARIO"}, {"CODFIS", "RSSMRA80A01H501U"}});
    const int64_t bianchi =
        AppendRow(f, "SOGGETTI", {{"COGNOME-RAGSOC", "BIANCHI"}, {"NOME", "ANNA"}, {"CODFIS", "BNCNNA85B41F205X"}});
    // With keys 1 and 2, for example, this gives "1<50>;2<50>;102": two subjects that can be
    // followed and one the dossier does not have, without a share.
    const std::string both =
        std::to_string(rossi) + "<50>;" + std::to_string(bianchi) + "<50>;" + std::to_string(bianchi + 100);
    // ORDINE starts at 7 so that a copied value can be told from one the import numbers itself.
    // MILLESIMI and MILLESIMIIMPIANTI differ here, which shows which of the two fields a result
    // was taken from.
    AppendRow(f, "UNITA", {{"ORDINE", "7"}, {"DESCRIZIONE", "Alloggio 1"}, {"MILLESIMI", "400"},
                           {"MILLESIMIIMPIANTI", "350"}, {"CATEGORIA", "A/2"}, {"SUPERFICIE", "95"},
                           {"FOGLIO", "12"}, {"MAPPALE", "345"}, {"SUB", "1"}, {"IDSOGGETTIBENEFICIARI", both}});
    // Its only beneficiary does not exist, so the unit must end up with none, just like the next
    // one, which has no list at all.
    AppendRow(f, "UNITA", {{"ORDINE", "8"}, {"DESCRIZIONE", "Alloggio 2"}, {"MILLESIMI", "350"},
                           {"MILLESIMIIMPIANTI", "400"}, {"IDSOGGETTIBENEFICIARI", "555<100>"}});
    AppendRow(f, "UNITA",
              {{"ORDINE", "9"}, {"DESCRIZIONE", "Negozio"}, {"MILLESIMI", "250"}, {"MILLESIMIIMPIANTI", "250"}});
    // MODALITARIPARTIZIONESPESE is set to 2 as a counter-example: the import must not carry it
    // over.
    EditFirst(f, "DATI", {{"COMUNE", "LUCCA"}, {"PROVINCIA", "LU"}, {"CAP", "55100"}, {"INDIRIZZO", "VIA FILLUNGO"},
                          {"NCIVICO", "12"}, {"TIPOLOGIA", "2"}, {"CONDOMINIODENOMINAZIONE", "Condominio Aurora"},
                          {"CONDOMINIOCODFIS", "92012340468"}, {"CENTRALIZZATO", "True"}, {"CODICECOMUNE", "E715"},
                          {"MODALITARIPARTIZIONESPESE", "2"}});
    EditFirst(f, "PROFESSIONISTA", {{"COGNOME-RAGSOC", "NERI"}, {"NOME", "PAOLO"}});
    AppendRow(f, "ORGANIGRAMMA", {{"QUALIFICA", "Geologo"}, {"NOMINATIVO", "Neri Paolo"}});
    if (OlderLayout) {
      // The columns are dropped after the rows are written, so their values are lost while the
      // other unit fields keep theirs.
      RunUpgradeScript(folder, nullptr, {"ALTER TABLE UNITA DROP MILLESIMIIMPIANTI"});
      RunUpgradeScript(folder, nullptr, {"ALTER TABLE UNITA DROP CATEGORIA"});
    }
    const QString archive = QString::fromStdString(Root / "Altra pratica.KQ7");
    // Packed by the application's own code, so the import reads an archive of the same form as a
    // saved dossier.
    SaveDossierFile(Context, Services, f, archive);
    return archive;
  }
  // Opens the table by folder, apart from any document, and the local table goes out of scope on
  // return, so nothing here holds it when the folder is packed.
  static int64_t AppendRow(const QString& Folder, const std::string& Name, const Values& Row) {
    corvane::TCorvaneTable table(nullptr);
    table.SetDatabaseName(Folder.toStdString());
    table.SetTableName(Name);
    table.Open();
    table.Append();
    for (const auto& [field, value] : Row) table.FieldByName(field)->SetAsString(value);
    table.Post();
    // Read after Post, from the stored record. A table without IDUNICO gives 0, which callers must
    // not take for a key.
    return table.FindField("IDUNICO") ? table.FieldByName("IDUNICO")->AsLargeInt() : 0;
  }
  static void EditFirst(const QString& Folder, const std::string& Name, const Values& Row) {
    corvane::TCorvaneTable table(nullptr);
    table.SetDatabaseName(Folder.toStdString());
    table.SetTableName(Name);
    table.Open();
    table.First();
    // Works whether or not the table already holds its record: an empty one gets a new record,
    // otherwise the first is changed and the fields not named in Row keep their values.
    if (table.IsEmpty()) table.Append(); else table.Edit();
    for (const auto& [field, value] : Row) table.FieldByName(field)->SetAsString(value);
    table.Post();
  }
  // The defaults overwrite the professional and the chart, so a test that cares only about units
  // and subjects still replaces those two.
  void Run(const QString& File, CopyChoice Immobili, CopyChoice Soggetti,
           CopyChoice Professionista = CopyChoice::Overwrite, CopyChoice Organigramma = CopyChoice::Overwrite) {
    Kq7ImportLogic logic(Context, Services, *doc, File);
    logic.Immobili = Immobili;
    logic.Soggetti = Soggetti;
    logic.Professionista = Professionista;
    logic.Organigramma = Organigramma;
    logic.Import();
    EXPECT_TRUE(logic.lResult);
    // The tests read through the document's open tables, which are refreshed so that they show
    // what the import wrote. If Import raises, this is skipped, and the tests that expect an error
    // refresh the tables themselves.
    for (corvane::TCorvaneTable* t : {doc->CorvaneTableDATI, doc->CorvaneTableUNITA, doc->CorvaneTableSOGGETTI,
                                      doc->CorvaneTablePROFESSIONISTA, doc->CorvaneTableORGANIGRAMMA})
      t->Refresh();
  }
  // Gives the first match in the table's current order, so it suits only surnames that occur once,
  // and -1 when there is none. It moves the cursor of the subjects table.
  int64_t SubjectKey(const std::string& Surname) {
    for (Subjects().First(); !Subjects().Eof(); Subjects().Next())
      if (Subjects().FieldByName("COGNOME-RAGSOC")->AsString() == Surname)
        return Subjects().FieldByName("IDUNICO")->AsLargeInt();
    return -1;
  }
};

TEST_F(Kq7ImportTest, SubjectsGetNewKeysAndTheUnitsTheirBeneficiaries) {
  // These subjects take their keys first, so the copied ones are numbered after them.
  AddSubject("ESISTENTE", "UNO");
  AddSubject("ESISTENTE", "DUE");
  AddSubject("ESISTENTE", "TRE");
  const QString file = OtherDossier(false);
  Run(file, CopyChoice::Overwrite, CopyChoice::Append);
  // The source's subjects come in its order (surname, name).
  EXPECT_EQ(SubjectsByKey(), (QStringList{"ESISTENTE", "ESISTENTE", "ESISTENTE", "BIANCHI", "ROSSI"}));
  // ROSSI was added before BIANCHI in the source but gets the later key here, so the beneficiaries
  // cannot be corrected by adding a fixed offset; each key has to be looked up in its pair.
  const QString rossi = QString::number(SubjectKey("ROSSI")), bianchi = QString::number(SubjectKey("BIANCHI"));
  EXPECT_EQ(Column(Units(), "DESCRIZIONE"), (QStringList{"Alloggio 1", "Alloggio 2", "Negozio"}));
  // The source's 7, 8 and 9 are not kept: the units are numbered again from 0.
  EXPECT_EQ(Column(Units(), "ORDINE"), (QStringList{"0", "1", "2"}));
  // The third entry of the first unit is gone because its subject does not exist, and the shares
  // of the other two are unchanged. The units left without beneficiaries hold Null, not an empty
  // list.
  EXPECT_EQ(Column(Units(), "IDSOGGETTIBENEFICIARI"), (QStringList{rossi + "<50>;" + bianchi + "<50>", "-", "-"}));
  EXPECT_EQ(Column(Units(), "SOGGETTIBENEFICIARITESTO"),
            (QStringList{"ROSSI MARIO (RSSMRA80A01H501U); BIANCHI ANNA (BNCNNA85B41F205X)", "-", "-"}));
  EXPECT_EQ(Column(Units(), "MILLESIMIIMPIANTI"), (QStringList{"350", "400", "250"}));
  EXPECT_EQ(Column(Units(), "CATEGORIA"), (QStringList{"A/2", "-", "-"}));
  EXPECT_EQ(Column(Units(), "SUPERFICIE"), (QStringList{"95", "-", "-"}));
  EXPECT_EQ(Column(Units(), "FOGLIO"), (QStringList{"12", "-", "-"}));
  EXPECT_EQ(bar.AfterLastMaximum(), (QStringList{"M4", "P0", "P1", "P2", "P3", "P4", "P0"}));
  EXPECT_EQ(Messages(), QStringList{"Operazione completata."});
  EXPECT_TRUE(TempPathClean());
}

TEST_F(Kq7ImportTest, TheBuildingFieldsAreCopiedOneByOneAlsoOnAppend) {
  AddUnits(2);
  // Differs from the source's 2, so the TIPOLOGIA check below shows that appending units still
  // overwrites the building fields.
  SetTipologia(4);
  Run(OtherDossier(false), CopyChoice::Append, CopyChoice::Skip);
  EXPECT_EQ(Column(Dati(), "COMUNE"), QStringList{"LUCCA"});
  EXPECT_EQ(Column(Dati(), "CAP"), QStringList{"55100"});
  EXPECT_EQ(Column(Dati(), "TIPOLOGIA"), QStringList{"2"});
  EXPECT_EQ(Column(Dati(), "CONDOMINIODENOMINAZIONE"), QStringList{"Condominio Aurora"});
  EXPECT_EQ(Column(Dati(), "CODICECOMUNE"), QStringList{"E715"});
  EXPECT_EQ(Column(Dati(), "CENTRALIZZATO"), QStringList{"True"});
  // A field outside the sixteen stays the dossier's.
  EXPECT_EQ(Column(Dati(), "MODALITARIPARTIZIONESPESE"), QStringList{"1"});
  // Appended after the existing units, each although the copied type has a
  // single unit; no subjects imported, so no beneficiaries.
  EXPECT_EQ(Column(Units(), "DESCRIZIONE"),
            (QStringList{"Esistente 1", "Esistente 2", "Alloggio 1", "Alloggio 2", "Negozio"}));
  // The first two values belong to the existing units and are skipped; the appended ones continue
  // the numbering from there.
  EXPECT_EQ(Column(Units(), "ORDINE").mid(2), (QStringList{"2", "3", "4"}));
  EXPECT_EQ(Column(Units(), "IDSOGGETTIBENEFICIARI"), (QStringList{"-", "-", "-", "-", "-"}));
  EXPECT_EQ(Column(Units(), "SOGGETTIBENEFICIARITESTO"), (QStringList{"-", "-", "-", "-", "-"}));
}

TEST_F(Kq7ImportTest, AnOlderLayoutGivesItsThousandthsToBothFieldsAndNoCategory) {
  Run(OtherDossier(true), CopyChoice::Overwrite, CopyChoice::Overwrite);
  EXPECT_EQ(Column(Units(), "MILLESIMI"), (QStringList{"400", "350", "250"}));
  // The first unit gives 400, its MILLESIMI, and not the 350 that was stored in the dropped field.
  EXPECT_EQ(Column(Units(), "MILLESIMIIMPIANTI"), (QStringList{"400", "350", "250"}));
  EXPECT_EQ(Column(Units(), "CATEGORIA"), (QStringList{"-", "-", "-"}));
  // SUPERFICIE stays Null as well, although that column was not dropped and the first unit holds
  // 95 in it; from a source with the full layout the same value is copied.
  EXPECT_EQ(Column(Units(), "SUPERFICIE"), (QStringList{"-", "-", "-"}));
}

TEST_F(Kq7ImportTest, TheProfessionalAndTheChartFollowTheirChoices) {
  const QString file = OtherDossier(false);
  // Both dossiers hold the chart's model members; the other one also Neri.
  const QStringList model = Column(*doc->CorvaneTableORGANIGRAMMA, "QUALIFICA");
  Run(file, CopyChoice::Skip, CopyChoice::Skip, CopyChoice::Overwrite, CopyChoice::Append);
  EXPECT_EQ(Column(*doc->CorvaneTablePROFESSIONISTA, "COGNOME-RAGSOC"), QStringList{"NERI"});
  // Appending keeps the dossier's members and adds all of the source's, including the same model
  // members again. With 3 in the model that makes 3 + 3 + 1 = 7.
  EXPECT_EQ(doc->CorvaneTableORGANIGRAMMA->RecordCount(), 2 * model.size() + 1);
  // Starts from the chart the first run enlarged, so the count falls back to the model plus Neri
  // only if the old members are really removed; with 3 in the model, from 7 to 4.
  Run(file, CopyChoice::Skip, CopyChoice::Skip, CopyChoice::Skip, CopyChoice::Overwrite);
  EXPECT_EQ(doc->CorvaneTableORGANIGRAMMA->RecordCount(), model.size() + 1);
  EXPECT_TRUE(Column(*doc->CorvaneTableORGANIGRAMMA, "NOMINATIVO").contains(QStringLiteral("Neri Paolo")));
  EXPECT_TRUE(TempPathClean());
}

TEST_F(Kq7ImportTest, ADamagedArchiveChangesNothingAndLeavesNothing) {
  AddSubject("ESISTENTE", "UNO");
  AddUnits(1);
  const QString file = OtherDossier(false);
  QFile archive(file);
  ASSERT_TRUE(archive.open(QIODevice::ReadWrite));
  // Cuts off the second half of a file that was valid, so its name and beginning still look like a
  // saved dossier.
  archive.resize(archive.size() / 2);
  archive.close();
  // An empty message would mean that nothing was raised. Both choices are Overwrite, the case
  // where a late failure would cost the dossier its existing records.
  EXPECT_FALSE(RaisedMessage([&] { Run(file, CopyChoice::Overwrite, CopyChoice::Overwrite); }).empty());
  // Run's own refresh was skipped by the exception, and without this one the checks could pass on
  // rows read before the import.
  for (corvane::TCorvaneTable* t : {doc->CorvaneTableUNITA, doc->CorvaneTableSOGGETTI}) t->Refresh();
  EXPECT_EQ(SubjectsByKey(), QStringList{"ESISTENTE"});
  EXPECT_EQ(Column(Units(), "DESCRIZIONE"), QStringList{"Esistente 1"});
  EXPECT_TRUE(TempPathClean());
}

TEST_F(Kq7ImportTest, ASourceWithoutAUnitFieldRaisesBeforeAnythingIsDeleted) {
  AddSubject("ESISTENTE", "UNO");
  AddUnits(1);
  const std::string folder = Root / "origine";
  CopyUpgradedDossier(folder, System(), Temp());
  // Unlike MILLESIMIIMPIANTI and CATEGORIA, this field has no accepted older layout without it, so
  // its absence is an error. No units are added to the source, so the error has to come from the
  // table's layout and not from reading a row.
  RunUpgradeScript(folder, nullptr, {"ALTER TABLE UNITA DROP GRAFFATITESTO"});
  const QString file = QString::fromStdString(Root / "Vecchia.KQ7");
  SaveDossierFile(Context, Services, QString::fromStdString(folder), file);
  const std::string message = RaisedMessage([&] { Run(file, CopyChoice::Overwrite, CopyChoice::Overwrite); });
  // The message must name the field that is missing, and not just report a failure.
  EXPECT_NE(message.find("GRAFFATITESTO"), std::string::npos) << message;
  for (corvane::TCorvaneTable* t : {doc->CorvaneTableUNITA, doc->CorvaneTableSOGGETTI}) t->Refresh();
  EXPECT_EQ(SubjectsByKey(), QStringList{"ESISTENTE"});
  EXPECT_EQ(Column(Units(), "DESCRIZIONE"), QStringList{"Esistente 1"});
  EXPECT_TRUE(TempPathClean());
}

}  // namespace
}  // namespace arv
