/*
 * Builds an asseveration by filling RTF templates one at a time in the print form's control,
 * saving each result to a temporary file and joining the files in that same control at the end.
 * The first and last parts are general and the middle one is repeated for the units that have
 * works. Since the control holds one part at a time, each must be saved before the next is loaded.
 * A run has its own dossier tables, whose ranges decide which works a part sees. The report codes
 * registered at the end lead here, except one that prints the buildings draft.
 */
#include "app/documents/asseverations/asseveration_composer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <stdexcept>
#include <vector>

#include "app/documents/asseverations/asseveration_placeholders.h"
#include "app/documents/asseverations/buildings_draft.h"
#include "app/documents/print/print_form_logic.h"
#include "app/documents/print/report_routines.h"
#include "app/documents/rtf_reader.h"
#include "app/documents/ter_toolkit.h"
#include "app/store/app_context.h"
#include "app/store/dossier_tables.h"
#include "app/store/italian_format.h"
#include "app/store/pratica_document.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

namespace {

using corvane::TCorvaneTable;
using corvane::TVariant;

// Returns a reference to the one hook of the program, so the same function serves to set it and to
// call it. It is empty until set.
AsseverationPartSaved& PartSavedHook() {
  static AsseverationPartSaved hook;
  return hook;
}

[[noreturn]] void Fail(const char* What, const QString& Path) {
  throw std::runtime_error(std::string(What) + " " + QDir::toNativeSeparators(Path).toStdString());
}

// The time of day is dropped, and an invalid date gives 0.
corvane::TDateTime DateOf(const QDateTime& Value) {
  corvane::TDateTime date = 0;
  if (Value.isValid()) ItalianFormat::TryEncodeDate(Value.date().year(), Value.date().month(), Value.date().day(), date);
  return date;
}

// Numbers other than 1 and 2 are taken as the final stage.
const char* SalDateFieldOf(int SalNumber) {
  switch (SalNumber) {
    case 1: return "DATAEMISSIONESAL1";
    case 2: return "DATAEMISSIONESAL2";
    default: return "DATAEMISSIONESALFINALE";
  }
}

// One run: the private tables, the saved parts (deleted when the run ends,
// whatever the way) and the steps.
class Composition {
 public:
  // The final stage, 3, uses the templates of annex 1 and the others those of annex 2. Form is
  // kept by reference and must outlive the run.
  Composition(PrintFormLogic& Form, int SalNumber)
      : form_(Form),
        window_(Form.fPraticaForm),
        ter_(Form.Toc1),
        n_(SalNumber),
        annex_(SalNumber == 3 ? 1 : 2),
        tempFolder_(Form.TempPath().isEmpty() ? QDir::tempPath() : Form.TempPath()) {}
  // Runs also when a step throws, so the temporary files go away after a failure too. The finished
  // document stays in the control and does not need them.
  ~Composition() {
    for (const QString& file : parts_) QFile::remove(file);
  }

  void Run() {
    interventions_ = Open("INTERVENTI");
    units_ = Open("UNITA");
    orgChart_ = Open("ORGANIGRAMMA");
    sworn_ = Open("ASSEVERAZIONI");
    // Leaves in view just the rows of this stage for all the parts.
    sworn_->SetRange({TVariant(int32_t(n_))}, {TVariant(int32_t(n_))});

    Load(1);
    FillGeneralPart();
    Save(QStringLiteral("TEMP1"));

    const bool multi = IsMultiUnitType(window_.CorvaneTableDATI->FieldByName("TIPOLOGIA")->AsInteger());
    // A range applies to the fields of the current index, so the index by unit has to be chosen
    // before the ranges below.
    interventions_->SetIndexName("IdUnitaIndex");
    if (multi) {
      for (units_->First(); !units_->Eof(); units_->Next()) {
        const int64_t unit = units_->FieldByName("IDUNICO")->AsLargeInt();
        interventions_->SetRange({TVariant(int32_t(unit))}, {TVariant(int32_t(unit))});
        // A unit without works gets no part. With three units of which one has none, the files are
        // TEMP1, TEMP2, TEMP2 (1) and TEMP3.
        if (interventions_->IsEmpty()) continue;
        UnitPart(unit);
      }
    } else {
      // In a dossier of a single unit the works are read under unit 0, and the part is written
      // even when there are none.
      interventions_->SetRange({TVariant(int32_t(0))}, {TVariant(int32_t(0))});
      UnitPart(0);
    }

    Load(3);
    // The last part is general like the first, so it must see all the works again in their default
    // order and not those of the last unit.
    interventions_->CancelRange();
    interventions_->SetIndexName("");
    FillGeneralPart();
    Save(QStringLiteral("TEMP3"));

    // The control still holds the last part; loading the first file replaces it, and the others
    // are then added in the order in which they were saved.
    LoadRtfFileIntoControl(ter_, parts_.front());
    for (size_t i = 1; i < parts_.size(); ++i)
      if (!ter_.TerInsertRtfFile(parts_[i], -2, -2, true)) Fail("Impossibile leggere il file", parts_[i]);
  }

 private:
  // Separate cursors on the dossier's tables: the ranges and the index set during a run do not
  // move the rows shown by the window.
  std::unique_ptr<TCorvaneTable> Open(const char* Name) {
    auto table = std::make_unique<TCorvaneTable>(nullptr);
    OpenDossierTable(*table, window_.CorvaneSessionPRATICA, window_.cArchivioPath.toStdString(), Name, "", false);
    return table;
  }

  // Uses the private tables, so it may be called only after Run has opened them.
  AsseverationSources Sources() {
    AsseverationSources s{*window_.CorvaneTableDATI, *window_.CorvaneTablePROFESSIONISTA, *interventions_, *units_,
                          *orgChart_, *sworn_, *window_.CorvaneTableSOGGETTI};
    s.SalNumber = n_;
    s.Place = form_.Layout().Place;
    s.PrintDate = DateOf(form_.Layout().PrintDate);
    // The field can be missing from the table or empty; both give 0 as the date.
    const corvane::TField* salDate = form_.CorvaneTableDATI().FindField(SalDateFieldOf(n_));
    s.SalDate = salDate == nullptr || salDate->IsNull() ? 0 : salDate->AsDateTime();
    return s;
  }

  void Load(int Part) { LoadRtfFileIntoControl(ter_, AsseverationTemplatePath(form_.SystemPath(), annex_, Part)); }

  // Serves the first and the last part. The lists are applied first, then the names left to the
  // general resolver.
  void FillGeneralPart() {
    AsseverationSources s = Sources();
    ApplyPlaceholderLists(ter_, GeneralPartLists(s));
    IPlaceholderResolver& resolver = PlaceholderResolver();
    const auto resolve = [&](const QString& Name) {
      ReplaceAllInTer(ter_, Name, resolver.ResolvePlaceholder(window_, Name));
    };
    for (const char* name : {"$ILSOTTOSCRITTOPROFESSIONISTA$", "$DATI-PROFESSIONISTA-ASSEVERAZIONE$", "$NUMERO-UNITA$"})
      resolve(QString::fromLatin1(name));
    const bool multi = IsMultiUnitType(window_.CorvaneTableDATI->FieldByName("TIPOLOGIA")->AsInteger());
    const QString cond = QStringLiteral("$DATI-CATASTALI-ENEA-COND$"), uni = QStringLiteral("$DATI-CATASTALI-ENEA-UNI$");
    // The templates carry both cadastral placeholders. The one for this type of building is filled
    // and the other is erased, so that its name does not remain in the text.
    resolve(multi ? cond : uni);
    ReplaceAllInTer(ter_, multi ? uni : cond, QString());
  }

  // Expects the caller to have limited the works to this unit already.
  void UnitPart(int64_t Unit) {
    Load(2);
    AsseverationSources s = Sources();
    ApplyPlaceholderLists(ter_, UnitPartLists(s, Unit));
    Save(QStringLiteral("TEMP2"));
  }

  // Saves the control's document under the first free name of Base; a
  // name is never taken from an existing file.
  void Save(const QString& Base) {
    const QString path = FreeFileName(tempFolder_, Base, QStringLiteral("RTF"));
    // NewOnly makes the opening fail if the file has appeared since the name was chosen. The path
    // joins parts_ after that, so the destructor cannot delete a file the run did not create, and
    // before the save, so a half-written file is still removed.
    QFile reserve(path);
    if (!AppContext::IsWritableFile(path) || !reserve.open(QIODevice::WriteOnly | QIODevice::NewOnly))
      Fail("Impossibile scrivere il file", path);
    reserve.close();
    parts_.push_back(path);
    if (!ter_.SaveTerFile(path)) Fail("Impossibile scrivere il file", path);
    if (PartSavedHook()) PartSavedHook()(path);
  }

  PrintFormLogic& form_;
  PraticaDocument& window_;
  TerControl& ter_;
  const int n_, annex_;
  const QString tempFolder_;
  std::vector<QString> parts_;
  std::unique_ptr<TCorvaneTable> interventions_, units_, orgChart_, sworn_;
};

}  // namespace

// Annex 1 and part 3 give ASSEVERAZIONE_110_ALLEGATO1_3.rtf.
QString AsseverationTemplatePath(const QString& SystemPath, int Annex, int Part) {
  return EntryNoCase(EntryNoCase(SystemPath, QStringLiteral("ASSEVERAZIONI")),
                     QStringLiteral("ASSEVERAZIONE_110_ALLEGATO%1_%2.rtf").arg(Annex).arg(Part));
}

void LoadRtfFileIntoControl(TerControl& Ter, const QString& Path) {
  QFile file(Path);
  if (!file.open(QIODevice::ReadOnly)) Fail("Impossibile leggere il file", Path);
  const QByteArray data = file.readAll();
  if (file.error() != QFileDevice::NoError) Fail("Impossibile leggere il file", Path);
  try {
    // A parsing error does not say which file it comes from, so it is thrown again with the path
    // in front.
    Ter.SetTerBuffer(data);
  } catch (const ERtfError& e) {
    throw std::runtime_error("Impossibile leggere il file " + QDir::toNativeSeparators(Path).toStdString() + ": " +
                             e.what());
  }
  Ter.TerSetOutputFormat(kTerOutputRtf);
}

// If TEMP2.RTF exists the next name tried is TEMP2 (1).RTF, then TEMP2 (2).RTF. Nothing is created
// here, so the name is free only at the time of the check and the caller has to reserve it.
QString FreeFileName(const QString& Folder, const QString& Base, const QString& Extension) {
  const QDir dir(Folder);
  QString path = dir.filePath(Base + QLatin1Char('.') + Extension);
  for (int k = 1; QFileInfo::exists(path); ++k)
    path = dir.filePath(QStringLiteral("%1 (%2).%3").arg(Base).arg(k).arg(Extension));
  return path;
}

void ComposeAsseveration(PrintFormLogic& Form, int SalNumber) {
  Composition run(Form, SalNumber);
  run.Run();
}

// An empty hook turns the notice off, since it is tested before each call.
void SetAsseverationPartSaved(AsseverationPartSaved Hook) { PartSavedHook() = std::move(Hook); }

void RegisterAsseverationReports() {
  RegisterReportRoutine(4, [](PrintFormLogic& Form, const ReportArgs& Args) {
    PrintBuildingsDraft(Form, Args.TableCounter);
  });
  // The three codes share one routine; the stage comes from the arguments and not from the code.
  for (const int code : {12, 13, 10})
    RegisterReportRoutine(code, [](PrintFormLogic& Form, const ReportArgs& Args) {
      ComposeAsseveration(Form, Args.SalNumber);
    });
}

}  // namespace arv
