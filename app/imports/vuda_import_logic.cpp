/*
 * Carries a succession document from disk to the dossier in two stages, with two memory tables
 * between them. Read or ReadText fills those tables, and Finish rewinds them and reports whether
 * there is anything to show. Next and Insert then copy the ticked rows into the dossier's own
 * tables. One of the two readers must have run before Insert, since the memory tables get their
 * fields only there. ImportVudaFile ties the stages together and turns a reading error into a
 * message.
 */
#include "app/imports/vuda_import_logic.h"

#include <QFile>
#include <QFileInfo>
#include <exception>

#include "app/imports/survey_import_logic.h"
#include "app/imports/survey_tables.h"
#include "app/imports/vuda_archive_reader.h"
#include "app/imports/vuda_tables.h"
#include "app/imports/vuda_text_reader.h"
#include "app/store/message_boxes.h"
#include "app/store/record_helpers.h"
#include "engine/dataset/corvane_table.h"
#include "engine/dataset/field.h"

namespace arv {

using corvane::TDataSet;

namespace {

bool Ticked(TDataSet& Table) { return Table.FieldByName("IMPORT")->AsBoolean(); }

}  // namespace

VudaImportLogic::VudaImportLogic(AppContext& Context, IAppServices& Services, QString FileName, TDataSet& Subjects,
                                 TDataSet& Units, int nTipologia)
    : context_(Context),
      services_(Services),
      fileName_(std::move(FileName)),
      subjectsTarget_(Subjects),
      unitsTarget_(Units),
      nTipologia_(nTipologia),
      subjects_(SurveyMemoryTable(kVudaSubjectsTable)),
      properties_(SurveyMemoryTable(kVudaPropertiesTable)) {}

// Runs after a failed Read too, since ImportVudaFile keeps the logic on its stack while it handles
// the error.
VudaImportLogic::~VudaImportLogic() {
  DropSurveyTable(subjects_.get());
  DropSurveyTable(properties_.get());
}

bool VudaImportLogic::Read() {
  // suffix() takes only what follows the last dot, so "eredi.2.vuda" gives "VUDA".
  const QString extension = QFileInfo(fileName_).suffix().toUpper();
  if (extension == QLatin1String("VUDA")) {
    QFile file(fileName_);
    if (!file.open(QIODevice::ReadOnly))
      throw std::runtime_error("Impossibile aprire il file " + fileName_.toStdString());
    return ReadText(file.readAll());
  }
  // Leaves before any pending edit is posted or any table created, so another kind of file changes
  // nothing.
  if (extension != QLatin1String("VUDAX")) return false;
  PostIfEditing(&subjectsTarget_);
  CreateVudaSubjectsTable(*subjects_);
  CreateVudaPropertiesTable(*properties_);
  {
    BusyCursor busy(services_);
    ReadVudaArchive(context_, services_, fileName_, *subjects_, *properties_);
  }
  return Finish();
}

bool VudaImportLogic::ReadText(const QByteArray& Bytes) {
  PostIfEditing(&subjectsTarget_);
  CreateVudaSubjectsTable(*subjects_);
  CreateVudaPropertiesTable(*properties_);
  {
    BusyCursor busy(services_);
    ReadVudaText(Bytes, *subjects_, *properties_);
  }
  return Finish();
}

// Either table is enough: a document with properties but no subjects still opens the dialog.
bool VudaImportLogic::Finish() {
  subjects_->First();
  properties_->First();
  page_ = 0;
  return !subjects_->IsEmpty() || !properties_->IsEmpty();
}

// page_ stays 1 when Insert refuses, so the user can change the ticks and press the button again.
bool VudaImportLogic::Next() {
  if (page_ == 0) {
    page_ = 1;
    return false;
  }
  return Insert();
}

bool VudaImportLogic::Insert() {
  // A tick may still be in an open edit; it is posted first so that the rule and both loops read
  // it.
  PostIfEditing(subjects_.get());
  PostIfEditing(properties_.get());
  // Types 1 and 4 are exempt from the single-unit rule, and they are the same two whose units
  // InsertUnits numbers. The test comes before the first copy, so a refusal leaves the dossier as
  // it was.
  if (nTipologia_ != 1 && nTipologia_ != 4 && !SingleUnitRuleHolds(*properties_, &unitsTarget_)) {
    ShowInfo(services_, QString::fromUtf8(kSurveySingleUnitRule));
    return false;
  }
  try {
    BusyCursor busy(services_);
    ControlsDisabled quietSubjects(*subjects_), quietProperties(*properties_);
    ControlsDisabled quietDossierSubjects(subjectsTarget_), quietUnits(unitsTarget_);
    // The inner handler cancels a half-filled dossier row while the controls are still disabled.
    // The rethrow then unwinds the guards, so the outer handler shows its message with the normal
    // cursor and the controls restored.
    try {
      InsertSubjects();
      InsertUnits();
    } catch (...) {
      CancelIfEditing(subjectsTarget_);
      CancelIfEditing(unitsTarget_);
      throw;
    }
  } catch (const std::exception& e) {
    ShowError(services_, QString::fromUtf8(e.what()));
  }
  return true;
}

void VudaImportLogic::InsertSubjects() {
  for (subjects_->First(); !subjects_->Eof(); subjects_->Next()) {
    if (!Ticked(*subjects_)) continue;
    CopyRecordFields(*subjects_, subjectsTarget_, true, false);
    // Neither value comes from the document: the memory table has no NATURA or NAZIONEDIRES, so
    // each imported subject gets these two constants.
    subjectsTarget_.FieldByName("NATURA")->SetAsString("PERSONA FISICA");
    subjectsTarget_.FieldByName("NAZIONEDIRES")->SetAsString("italiana");
    subjectsTarget_.Post();
  }
}

void VudaImportLogic::InsertUnits() {
  const bool numbered = nTipologia_ == 1 || nTipologia_ == 4;
  for (properties_->First(); !properties_->Eof(); properties_->Next()) {
    if (!Ticked(*properties_)) continue;
    // Counted before the copy adds its row: with 2 units already in the dossier, the first
    // imported one becomes number 3.
    const int before = unitsTarget_.RecordCount();
    CopyRecordFields(*properties_, unitsTarget_, true, false);
    if (numbered)
      unitsTarget_.FieldByName("DESCRIZIONE")
          ->SetAsString((QString::fromUtf8("Unità immobiliare n. ") + QString::number(before + 1)).toStdString());
    unitsTarget_.FieldByName("RISCALDATA")->SetAsBoolean(true);
    AssignOrderFromId(unitsTarget_, "IDUNICO", "ORDINE");
  }
}

// The logic, and the memory tables with it, ends when this returns, so Dialog must finish its work
// before returning and keep no reference. An empty Dialog is skipped, and the answer is still
// true.
bool ImportVudaFile(AppContext& Context, IAppServices& Services, TDataSet& Subjects, TDataSet& Units,
                    const QString& FileName, int nTipologia, const VudaDialogOpener& Dialog) {
  VudaImportLogic logic(Context, Services, FileName, Subjects, Units, nTipologia);
  bool found = false;
  try {
    found = logic.Read();
  } catch (const std::exception& e) {
    ShowError(Services, QString::fromUtf8(e.what()));
    return false;
  }
  // An extension that Read does not know also ends here, with the same message as an empty
  // document.
  if (!found) {
    ShowInfo(Services, QString::fromUtf8(kVudaNoData));
    return false;
  }
  if (Dialog) Dialog(logic);
  return true;
}

}  // namespace arv
