/*
 * Turns an unpacked bill into amounts per intervention by way of nodes held in memory. ReadBill
 * fills nodes_ and byId_ once, and later passes work from those nodes with price_ picking one of
 * ten totals. Summarise feeds the two tables the user sees, categories_ and others_; Import does
 * not read the category sums back but adds the nodes up again, taking from others_ just the
 * allocations. Prepare or PrepareFile must have returned true before the summary, the allocation
 * calls or Import are used, because they create the tables those work on.
 */
#include "app/imports/pf5_import_logic.h"

#include <QDir>
#include <algorithm>
#include <map>
#include <set>

#include "app/imports/pf5_rules.h"
#include "app/imports/import_document_dialog.h"
#include "app/store/app_context.h"
#include "app/store/dossier_layout.h"
#include "app/store/dossier_tables.h"
#include "app/store/field_display_texts.h"
#include "app/store/file_utils.h"
#include "app/store/message_boxes.h"
#include "app/store/number_texts.h"
#include "app/store/pratica_document.h"
#include "app/store/record_helpers.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

using corvane::TCorvaneTable;
using corvane::TField;
using corvane::TVariant;

namespace {

// These three helpers accept a null field and give an empty text or zero, so optional columns
// looked up with FindField need no test at the place of use.
QString Text(const TField* Field) { return Field == nullptr ? QString() : QString::fromStdString(Field->AsString()); }
double Number(const TField* Field) { return Field == nullptr || Field->IsNull() ? 0.0 : Field->AsFloat(); }
int64_t Integer(const TField* Field) { return Field == nullptr || Field->IsNull() ? 0 : Field->AsLargeInt(); }

// Follows the items' price lists: the first non-empty one is kept, and a
// different later one makes it "-".
struct OriginFollower {
  // Empty means no origin seen yet, "-" means mixed. Once mixed it stays so: "A", "B", "A" goes
  // "A", "-", "-", since "-" differs from the third "A" too.
  QString Kept;
  void Follow(const QString& Origin) {
    if (Origin.isEmpty()) return;
    if (Kept.isEmpty())
      Kept = Origin;
    else if (Kept != Origin)
      Kept = QStringLiteral("-");
  }
};

}  // namespace

// A table of the unpacked bill, upgraded and opened; closed at the end.
struct Pf5ImportLogic::BillTable {
  TCorvaneTable Table{nullptr};
  BillTable(const QString& Folder, const char* Name) {
    Table.SetDatabaseName(Folder.toStdString());
    Table.SetTableName(Name);
  }
  bool Exists() { return Table.Exists(); }
  void Open() {
    // The upgrade runs on the table while it is still closed, so the order of these two calls
    // matters. Callers test Exists first.
    Table.UpgradeTable();
    Table.Open();
  }
  // Nothing may escape here: an exception leaving a destructor ends the program.
  ~BillTable() {
    try {
      Table.Close();
    } catch (...) {
      // The folder goes anyway.
    }
  }
};

// The clamp keeps nTipo_ - 1 within 0 to 3, which StagePrefix relies on when it indexes the stage
// names.
Pf5ImportLogic::Pf5ImportLogic(AppContext& Context, IAppServices& Services, PraticaDocument& Doc, int nTipo)
    : context_(Context), services_(Services), doc_(Doc), nTipo_(std::clamp(nTipo, 1, 4)), categories_("CATDETFIS") {
  // Generic names that stand until ReadLabels finds real ones; hasLabels_ stays false with them,
  // and SetPrice then does nothing.
  for (int i = 1; i <= 10; ++i) labels_ << QStringLiteral("Prezzo %1").arg(i);
}

// The order matters: VOCI is open inside folder_, so voci_ is released before the folder is
// deleted. An empty folder_ means nothing was unpacked and the deletion is skipped.
Pf5ImportLogic::~Pf5ImportLogic() {
  voci_.reset();
  try {
    if (others_) others_->Close();
  } catch (...) {
    // The dossier's table closes with its window.
  }
  if (!folder_.isEmpty()) DeleteFolderTree(context_.TempPath, folder_);
}

QString Pf5ImportLogic::StagePrefix() const { return QString::fromLatin1(layout::kStages[nTipo_ - 1]); }

// A missing or null TIPOLOGIA reads as 0 and so counts as not multi-unit.
bool Pf5ImportLogic::MultiUnit() const {
  const int type = static_cast<int>(Integer(doc_.CorvaneTableDATI->FindField("TIPOLOGIA")));
  return type == 1 || type == 4;
}

bool Pf5ImportLogic::Prepare() {
  FileDialogRequest request;
  request.Caption = QString::fromUtf8(kPf5Caption);
  request.Filter = QStringLiteral(
      "Documenti Pelagon (*.PKM *.PKL *.pkm *.pkl);;Computi Metrici (*.PKM *.pkm);;Contabilità Lavori (*.PKL *.pkl)");
  request.DefaultSuffix = QStringLiteral("PKM");
  // The field name ends in the stage prefix, so each stage remembers its own last bill.
  // PrepareFile writes the same field.
  const QString chosen = ChooseImportDocument(context_, services_, request, QString::fromLatin1(kPf5ProductKey),
                                              *doc_.CorvaneTableDATI, ("PERCORSOPF5" + StagePrefix()).toStdString());
  if (chosen.isEmpty()) return false;
  return PrepareFile(chosen);
}

// The steps depend on each other: the catalogue must be read before its work table is filled, and
// both tables must exist before Summarise. Call it once per object, since nodes_ and catalogue_
// are appended to and not emptied first.
bool Pf5ImportLogic::PrepareFile(const QString& FileName) {
  UnpackImportDocument(context_, services_, FileName, folder_);
  ReadBill();
  // Nothing in the dossier has been touched yet, so an outdated bill can end the import here
  // without any undoing.
  if (!hasBillFields_) {
    ShowInfo(services_, QString::fromUtf8(kPf5Outdated));
    return false;
  }
  // With TIPOLOGIA 2 the unit references are dropped before any sum is made, so items that differ
  // only in SUB fall into one row per category with an empty reference.
  if (static_cast<int>(Integer(doc_.CorvaneTableDATI->FindField("TIPOLOGIA"))) == 2)
    for (BillNode& node : nodes_) node.Sub.clear();
  ReadLabels();
  ReadCatalogue();
  MakeCategoriesTable();
  others_ = std::make_unique<TCorvaneTable>(nullptr);
  OpenDossierTable(*others_, doc_.CorvaneSessionPRATICA, doc_.cArchivioPath.toStdString(), "ALTREVOCIIMPORTCM", "",
                   false);
  if (TField* amount = others_->FindField("IMPORTOPREVENTIVO")) amount->OnGetText = FormatCurrencyGetText;
  Summarise();
  corvane::TDataSet& dati = *doc_.CorvaneTableDATI;
  if (TField* last = dati.FindField(("PERCORSOPF5" + StagePrefix()).toStdString())) {
    // The dataset may already be in edit or insert when the import starts; Edit is called only
    // when it is not, and Post then stores the path together with whatever was pending.
    if (dati.State() != corvane::dsEdit && dati.State() != corvane::dsInsert) dati.Edit();
    last->SetAsString(FileName.toStdString());
    dati.Post();
  }
  return true;
}

// Loads the whole of VOCI into nodes_. The table stays open afterwards because DescriptionOf goes
// back to it for the texts not read here.
void Pf5ImportLogic::ReadBill() {
  voci_ = std::make_unique<BillTable>(folder_, "VOCI");
  if (!voci_->Exists()) {
    hasBillFields_ = false;
    return;
  }
  voci_->Open();
  TCorvaneTable& t = voci_->Table;
  // These two columns tell a current bill from an outdated one. They are looked up softly so that
  // their absence leads to the message in PrepareFile and not to an engine error.
  hasBillFields_ = t.FindField("CATDETFIS") != nullptr && t.FindField("SUB") != nullptr;
  if (!hasBillFields_) return;
  // The fields are looked up once and followed through the loop, as they give the values of the
  // current record. Those taken with FindField may be null, which the helpers above turn into
  // empty values.
  const TField* id = t.FieldByName("IDUNICO");
  const TField* parent = t.FindField("PADRE");
  const TField* kind = t.FindField("TIPOVOCE");
  const TField* code = t.FindField("CODICETARIFFA");
  const TField* description = t.FindField("DESCRIZIONEESTESA");
  const TField* category = t.FieldByName("CATDETFIS");
  const TField* sub = t.FieldByName("SUB");
  const TField* origin = t.FindField("ORIGINE");
  std::array<const TField*, 10> totals{};
  for (int i = 0; i < 10; ++i) totals[i] = t.FindField("TOTALE" + std::to_string(i + 1));
  // A negative count cast to size_t would become a huge request, hence the floor at 0.
  nodes_.reserve(static_cast<size_t>(std::max(0, t.RecordCount())));
  for (t.First(); !t.Eof(); t.Next()) {
    BillNode node;
    node.Id = Integer(id);
    node.Parent = Integer(parent);
    node.Kind = static_cast<int>(Integer(kind));
    node.Code = Text(code);
    node.Category = static_cast<int>(Integer(category));
    // Descriptions are read now for the chapters and the items that may
    // be shared out; the others' when asked for.
    node.DescriptionRead = node.Kind != 3 || node.Category == kPf5SharedCategory || node.Category == 0;
    if (node.DescriptionRead) node.Description = Text(description);
    node.Sub = Text(sub).trimmed();
    node.Origin = Text(origin).trimmed();
    if (node.Kind == 3)
      for (int i = 0; i < 10; ++i) node.Totals[i] = Number(totals[i]);
    // byId_ holds positions, not pointers, so it stays right if nodes_ reallocates. For a repeated
    // IDUNICO emplace keeps the first position, though both nodes stay in the list.
    byId_.emplace(node.Id, nodes_.size());
    nodes_.push_back(std::move(node));
  }
}

// Without the table or a record in it the generic labels and hasLabels_ are left as they were, and
// the price stays at 1.
void Pf5ImportLogic::ReadLabels() {
  BillTable settings(folder_, "IMPOSTAZIONI");
  if (!settings.Exists()) return;
  settings.Open();
  TCorvaneTable& t = settings.Table;
  t.First();
  if (t.IsEmpty()) return;
  QStringList labels;
  // A missing ETICHETTA column gives an empty label, so the list keeps ten entries and its
  // positions still match the prices.
  for (int i = 1; i <= 10; ++i) labels << Text(t.FindField("ETICHETTA" + std::to_string(i)));
  labels_ = labels;
  hasLabels_ = true;
}

// Copies the system table into catalogue_ and closes it at once; later lookups and the work table
// use the copy.
void Pf5ImportLogic::ReadCatalogue() {
  TCorvaneTable t(nullptr);
  t.SetDatabaseName(context_.SystemPath.toStdString());
  t.SetTableName("CATDETFIS");
  t.SetReadOnly(true);
  t.Open();
  for (t.First(); !t.Eof(); t.Next())
    catalogue_.push_back({Integer(t.FieldByName("IDUNICO")), Text(t.FindField("SIGLA")),
                          Text(t.FindField("DESCRIZIONE")), Text(t.FindField("CAMPOINTERVENTO"))});
  t.Close();
}

// The field and index definitions must be complete before Create builds the table from them. The
// amounts are left null here for Summarise to fill.
void Pf5ImportLogic::MakeCategoriesTable() {
  TCorvaneTable& t = *categories_;
  t.FieldDefs().Add("IDUNICO", corvane::ftInteger);
  t.FieldDefs().Add("SIGLA", corvane::ftString, 10);
  t.FieldDefs().Add("DESCRIZIONE", corvane::ftString, 250);
  t.FieldDefs().Add("CAMPOINTERVENTO", corvane::ftString, 20);
  t.FieldDefs().Add("IMPORTOPREVENTIVO", corvane::ftBCD, 2);
  t.FieldDefs().Add("IMPORTOVERIFICA", corvane::ftBCD, 2);
  t.IndexDefs().Add("PrimaryIndex", "IDUNICO", corvane::TIndexOptions{corvane::ixPrimary, corvane::ixUnique});
  categories_.Create();
  for (const CatalogueRow& row : catalogue_) {
    t.Append();
    t.FieldByName("IDUNICO")->SetAsLargeInt(row.Id);
    t.FieldByName("SIGLA")->SetAsString(row.Sigla.toStdString());
    t.FieldByName("DESCRIZIONE")->SetAsString(row.Description.toStdString());
    t.FieldByName("CAMPOINTERVENTO")->SetAsString(row.Campo.toStdString());
    t.Post();
  }
  t.FieldByName("IMPORTOPREVENTIVO")->OnGetText = FormatCurrencyGetText;
  // Summarise switches this filter off while it visits the rows and on again when the amounts are
  // in.
  t.SetFilter("IMPORTOPREVENTIVO>0");
}

// Returns null for an unknown Id, which callers must handle. The pointer goes into catalogue_ and
// is valid while that vector is unchanged.
const Pf5ImportLogic::CatalogueRow* Pf5ImportLogic::CatalogueById(int64_t Id) const {
  for (const CatalogueRow& row : catalogue_)
    if (row.Id == Id) return &row;
  return nullptr;
}

// Out-of-range values are pulled to the nearest end, so 12 becomes 10. The summary is rerun only
// on a real change.
void Pf5ImportLogic::SetPrice(int Price) {
  Price = std::clamp(Price, 1, 10);
  if (Price == price_ || !hasLabels_) return;
  price_ = Price;
  Summarise();
}

// Rows is the snapshot Summarise took before entering items. An existing row is updated in place
// and RIPARTIZIONE is not written, so the user's allocation survives a change of price or a second
// import.
void Pf5ImportLogic::EnterOtherItem(const BillNode& Item, double Amount, std::map<int64_t, OtherRow>& Rows) {
  TCorvaneTable& t = *others_;
  const QString description = DescribeBillItem(Item.Id);
  // Rounded before the comparison below, so that it is set against the stored amount at the same
  // two decimals.
  Amount = RoundDecimals(2, Amount);
  const auto found = Rows.find(Item.Id);
  if (found != Rows.end()) {
    OtherRow& row = found->second;
    // Must be set before the early return, or Summarise would delete an unchanged row as no longer
    // in the bill.
    row.Seen = true;
    // A row that already reads the same is not written again.
    if (row.Description == description && row.Sub == Item.Sub && row.Amount == Amount && row.Touched) return;
    if (!t.Locate("IDVOCE", TVariant(int32_t(Item.Id)), corvane::TLocateOptions())) return;
    t.Edit();
  } else {
    t.Append();
    t.FieldByName("IDVOCE")->SetAsLargeInt(Item.Id);
  }
  t.FieldByName("DESCRIZIONE")->SetAsString(description.toStdString());
  t.FieldByName("SUB")->SetAsString(Item.Sub.toStdString());
  t.FieldByName("IMPORTOPREVENTIVO")->SetAsFloat(Amount);
  t.FieldByName("TOUCHE")->SetAsBoolean(true);
  t.Post();
}

// Rebuilds both tables for price_. First the rows of others_ are matched with the items without a
// deduction, then the sums of the remaining items go into categories_. Controls are disabled
// during the walks so that the grids do not follow the cursor.
void Pf5ImportLogic::Summarise() {
  TCorvaneTable& others = *others_;
  PostIfEditing(&others);
  others.DisableControls();
  // The rows as they stand; those the bill does not enter again go.
  std::map<int64_t, OtherRow> rows;
  for (others.First(); !others.Eof(); others.Next())
    rows[Integer(others.FieldByName("IDVOCE"))] = {Text(others.FieldByName("DESCRIZIONE")),
                                                   Text(others.FieldByName("SUB")),
                                                   Number(others.FieldByName("IMPORTOPREVENTIVO")),
                                                   others.FieldByName("TOUCHE")->AsBoolean(), false};
  // Prices count from 1, Totals from 0: price 3 reads Totals[2].
  const int p = price_ - 1;
  std::map<int64_t, double> sums;
  // Seeding the map with the catalogue decides which categories count: an item whose category is
  // not a key here is left out of the sums below.
  for (const CatalogueRow& row : catalogue_) sums[row.Id] = 0;
  for (BillNode& item : nodes_) {
    if (item.Kind != 3) continue;
    const double total = item.Totals[p];
    // An item with category 0 joins the shared ones the first time its total is above zero, and
    // keeps that category. With 120 at price 1 and 0 at price 2 it is entered, then at price 2 not
    // entered, so its row is removed below.
    if (item.Category == kPf5SharedCategory || (item.Category == 0 && total > 0)) {
      if (total > 0) {
        item.Category = kPf5SharedCategory;
        EnterOtherItem(item, total, rows);
      }
      continue;
    }
    if (auto found = sums.find(item.Category); found != sums.end()) found->second += total;
  }
  // Deleting waits until the items have been entered, since only then is it known which of the old
  // rows were seen.
  for (const auto& [id, row] : rows)
    if (!row.Seen && others.Locate("IDVOCE", TVariant(int32_t(id)), corvane::TLocateOptions())) others.Delete();
  others.First();
  others.EnableControls();

  TCorvaneTable& t = *categories_;
  // Off during the walk: rows with no amount yet would be hidden, and editing an amount could drop
  // the current row out of the filter in mid-loop.
  t.SetFiltered(false);
  t.DisableControls();
  for (t.First(); !t.Eof(); t.Next()) {
    const double sum = RoundDecimals(2, sums[Integer(t.FieldByName("IDUNICO"))]);
    t.Edit();
    // A zero sum is stored as null, so the cell has no amount and the filter leaves the row out. A
    // negative sum is stored but hidden by the filter as well.
    if (sum == 0)
      t.FieldByName("IMPORTOPREVENTIVO")->Clear();
    else
      t.FieldByName("IMPORTOPREVENTIVO")->SetAsFloat(sum);
    t.Post();
  }
  t.SetFiltered(true);
  t.First();
  t.EnableControls();
}

bool Pf5ImportLogic::OkEnabled() const { return categories_->RecordCount() > 0; }

// others_ is null until PrepareFile has opened it, so this may be called earlier and answers
// false.
bool Pf5ImportLogic::OtherItemsVisible() const { return others_ && others_->RecordCount() > 0; }

// A category the catalogue does not know is shown by its number with an empty description, so the
// share still appears.
QString Pf5ImportLogic::AllocationText(const QString& Allocation) const {
  QStringList lines;
  for (const AllocationShare& share : ParseAllocation(Allocation)) {
    const CatalogueRow* row = CatalogueById(share.Category);
    QString description = row != nullptr ? row->Description : QString();
    // The mark comes on top of the 50 characters: a description of 51 becomes 54 long.
    if (description.size() > 50) description = description.left(50) + QStringLiteral(" ...");
    lines << QString::fromStdString(FormatItalianNumber(share.Share, 2)) + QStringLiteral("% - ") +
                 (row != nullptr ? row->Sigla : QString::number(share.Category)) + QStringLiteral(") ") + description;
  }
  return lines.join(QStringLiteral("\r\n"));
}

// Walks the filtered table, so just the categories with an amount are named; with no such category
// the text is empty. The bookmark puts the user's row back, and is empty when there is no current
// record.
QString Pf5ImportLogic::CategoryFilter() const {
  QStringList terms;
  TCorvaneTable& t = *categories_;
  const corvane::TBookmark mark = t.Bookmark();
  t.DisableControls();
  for (t.First(); !t.Eof(); t.Next())
    terms << QStringLiteral("IDUNICO=%1").arg(Integer(t.FieldByName("IDUNICO")));
  if (!mark.empty()) t.GotoBookmark(mark);
  t.EnableControls();
  return terms.join(QStringLiteral(" OR "));
}

// The dialog rewrites the local allocation, and rows are written only after it answers true.
// Several rows start from an empty text because their allocations may differ.
bool Pf5ImportLogic::AssignAllocation(const std::vector<int64_t>& Ids, const AllocationAsker& Ask) {
  if (Ids.empty() || !Ask) return false;
  TCorvaneTable& t = *others_;
  QString allocation, description;
  const bool one = Ids.size() < 2;
  if (one && t.Locate("IDVOCE", TVariant(int32_t(Ids.front())), corvane::TLocateOptions())) {
    allocation = Text(t.FieldByName("RIPARTIZIONE"));
    description = Text(t.FieldByName("DESCRIZIONE"));
  }
  // The null description tells the dialog that it is working on several rows.
  if (!Ask(allocation, one ? &description : nullptr, CategoryFilter())) return false;
  for (int64_t id : Ids) {
    // Ids without a row are skipped without ending the loop, and the result is still true.
    if (!t.Locate("IDVOCE", TVariant(int32_t(id)), corvane::TLocateOptions())) continue;
    if (Text(t.FieldByName("RIPARTIZIONE")) == allocation) continue;
    t.Edit();
    // An empty allocation is stored as null. Import reads null and empty text alike, as nothing to
    // share out.
    if (allocation.isEmpty())
      t.FieldByName("RIPARTIZIONE")->Clear();
    else
      t.FieldByName("RIPARTIZIONE")->SetAsString(allocation.toStdString());
    t.Post();
  }
  return true;
}

bool Pf5ImportLogic::ClearAllocation(const std::vector<int64_t>& Ids) {
  if (Ids.empty()) return false;
  const QString question =
      Ids.size() == 1
          ? QStringLiteral("Eliminare la ripartizione tra gli interventi della voce di computo selezionata?")
          : QStringLiteral("Eliminare la ripartizione tra gli interventi delle voci di computo selezionate?");
  // No is the preset answer, so a hasty confirmation keeps the allocations.
  if (!AskYesNo(services_, question, MsgDlgBtn::No)) return false;
  TCorvaneTable& t = *others_;
  for (int64_t id : Ids) {
    if (!t.Locate("IDVOCE", TVariant(int32_t(id)), corvane::TLocateOptions())) continue;
    t.Edit();
    t.FieldByName("RIPARTIZIONE")->Clear();
    t.Post();
  }
  return true;
}

// Fills the mutable description on first use, which is why a const method may read the table. The
// flag is set before the lookup, so a record that is not found is not searched for again and its
// text stays empty.
const QString& Pf5ImportLogic::DescriptionOf(const BillNode& Node) const {
  if (!Node.DescriptionRead && voci_ && voci_->Table.Active()) {
    Node.DescriptionRead = true;
    if (voci_->Table.Locate("IDUNICO", TVariant(int64_t(Node.Id)), corvane::TLocateOptions()))
      Node.Description = Text(voci_->Table.FindField("DESCRIZIONEESTESA"));
  }
  return Node.Description;
}

// For chapter A at the top, B under it and item C under B, the walk takes B because its parent is
// above 0, then stops at A, whose parent is not: the result is C's code, " - ", then "B | C". An
// unknown Id gives an empty text.
QString Pf5ImportLogic::DescribeBillItem(int64_t Id) const {
  const auto found = byId_.find(Id);
  if (found == byId_.end()) return {};
  const BillNode& item = nodes_[found->second];
  QStringList parts;
  parts << DescriptionOf(item);
  // Ancestors up to, not including, the top chapter; a loop in the tree
  // stops at the first node seen again.
  std::set<int64_t> seen{item.Id};
  int64_t parent = item.Parent;
  while (parent > 0 && seen.insert(parent).second) {
    const auto node = byId_.find(parent);
    if (node == byId_.end()) break;
    const BillNode& ancestor = nodes_[node->second];
    if (ancestor.Parent <= 0) break;
    parts.prepend(DescriptionOf(ancestor));
    parent = ancestor.Parent;
  }
  return item.Code + QStringLiteral(" - ") + parts.join(QStringLiteral(" | "));
}

// Code is an agency code written as a number for an ALTRO landing, otherwise a CAMPO. Numbers are
// matched with SIGLA, names with CAMPO after COMUNI is removed; that word comes back as the tag at
// the end. Without a match the code itself is shown.
QString Pf5ImportLogic::MissingInterventionLine(const QString& Code, const QString& Reference) const {
  bool isNumber = false;
  const int number = Code.toInt(&isNumber);
  const CatalogueRow* row = nullptr;
  QString campo = Code;
  campo.remove(QStringLiteral("COMUNI"));
  for (const CatalogueRow& candidate : catalogue_) {
    if (isNumber ? candidate.Sigla == QString::number(number) : candidate.Campo == campo) {
      row = &candidate;
      break;
    }
  }
  QString line = row != nullptr ? row->Sigla + QStringLiteral(") ") + row->Description : Code;
  if (!Reference.isEmpty()) line += QStringLiteral(" [Sub ") + Reference + u']';
  if (Code.contains(QStringLiteral("COMUNI"))) line += QStringLiteral(" [PARTI COMUNI]");
  return line;
}

// Sums the items into rows by category and reference, adds the allocated shares, merges
// categories, resolves the rows to interventions, and only then writes. The messages come last, so
// they report on work already stored.
void Pf5ImportLogic::Import() {
  BusyCursor busy(services_);
  const int p = price_ - 1;
  PostIfEditing(others_.get());

  // Work rows by (category, reference), in index order.
  std::map<std::pair<int, QString>, double> rows;
  OriginFollower origin;
  // Holds pointers into nodes_, which must not grow or move while Import runs.
  std::map<int, std::vector<const BillNode*>> byCategory;
  for (const BillNode& item : nodes_)
    if (item.Kind == 3) byCategory[item.Category].push_back(&item);
  for (const CatalogueRow& row : catalogue_) {
    // Shared items reach the rows through their allocation below; adding them here would count
    // them twice.
    if (row.Id == kPf5SharedCategory) continue;
    const auto items = byCategory.find(static_cast<int>(row.Id));
    if (items == byCategory.end()) continue;
    for (const BillNode* item : items->second) {
      // The row is created even when the total is 0 at this price. It then counts as a target for
      // shares, and its intervention is set to 0 if nothing else is added.
      rows[{item->Category, item->Sub}] += item->Totals[p];
      origin.Follow(item->Origin);
    }
  }

  // The items without a deduction, shared out by their allocation.
  TCorvaneTable& others = *others_;
  others.DisableControls();
  for (others.First(); !others.Eof(); others.Next()) {
    const QString allocation = Text(others.FieldByName("RIPARTIZIONE"));
    if (allocation.isEmpty()) continue;
    // The row gives the allocation and the key; the amount is taken from the bill's node, so it
    // follows the chosen price unrounded.
    const auto node = byId_.find(Integer(others.FieldByName("IDVOCE")));
    if (node == byId_.end()) continue;
    const BillNode& item = nodes_[node->second];
    const std::vector<AllocationShare> shares = ParseAllocation(allocation);
    const std::vector<double> amounts = AllocationAmounts(item.Totals[p], shares);
    for (size_t i = 0; i < shares.size(); ++i) {
      const int c = shares[i].Category;
      if (!(c > 0 && shares[i].Share > 0)) continue;
      std::vector<QString> targets;
      // An empty text sorts before other references, so lower_bound lands on the first row of
      // category c. With rows (3, ""), (3, "1"), (3, "2") and (4, ""), category 3 yields "", "1"
      // and "2".
      for (auto it = rows.lower_bound({c, QString()}); it != rows.end() && it->first.first == c; ++it)
        targets.push_back(it->first.second);
      // Shares go to categories that already have a row; a category without one receives nothing
      // from this allocation.
      if (targets.empty()) continue;
      // An item of a unit shares to that unit's row of the category.
      if (!item.Sub.isEmpty()) targets.assign(1, item.Sub);
      // One part per target, paired by index below. A single target, as for an item with its own
      // SUB, is a split into one.
      const std::vector<double> parts = SplitIntoParts(amounts[i], static_cast<int>(targets.size()));
      for (size_t k = 0; k < targets.size(); ++k) rows[{c, targets[k]}] += parts[k];
      origin.Follow(item.Origin);
    }
  }
  others.First();
  others.EnableControls();

  // 5 into 4, 7 into 6, 14 and 15 into 13, where the receiving row exists.
  for (auto it = rows.begin(); it != rows.end();) {
    const int into = Pf5MergedInto(it->first.first);
    // The end iterator covers both cases that leave a row alone: no merge for its category, or no
    // receiving row with the same reference. With (4, "2") at 1000, (5, "2") at 300 and (5, "") at
    // 50, the first becomes 1300 and the last stays as it is.
    const auto receiving = into == it->first.first ? rows.end() : rows.find({into, it->first.second});
    if (receiving == rows.end()) {
      ++it;
      continue;
    }
    receiving->second += it->second;
    // erase gives the next row; erasing from a std::map leaves the other iterators valid.
    it = rows.erase(it);
  }

  // The sums per intervention row: unit, CAMPO, agency code.
  struct Landing {
    // 0 when the target is not on a unit.
    int64_t Unit;
    QString Campo;
    int Code;
    // Used just for the message; when rows are summed, the reference of the first one is kept.
    QString Reference;
    double Amount;
  };
  std::vector<Landing> landings;
  std::set<QString> missingUnits;
  const bool multi = MultiUnit();
  TCorvaneTable units(nullptr);
  OpenDossierTable(units, doc_.CorvaneSessionPRATICA, doc_.cArchivioPath.toStdString(), "UNITA", "", false);
  // Declared after the table, so it is destroyed first and closes it even when a later step
  // throws.
  TableClosedAtEnd unitsClosed{units};
  for (const auto& [key, amount] : rows) {
    const auto& [category, reference] = key;
    const std::optional<Pf5Target> target = Pf5TargetOf(category, !reference.isEmpty(), multi);
    if (!target) continue;
    int64_t unit = 0;
    if (target->OnUnit) {
      const BillReference ref = ParseBillReference(reference);
      bool found = false;
      // The first unit that fits wins. MAPPALE is compared only when the reference contains one,
      // so a bare SUB matches whatever parcel comes first.
      for (units.First(); !units.Eof() && !found; units.Next()) {
        if (Text(units.FieldByName("SUB")).trimmed() != ref.Sub) continue;
        if (ref.HasMappale && Text(units.FieldByName("MAPPALE")).trimmed() != ref.Mappale) continue;
        unit = Integer(units.FieldByName("IDUNICO"));
        found = true;
      }
      if (!found) {
        // The amount of this row is not written anywhere; the set names the reference once however
        // many categories use it.
        missingUnits.insert(reference);
        continue;
      }
    }
    const QString shownReference = target->OnUnit ? reference : QString();
    // Rows for the same intervention must be added up before writing, because the write replaces
    // the amount: 1000 and 250 have to arrive as 1250, where two writes would leave 250.
    auto same = std::find_if(landings.begin(), landings.end(), [&](const Landing& l) {
      return l.Unit == unit && l.Campo == target->Campo && l.Code == target->AgencyCode;
    });
    if (same == landings.end())
      landings.push_back({unit, target->Campo, target->AgencyCode, shownReference, amount});
    else
      same->Amount += amount;
  }

  TCorvaneTable interventi(nullptr);
  OpenDossierTable(interventi, doc_.CorvaneSessionPRATICA, doc_.cArchivioPath.toStdString(), "INTERVENTI", "", false);
  TableClosedAtEnd interventiClosed{interventi};
  const std::string imponibile = (StagePrefix() + QStringLiteral("IMPONIBILE")).toStdString();
  std::set<std::pair<QString, QString>> missingInterventions;
  for (const Landing& landing : landings) {
    const bool altro = landing.Campo == QStringLiteral("ALTRO");
    // The values stand in the order of the field names given to Locate. ALTRO needs the agency
    // code as a third part, since several interventions of a unit can share that CAMPO.
    std::vector<TVariant> key{TVariant(int32_t(landing.Unit)), TVariant(landing.Campo.toStdString())};
    if (altro) key.push_back(TVariant(int32_t(landing.Code)));
    if (!interventi.Locate(altro ? "IDUNITA;CAMPO;CODICEINTERVENTOADE" : "IDUNITA;CAMPO", TVariant(key),
                           corvane::TLocateOptions())) {
      missingInterventions.insert({altro ? QString::number(landing.Code) : landing.Campo, landing.Reference});
      continue;
    }
    interventi.Edit();
    // Rounded once, after the sums, so that roundings do not add up. Interventions that no landing
    // reaches are not touched by this loop.
    interventi.FieldByName(imponibile)->SetAsFloat(RoundDecimals(2, landing.Amount));
    interventi.Post();
  }

  corvane::TDataSet& dati = *doc_.CorvaneTableDATI;
  // The price list is filled in only when the dossier has none and the items agree on one; an
  // origin with a slash or backslash in it is passed over.
  if (TField* prezzario = dati.FindField("PREZZARIO");
      prezzario != nullptr && !origin.Kept.isEmpty() && origin.Kept != QStringLiteral("-") &&
      !origin.Kept.contains(u'\\') && !origin.Kept.contains(u'/') && Text(prezzario).isEmpty()) {
    if (dati.State() != corvane::dsEdit && dati.State() != corvane::dsInsert) dati.Edit();
    prezzario->SetAsString(origin.Kept.toStdString());
  }
  PostIfEditing(&dati);
  // The amounts were written through a separate table object, so the window's views are refreshed
  // before the totals are recomputed.
  for (TCorvaneTable* view : {doc_.CorvaneTableINTERVENTI, doc_.CorvaneTableINTERVENTIUNITA})
    if (view != nullptr && view->Active()) view->Refresh();
  doc_.CalcolaTotaliInterventi(nTipo_, false, false);
  // Posts the record again in case the recalculation left it in edit.
  PostIfEditing(&dati);

  if (!missingInterventions.empty()) {
    QStringList lines;
    for (const auto& [code, reference] : missingInterventions) lines << MissingInterventionLine(code, reference);
    ShowInfo(services_,
             (lines.size() == 1
                  ? QStringLiteral("Il seguente intervento è presente nel file di computo ma non all'interno della "
                                   "pratica:")
                  : QStringLiteral("I seguenti interventi sono presenti nel file di computo ma non all'interno della "
                                   "pratica:")) +
                 QStringLiteral("\r\n\r\n") + lines.join(QStringLiteral("\r\n")));
  }
  if (missingUnits.size() == 1) {
    ShowInfo(services_, QStringLiteral("Il subalterno ") + *missingUnits.begin() +
                            QStringLiteral(" è presente nel file di computo ma non all'interno delle unità immobiliari"));
  } else if (missingUnits.size() > 1) {
    QStringList list(missingUnits.begin(), missingUnits.end());
    ShowInfo(services_, QStringLiteral("I subalterni: ") + list.join(u'-') +
                            QStringLiteral(" sono presenti nel file di computo ma non all'interno delle unità immobiliari"));
  }
}

}  // namespace arv
