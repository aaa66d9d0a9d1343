/*
 * Imports one building chosen from a tree of lots. Prepare unpacks the document, loads its
 * buildings and builds the tree; Focus records the choice; Import finds that building again and
 * copies its data, the subjects and its units into the dossier. The archive and the buildings
 * table are kept between those calls, and Import releases them however it ends, so another import
 * needs a new Prepare.
 */
#include "app/imports/kq3_import_logic.h"

#include "app/imports/kq1_import_logic.h"
#include "app/imports/kq_packet_table.h"
#include "app/store/message_boxes.h"
#include "app/store/pratica_document.h"
#include "app/store/record_helpers.h"
#include "engine/dataset/corvane_table.h"
#include "engine/dataset/dataset_messages.h"
#include "engine/dataset/field.h"

namespace arv {

namespace {

constexpr const char* kBuildingsFile = "IMMOBILI.XML";
constexpr const char* kKeyIndex = "CodIndex";

// A missing field reads as empty here, whereas Integer expects its field to exist and turns only a
// null into 0.
QString Text(corvane::TDataSet& DataSet, const char* Field) {
  corvane::TField* field = DataSet.FindField(Field);
  return field == nullptr ? QString() : QString::fromStdString(field->AsString()).trimmed();
}

int64_t Integer(corvane::TDataSet& DataSet, const char* Field) {
  corvane::TField* field = DataSet.FieldByName(Field);
  return field->IsNull() ? 0 : field->AsLargeInt();
}

}  // namespace

// The number, floor and unit are added only when there is an address. For example, COMUNE "Roma",
// PROVINCIA "RM", INDIRIZZO "Via Po", NCIVICO "5" and PIANO "2" give "Roma (RM), Via Po 5, piano
// 2".
QString Kq3BuildingDescription(corvane::TDataSet& Building) {
  const QString comune = Text(Building, "COMUNE");
  if (comune.isEmpty()) return QStringLiteral("Immobile");
  QString text = comune + QStringLiteral(" (") + Text(Building, "PROVINCIA") + u')';
  corvane::TField* tipo = Building.FindField("TIPO");
  const QString frazione = Text(Building, "FRAZIONE");
  if (tipo != nullptr && !tipo->IsNull() && tipo->AsInteger() == 2 && !frazione.isEmpty())
    text += QStringLiteral(", ") + frazione;
  const QString indirizzo = Text(Building, "INDIRIZZO");
  if (!indirizzo.isEmpty()) {
    text += QStringLiteral(", ") + indirizzo;
    if (const QString n = Text(Building, "NCIVICO"); !n.isEmpty()) text += u' ' + n;
    if (const QString p = Text(Building, "PIANO"); !p.isEmpty()) text += QStringLiteral(", piano ") + p;
    if (const QString i = Text(Building, "INTERNO"); !i.isEmpty()) text += QStringLiteral(", int. ") + i;
  }
  return text;
}

Kq3ImportLogic::~Kq3ImportLogic() {
  buildings_.reset();
  archive_.reset();
}

bool Kq3ImportLogic::Prepare() {
  archive_ = std::make_unique<UnpackedArchive>(context_, services_, cFileName, true);
  const QString folder = archive_->Folder();
  const DataPacket packet = ReadArchivePacket(folder, QString::fromLatin1(kBuildingsFile));
  auto give_up = [this](const char* Message) {
    archive_.reset();
    ShowInfo(services_, QString::fromUtf8(Message));
    return false;
  };
  // Tested before RequirePacketFields, which also demands IDLOTTO, so that an outdated document
  // gets its own message and a false result instead of an error.
  if (!packet.HasField("IDLOTTO")) return give_up(kKQ3Outdated);
  if (packet.Rows.empty()) return give_up(kKQ3Empty);
  RequirePacketFields(packet, QString::fromLatin1(kBuildingsFile), {"IDUNICO", "IDLOTTO", "ORDINE", "TIPO"});
  // TreeIndex groups the buildings by lot and sorts them by ORDINE within it; the second index
  // lets Import search by IDUNICO alone.
  buildings_ = std::make_unique<KqPacketTable>(
      packet, QString::fromLatin1(kBuildingsFile),
      std::vector<KqIndexSpec>{{"TreeIndex", "IDLOTTO;ORDINE;IDUNICO", true}, {kKeyIndex, "IDUNICO", true}});
  auto lots = LoadArchivePacket(folder, QStringLiteral("LOTTI.XML"), {"IDUNICO", "DESCRIZIONE"}, {});

  tree_.clear();
  corvane::TCorvaneTable& buildings = buildings_->Table();
  corvane::TCorvaneTable& lotTable = lots->Table();
  for (lotTable.First(); !lotTable.Eof(); lotTable.Next()) {
    Kq3Node lot{0, Text(lotTable, "DESCRIZIONE"), Integer(lotTable, "IDUNICO"), {}};
    int number = 0;
    // The buildings are scanned again for each lot, and the number restarts with it: two lots of
    // two buildings show 1) and 2) twice. Skipped rows do not count. A building whose IDLOTTO
    // matches no lot stays out of the tree.
    for (buildings.First(); !buildings.Eof(); buildings.Next()) {
      if (Integer(buildings, "IDLOTTO") != lot.Key) continue;
      lot.Children.push_back({int(Integer(buildings, "TIPO")),
                              QString::number(++number) + QStringLiteral(") ") + Kq3BuildingDescription(buildings),
                              Integer(buildings, "IDUNICO"),
                              {}});
    }
    tree_.push_back(std::move(lot));
  }
  focusedKind_ = 0;
  focusedKey_ = 0;
  // Presets the first building of the first lot. If that lot has none, the kind stays 0 and OK is
  // disabled until a building is focused.
  if (!tree_.empty() && !tree_.front().Children.empty())
    Focus(tree_.front().Children.front().Kind, tree_.front().Children.front().Key);
  return true;
}

void Kq3ImportLogic::Focus(int Kind, int64_t Key) {
  focusedKind_ = Kind;
  focusedKey_ = Key;
}

void Kq3ImportLogic::Import() {
  // The destructor runs on every exit, errors included. Being declared first, it runs after the
  // later locals are gone, so the packet tables and the progress are released before the archive.
  struct Cleanup {
    Kq3ImportLogic& logic;
    ~Cleanup() {
      logic.buildings_.reset();
      logic.archive_.reset();
    }
  } cleanup{*this};
  if (!archive_ || !buildings_ || !OkEnabled()) corvane::DatabaseError("No building of the document is chosen");
  BusyCursor busy(services_);
  const QString folder = archive_->Folder();
  corvane::TCorvaneTable& buildings = buildings_->Table();
  // The key passed to FindKey is an IDUNICO, so the index on that field must be active. The cursor
  // then stays on the building found, and CopyRecordFields reads that record below.
  buildings.SetIndexName(kKeyIndex);
  if (!buildings.FindKey({corvane::TVariant(focusedKey_)}))
    corvane::DatabaseError(std::string(kBuildingsFile) + ": building " + std::to_string(focusedKey_) + " not found");
  std::unique_ptr<KqPacketTable> soggetti, units;
  if (Soggetti != CopyChoice::Skip)
    soggetti =
        LoadArchivePacket(folder, QStringLiteral("SOGGETTI.XML"), {}, {{"PrimaryIndex", kSubjectsPacketOrder}});
  if (Immobili != CopyChoice::Skip) {
    units = LoadArchivePacket(folder, QStringLiteral("DATICATASTALI.XML"), {},
                              {{"PrimaryIndex", "IDIMMOBILE;IDUNICO", true}});
    // IDIMMOBILE leads the index, so equal bounds keep just the units of the focused building:
    // with key 7, the rows whose IDIMMOBILE is 7.
    units->Table().SetRange({corvane::TVariant(focusedKey_)}, {corvane::TVariant(focusedKey_)});
  }

  ImportProgress progress(context_, 3);
  corvane::TCorvaneTable& dati = *document_.CorvaneTableDATI;
  if (Immobili != CopyChoice::Skip) {
    dati.First();
    CopyRecordFields(buildings, dati, /*Append=*/false, /*PostAfter=*/true);
  }
  progress.Step();
  std::map<int64_t, int64_t> newKeys;
  if (soggetti) newKeys = TakeSubjects(soggetti->Table(), Soggetti, *document_.CorvaneTableSOGGETTI);
  progress.Step();
  if (units) {
    // The keys returned by TakeSubjects are needed here, so the subjects go first; a null map
    // tells TakeUnits that none were imported.
    TakeUnits(units->Table(), Immobili, *document_.CorvaneTableUNITA, dati, soggetti ? &newKeys : nullptr,
              *document_.CorvaneTableSOGGETTI);
  }
  progress.Step();
  // Set only after all the copying, so an error on the way never reports success.
  lResult = true;
  ShowInfo(services_, QString::fromUtf8(kOperazioneCompletata));
}

}  // namespace arv
