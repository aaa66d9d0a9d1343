/*
 * Holds the steps that several imports share: unpacking a document, showing progress, and copying
 * subjects and units. TakeSubjects runs first and answers a map from source keys to new keys;
 * TakeUnits takes that map and passes each source record to TakeUnitByRule, with a callback that
 * rewrites the beneficiaries before the post. The datasets are the callers' own, and these
 * functions move their cursors, so a caller can't count on the current record afterwards.
 */
#include "app/imports/kq_import_common.h"

#include "app/store/dossier_packer.h"
#include "app/store/file_utils.h"
#include "app/store/frame_objects.h"
#include "app/store/record_helpers.h"
#include "engine/dataset/dataset.h"
#include "engine/dataset/field.h"

namespace arv {

// The item order has to match the values of CopyChoice. Append comes last, so leaving it out does
// not shift the other two.
QStringList CopyChoiceItems(bool TrailingSpace, bool WithoutAppend) {
  QStringList items{QStringLiteral("NON COPIARE I DATI"),
                    TrailingSpace ? QStringLiteral("SOVRASCRIVI I DATI ") : QStringLiteral("SOVRASCRIVI I DATI")};
  if (!WithoutAppend) items << QStringLiteral("AGGIUNGI I DATI");
  return items;
}

UnpackedArchive::UnpackedArchive(AppContext& Context, IAppServices& Services, const QString& FileName, bool Progress)
    : context_(Context) {
  TRoutFile packer(Context, Services);
  // When a constructor raises, its destructor does not run, so a folder the packer had already
  // made must be deleted here.
  try {
    folder_ = packer.Apri(FileName, Progress);
  } catch (...) {
    if (!packer.WorkingFolder().isEmpty()) DeleteFolderTree(Context.TempPath, packer.WorkingFolder());
    throw;
  }
}

UnpackedArchive::~UnpackedArchive() {
  if (!folder_.isEmpty()) DeleteFolderTree(context_.TempPath, folder_);
}

// ProgressBar may answer null, in which case the import runs without a display; each method asks
// for the bar anew.
ImportProgress::ImportProgress(AppContext& Context, int Maximum) : context_(Context) {
  if (IProgressBar* bar = context_.ProgressBar()) {
    bar->SetMaximum(Maximum);
    bar->SetPosition(0);
    bar->SetVisible(true);
  }
}

ImportProgress::~ImportProgress() {
  if (IProgressBar* bar = context_.ProgressBar()) {
    bar->SetPosition(0);
    bar->SetVisible(false);
  }
}

void ImportProgress::Step() {
  if (IProgressBar* bar = context_.ProgressBar()) bar->SetPosition(++position_);
}

bool TakeUnitByRule(corvane::TDataSet& Source, corvane::TDataSet& Units, int nTipologia,
                    const std::function<void(corvane::TDataSet& Unit)>& Adjust) {
  const bool manyUnits = nTipologia == 1 || nTipologia == 4;
  const int before = Units.RecordCount();
  // With type 2 and an empty table the first source record joins and makes the count 1, so the
  // following ones are turned away here.
  if (!manyUnits && before > 0) return false;
  // Left unposted so that the values set below go into the same post.
  CopyRecordFields(Source, Units, /*Append=*/true, /*PostAfter=*/false);
  // The number follows the units already there: with 2 present the copy becomes n. 3.
  if (manyUnits) Units.FieldByName("DESCRIZIONE")->SetAsString(kUnitaImmobiliareN + std::to_string(before + 1));
  Units.FieldByName("RISCALDATA")->SetAsBoolean(true);
  // Runs after the fixed values are set, so Adjust has the last word on them.
  if (Adjust) Adjust(Units);
  Units.Post();
  AssignOrderFromId(Units, "IDUNICO", "ORDINE");
  return true;
}

void DeleteAllRecords(corvane::TDataSet& DataSet) {
  // Each Delete brings another record under the cursor, so the loop ends on an empty table and not
  // on Eof.
  DataSet.First();
  while (!DataSet.IsEmpty()) DataSet.Delete();
}

int DossierTipologia(corvane::TDataSet& Dati) {
  corvane::TField* field = Dati.FieldByName("TIPOLOGIA");
  // 0 is neither 1 nor 4, so a Null type falls under the single-unit rule.
  return field->IsNull() ? 0 : int(field->AsInteger());
}

}  // namespace arv

namespace arv {

void AppendAllRecords(corvane::TDataSet& Source, corvane::TDataSet& Dest) {
  for (Source.First(); !Source.Eof(); Source.Next())
    CopyRecordFields(Source, Dest, /*Append=*/true, /*PostAfter=*/true);
}

// With pairs 4→31 and 11→35, "4<50>;9<50>;11" becomes "31<50>;35": 9 has no pair and is dropped
// with its note. List and Text grow together after the last test, so they name the same subjects
// in the same order.
QString RebuildBeneficiaries(const QString& Source, const std::map<int64_t, int64_t>& NewKeys,
                             const std::function<std::optional<QString>(int64_t)>& Subject, QString& Text) {
  QString list;
  Text.clear();
  for (const QString& entry : Source.split(u';')) {
    QString key = entry, note;
    if (const qsizetype open = entry.indexOf(u'<'); open >= 0) {
      const qsizetype close = entry.indexOf(u'>', open + 1);
      // A note without its closing bracket runs to the end of the entry and is written back
      // closed: "4<50" gives "31<50>".
      note = entry.mid(open + 1, close < 0 ? -1 : close - open - 1);
      key = entry.left(open);
    }
    bool number = false;
    const int64_t id = key.trimmed().toLongLong(&number);
    // Also drops the empty entries that split yields for an empty list or a trailing semicolon.
    if (!number) continue;
    const auto pair = NewKeys.find(id);
    if (pair == NewKeys.end()) continue;
    const std::optional<QString> description = Subject(pair->second);
    if (!description) continue;
    if (!list.isEmpty()) list += u';';
    list += QString::number(pair->second);
    if (!note.isEmpty()) list += u'<' + note + u'>';
    if (!Text.isEmpty()) Text += QStringLiteral("; ");
    Text += *description;
  }
  return list;
}

QString SubjectDescription(corvane::TDataSet& Subjects) {
  const QString name = (QString::fromStdString(Subjects.FieldByName("COGNOME-RAGSOC")->AsString()) + u' ' +
                        QString::fromStdString(Subjects.FieldByName("NOME")->AsString()))
                           .trimmed();
  // The trim covers the name only: without NOME the joining space goes, and without either name
  // the text starts with the space before the bracket.
  return name + QStringLiteral(" (") + QString::fromStdString(Subjects.FieldByName("CODFIS")->AsString()) + u')';
}

std::map<int64_t, int64_t> TakeSubjects(corvane::TDataSet& Source, CopyChoice Choice, corvane::TDataSet& Subjects) {
  ControlsDisabled quiet(Subjects);
  if (Choice == CopyChoice::Overwrite) DeleteAllRecords(Subjects);
  std::map<int64_t, int64_t> newKeys;
  // Fetched once and read again for each current record. Without this field the map stays empty,
  // and TakeUnits then clears the beneficiaries of the copied units.
  corvane::TField* key = Source.FindField("IDUNICO");
  for (Source.First(); !Source.Eof(); Source.Next()) {
    CopyRecordFields(Source, Subjects, /*Append=*/true, /*PostAfter=*/true);
    if (key != nullptr && !key->IsNull()) newKeys[key->AsLargeInt()] = Subjects.FieldByName("IDUNICO")->AsLargeInt();
  }
  return newKeys;
}

void TakeUnits(corvane::TDataSet& Source, CopyChoice Choice, corvane::TDataSet& Units, corvane::TDataSet& Dati,
               const std::map<int64_t, int64_t>* NewKeys, corvane::TDataSet& Subjects) {
  ControlsDisabled quiet(Units);
  if (Choice == CopyChoice::Overwrite) DeleteAllRecords(Units);
  Dati.First();
  // Read once for the whole run, from the first record of Dati, after any old units are gone.
  const int type = DossierTipologia(Dati);
  auto describe = [&Subjects](int64_t Key) -> std::optional<QString> {
    if (!LocateInteger(Subjects, "IDUNICO", Key)) return std::nullopt;
    return SubjectDescription(Subjects);
  };
  // The copy by name has already brought in the source's keys, which could match unrelated
  // subjects here. They are therefore either translated or cleared, together with the text that
  // describes them.
  auto beneficiaries = [&](corvane::TDataSet& Unit) {
    corvane::TField* list = Unit.FindField("IDSOGGETTIBENEFICIARI");
    corvane::TField* text = Unit.FindField("SOGGETTIBENEFICIARITESTO");
    if (list == nullptr) return;
    QString names;
    const QString rebuilt =
        NewKeys == nullptr || list->IsNull()
            ? QString()
            : RebuildBeneficiaries(QString::fromStdString(list->AsString()), *NewKeys, describe, names);
    if (rebuilt.isEmpty()) {
      list->Clear();
      if (text != nullptr) text->Clear();
      return;
    }
    list->SetAsString(rebuilt.toStdString());
    if (text != nullptr) text->SetAsString(names.toStdString());
  };
  for (Source.First(); !Source.Eof(); Source.Next()) TakeUnitByRule(Source, Units, type, beneficiaries);
}

}  // namespace arv
