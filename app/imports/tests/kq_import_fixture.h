// The imports from sibling documents over a dossier made from the built
// seed: a document initialised on a new dossier as a window has it, a
// progress bar that records every move, writers of the documents' zips,
// and readers of the dossier's tables.
#pragma once

#include <QDir>
#include <filesystem>
#include <QStringList>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/store/frame_objects.h"
#include "app/store/pratica_document.h"
#include "app/store/record_helpers.h"
#include "app/testing/recording_pratica_window.h"
#include "dossier_window_fixture.h"
#include "engine/dataset/corvane_table.h"
#include "import_commands_fixture.h"
#include "tests/fixtures/packets/packet_writer.h"

namespace arv {

using packets::PacketColumn;
using packets::PacketRow;

// Every position and maximum, in order.
class StepRecordingBar : public IProgressBar {
 public:
  // Positions and maximums go into one list with a letter in front, so the order between the two
  // kinds is kept and a whole run compares as plain text.
  void SetPosition(int Position) override { Moves << QStringLiteral("P%1").arg(Position); }
  void SetMaximum(int Maximum) override { Moves << QStringLiteral("M%1").arg(Maximum); }
  // The parameter hides the member of the same name, hence this->. Visibility is not added to
  // Moves, so it does not disturb the comparisons of steps.
  void SetVisible(bool Visible) override { this->Visible = Visible; }
  // The moves after the last maximum set.
  QStringList AfterLastMaximum() const {
    // Searches backwards, so earlier phases with their own maximum are ignored: from M5, P0, M3,
    // P0, P1 the result is M3, P0, P1, the maximum included. Without any maximum the index is -1
    // and mid() returns the whole list.
    const qsizetype last = [this] {
      for (qsizetype i = Moves.size() - 1; i >= 0; --i)
        if (Moves[i].startsWith(u'M')) return i;
      return qsizetype(-1);
    }();
    return Moves.mid(last);
  }
  QStringList Moves;
  bool Visible = false;
};

class KqImportTest : public DossierWindowTest {
 protected:
  void SetUp() override {
    DossierWindowTest::SetUp();
    Context.SetProgressBar(&bar);
    doc = std::make_unique<PraticaDocument>(display);
    // The window only borrows the document; the unique_ptr keeps ownership.
    window.Doc = doc.get();
    doc->cArchivioPath = NewDossier();
    doc->cNomeFilePraticaKQ = QString::fromStdString(Root / "Villa Ortensia.KQ7");
    doc->FormShow();
    doc->ImportiChangeRunner = nullptr;
    doc->InizializzaDocumento(Context, window.Object(), QStringLiteral("PraticaForm"), QStringLiteral("Pratica"));
    // An edit left open by the initialisation is stored here, so each test starts from a posted
    // record.
    PostIfEditing(doc->CorvaneTableDATI);
    // Must stay last in the set-up: whatever is created in TempPath after this snapshot counts as
    // a leftover in TempPathClean().
    tempBefore = TempEntries();
  }
  void TearDown() override {
    // The null check covers a set-up that failed before the document was made. FormDestroy needs
    // the living document, so it comes before the reset.
    if (doc) doc->FormDestroy(Context.TempPath);
    doc.reset();
    // The bar is a member of this fixture, so the context must let go of it before the fixture is
    // destroyed.
    Context.SetProgressBar(nullptr);
    DossierWindowTest::TearDown();
  }

  // A zip under the test's root holding Entries.
  QString Archive(const std::string& Name, const std::vector<std::pair<std::string, std::string>>& Entries) const {
    const std::string path = Root / Name;
    packets::WriteZip(path, Entries);
    return QString::fromStdString(path);
  }
  // The entries of TempPath, sorted.
  QStringList TempEntries() const {
    // Hidden entries are listed too, so a hidden leftover is noticed. Sorting by name makes two
    // lists comparable regardless of the order in which the file system returns entries.
    return QDir(Context.TempPath).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  }
  // TempPath holds what it held after the set-up (the dossier's folder).
  bool TempPathClean() const { return TempEntries() == tempBefore; }

  // The values of Field in every record of Table, in its order (Null "-").
  static QStringList Column(corvane::TDataSet& Table, const std::string& Field) {
    // Walks the whole table and leaves the cursor at its end, so code that needs a current record
    // must move to it again afterwards. A Null and a stored "-" look the same in the result.
    QStringList values;
    for (Table.First(); !Table.Eof(); Table.Next()) {
      corvane::TField* f = Table.FieldByName(Field);
      values << (f->IsNull() ? QStringLiteral("-") : QString::fromStdString(f->AsString()));
    }
    return values;
  }
  corvane::TCorvaneTable& Subjects() { return *doc->CorvaneTableSOGGETTI; }
  corvane::TCorvaneTable& Units() { return *doc->CorvaneTableUNITA; }
  corvane::TCorvaneTable& Dati() {
    // Column() leaves the table at its end, so the cursor is brought back to the first record each
    // time; SetTipologia() relies on this to edit the right one.
    doc->CorvaneTableDATI->First();
    return *doc->CorvaneTableDATI;
  }
  // The subjects' surnames in the order of their keys.
  QStringList SubjectsByKey() {
    // The map sorts by key whatever order the table is in, so the result shows the order in which
    // keys were given and not the order by name.
    std::map<int64_t, QString> byKey;
    for (Subjects().First(); !Subjects().Eof(); Subjects().Next())
      byKey[Subjects().FieldByName("IDUNICO")->AsLargeInt()] =
          QString::fromStdString(Subjects().FieldByName("COGNOME-RAGSOC")->AsString());
    QStringList names;
    for (const auto& [key, name] : byKey) names << name;
    return names;
  }
  void AddSubject(const std::string& Surname, const std::string& Name, const std::string& FiscalCode = "") {
    Subjects().Append();
    Subjects().FieldByName("COGNOME-RAGSOC")->SetAsString(Surname);
    Subjects().FieldByName("NOME")->SetAsString(Name);
    Subjects().FieldByName("CODFIS")->SetAsString(FiscalCode);
    Subjects().Post();
  }
  void AddUnits(int Count) {
    // The numbering starts at 1 on every call, so a second call in the same test would repeat the
    // descriptions.
    for (int i = 1; i <= Count; ++i) PostAUnit(*doc, "Esistente " + std::to_string(i));
  }
  void SetTipologia(int Type) {
    corvane::TCorvaneTable& dati = Dati();
    dati.Edit();
    dati.FieldByName("TIPOLOGIA")->SetAsInteger(Type);
    dati.Post();
  }

  // A condominium-tables document: GENERALI, PALAZZINE (keys 10, 20, ...
  // in the order given), TABELLE, and UNITA with MILLESIMI and one field
  // "MILLESIMI." + each of Sigle; a unit's Millesimi follow that order.
  struct QteTableRow {
    int Padre;
    std::string Descrizione, Sigla;
  };
  struct QteUnitRow {
    int Palazzina;
    std::string Descrizione;
    // The first value is for MILLESIMI and the rest for the fields made from Sigle, so there may
    // be at most one more value than there are Sigle. A shorter list leaves the last fields unset.
    std::vector<double> Millesimi;
  };
  QString QteDocument(bool HeatAccounting, const std::vector<std::string>& Buildings,
                      const std::vector<QteTableRow>& Tables, const std::vector<std::string>& Sigle,
                      const std::vector<QteUnitRow>& UnitRows) {
    // The counter gives each call its own folder and archive, such as qt3_1 and then qt3_2, so one
    // test can hold several documents.
    const std::string folder = Root / ("qt3_" + std::to_string(++qteDocuments_));
    std::filesystem::create_directories(folder);
    using Fields = std::vector<std::pair<std::string, corvane::TFieldType>>;
    auto make = [&](const std::string& Name, const Fields& List) {
      auto t = std::make_unique<corvane::TCorvaneTable>(nullptr);
      t->SetDatabaseName(folder);
      t->SetTableName(Name);
      // String fields get a length of 60, which limits the descriptions a test can store; the
      // other types take no size.
      for (const auto& [name, type] : List) t->FieldDefs().Add(name, type, type == corvane::ftString ? 60 : 0);
      t->CreateTable();
      t->Open();
      return t;
    };
    // Values are assigned by position, so their order must match the field list given to make(),
    // and there must not be more of them than fields.
    auto add = [](corvane::TCorvaneTable& Table, const std::vector<corvane::TVariant>& Values) {
      Table.Append();
      for (size_t i = 0; i < Values.size(); ++i) Table.Fields()[int(i)]->SetAsVariant(Values[i]);
      Table.Post();
    };
    // The table is a temporary that is destroyed at the end of this statement, so unlike the three
    // below it needs no reset before the folder is zipped.
    add(*make("GENERALI", {{"PRATICA10200", corvane::ftBoolean}}), {corvane::TVariant(HeatAccounting)});
    auto palazzine = make("PALAZZINE", {{"IDUNICO", corvane::ftInteger}, {"DESCRIZIONE", corvane::ftString}});
    // The first building gets key 10 and the second 20, so a key cannot be mistaken for a position
    // in the list; a unit's Palazzina has to use these keys.
    for (size_t i = 0; i < Buildings.size(); ++i)
      add(*palazzine, {corvane::TVariant(int32_t(10 * (i + 1))), corvane::TVariant(Buildings[i])});
    auto tabelle = make("TABELLE", {{"PADRE", corvane::ftInteger},
                                    {"DESCRIZIONE", corvane::ftString},
                                    {"SIGLA", corvane::ftString}});
    for (const QteTableRow& t : Tables)
      add(*tabelle,
          {corvane::TVariant(int32_t(t.Padre)), corvane::TVariant(t.Descrizione), corvane::TVariant(t.Sigla)});
    Fields unitFields = {{"PALAZZINA", corvane::ftInteger}, {"DESCRIZIONE", corvane::ftString},
                         {"MILLESIMI", corvane::ftFloat}};
    // With Sigle A and B the table has MILLESIMI, MILLESIMI.A and MILLESIMI.B, and a unit given
    // 100, 60 and 40 fills them in that order.
    for (const std::string& sigla : Sigle) unitFields.push_back({"MILLESIMI." + sigla, corvane::ftFloat});
    auto unita = make("UNITA", unitFields);
    for (const QteUnitRow& u : UnitRows) {
      std::vector<corvane::TVariant> values = {corvane::TVariant(int32_t(u.Palazzina)),
                                               corvane::TVariant(u.Descrizione)};
      for (double m : u.Millesimi) values.push_back(corvane::TVariant(m));
      add(*unita, values);
    }
    // The tables are destroyed before the folder is packed, so that no open table still holds the
    // files that go into the zip.
    palazzine.reset();
    tabelle.reset();
    unita.reset();
    // The archive lies beside the folder and not in it, so it cannot end up among its own entries.
    const std::string path = folder + ".QT3";
    packets::ZipFolder(path, folder);
    return QString::fromStdString(path);
  }

  StepRecordingBar bar;
  RecordingPraticaWindow display;
  // Declared after the display it is built on and before the window that points to it, so even
  // without TearDown the members are destroyed in a valid order.
  std::unique_ptr<PraticaDocument> doc;
  DocumentOnlyWindow window;
  QStringList tempBefore;

 private:
  int qteDocuments_ = 0;
};

// Packets of the sibling documents.
inline std::string SubjectsPacket(const std::vector<PacketRow>& Rows) {
  return packets::DataPacketXml({{"TIPO", "i4"}, {"COGNOME-RAGSOC", "string", 60}, {"NOME", "string", 40},
                                 {"CODFIS", "string", 16}, {"IDUNICO", "i4"}},
                                Rows);
}
// KeyField renames the first column only, for documents whose units use another field there; the
// rows must then give their value under that same name.
inline std::string UnitsPacket(const std::vector<PacketRow>& Rows, const std::string& KeyField = "ORDINE") {
  return packets::DataPacketXml({{KeyField, "i4"}, {"IDUNICO", "i4"}, {"IDIMMOBILE", "i4"},
                                 {"DESCRIZIONE", "string", 80}, {"FOGLIO", "string", 10}, {"MAPPALE", "string", 10},
                                 {"CATEGORIA", "string", 5}, {"IDSOGGETTIBENEFICIARI", "string"},
                                 {"SOGGETTIBENEFICIARITESTO", "string"}},
                                Rows);
}
inline std::string DatiPacket(const std::vector<PacketRow>& Rows) {
  return packets::DataPacketXml({{"COMUNE", "string", 60}, {"PROVINCIA", "string", 2}, {"INDIRIZZO", "string", 80},
                                 {"CAMPOESTRANEO", "string", 10}},
                                Rows);
}

}  // namespace arv
