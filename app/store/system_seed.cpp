/*
 * Turns JSON layouts and CSV rows into engine tables and assembles a complete system folder from
 * them. SeedSystemFolder fills a folder beside the target by calling SeedTable for each layout;
 * SeedTable creates the table and, when a CSV file exists, opens it for AppendRows, which converts
 * the output of ParseCsv into typed field values. Bad input raises SeedError, usually through
 * Fail, and file operations may raise errors of their own. The swap with the target is the last
 * step, so an error before it leaves the old folder in place.
 */
#include "app/store/system_seed.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <system_error>

#include "engine/dataset/corvane_table.h"
#include "engine/dataset/variant.h"
#include "engine/storage/date_time.h"
#include "engine/storage/win1252.h"

namespace arv {

namespace fs = std::filesystem;

namespace {

struct TypeName {
  const char* Name;
  corvane::TFieldType Type;
  bool Sized;  // a String's length or a BCD's decimals
};

// Names in a layout must match these exactly, case included. Graphic may be declared, but SetValue
// refuses any text for it, so its CSV values must be empty.
constexpr TypeName kTypes[] = {
    {"String", corvane::ftString, true},   {"Integer", corvane::ftInteger, false},
    {"AutoInc", corvane::ftAutoInc, false}, {"Boolean", corvane::ftBoolean, false},
    {"Date", corvane::ftDate, false},       {"BCD", corvane::ftBCD, true},
    {"Memo", corvane::ftMemo, false},       {"Graphic", corvane::ftGraphic, false},
};

// The noreturn mark is what lets FindType end in a call to Fail without returning a reference.
[[noreturn]] void Fail(const std::string& Where, const std::string& What) { throw SeedError(Where + ": " + What); }

QByteArray ReadFile(const std::string& Path) {
  QFile file(QString::fromStdString(Path));
  if (!file.open(QIODevice::ReadOnly)) Fail(Path, "cannot be read");
  return file.readAll();
}

const TypeName& FindType(const std::string& Where, const std::string& Name) {
  for (const TypeName& t : kTypes)
    if (Name == t.Name) return t;
  Fail(Where, "unknown field type \"" + Name + "\"");
}

corvane::TIndexOptions IndexOptions(const std::string& Where, const QJsonArray& Names) {
  corvane::TIndexOptions options;
  for (const QJsonValue& value : Names) {
    const QString name = value.toString();
    if (name == QLatin1String("primary"))
      options.Include(corvane::ixPrimary);
    else if (name == QLatin1String("unique"))
      options.Include(corvane::ixUnique);
    else if (name == QLatin1String("caseinsensitive"))
      options.Include(corvane::ixCaseInsensitive);
    else
      Fail(Where, "unknown index option \"" + name.toStdString() + "\"");
  }
  return options;
}

// The JSON layout onto Table's definitions; the user version it names.
void DefineTable(const std::string& Where, const QJsonObject& Layout, corvane::TCorvaneTable& Table) {
  Table.FieldDefs().Clear();
  Table.IndexDefs().Clear();
  for (const QJsonValue& value : Layout.value(QLatin1String("fields")).toArray()) {
    const QJsonObject field = value.toObject();
    const std::string name = field.value(QLatin1String("name")).toString().toStdString();
    const TypeName& type = FindType(Where, field.value(QLatin1String("type")).toString().toStdString());
    // A missing or non-numeric size becomes -1 and is refused below; for types without a size, one
    // given in the layout is ignored and 0 is used.
    const int size = type.Sized ? field.value(QLatin1String("size")).toInt(-1) : 0;
    if (name.empty()) Fail(Where, "a field without a name");
    if (size < 0) Fail(Where, "field " + name + " needs a size");
    Table.FieldDefs().Add(name, type.Type, size);
  }
  if (Table.FieldDefs().Count() == 0) Fail(Where, "no fields");
  for (const QJsonValue& value : Layout.value(QLatin1String("indexes")).toArray()) {
    const QJsonObject index = value.toObject();
    Table.IndexDefs().Add(index.value(QLatin1String("name")).toString().toStdString(),
                          index.value(QLatin1String("fields")).toString().toStdString(),
                          IndexOptions(Where, index.value(QLatin1String("options")).toArray()));
  }
}

// One CSV value into Field; an empty text leaves it empty.
void SetValue(const std::string& Where, corvane::TField& Field, const std::string& Text) {
  // ParseCsv drops the quotes, so a quoted empty value also arrives here as empty and sets
  // nothing.
  if (Text.empty()) return;
  static const std::regex decimal("-?[0-9]+(\\.[0-9]+)?");
  static const std::regex date("[0-9]{4}-[0-9]{2}-[0-9]{2}");
  // A case that accepts the text returns; one that finds it malformed breaks out to the common
  // error after the switch.
  switch (Field.DataType()) {
    case corvane::ftInteger:
      if (!std::regex_match(Text, std::regex("-?[0-9]+"))) break;
      Field.SetAsInteger(std::stoll(Text));
      return;
    case corvane::ftBoolean:
      if (Text != "true" && Text != "false") break;
      Field.SetAsBoolean(Text == "true");
      return;
    case corvane::ftBCD:
      if (!std::regex_match(Text, decimal)) break;
      Field.SetValue(corvane::TVariant::FromBCD(Text));
      return;
    case corvane::ftDate: {
      corvane::TDateTime day = 0;
      // The pattern guarantees that the fixed positions hold digits before stoi reads them. It
      // does not check the calendar: 2024-02-30 matches and is left to TryEncodeDate.
      if (!std::regex_match(Text, date) ||
          !corvane::TryEncodeDate(std::stoi(Text.substr(0, 4)), std::stoi(Text.substr(5, 2)),
                                  std::stoi(Text.substr(8, 2)), day))
        break;
      Field.SetAsDateTime(day);
      return;
    }
    case corvane::ftString:
    case corvane::ftMemo:
      // The limit is measured in Windows-1252 bytes, not in the UTF-8 bytes of the source: Forlì
      // takes 6 bytes in UTF-8 but counts as 5 here. Memo text has no limit.
      if (Field.DataType() == corvane::ftString && corvane::Utf8ToWin1252(Text).size() > size_t(Field.Size()))
        Fail(Where, "\"" + Text + "\" is longer than field " + Field.FieldName() + " allows");
      Field.SetAsString(Text);
      return;
    default:
      Fail(Where, "field " + Field.FieldName() + " cannot take a value from text");
  }
  Fail(Where, "\"" + Text + "\" is no value for field " + Field.FieldName());
}

void AppendRows(const std::string& CsvFile, corvane::TCorvaneTable& Table) {
  const QByteArray bytes = ReadFile(CsvFile);
  const std::vector<std::vector<std::string>> rows = ParseCsv(bytes.toStdString());
  if (rows.empty()) return;
  // Maps each CSV position to its field, so the header may list the columns in any order and leave
  // some out.
  std::vector<corvane::TField*> columns;
  for (const std::string& name : rows[0]) {
    corvane::TField* field = Table.FindField(name);
    if (field == nullptr) Fail(CsvFile + ":1", "the table has no field \"" + name + "\"");
    columns.push_back(field);
  }
  for (size_t line = 1; line < rows.size(); ++line) {
    // The header is record 1, so rows[1] is reported as 2.
    const std::string where = CsvFile + ":" + std::to_string(line + 1);
    if (rows[line].size() != columns.size())
      Fail(where, std::to_string(rows[line].size()) + " values for " + std::to_string(columns.size()) + " columns");
    Table.Append();
    for (size_t c = 0; c < columns.size(); ++c)
      if (columns[c]->DataType() != corvane::ftAutoInc) SetValue(where, *columns[c], rows[line][c]);
    // Automatic fields were skipped above and are compared only once the row is posted. The
    // comparison is between texts, so a source value of 007 does not match the number 7.
    Table.Post();
    // The engine numbers an automatic field; a value in the source states
    // the number the row must get, which the rows that refer to it rely on.
    for (size_t c = 0; c < columns.size(); ++c)
      if (columns[c]->DataType() == corvane::ftAutoInc && !rows[line][c].empty() &&
          std::to_string(columns[c]->AsInteger()) != rows[line][c])
        Fail(where, "row numbered " + std::to_string(columns[c]->AsInteger()) + ", not " + rows[line][c]);
  }
}

}  // namespace

std::vector<std::vector<std::string>> ParseCsv(const std::string& Text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  size_t i = Text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  // The flag any tells whether the current row has begun. It decides at the end of the text
  // whether a last row is still pending.
  bool quoted = false, any = false;
  const auto endField = [&] {
    row.push_back(std::move(field));
    // A moved-from string has no guaranteed content, so it is cleared before the next field is
    // collected.
    field.clear();
  };
  const auto endRow = [&] {
    endField();
    rows.push_back(std::move(row));
    row.clear();
    any = false;
  };
  for (; i < Text.size(); ++i) {
    const char c = Text[i];
    if (quoted) {
      // Inside quotes, commas and line breaks are plain data; only a quote needs a look ahead,
      // since two in a row stand for one.
      if (c != '"') {
        field += c;
      } else if (i + 1 < Text.size() && Text[i + 1] == '"') {
        field += '"';
        ++i;
      } else {
        quoted = false;
      }
      continue;
    }
    any = true;
    if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      endField();
    } else if (c == '\n') {
      // An empty line also ends a row, giving one with a single empty field, which AppendRows
      // refuses unless the header has exactly one column.
      endRow();
    } else if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') {
      // Only a carriage return directly before a line feed is dropped, and the line feed then ends
      // the row; one standing alone is kept as data.
      continue;
    } else {
      field += c;
    }
  }
  if (quoted) throw SeedError("CSV: a quoted value is not closed");
  // Text ending in "a,b" without a line break still gives its last row, while "a,b" with one adds
  // no empty row after it.
  if (any) endRow();
  return rows;
}

void SeedTable(const std::string& JsonFile, const std::string& Folder) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(ReadFile(JsonFile), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject())
    Fail(JsonFile, "not a JSON object: " + error.errorString().toStdString());
  const QJsonObject layout = document.object();
  const std::string name = layout.value(QLatin1String("table")).toString().toStdString();
  // Separators and dots are refused so that the name cannot act as a path or carry an extension.
  if (name.empty() || name.find_first_of("/\\.") != std::string::npos) Fail(JsonFile, "no plain table name");

  corvane::TCorvaneTable table(nullptr);
  table.SetDatabaseName(Folder);
  table.SetTableName(name);
  if (table.Exists()) table.DeleteTable();
  DefineTable(JsonFile, layout, table);
  table.CreateTable(0, uint16_t(layout.value(QLatin1String("userMajorVersion")).toInt(1)),
                    uint16_t(layout.value(QLatin1String("userMinorVersion")).toInt(0)), false, "", "", 4096, 128, -1);
  // The rows are found by the name of the JSON file, not by the table name inside it. Without them
  // the table stays empty.
  const fs::path csv = fs::path(JsonFile).replace_extension(".csv");
  if (!fs::exists(csv)) return;
  table.Open();
  AppendRows(csv.string(), table);
  table.Close();
}

void SeedSystemFolder(const std::string& DataFolder, const std::string& SeedFolder) {
  const fs::path target(SeedFolder);
  // Being a sibling of the target, such as out/seed.new for out/seed, it can normally be renamed
  // into place without crossing file systems.
  const fs::path building = target.parent_path() / (target.filename().string() + ".new");
  std::error_code ignored;
  // Clears what an interrupted run left behind, as copy_file below fails on a file that already
  // exists.
  fs::remove_all(building, ignored);
  const std::pair<const char*, fs::path> parts[] = {{"system", building}, {"checklist", building / "CHECKLIST"},
                                                    {"cilas", building / "CILAS"}, {"positions", building / "TESTI"}};
  for (const auto& [source, folder] : parts) {
    fs::create_directories(folder);
    std::vector<fs::path> layouts;
    const fs::path from = fs::path(DataFolder) / source;
    if (!fs::is_directory(from)) Fail(from.string(), "no such folder");
    for (const fs::directory_entry& entry : fs::directory_iterator(from))
      if (entry.path().extension() == ".json") layouts.push_back(entry.path());
    // Directory iteration has no defined order; sorting makes each run build the tables, and meet
    // the first error, in the same order.
    std::sort(layouts.begin(), layouts.end());
    for (const fs::path& json : layouts) SeedTable(json.string(), folder.string());
    // Subfolders hold documents the program reads as they are (FRONTESPIZI).
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
      if (!entry.is_directory()) continue;
      const fs::path documents = folder / entry.path().filename();
      fs::create_directories(documents);
      // Only regular files directly inside the subfolder are copied; deeper folders are passed
      // over.
      for (const fs::directory_entry& file : fs::directory_iterator(entry.path()))
        if (file.is_regular_file()) fs::copy_file(file.path(), documents / file.path().filename());
    }
  }
  // A directory cannot be renamed onto one that still has content, so the old target goes first.
  // An error here is ignored because the rename then fails and raises it.
  fs::remove_all(target, ignored);
  fs::rename(building, target);
}

}  // namespace arv
