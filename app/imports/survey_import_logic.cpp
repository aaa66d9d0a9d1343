/*
 * Reads a cadastral survey into two working tables, units and holders, and copies the rows ticked
 * in IMPORT into a dossier. Read branches on the file suffix: XML fills the units only, anything
 * else is turned into text lines and parsed by one of two layouts. Insert relies on an earlier
 * Read and uses holdersCreated_ to know whether there are holders to take. ImportCadastralSurvey
 * drives the sequence: build the logic, read, then give it to the dialog that lets the user
 * choose.
 */
#include "app/imports/survey_import_logic.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <exception>

#include "app/imports/survey_pdf_text.h"
#include "app/imports/survey_second_layout.h"
#include "app/imports/survey_xml_reader.h"
#include "app/imports/survey_tables.h"
#include "app/imports/survey_workbook.h"
#include "app/store/document_texts.h"
#include "app/store/message_boxes.h"
#include "app/store/record_helpers.h"
#include "engine/dataset/corvane_table.h"
#include "engine/dataset/field.h"

namespace arv {

using corvane::TCorvaneTable;
using corvane::TDataSet;

namespace {

QString Text(TDataSet& Table, const char* Field) {
  return QString::fromStdString(Table.FieldByName(Field)->AsString());
}

void SetText(TDataSet& Table, const char* Field, const QString& Value) {
  Table.FieldByName(Field)->SetAsString(Value.toStdString());
}

// A merged row is no unit of its own: it is not counted in the summary and is added to another
// unit's GRAFFATI when inserted. A null flag means not merged.
bool Merged(TDataSet& Units) {
  corvane::TField* f = Units.FieldByName("GRAFFATO");
  return !f->IsNull() && f->AsInteger() == 1;
}

// A record of Subjects whose CODFIS is Code (an empty code matches an
// empty one, as a lookup of the value would).
bool HasCode(TDataSet& Subjects, const QString& Code) {
  // Leaves the cursor on the match or at the end, so it must not be called while a new record of
  // Subjects is being filled.
  for (Subjects.First(); !Subjects.Eof(); Subjects.Next())
    if (Text(Subjects, "CODFIS") == Code) return true;
  return false;
}

bool Ticked(TDataSet& Table) { return Table.FieldByName("IMPORT")->AsBoolean(); }

}  // namespace

SurveyImportLogic::SurveyImportLogic(AppContext& Context, IAppServices& Services, QString FileName,
                                     corvane::TDataSet* Units, corvane::TDataSet* Subjects, bool lXLS, int nTipologia,
                                     bool lSilent)
    : context_(Context),
      services_(Services),
      fileName_(std::move(FileName)),
      unitsTarget_(Units),
      subjectsTarget_(Subjects),
      lXLS_(lXLS),
      lSilent_(lSilent),
      nTipologia_(nTipologia),
      units_(SurveyMemoryTable(kSurveyUnitsTable)),
      holders_(SurveyMemoryTable(kSurveyHoldersTable)) {
  // A replaceable function, so the text extraction can be swapped before Read; an empty one gives
  // no pages.
  PdfText = [](const QString& Path) { return SurveyPdfText(Path); };
}

SurveyImportLogic::~SurveyImportLogic() {
  DropSurveyTable(units_.get());
  DropSurveyTable(holders_.get());
  if (sezct_) {
    // An exception leaving a destructor would end the program, so an error on closing is dropped.
    try {
      sezct_->Close();
    } catch (...) {
    }
  }
}

// The suffix decides, in any letter case; the content is not examined here. The busy cursor ends
// before ReadLines, which sets its own.
bool SurveyImportLogic::Read() {
  if (QFileInfo(fileName_).suffix().toUpper() == QLatin1String("XML")) return ReadXml();
  QStringList pages;
  {
    BusyCursor busy(services_);
    pages = PdfText ? PdfText(fileName_) : QStringList();
  }
  return ReadLines(pages);
}

bool SurveyImportLogic::ReadXml() {
  caption_ = QString::fromUtf8(kSurveyXmlCaption);
  // XML brings no holders. Clearing the flag and dropping the table keeps Insert from using
  // holders of an earlier reading.
  holdersCreated_ = false;
  DropSurveyTable(holders_.get());
  bool result = false;
  {
    BusyCursor busy(services_);
    QFile file(fileName_);
    // A file that cannot be opened reaches the reader as an empty array, not as an error of its
    // own.
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    result = ReadSurveyXml(bytes, *units_, context_.CorvaneTableCOMUNI);
  }
  if (!result) {
    ShowInfo(services_, QString::fromUtf8(kSurveyNoData));
    return false;
  }
  if (lXLS_) ExportSurveyWorkbook();
  units_->First();
  return true;
}

bool SurveyImportLogic::ReadLines(const QStringList& PageTexts) {
  bool result = false;
  {
    BusyCursor busy(services_);
    CreateSurveyUnitsTable(*units_);
    CreateSurveyHoldersTable(*holders_);
    // Set as soon as the table exists, even if no holder is found; Insert then simply loops over
    // no rows.
    holdersCreated_ = true;
    const QStringList lines = NormaliseSurveyLines(PageTexts);
    // Carries what the parsers need from outside: messages, the municipalities table and the
    // section lookup, which opens its table only when first asked.
    SurveyReadContext context{services_, context_.CorvaneTableCOMUNI,
                              [this](const QString& Name) { return SectionCode(Name); }};
    if (IsSecondSurveyLayout(lines)) {
      if (ParseSecondLayoutUnits(lines, *units_)) {
        // Each unit of this layout starts ticked and with a 1/1 share of full ownership.
        for (units_->First(); !units_->Eof(); units_->Next()) {
          units_->Edit();
          units_->FieldByName("IMPORT")->SetAsBoolean(true);
          units_->FieldByName("DIVENDO")->SetAsInteger(1);
          units_->FieldByName("DIVORE")->SetAsInteger(1);
          SetText(*units_, "DIRITTO", QString::fromLatin1(kSurveyFullOwnership));
          units_->Post();
        }
      }
      if (ParseSecondLayoutHolders(lines, *holders_)) CompleteSecondLayoutHolders(*holders_, context);
    } else {
      ParseFirstLayoutUnits(lines, *units_, context);
      ParseFirstLayoutHolders(lines, *holders_, context);
    }
  }
  // The outcome is decided by the rows found, not by the parsers' return values. The export has to
  // wait for it, and the cursors go back to the first rows after both have moved them.
  Summary(result);
  if (result && lXLS_) ExportSurveyWorkbook();
  units_->First();
  holders_->First();
  return result;
}

// Result is true when there are holders or units to offer. Holders are judged first, so a survey
// with holders but no units still succeeds, although the user is told that there is no data.
// Silent mode leaves out the closing message but not that one.
void SurveyImportLogic::Summary(bool& Result) {
  QString holdersText;
  if (!holders_->IsEmpty()) {
    const int count = holders_->RecordCount();
    if (lSilent_) {
      Result = count >= 1;
    } else {
      holdersText = count == 1 ? QStringLiteral("un soggetto") : QString::number(count) + QStringLiteral(" soggetti");
      Result = true;
    }
  }
  if (units_->IsEmpty()) {
    ShowInfo(services_, QString::fromUtf8(kSurveyNoData));
    return;
  }
  if (lSilent_) {
    Result = Result || units_->RecordCount() >= 1;
    return;
  }
  int unitsCount = 0;
  // Only unmerged rows count: four rows with one merged are announced as three units. If all are
  // merged, the no-data message appears and Result stays as the holders left it.
  for (units_->First(); !units_->Eof(); units_->Next())
    if (!Merged(*units_)) ++unitsCount;
  units_->First();
  if (unitsCount == 0) {
    ShowInfo(services_, QString::fromUtf8(kSurveyNoData));
    return;
  }
  QString message;
  if (unitsCount == 1)
    message = QString::fromUtf8("Operazione terminata. E' stata importata un'unità immobiliare");
  else
    message = QStringLiteral("Operazione terminata. Sono state importate ") + QString::number(unitsCount) +
              QString::fromUtf8(" unità immobiliari");
  if (!holdersText.isEmpty()) message += QStringLiteral(" e ") + holdersText;
  ShowInfo(services_, message);
  Result = true;
}

QString SurveyImportLogic::SectionCode(const QString& Name) {
  // The table is set up on the first call and kept for the next ones. If it does not exist, the
  // object stays inactive, and later calls stop at the Active check below instead of trying again.
  if (!sezct_) {
    sezct_ = std::make_unique<TCorvaneTable>(nullptr);
    sezct_->SetDatabaseName(context_.SystemPath.toStdString());
    sezct_->SetTableName("SEZCT");
    if (!sezct_->Exists()) return {};
    sezct_->SetReadOnly(true);
    sezct_->Open();
  }
  if (!sezct_->Active()) return {};
  // An unknown name gives an empty code, not an error.
  if (!sezct_->Locate("NOME", corvane::TVariant(Name.toStdString()), {})) return {};
  return Text(*sezct_, "SIGLA");
}

void SurveyImportLogic::SelectAll(int Tab, bool Checked) {
  TCorvaneTable* table = Tab == 0 ? units_.get() : Holders();
  if (table == nullptr || !table->Active()) return;
  ControlsDisabled quiet(*table);
  // The loop moves the cursor, so the user's row is remembered and restored, provided the bookmark
  // is still valid.
  const corvane::TBookmark here = table->Bookmark();
  for (table->First(); !table->Eof(); table->Next()) {
    table->Edit();
    table->FieldByName("IMPORT")->SetAsBoolean(Checked);
    table->Post();
  }
  if (!here.empty() && table->BookmarkValid(here)) table->GotoBookmark(here);
}

// Limits a dossier to one unit: with units already there no row may be ticked, without them at
// most one. So two ticked rows fail for an empty dossier, and one fails for a dossier that has a
// unit. Leaves Rows on its first record.
bool SingleUnitRuleHolds(TDataSet& Rows, TDataSet* DossierUnits) {
  int ticked = 0;
  for (Rows.First(); !Rows.Eof(); Rows.Next())
    if (Ticked(Rows)) ++ticked;
  Rows.First();
  const bool hasUnits = DossierUnits != nullptr && !DossierUnits->IsEmpty();
  return hasUnits ? ticked == 0 : ticked <= 1;
}

bool SurveyImportLogic::SingleUnitRuleHolds() { return arv::SingleUnitRuleHolds(*units_, unitsTarget_); }

// False comes only from the single-unit rule, before anything is changed. A missing target and an
// error shown to the user both answer true.
bool SurveyImportLogic::Insert() {
  if (unitsTarget_ == nullptr) return true;
  // Types 1 and 4 may hold several units, so the rule is not applied to them; they are also the
  // ones whose units InsertUnits numbers.
  if (nTipologia_ != 1 && nTipologia_ != 4 && !SingleUnitRuleHolds()) {
    ShowInfo(services_, QString::fromUtf8(kSurveySingleUnitRule));
    return false;
  }
  try {
    BusyCursor busy(services_);
    {
      ControlsDisabled quietUnits(*unitsTarget_);
      try {
        InsertUnits();
        if (holdersCreated_ && subjectsTarget_ != nullptr) InsertHolders();
      } catch (...) {
        // Pending edits are cancelled before the cursor moves, because moving could post a
        // half-filled record. Records posted earlier stay. The rethrow lets the guards end first,
        // so the message appears with the normal cursor and the controls enabled.
        CancelIfEditing(*unitsTarget_);
        if (subjectsTarget_ != nullptr) CancelIfEditing(*subjectsTarget_);
        unitsTarget_->Last();
        throw;
      }
      unitsTarget_->Last();
    }
  } catch (const std::exception& e) {
    ShowError(services_, QString::fromUtf8(e.what()));
  }
  return true;
}

void SurveyImportLogic::InsertUnits() {
  TDataSet& target = *unitsTarget_;
  // Merged rows go to the current unit of the target, so the dossier's last unit must be current
  // before the first row is read.
  target.Last();
  const bool numbered = nTipologia_ == 1 || nTipologia_ == 4;
  for (units_->First(); !units_->Eof(); units_->Next()) {
    if (!Ticked(*units_)) continue;
    if (Merged(*units_)) {
      // The unit current now: the one appended last, or the dossier's last.
      if (target.IsEmpty()) continue;
      // One merged parcel per line, its parts split by tabs: sheet 12, parcel 345 and sub 6 give
      // "12", "345" and "6" on one line. GRAFFATITESTO is rebuilt from the whole list each time so
      // that the two fields agree.
      const QString line = Text(*units_, "FOGLIO") + u'\t' + Text(*units_, "MAPPALE") + u'\t' + Text(*units_, "SUB");
      QString graffati = Text(target, "GRAFFATI");
      graffati = graffati.isEmpty() ? line : graffati + QStringLiteral("\r\n") + line;
      target.Edit();
      SetText(target, "GRAFFATI", graffati);
      SetText(target, "GRAFFATITESTO", DescribeGraffati(graffati));
      target.Post();
      continue;
    }
    // Counted before Append so that the new record cannot affect the number: with three units
    // present the next is "n. 4".
    const int before = target.RecordCount();
    target.Append();
    if (numbered) SetText(target, "DESCRIZIONE", QString::fromUtf8("Unità immobiliare n. ") + QString::number(before + 1));
    target.FieldByName("RISCALDATA")->SetAsBoolean(true);
    for (const char* field : {"FOGLIO", "MAPPALE", "SUB", "CATEGORIA"}) SetText(target, field, Text(*units_, field));
    AssignOrderFromId(target, "IDUNICO", "ORDINE");
  }
}

// Adds the ticked holders whose tax code the dossier lacks. The lookup runs again for every row
// and sees those just posted, so a holder listed twice is added once. Empty codes match each other
// too, so at most one subject without a code is added.
void SurveyImportLogic::InsertHolders() {
  TDataSet& target = *subjectsTarget_;
  ControlsDisabled quiet(target);
  for (holders_->First(); !holders_->Eof(); holders_->Next()) {
    if (!Ticked(*holders_)) continue;
    const QString code = Text(*holders_, "CODICEFISCALE");
    if (HasCode(target, code)) continue;
    target.Append();
    SetText(target, "NATURA", Text(*holders_, "NATURA"));
    SetText(target, "COGNOME-RAGSOC", Text(*holders_, "COGNOME"));
    for (const char* field : {"NOME", "LDINAS", "PDINAS", "SESSO"}) SetText(target, field, Text(*holders_, field));
    // A missing birth date leaves the target field untouched rather than writing a null value.
    if (corvane::TField* birth = holders_->FieldByName("DDINAS"); !birth->IsNull())
      target.FieldByName("DDINAS")->SetAsVariant(birth->AsVariant());
    SetText(target, "CODFIS", code);
    target.FieldByName("CALCCODICE")->SetAsBoolean(false);
    SetText(target, "NAZIONEDIRES", QStringLiteral("italiana"));
    target.Post();
  }
}

QString SurveyImportLogic::ExportSurveyWorkbook() {
  const QString path = WriteSurveyWorkbook(services_, *units_, context_.TempPath);
  // Goes back to the order without a named index and to the first row, whatever the writer left.
  // An empty path means there is no workbook to open.
  units_->SetIndexName("");
  units_->First();
  if (!path.isEmpty()) ShellOpenFile(services_, path, Opener);
  return path;
}

bool ImportCadastralSurvey(AppContext& Context, IAppServices& Services, const QString& FileName,
                           corvane::TDataSet* Units, corvane::TDataSet* Subjects, bool lXLS, int nTipologia,
                           bool lSilent, const SurveyDialogOpener& Dialog,
                           const std::function<void(SurveyImportLogic&)>& Prepare) {
  SurveyImportLogic logic(Context, Services, FileName, Units, Subjects, lXLS, nTipologia, lSilent);
  // Runs before Read so that the caller's changes to the logic already apply to the reading.
  if (Prepare) Prepare(logic);
  const bool result = logic.Read();
  // The dialog works on the local logic, so it must be finished with it on return. The result is
  // that of the reading, whatever happens in the dialog.
  if (result && Units != nullptr && Dialog) Dialog(logic);
  return result;
}

}  // namespace arv
