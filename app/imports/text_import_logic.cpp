/*
 * Carries text through three memory tables into the destination dataset. FormShow must run first:
 * it fills lines_ with one record per source line and loads the remembered settings. NextFromPage1
 * then builds split_, one record per kept line. The direction between split_ and campi_ depends on
 * the type: delimited text is split first and campi_ is derived from its columns, while for fixed
 * width campi_ comes first and its widths shape split_. Finish reads both tables, so a page's Next
 * step must have built them before. Most methods move the tables' cursors, and the helpers rely on
 * the current record.
 */
#include "app/imports/text_import_logic.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "app/store/record_helpers.h"
#include "engine/dataset/corvane_table.h"
#include "engine/dataset/field.h"

namespace arv {

namespace {

using corvane::TCorvaneTable;
using corvane::TDataSet;

std::unique_ptr<TCorvaneTable> MemoryTable(const char* Name) {
  auto table = std::make_unique<TCorvaneTable>(nullptr);
  table->SetDatabaseName("MEMORY");
  table->SetTableName(Name);
  return table;
}

// Closes Table, replaces it by one with the fields Define adds, opens it.
void Recreate(TCorvaneTable& Table, const std::function<void(corvane::TCorvaneFieldDefs&)>& Define) {
  Table.Close();
  if (Table.Exists()) Table.DeleteTable();
  // The same table object serves every rebuild, so the definitions of the previous layout must go
  // before Define adds the new ones.
  Table.FieldDefs().Clear();
  Table.IndexDefs().Clear();
  Define(Table.FieldDefs());
  Table.CreateTable();
  Table.Open();
}

// Swallows every exception because the destructor calls it, and an exception leaving a destructor
// would normally end the program. A failure with one table also leaves the calls for the others to
// run.
void Drop(TCorvaneTable* Table) {
  if (Table == nullptr) return;
  try {
    Table->Close();
    if (Table->Exists()) Table->DeleteTable();
  } catch (...) {
  }
}

QString Text(TDataSet& Table, const std::string& Field) {
  return QString::fromStdString(Table.FieldByName(Field)->AsString());
}

void SetText(TDataSet& Table, const std::string& Field, const QString& Value) {
  Table.FieldByName(Field)->SetAsString(Value.toStdString());
}

// The two splits number their columns differently: DelimitedSplit starts at CAMPO0,
// BuildColumnList at CAMPO1. Code that links campi_ to split_ should therefore use the stored name
// and not compute it from a row number.
QString ColumnName(int Index) { return QStringLiteral("CAMPO") + QString::number(Index); }

}  // namespace

// The three tables only get their names here; each is created by its first Recreate. ClipboardText
// captures Services by reference.
TextImportLogic::TextImportLogic(AppContext& Context, IAppServices& Services, QString Source,
                                 corvane::TDataSet& Destination, QString DestinationTable)
    : context_(Context),
      services_(Services),
      source_(std::move(Source)),
      destination_(Destination),
      destinationTable_(std::move(DestinationTable)),
      lines_(MemoryTable("MEMORY_TABLE1")),
      split_(MemoryTable("MEMORY_TABLE2")),
      campi_(MemoryTable("CAMPI")) {
  ClipboardText = [&Services] { return Services.ClipboardText(); };
}

TextImportLogic::~TextImportLogic() {
  Drop(lines_.get());
  Drop(split_.get());
  Drop(campi_.get());
}

void TextImportLogic::FormShow() {
  QStringList lines;
  if (source_ == QLatin1String(kClipboardSource)) {
    // ClipboardText is public and may have been cleared. Calling an empty std::function throws, so
    // that case counts as empty text and yields no lines.
    lines = ClipboardLines(ClipboardText ? ClipboardText() : QString());
  } else {
    QFile file(source_);
    if (!file.open(QIODevice::ReadOnly))
      throw std::runtime_error("Cannot open file \"" + source_.toStdString() + "\". " + std::strerror(errno));
    lines = TextFileLines(file.readAll());
  }
  Recreate(*lines_, [](corvane::TCorvaneFieldDefs& Defs) {
    Defs.Add("IDUNICO", corvane::ftAutoInc);
    Defs.Add("RIGA", corvane::ftMemo);
  });
  {
    ControlsDisabled quiet(*lines_);
    for (const QString& line : lines) {
      lines_->Append();
      SetText(*lines_, "RIGA", line);
      lines_->Post();
    }
    lines_->First();
  }
  // No TextImportType has the value -1, so the next NextFromPage1 is certain to build the split
  // for the newly read lines.
  nTipo_ = -1;
  nColonna_ = 0;
  const QString definition = TextImportDefinitionPath(context_.SystemPath, destinationTable_);
  if (QFile::exists(definition)) {
    if (!ReadTextImportDefinition(definition, Settings))
      throw std::runtime_error("Cannot open file \"" + definition.toStdString() + "\".");
    // These copies supply the first proposal for widths and destinations when campi_ is built.
    // Edits made later in the wizard go to campi_ and leave them as they were read.
    widthsFromFile_ = Settings.Widths;
    fieldsFromFile_ = Settings.Fields;
  }
}

int TextImportLogic::NextFromPage1() {
  const bool fixed = Settings.Type == TextImportType::FixedWidth;
  // Skipping the rebuild when nothing changed keeps the widths and destinations already entered in
  // campi_, which BuildColumnList would replace. Delimiter and qualifier are not compared because
  // DelimiterChanged handles them.
  if (int(Settings.Type) != nTipo_ || Settings.FirstRow != nRiga_ || Settings.Columns != nColonna_) {
    nTipo_ = int(Settings.Type);
    nRiga_ = Settings.FirstRow;
    nColonna_ = Settings.Columns;
    if (fixed) {
      // The column list has to come first, since FixedWidthSplit takes both names and widths from
      // campi_.
      BuildColumnList();
      FixedWidthSplit();
    } else {
      DelimitedSplit();
    }
  }
  return fixed ? 3 : 2;
}

void TextImportLogic::DelimiterChanged() {
  // Splitting with an empty delimiter would turn each line into a single column, so the present
  // split stays until a text is given.
  if (Settings.Delimiter == TextDelimiter::Other && OtherDelimiter.isEmpty()) return;
  DelimitedSplit();
}

int TextImportLogic::NextFromPage2() {
  BuildDelimitedFieldMap();
  return 4;
}

int TextImportLogic::NextFromPage3() {
  RefreshSamples();
  return 4;
}

int TextImportLogic::BackFrom(int Page) const {
  if (Page == 4) return Settings.Type == TextImportType::FixedWidth ? 3 : 2;
  return 1;
}

// Collects the pieces of all kept lines before creating split_, because the table's layout depends
// on them. The first kept line sets the column count: after "a;b", a line "c;d;e" fills CAMPO0 and
// CAMPO1 and its third piece is not stored, while a line "c" leaves CAMPO1 unset.
void TextImportLogic::DelimitedSplit() {
  const QString delimiter = DelimiterText(Settings.Delimiter, OtherDelimiter);
  std::vector<QStringList> rows;
  int row = 0;
  // Rows count from 1, so FirstRow 3 passes over two lines and the third becomes the first record.
  for (lines_->First(); !lines_->Eof(); lines_->Next())
    if (++row >= Settings.FirstRow) rows.push_back(SplitDelimitedLine(Text(*lines_, "RIGA"), delimiter, Settings.Qualifier));
  // With no kept lines the table still gets one column, so it can be created and the field map has
  // a row.
  const int columns = rows.empty() ? 1 : std::max<int>(1, int(rows.front().size()));
  Recreate(*split_, [columns](corvane::TCorvaneFieldDefs& Defs) {
    for (int i = 0; i < columns; ++i) Defs.Add(ColumnName(i).toStdString(), corvane::ftMemo);
  });
  ControlsDisabled quiet(*split_);
  for (const QStringList& pieces : rows) {
    split_->Append();
    for (int i = 0; i < columns && i < pieces.size(); ++i) SetText(*split_, ColumnName(i).toStdString(), pieces.at(i));
    split_->Post();
  }
  split_->First();
}

void TextImportLogic::RecreateFieldMap(bool FixedWidth) {
  int size = 1;
  for (int i = 0; i < destination_.FieldCount(); ++i) size = std::max(size, destination_.Fields()[i]->Size());
  Recreate(*campi_, [FixedWidth, size](corvane::TCorvaneFieldDefs& Defs) {
    Defs.Add("NOMECAMPOORIGINE", corvane::ftString, 10);
    Defs.Add("CAMPOORIGINE", corvane::ftMemo);
    Defs.Add("CAMPODESTINAZIONE", corvane::ftString, size);
    // The presence of DIMENSIONE is also the mark by which Finish recognises a fixed-width map;
    // adding it for delimited text would make Finish save widths.
    if (FixedWidth) Defs.Add("DIMENSIONE", corvane::ftInteger);
  });
}

// Builds campi_ anew on each call, one row per split column with the first record's text as the
// sample. Destinations chosen earlier give way to the remembered ones, which are matched by column
// position and not by name.
void TextImportLogic::BuildDelimitedFieldMap() {
  RecreateFieldMap(false);
  split_->First();
  for (int i = 0; i < split_->FieldCount(); ++i) {
    const std::string name = split_->Fields()[i]->FieldName();
    campi_->Append();
    SetText(*campi_, "NOMECAMPOORIGINE", QString::fromStdString(name));
    if (!split_->IsEmpty()) SetText(*campi_, "CAMPOORIGINE", Text(*split_, name));
    if (i < fieldsFromFile_.size()) SetText(*campi_, "CAMPODESTINAZIONE", fieldsFromFile_.at(i));
    campi_->Post();
  }
  campi_->First();
}

void TextImportLogic::BuildColumnList() {
  RecreateFieldMap(true);
  for (int i = 1; i <= Settings.Columns; ++i) {
    campi_->Append();
    SetText(*campi_, "NOMECAMPOORIGINE", ColumnName(i));
    bool number = false;
    // A remembered width is used when it reads as a whole number; a missing or malformed one
    // becomes 20. With the list "12 x" and three columns the widths are 12, 20 and 20. A
    // remembered 0 is stored as it is and raised to 1 by Widths.
    const int width = i <= widthsFromFile_.size() ? widthsFromFile_.at(i - 1).toInt(&number) : 0;
    campi_->FieldByName("DIMENSIONE")->SetAsInteger(number ? width : 20);
    if (i <= fieldsFromFile_.size()) SetText(*campi_, "CAMPODESTINAZIONE", fieldsFromFile_.at(i - 1));
    campi_->Post();
  }
  campi_->First();
}

// Leaves campi_ past its last record; FixedWidthSplit puts the cursor back on the first.
std::vector<int> TextImportLogic::Widths() {
  std::vector<int> widths;
  for (campi_->First(); !campi_->Eof(); campi_->Next())
    widths.push_back(std::max<int>(1, int(campi_->FieldByName("DIMENSIONE")->AsInteger())));
  return widths;
}

void TextImportLogic::FixedWidthSplit() {
  const std::vector<int> widths = Widths();
  QStringList names;
  for (campi_->First(); !campi_->Eof(); campi_->Next()) names << Text(*campi_, "NOMECAMPOORIGINE");
  campi_->First();
  Recreate(*split_, [&](corvane::TCorvaneFieldDefs& Defs) {
    for (int i = 0; i < names.size(); ++i) Defs.Add(names.at(i).toStdString(), corvane::ftString, widths[size_t(i)]);
  });
  ControlsDisabled quiet(*split_);
  for (lines_->First(); !lines_->Eof(); lines_->Next()) {
    const QStringList pieces = SplitFixedWidthLine(Text(*lines_, "RIGA"), widths);
    split_->Append();
    // Names and widths were read from campi_ in the same order, and SplitFixedWidthLine returns
    // one piece per width even for a short line, so the index stays within pieces.
    for (int i = 0; i < names.size(); ++i) SetText(*split_, names.at(i).toStdString(), pieces.at(i));
    split_->Post();
  }
  split_->First();
}

// The parameter Text hides the helper function of the same name inside this body. A Row past the
// end returns without a rebuild.
void TextImportLogic::SetColumnWidth(int Row, const QString& Text) {
  campi_->First();
  for (int i = 0; i < Row && !campi_->Eof(); ++i) campi_->Next();
  if (campi_->Eof()) return;
  campi_->Edit();
  try {
    corvane::TField* width = campi_->FieldByName("DIMENSIONE");
    width->SetAsString(Text.trimmed().toStdString());
    // Checks the value after the field has converted the text, so the limit applies to what would
    // really be stored.
    if (width->AsInteger() <= 0) width->SetAsInteger(1);
    campi_->Post();
  } catch (...) {
    campi_->Cancel();
    throw;
  }
  // Runs after Post so that Widths sees the new value; it also moves campi_ back to its first row.
  FixedWidthSplit();
}

void TextImportLogic::RefreshSamples() {
  split_->First();
  for (campi_->First(); !campi_->Eof(); campi_->Next()) {
    campi_->Edit();
    const std::string name = Text(*campi_, "NOMECAMPOORIGINE").toStdString();
    // The lookup goes by the stored column name, so campi_ and split_ must come from the same
    // build. An empty split clears samples left from before.
    SetText(*campi_, "CAMPOORIGINE", split_->IsEmpty() ? QString() : Text(*split_, name));
    campi_->Post();
  }
  campi_->First();
}

QStringList TextImportLogic::DestinationChoices() const {
  QStringList choices{QString()};
  for (int i = 0; i < destination_.FieldCount(); ++i) {
    const corvane::TField* field = destination_.Fields()[i];
    const QString name = QString::fromStdString(field->FieldName());
    if (field->DataType() != corvane::ftAutoInc && !choices.contains(name)) choices << name;
  }
  return choices;
}

// Nothing stops several rows from naming the same Field; Finish then joins their texts in row
// order.
void TextImportLogic::SetDestination(int Row, const QString& Field) {
  campi_->First();
  for (int i = 0; i < Row && !campi_->Eof(); ++i) campi_->Next();
  if (campi_->Eof()) return;
  campi_->Edit();
  SetText(*campi_, "CAMPODESTINAZIONE", Field);
  campi_->Post();
}

std::vector<QStringList> TextImportLogic::SplitRows() {
  std::vector<QStringList> rows;
  for (split_->First(); !split_->Eof(); split_->Next()) {
    QStringList row;
    for (int i = 0; i < split_->FieldCount(); ++i) row << QString::fromStdString(split_->Fields()[i]->AsString());
    rows.push_back(row);
  }
  split_->First();
  return rows;
}

// Runs between the mapped values and Post, so a default fills only what the source left empty. A
// field the destination lacks counts as not empty and is passed over.
void TextImportLogic::ApplyDefaults() {
  const auto empty = [&](const char* Field) {
    corvane::TField* f = destination_.FindField(Field);
    return f != nullptr && f->AsString().empty();
  };
  if (destinationTable_ == QLatin1String("UNITA")) {
    if (empty("RISCALDATA")) destination_.FieldByName("RISCALDATA")->SetAsBoolean(true);
  } else if (destinationTable_ == QLatin1String("SOGGETTI")) {
    if (empty("NATURA")) SetText(destination_, "NATURA", QStringLiteral("PERSONA FISICA"));
    if (empty("CALCCODICE")) destination_.FieldByName("CALCCODICE")->SetAsBoolean(true);
    if (empty("NAZIONEDIRES") && Text(destination_, "PDINAS") != QLatin1String("EE"))
      SetText(destination_, "NAZIONEDIRES", QStringLiteral("italiana"));
    const QString code = Text(destination_, "CODFIS");
    // Unlike the defaults above, this replaces a mapped SESSO whenever the code yields a sex; the
    // mapped text remains only when the code cannot be read.
    if (!code.isEmpty()) SetText(destination_, "SESSO", SexFromFiscalCode(code, Text(destination_, "SESSO")));
  }
}

int TextImportLogic::Finish() {
  BusyCursor busy(services_);
  // 1. the definition file
  TextImportDefinition saved = Settings;
  saved.Widths.clear();
  saved.Fields.clear();
  const bool fixed = campi_->Active() && campi_->FindField("DIMENSIONE") != nullptr;
  for (campi_->First(); !campi_->Eof(); campi_->Next()) {
    if (fixed) saved.Widths << Text(*campi_, "DIMENSIONE");
    saved.Fields << Text(*campi_, "CAMPODESTINAZIONE");
  }
  // Comes before the first append, so an error in a later row does not undo the saved choices.
  WriteTextImportDefinition(TextImportDefinitionPath(context_.SystemPath, destinationTable_), saved);
  // 2. the mapped columns only
  std::vector<std::pair<std::string, std::string>> map;  // source column, destination field
  for (campi_->First(); !campi_->Eof(); campi_->Next())
    if (!Text(*campi_, "CAMPODESTINAZIONE").isEmpty())
      map.emplace_back(Text(*campi_, "NOMECAMPOORIGINE").toStdString(), Text(*campi_, "CAMPODESTINAZIONE").toStdString());
  // 3 to 5. one record per split row
  int appended = 0;
  const bool ordered = destination_.FindField("ORDINE") != nullptr && destination_.FindField("IDUNICO") != nullptr;
  for (split_->First(); !split_->Eof(); split_->Next()) {
    destination_.Append();
    try {
      for (const auto& [column, field] : map) {
        // Joining onto the present value lets several columns feed one field: "VIA" and then
        // "ROMA" give "VIA ROMA". Trimming removes the extra space when either side is empty.
        const QString joined = Text(destination_, field) + u' ' + Text(*split_, column);
        SetText(destination_, field, joined.trimmed());
      }
      ApplyDefaults();
      destination_.Post();
    } catch (...) {
      // Drops only the half-filled record; rows posted before it stay in the destination.
      destination_.Cancel();
      throw;
    }
    ++appended;
    if (ordered) AssignOrderFromId(destination_, "IDUNICO", "ORDINE");
  }
  return appended;
}

}  // namespace arv
