/*
 * Unpacks an archive and copies its SOGGETTI and IMMOBILI tables, where present, into two datasets
 * of the caller. ReadVudaArchive controls the sequence: it unpacks, opens each table through
 * OpenUpgraded, and hands it to ReadSubjects or ReadProperties, which translate codes, field names
 * and sizes record by record. WorkingFolderGuard ties the unpacked files to the duration of the
 * call. After an exception the record being filled is cancelled, but records already posted
 * remain.
 */
#include "app/imports/vuda_archive_reader.h"

#include <QDir>
#include <memory>
#include <optional>

#include "app/imports/vuda_tables.h"
#include "app/store/dossier_packer.h"
#include "app/store/italian_format.h"
#include "app/store/number_texts.h"
#include "app/store/record_helpers.h"
#include "engine/dataset/corvane_table.h"
#include "engine/dataset/field.h"

namespace arv {

using corvane::TCorvaneTable;
using corvane::TDataSet;
using corvane::TField;

namespace {

// Trims both ends, since the results are compared with exact codes such as "CT" and "1", which a
// padded value would not match.
QString Text(TDataSet& Table, const char* Field) {
  return QString::fromStdString(Table.FieldByName(Field)->AsString()).trimmed();
}

void SetText(TDataSet& Table, const char* Field, const QString& Value) {
  Table.FieldByName(Field)->SetAsString(Value.toStdString());
}

// Passes the value as a variant, so dates and numbers do not go through text, and keeps NULL as
// NULL.
void CopyValue(TDataSet& From, const char* FromField, TDataSet& To, const char* ToField) {
  TField* source = From.FieldByName(FromField);
  To.FieldByName(ToField)->SetAsVariant(source->IsNull() ? corvane::TVariant::Null() : source->AsVariant());
}

// An integer field's value as text ("" for NULL).
QString Code(TDataSet& Table, const char* Field) {
  TField* f = Table.FieldByName(Field);
  return f->IsNull() ? QString() : QString::number(f->AsInteger());
}

// A number field as the plain number ("5,5"), a text field as it is.
QString SizeText(TField& Field) {
  if (Field.IsNull()) return {};
  switch (Field.DataType()) {
    case corvane::ftString:
    case corvane::ftMemo:
      return QString::fromStdString(Field.AsString()).trimmed();
    default:
      // Uses the Italian notation because VudaArchiveSize parses this text again with
      // ItalianFormat.
      return ItalianFormat::FormatFloat(Field.AsFloat(), FloatFormat::General, 15, 0);
  }
}

// Deletes the packer's working folder when the read ends, on every path.
class WorkingFolderGuard {
 public:
  // Keeps a reference, so the packer must be declared before the guard and thus be destroyed after
  // it. The folder is asked for only at the end, which lets the guard be set up before the archive
  // is opened.
  explicit WorkingFolderGuard(const TRoutFile& Packer) : packer_(Packer) {}
  ~WorkingFolderGuard() {
    // The test for an empty path is essential: QDir takes an empty path as the current directory,
    // and removeRecursively would then delete that.
    if (!packer_.WorkingFolder().isEmpty()) QDir(packer_.WorkingFolder()).removeRecursively();
  }
  WorkingFolderGuard(const WorkingFolderGuard&) = delete;
  WorkingFolderGuard& operator=(const WorkingFolderGuard&) = delete;

 private:
  const TRoutFile& packer_;
};

// The table Name of Folder upgraded to the current format and open for
// reading; nullptr when the archive did not hold it.
std::unique_ptr<TCorvaneTable> OpenUpgraded(const QString& Folder, const char* Name) {
  auto table = std::make_unique<TCorvaneTable>(nullptr);
  table->SetDatabaseName(Folder.toStdString());
  table->SetTableName(Name);
  if (!table->Exists()) return nullptr;
  // The upgrade takes place while the table is still closed and not yet marked read-only; keep
  // this order.
  table->UpgradeTable();
  table->SetReadOnly(true);
  table->Open();
  return table;
}

void ReadSubjects(TDataSet& Source, TDataSet& Subjects) {
  // Numbers only the records that are kept: if the second of three is skipped, the others get 1
  // and 2. Counting starts again with each call and ignores what Subjects already holds.
  int id = 0;
  for (Source.First(); !Source.Eof(); Source.Next()) {
    const std::optional<QString> type = VudaSubjectType(Code(Source, "TIPOSOGGETTO"), Code(Source, "STATO"));
    // Combinations of TIPOSOGGETTO and STATO without a subject type are left out before Append, so
    // no unfinished record is opened for them.
    if (!type) continue;
    Subjects.Append();
    SetText(Subjects, "TIPOSOGGETTO", *type);
    Subjects.FieldByName("IDUNICO")->SetAsInteger(++id);
    SetText(Subjects, "COGNOME-RAGSOC", Text(Source, "COGNOME"));
    // These fields have the same name on both sides; those whose name or coding differs are
    // handled one by one around this loop.
    for (const char* field : {"NOME", "LDINAS", "PDINAS", "CODFIS", "LDIRES", "PDIRES", "IDIRES"})
      SetText(Subjects, field, Text(Source, field));
    CopyValue(Source, "DDINAS", Subjects, "DDINAS");
    const QString sex = Text(Source, "SESSO");
    // Any code other than 1 or 2, an empty one included, leaves the sex empty.
    SetText(Subjects, "SESSO", sex == QLatin1String("1")   ? QStringLiteral("MASCHILE")
                               : sex == QLatin1String("2") ? QStringLiteral("FEMMINILE")
                                                           : QString());
    CopyValue(Source, "CALCCOD", Subjects, "CALCCODICE");
    SetText(Subjects, "NCIVICODIRES", Text(Source, "NCIVICO"));
    SetText(Subjects, "CAPDIRES", Text(Source, "CAP"));
    Subjects.FieldByName("IMPORT")->SetAsBoolean(true);
    Subjects.Post();
  }
}

void ReadProperties(TDataSet& Source, TDataSet& Properties) {
  for (Source.First(); !Source.Eof(); Source.Next()) {
    Properties.Append();
    SetText(Properties, "COMUNE", Text(Source, "COMUNE"));
    SetText(Properties, "PROVINCIA", Text(Source, "PROVINCIA"));
    // Both land codes, CT and TT, are stored as CT and anything else as CF. The original code is
    // still needed below, because VudaArchiveSize treats CT and TT differently. The trailing
    // underscore avoids the reserved word register.
    const QString register_ = Text(Source, "CATASTO");
    const bool land = register_ == QLatin1String("CT") || register_ == QLatin1String("TT");
    SetText(Properties, "CATASTO", land ? QStringLiteral("CT") : QStringLiteral("CF"));
    SetText(Properties, "CONSISTENZA",
            VudaArchiveSize(register_, SizeText(*Source.FieldByName("CONSISTENZA")), Text(Source, "ETTARI"),
                            Text(Source, "CATEGORIA")));
    for (const char* field : {"UBICAZIONE", "ZONA", "SEZIONE", "FOGLIO", "CATEGORIA", "CLASSE"})
      SetText(Properties, field, Text(Source, field));
    SetText(Properties, "MAPPALE", Text(Source, "NUMERO"));
    SetText(Properties, "SUB", Text(Source, "SUBALTERNO"));
    CopyValue(Source, "RENDITA", Properties, "RENDITA");
    CopyValue(Source, "IDNOTA", Properties, "IDNOTA");
    Properties.FieldByName("IMPORT")->SetAsBoolean(false);
    Properties.Post();
  }
}

}  // namespace

// Chooses the size by register: CT ignores Size and formats Hectares, and TT returns Size
// untouched, even when it is empty. For other registers the first letter of Category decides the
// unit: "5,5" with "A2" gives "vani 5,5", and "120" with "C6" gives "120 m²".
QString VudaArchiveSize(const QString& Register, const QString& Size, const QString& Hectares,
                        const QString& Category) {
  if (Register == QLatin1String("CT"))
    return ItalianFormat::FormatFloat(ParseDottedNumber(Hectares), FloatFormat::General, 15, 0);
  if (Register == QLatin1String("TT")) return Size;
  double value = 0;
  // The parsed number serves only as a check; the result keeps the text of Size. Zero, negative or
  // unreadable sizes give an empty text.
  if (!ItalianFormat::TryParseFloat(Size, value) || value <= 0) return {};
  // An empty Category becomes the null character and so ends in the default case, as does a letter
  // such as D.
  const char16_t letter = Category.isEmpty() ? u'\0' : Category.at(0).toUpper().unicode();
  switch (letter) {
    case u'A': return QStringLiteral("vani ") + Size;
    case u'B': return Size + QString::fromUtf8(" m³");
    case u'C': return Size + QString::fromUtf8(" m²");
    default: return {};
  }
}

void ReadVudaArchive(AppContext& Context, IAppServices& Services, const QString& ArchivePath, TDataSet& Subjects,
                     TDataSet& Properties) {
  TRoutFile packer(Context, Services);
  WorkingFolderGuard guard(packer);
  // The guard already exists here, so a failure while unpacking also removes a working folder the
  // packer reports.
  const QString folder = packer.Apri(ArchivePath, false);
  // The tables close before the guard deletes their folder.
  try {
    // Each table lives only within its if statement and is released before the next one opens. A
    // missing table is skipped without an error.
    if (std::unique_ptr<TCorvaneTable> source = OpenUpgraded(folder, "SOGGETTI")) ReadSubjects(*source, Subjects);
    if (std::unique_ptr<TCorvaneTable> source = OpenUpgraded(folder, "IMMOBILI"))
      ReadProperties(*source, Properties);
  } catch (...) {
    // The exception may come from either read, so both datasets are checked for a record still
    // being edited before the error goes on to the caller.
    CancelIfEditing(Subjects);
    CancelIfEditing(Properties);
    throw;
  }
}

}  // namespace arv
