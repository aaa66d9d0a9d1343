#include "app/imports/kq_import_common.h"

#include "app/store/dossier_packer.h"
#include "app/store/file_utils.h"
#include "app/store/frame_objects.h"
#include "app/store/record_helpers.h"
#include "engine/dataset/dataset.h"
#include "engine/dataset/field.h"

namespace arv {

QStringList CopyChoiceItems(bool TrailingSpace, bool WithoutAppend) {
  QStringList items{QStringLiteral("NON COPIARE I DATI"),
                    TrailingSpace ? QStringLiteral("SOVRASCRIVI I DATI ") : QStringLiteral("SOVRASCRIVI I DATI")};
  if (!WithoutAppend) items << QStringLiteral("AGGIUNGI I DATI");
  return items;
}

UnpackedArchive::UnpackedArchive(AppContext& Context, IAppServices& Services, const QString& FileName, bool Progress)
    : context_(Context) {
  TRoutFile packer(Context, Services);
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

bool TakeUnitByRule(corvane::TDataSet& Source, corvane::TDataSet& Units, int nTipologia) {
  const bool manyUnits = nTipologia == 1 || nTipologia == 4;
  const int before = Units.RecordCount();
  if (!manyUnits && before > 0) return false;
  CopyRecordFields(Source, Units, /*Append=*/true, /*PostAfter=*/false);
  if (manyUnits) Units.FieldByName("DESCRIZIONE")->SetAsString(kUnitaImmobiliareN + std::to_string(before + 1));
  Units.FieldByName("RISCALDATA")->SetAsBoolean(true);
  Units.Post();
  AssignOrderFromId(Units, "IDUNICO", "ORDINE");
  return true;
}

void DeleteAllRecords(corvane::TDataSet& DataSet) {
  DataSet.First();
  while (!DataSet.IsEmpty()) DataSet.Delete();
}

int DossierTipologia(corvane::TDataSet& Dati) {
  corvane::TField* field = Dati.FieldByName("TIPOLOGIA");
  return field->IsNull() ? 0 : int(field->AsInteger());
}

}  // namespace arv

namespace arv {

void AppendAllRecords(corvane::TDataSet& Source, corvane::TDataSet& Dest) {
  for (Source.First(); !Source.Eof(); Source.Next())
    CopyRecordFields(Source, Dest, /*Append=*/true, /*PostAfter=*/true);
}

void TakeSubjects(corvane::TDataSet& Source, CopyChoice Choice, corvane::TDataSet& Subjects) {
  ControlsDisabled quiet(Subjects);
  if (Choice == CopyChoice::Overwrite) DeleteAllRecords(Subjects);
  AppendAllRecords(Source, Subjects);
}

void TakeUnits(corvane::TDataSet& Source, CopyChoice Choice, corvane::TDataSet& Units, corvane::TDataSet& Dati) {
  ControlsDisabled quiet(Units);
  if (Choice == CopyChoice::Overwrite) DeleteAllRecords(Units);
  Dati.First();
  const int type = DossierTipologia(Dati);
  for (Source.First(); !Source.Eof(); Source.Next()) TakeUnitByRule(Source, Units, type);
}

}  // namespace arv
