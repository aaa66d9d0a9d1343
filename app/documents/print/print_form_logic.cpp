/*
 * Composes one printed document of a dossier and writes it to the working folder as PDF, RTF or
 * XLSX. FormShow must run first: it opens the tables and leaves the print settings on the row of
 * the requested kind, which later steps read without searching again. Print then posts pending
 * edits and hands over to BuildDocument, which fills Toc1 with the optional frontispiece, lets the
 * report routine of the kind add its part and passes the result to WriteOutput. The state shared
 * along this path is Toc1, the title in cTitoloStampa, the current settings row and the
 * program-wide cell list for spreadsheets. Errors travel up as exceptions as far as Print, which
 * shows them.
 */
#include "app/documents/print/print_form_logic.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryFile>
#include <climits>
#include <stdexcept>

#include "app/documents/picture_size.h"
#include "app/documents/print/print_kinds.h"
#include "app/documents/print/report_routines.h"
#include "app/documents/print/spreadsheet_output.h"
#include "app/documents/render/pdf_exporter.h"
#include "app/documents/render/ter_pdf_converter.h"
#include "app/documents/ter_toolkit.h"
#include "app/store/app_context.h"
#include "app/store/date_texts.h"
#include "app/store/dossier_tables.h"
#include "app/store/file_utils.h"
#include "app/store/italian_format.h"
#include "app/store/message_boxes.h"
#include "app/store/pratica_document.h"
#include "app/store/record_helpers.h"
#include "app/ui/picture_fields.h"
#include "app/ui/picture_measure.h"
#include "app/ui/shell_open.h"
#include "engine/dataset/corvane_table.h"
#include "engine/dataset/data_source.h"
#include "engine/dataset/field.h"
#include "engine/storage/engine_error.h"

namespace arv {

namespace {

constexpr int kLetterheadFields = 5;
// Pixel limits for PlacePicture: the logo gets 150 x 150, the frontispiece picture 600 x 450.
constexpr int kLogoBox = 150, kPictureBox = 600, kPictureBoxHeight = 450;

QString Text(const corvane::TField* Field) { return Field ? QString::fromStdString(Field->AsString()) : QString(); }
QString FieldText(corvane::TDataSet& Table, const char* Name) { return Text(Table.FindField(Name)); }

TDateTime Today(IAppServices& Services) {
  const QDate today = Services.Now().date();
  TDateTime date = 0;
  ItalianFormat::TryEncodeDate(today.year(), today.month(), today.day(), date);
  return date;
}

// Name is the text searched for exactly as VARIABILI.NOME holds it; no "$" is added around it.
struct Variable {
  QString Name, Value;
};

}  // namespace

// Compares the names itself, so "Standard.rtf" is found for "STANDARD.RTF" even where the file
// system tells case apart. With no match the path is still built, and the caller notices when
// opening it fails.
QString EntryNoCase(const QString& Folder, const QString& Name) {
  const QDir dir(Folder);
  for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
    if (entry.compare(Name, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
  return dir.filePath(Name);
}

// Null is tested before the type, so a null boolean gives empty text and not "NO". Empty text
// makes the placeholder vanish from the frontispiece.
QString FrontispieceFieldText(const corvane::TField& Field) {
  if (Field.IsNull()) return {};
  switch (Field.DataType()) {
    case corvane::ftBCD: {
      const double value = Field.AsFloat();
      // Field.Size() supplies the number of decimals; a zero amount prints as nothing rather than
      // as a formatted 0.
      return value == 0 ? QString() : ItalianFormat::FormatFloat(value, FloatFormat::Number, 18, Field.Size());
    }
    case corvane::ftString:
    case corvane::ftFixedChar:
    case corvane::ftWideString:
    case corvane::ftMemo:
    case corvane::ftFmtMemo:
    case corvane::ftTime: return QString::fromStdString(Field.AsString());
    case corvane::ftDate:
    case corvane::ftDateTime:
    case corvane::ftTimeStamp: return ItalianFormat::FormatDate(Field.AsDateTime());
    case corvane::ftSmallint:
    case corvane::ftInteger:
    case corvane::ftWord:
    case corvane::ftAutoInc:
    case corvane::ftLargeint: {
      const int64_t value = Field.AsLargeInt();
      return value == 0 ? QString() : QString::number(value);
    }
    case corvane::ftBoolean: return Field.AsBoolean() ? QStringLiteral("SI") : QStringLiteral("NO");
    default: return {};
  }
}

// Characters are replaced before the dots are stripped, so "Lavori: 1/2" becomes "Lavori_ 1_2" and
// "../x" becomes "_x".
QString SafeFileTitle(const QString& Title) {
  QString out = Title;
  for (QChar& c : out)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F || QStringLiteral("/\\:*?\"<>|").contains(c)) c = QLatin1Char('_');
  while (out.startsWith(QLatin1Char('.'))) out.remove(0, 1);
  return out;
}

PrintFormLogic::PrintFormLogic(IAppServices& Services, PraticaDocument& Window, const QString& SystemPath,
                               const QString& TempPath, int Code)
    : fPraticaForm(Window),
      nIDStampa(Code),
      nIDStampaFake(PrintKindKey(Code)),
      services_(Services),
      systemPath_(SystemPath),
      tempPath_(TempPath),
      owner_(std::make_unique<corvane::TComponent>(nullptr)) {
  // owner_ owns the tables and sources created here; the members are plain pointers and must not
  // be deleted separately.
  gestioneStampe_ = new corvane::TCorvaneTable(owner_.get());
  dati_ = new corvane::TCorvaneTable(owner_.get());
  intestazione_ = new corvane::TCorvaneTable(owner_.get());
  sourceGestioneStampe_ = new corvane::TDataSource(owner_.get());
  sourceGestioneStampe_->SetDataSet(gestioneStampe_);
  sourceDati_ = new corvane::TDataSource(owner_.get());
  sourceDati_->SetDataSet(dati_);
  AdaptLayout();
}

PrintFormLogic::~PrintFormLogic() {
  // Sources go before their tables.
  sourceGestioneStampe_->SetDataSet(nullptr);
  sourceDati_->SetDataSet(nullptr);
}

// Changes only what differs from the defaults of PrintLayout, so a kind without a branch keeps the
// full form. It runs in the constructor, before the form's own tables are open, and may therefore
// read only the code, the services and the dossier window.
void PrintFormLogic::AdaptLayout() {
  PrintLayout& l = layout_;
  l.SalDateField = SalDateField(nIDStampa);
  l.SalDateCaption = SalDateCaption(nIDStampa);
  if (nIDStampa == 9) {
    l.PictureTab = false;
    l.OutputKindItem = false;
    l.FrontispieceEnabled = false;
    l.AttachmentGroup = true;
  } else if (nIDStampa == 10 || nIDStampa == 12 || nIDStampa == 13) {
    l.PictureTab = l.FontItem = l.FrontispieceItem = false;
    l.LetterheadGroup = l.TitleGroup = false;
    l.OptionsGroupFramed = false;
    l.PlaceDateGroup = true;
    l.SalDateItem = true;
    l.PrintDate = services_.Now();
    // A starting value only: the form can replace place and date through SetPlace and
    // SetPrintDate.
    l.Place = FieldText(*fPraticaForm.CorvaneTablePROFESSIONISTA, "LSEDELEG");
  } else if (IsEmissionKind(nIDStampa)) {
    l.OptionsTabCaption = QStringLiteral("Opzioni");
    l.TitleGroupCaption = QStringLiteral("Titolo");
    l.PrintButtonCaption = QStringLiteral("Emetti");
    l.FrontispieceCaption = QStringLiteral("Frontespizio");
    l.OutputKindItem = false;
    l.SalDateItem = true;
  }
  const PrintKind* kind = FindPrintKind(nIDStampa);
  // A code outside the catalogue is offered all three outputs. Leaving out the spreadsheet drops
  // the last caption, so the indexes of PDF and WORD stay the same for every kind.
  const bool spreadsheet = kind ? kind->Spreadsheet : true;
  for (int i = 0; i < (spreadsheet ? 3 : 2); ++i) l.OutputKinds << QString::fromUtf8(kOutputKindCaptions[i]);
}

const PrintLayout& PrintFormLogic::FormShow() {
  // Edits pending in the dossier window are posted before dati_ opens the same table, otherwise
  // the form would start from values without them.
  PostIfEditing(fPraticaForm.CorvaneTableDATI);
  const std::string folder = fPraticaForm.cArchivioPath.toStdString();
  corvane::TCorvaneSession* session = fPraticaForm.CorvaneSessionPRATICA;
  OpenDossierTable(*dati_, session, folder, "DATI", "", false);
  OpenDossierTable(*gestioneStampe_, session, folder, "GESTIONESTAMPE", "", false);
  OpenDossierTable(*intestazione_, session, systemPath_.toStdString(), "INTESTAZIONE", "", false);
  dati_->First();
  intestazione_->First();
  // Uses nIDStampaFake, not nIDStampa: codes 1, -1 and -2 share row 1. The cursor must stay on the
  // row found, because the later reads take the current record. Without a row the form still
  // works, but no output kind is selected.
  rowFound_ = gestioneStampe_->FindKey({corvane::TVariant(int32_t(nIDStampaFake))});
  if (rowFound_) {
    const QString description = FieldText(*gestioneStampe_, "DESCRIZIONE");
    layout_.Caption = IsEmissionKind(nIDStampa) ? QStringLiteral("Emissione ") + description
                                                : QStringLiteral("Stampa ") + description + CheckListSuffix(nIDStampa);
    // INTESTA1 alone decides: when it is empty all five lines are filled again, otherwise none is
    // touched.
    if (FieldText(*gestioneStampe_, "INTESTA1").isEmpty()) FillLetterhead();
  }
  if (IsEmissionKind(nIDStampa)) PresetSalDate();
  return layout_;
}

// Joins the fields of INTESTAZIONE with fixed words into INTESTA1 to INTESTA5 and stores them in
// the settings row. Street "Via Roma" and number "5" give "Via Roma n. 5". The fixed words stay
// when a field is empty.
void PrintFormLogic::FillLetterhead() {
  corvane::TDataSet& i = *intestazione_;
  const QString lines[kLetterheadFields] = {
      FieldText(i, "RAGIONESOCIALE"),
      FieldText(i, "ISEDELEG") + QStringLiteral(" n. ") + FieldText(i, "NCIVICOSEDELEG"),
      FieldText(i, "CAPSEDELEG") + QStringLiteral(" - ") + FieldText(i, "LSEDELEG") + QStringLiteral(" (") +
          FieldText(i, "PSEDELEG") + QStringLiteral(")"),
      QStringLiteral("Telefono ") + FieldText(i, "NUMTEL") + QStringLiteral(" - Fax ") + FieldText(i, "FAX"),
      QStringLiteral("e-mail ") + FieldText(i, "EMAIL")};
  gestioneStampe_->Edit();
  for (int k = 0; k < kLetterheadFields; ++k)
    gestioneStampe_->FieldByName("INTESTA" + std::to_string(k + 1))->SetAsString(lines[k].toStdString());
  gestioneStampe_->Post();
}

// Relies on the field name AdaptLayout put into the layout. A date already present is kept, so
// opening the form again on a later day does not move the emission date.
void PrintFormLogic::PresetSalDate() {
  corvane::TField* date = dati_->FindField(layout_.SalDateField.toStdString());
  if (!date || !date->IsNull()) return;
  dati_->Edit();
  date->SetAsDateTime(Today(services_));
  dati_->Post();
}

// TIPOSTAMPA counts from 1 and the combo from 0: a stored 2 gives index 1, WORD. A stored 3 on a
// kind that offers two outputs gives -1, and WriteOutput then writes nothing.
int PrintFormLogic::OutputKindIndex() const {
  if (!gestioneStampe_->Active() || !rowFound_) return -1;
  const int index = gestioneStampe_->FieldByName("TIPOSTAMPA")->AsInteger() - 1;
  return index >= 0 && index < layout_.OutputKinds.size() ? index : -1;
}

// Leaves the row in edit state; Print posts it. The state is tested so that an edit already under
// way, such as one from a bound editor, goes on.
void PrintFormLogic::SetOutputKindIndex(int Index) {
  if (!rowFound_ || Index < 0 || Index >= layout_.OutputKinds.size()) return;
  if (gestioneStampe_->State() == corvane::dsBrowse) gestioneStampe_->Edit();
  gestioneStampe_->FieldByName("TIPOSTAMPA")->SetAsInteger(Index + 1);
}

// Only an exception makes the answer false. The path BuildDocument returns is not examined here;
// callers find it in cPathFileOutput.
bool PrintFormLogic::Print() {
  try {
    PostIfEditing(gestioneStampe_);
    PostIfEditing(dati_);
    PostIfEditing(intestazione_);
    // The window has its own cursor on DATI, so it must reread the row after dati_ was posted; a
    // routine reading through the window would otherwise see old values.
    fPraticaForm.CorvaneTableDATI->Refresh();
    if (nIDStampa == 9) {
      // The attachments kind bypasses BuildDocument: Toc1, cTitoloStampa and cPathFileOutput are
      // left as they were.
      if (ReportRoutine attachments = FindReportRoutine(9)) attachments(*this, ReportArgs{});
    } else {
      BuildDocument();
    }
  } catch (const std::exception& e) {
    ShowError(services_, QString::fromUtf8(e.what()));
    return false;
  }
  return true;
}

void PrintFormLogic::FormClose() { fPraticaForm.CorvaneTableDATI->Refresh(); }

QString PrintFormLogic::BuildDocument() {
  BusyCursor busy(services_);
  // Toc1 lives as long as this object, and the form may print again after a failure, so the
  // previous text has to go first.
  Toc1.SetTerBuffer(QByteArray());
  Toc1.TerSetOutputFormat(kTerOutputRtf);
  const bool frontispiece = rowFound_ && gestioneStampe_->FieldByName("FRONTESPIZIO")->AsBoolean();
  // Must come before anything else is composed, because it replaces the whole document. It leaves
  // the caret in a new section, where paper, margins and report follow.
  if (frontispiece) InsertFrontispiece(true, true);

  // ALLINEAMENTOSTAMPA 1 means portrait; any other value, or no settings row, means landscape.
  const bool portrait = rowFound_ && gestioneStampe_->FieldByName("ALLINEAMENTOSTAMPA")->AsInteger() == 1;
  Toc1.TerSetPaper(9, portrait ? 1 : 2, false);
  if (portrait)
    Toc1.TerSetMargin(953, 953, 953, 953, false);
  else
    Toc1.TerSetMargin(919, 919, 953, 953, false);

  const QString description = rowFound_ ? FieldText(*gestioneStampe_, "DESCRIZIONE") : QString();
  // Set before the routine runs, so the routine can read it. WriteOutput later makes the file name
  // from it and WriteToc1Pdf the PDF title.
  cTitoloStampa = description + CheckListSuffix(nIDStampa);

  const int item = OutputKindIndex();
  // The cell list is shared by the whole program, so cells of an earlier report must be cleared.
  // ExcelOutput is raised for item 2 only and lowered again once the file is written.
  ExcelCellRecord& cells = ProgramExcelCells();
  cells.ExcelCells.clear();
  cells.ExcelOutput = item == 2;

  // Both lookups must succeed. Otherwise nothing is added, and the output holds the frontispiece
  // alone or an empty document.
  if (const PrintKind* kind = FindPrintKind(nIDStampa))
    if (ReportRoutine routine = FindReportRoutine(nIDStampa)) routine(*this, kind->Args);
  // Kind 21 finds its row again after the routine and takes the title from DESCRIZIONE, whatever
  // the routine left in cTitoloStampa or did to the table position.
  if (nIDStampa == 21 && gestioneStampe_->FindKey({corvane::TVariant(int32_t(21))}))
    cTitoloStampa = FieldText(*gestioneStampe_, "DESCRIZIONE");

  cPathFileOutput = WriteOutput(item, !IsEmissionKind(nIDStampa));
  cells.ExcelOutput = false;
  return cPathFileOutput;
}

QString PrintFormLogic::WriteOutput(int ItemIndex, bool OpenAfter) {
  // Index -1, no output kind chosen, ends here without a message.
  if (ItemIndex < 0 || ItemIndex > 2) return {};
  const QDir folder(fPraticaForm.cArchivioPath);
  // The name is the dotted date of today, a dot and the cleaned title, without an extension;
  // RegisterDocumentFile receives the extension separately.
  const QString base = folder.filePath(DateToDottedText(Today(services_)) + QLatin1Char('.') + SafeFileTitle(cTitoloStampa));
  QString path;
  // The PDF of an emission has a fixed name, for example "_SAL1.PDF" for code 25, so emitting
  // again targets the same file. All other output gets its path from RegisterDocumentFile.
  if (ItemIndex == 0 && IsEmissionKind(nIDStampa))
    path = folder.filePath(EmissionFileName(nIDStampa));
  else
    path = RegisterDocumentFile(services_, base, ItemIndex == 2 ? QStringLiteral("XLSX")
                                                 : ItemIndex == 0 ? QStringLiteral("PDF")
                                                                  : QStringLiteral("RTF"),
                                true, false);
  bool written = false;
  QString error;
  // A folder or file whose permission bits refuse writing is refused for
  // every output, also for root, as the PDF output does.
  const bool writable = AppContext::IsWritableFile(path);
  switch (ItemIndex) {
    case 2:
      written = writable && WriteCellsToSpreadsheet(ProgramExcelCells().ExcelCells, path);
      error = QString::fromLatin1(kXlsxWriteError);
      break;
    case 0:
      written = WriteToc1Pdf(path);
      error = QString::fromLatin1(kPdfWriteError);
      break;
    default:
      written = writable && Toc1.SaveTerFile(path);
      error = QString::fromLatin1(kRtfWriteError);
      break;
  }
  // Success reported by the writer is not enough: the file must also exist, or the error text
  // chosen above is shown and the path stays empty.
  if (!written || !FileExistsQuiet(path)) {
    ShowInfo(services_, error);
    return {};
  }
  // Emissions arrive with OpenAfter false and are only written. A failure to open does not change
  // the answer, since the file is already there.
  if (OpenAfter)
    ShellOpenFile(services_, path, [this](const QString& File) {
      return services_.OpenFile(File) ? kShellOpenSucceeded : kShellNoAssociation;
    });
  return path;
}

// Each step runs only if the one before it succeeded, and an id below 1 counts as a failed start.
bool PrintFormLogic::WriteToc1Pdf(const QString& Path) {
  TerPdfConverter converter(Toc1);
  const PdfInfo info = PdfInfo::FromSettings(cTitoloStampa);
  const int id = converter.TerPdcStart(Path, info.Author, info.Producer, info.Title, info.Subject, info.Keywords,
                                       services_.Now(), services_.Now(), 4);
  return id >= 1 && converter.TerPdcPrintPage(id, -1) && converter.TerPdcEnd(id);
}

QString PrintFormLogic::FrontispiecePath() const {
  return EntryNoCase(EntryNoCase(systemPath_, QStringLiteral("FRONTESPIZI")), QStringLiteral("STANDARD.RTF"));
}

// Every path that yields no picture still removes the placeholder, so its "$...$" text does not
// reach the print. A null Field is allowed and is the way to ask for plain removal.
void PrintFormLogic::PlacePicture(const QString& Placeholder, corvane::TField* Field, const QString& FileName,
                                  int Box) {
  auto* blob = dynamic_cast<corvane::TBlobField*>(Field);
  QImage picture;
  if (!blob || blob->IsNull() || !GraphicFieldToBitmap(blob, picture) || picture.isNull()) {
    ReplaceAllInTer(Toc1, Placeholder, QString());
    return;
  }
  // A file of its own in the private folder, removed when placed.
  QTemporaryFile file(QDir(tempPath_.isEmpty() ? QDir::tempPath() : tempPath_).filePath(FileName + QStringLiteral("XXXXXX.png")));
  // The flush puts the whole PNG on disk before ReplaceWithPicture opens it by name. The file
  // object must live until that call is over, because its destructor deletes the file.
  if (!file.open() || !picture.save(&file, "PNG") || !file.flush()) {
    ReplaceAllInTer(Toc1, Placeholder, QString());
    return;
  }
  // Box also selects the height: the logo value gives a square, any other value a height of 450.
  const QSizeF size = FitPictureSize(picture, Box, Box == kLogoBox ? kLogoBox : kPictureBoxHeight);
  ReplaceWithPicture(Toc1, Placeholder, file.fileName(), PixelsToTwips(qRound(size.width())),
                     PixelsToTwips(qRound(size.height())));
}

// Order matters: the file replaces the document, then the logo, the settings fields, the remaining
// variables and the picture go in, and the font comes last so that it covers the inserted text
// too.
void PrintFormLogic::InsertFrontispiece(bool SectionBreak, bool WithPicture) {
  const QString path = FrontispiecePath();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("Impossibile leggere il file " + path.toStdString());
  const QByteArray data = file.readAll();
  // readAll does not report a failure in its result, so a partly read file is only noticed through
  // error().
  if (file.error() != QFileDevice::NoError)
    throw std::runtime_error("Impossibile leggere il file " + path.toStdString());
  Toc1.SetTerBuffer(data);
  Toc1.TerSetOutputFormat(kTerOutputRtf);

  PlacePicture(QStringLiteral("$INTESTAZIONE.LOGO$"), intestazione_->FindField("FIGURA"),
               QStringLiteral("logo"), kLogoBox);

  // The values of the placeholders, kept also in VARIABILI.VALORE.
  std::vector<Variable> variables;
  {
    // A system folder installed before the placeholders existed has none.
    corvane::TCorvaneTable table(nullptr);
    table.SetDatabaseName(systemPath_.toStdString());
    table.SetTableName("VARIABILI");
    if (table.Exists())
      OpenDossierTable(table, fPraticaForm.CorvaneSessionPRATICA, systemPath_.toStdString(), "VARIABILI", "", false);
    if (table.Active()) table.First();
    for (; table.Active() && !table.Eof(); table.Next()) {
      // Separator rows carry no value and are not resolved.
      if (table.FieldByName("SEPARATOR")->AsBoolean()) continue;
      Variable v{FieldText(table, "NOME"), {}};
      v.Value = PlaceholderResolver().ResolvePlaceholder(fPraticaForm, v.Name);
      variables.push_back(v);
      // The stored value is a convenience for other readers: a system folder
      // that cannot be written does not stop the print.
      try {
        table.Edit();
        table.FieldByName("VALORE")->SetAsString(v.Value.toStdString());
        table.Post();
      } catch (const corvane::EDatabaseError&) {
        // Leaves the edit state after a failed write, so that Next can move to the following
        // variable. The value is already in the list and is still used for this print.
        if (table.State() != corvane::dsBrowse) table.Cancel();
      }
    }
  }
  if (rowFound_) {
    corvane::TFields& fields = gestioneStampe_->Fields();
    for (int k = 0; k < fields.Count(); ++k) {
      const corvane::TField& field = *fields[k];
      // Variables are resolved inside the field's text before it enters the document, so a title
      // may itself contain variable names. They apply in table order: a value can bring in a name
      // replaced later, and a name that begins a longer one must stand after it in VARIABILI.
      QString text = FrontispieceFieldText(field);
      for (const Variable& v : variables)
        if (!v.Name.isEmpty()) text.replace(v.Name, v.Value);
      ReplaceAllInTer(Toc1, QStringLiteral("$GESTIONESTAMPE.") + QString::fromStdString(field.FieldName()) +
                                QLatin1Char('$'),
                      text);
    }
  }
  // A placeholder written in the frontispiece itself takes its value too.
  for (const Variable& v : variables)
    if (!v.Name.isEmpty() && v.Value != v.Name) ReplaceAllInTer(Toc1, v.Name, v.Value);
  // Without WithPicture a null field is passed, which removes the placeholder.
  PlacePicture(QStringLiteral("$DATI.IMMAGINE$"), WithPicture ? dati_->FindField("IMMAGINEFSPZ") : nullptr,
               QStringLiteral("immagine"), kPictureBox);

  const QString font = rowFound_ ? FieldText(*gestioneStampe_, "FONTNAME") : QString();
  if (!font.trimmed().isEmpty() && Toc1.SelectTerText(0, -1, Toc1.Document().Length(), -1, false)) {
    Toc1.SetTerFont(font, false);
    // The selection is dropped so that the caret move and the section break do not act on the
    // whole text.
    Toc1.DeselectTerText(false);
  }
  Toc1.TerSetCaretPos(INT_MAX);
  if (SectionBreak) {
    Toc1.TerSectBreak(false);
    // Set again for the new section, so that the report text typed there starts in the chosen
    // font.
    if (!font.trimmed().isEmpty()) Toc1.SetTerFont(font, false);
  }
}

// Uses a table of its own, so the filter does not disturb other cursors. Rows ALTRO1 with 100 and
// 22 and ALTRO2 with 50 and 11 give 150 and 33; no matching row gives 0 and 0.
void PrintFormLogic::SumOtherExpenses(const QString& Prefix, double& Taxable, double& Vat) {
  Taxable = Vat = 0;
  corvane::TCorvaneTable table(nullptr);
  OpenDossierTable(table, fPraticaForm.CorvaneSessionPRATICA, fPraticaForm.cArchivioPath.toStdString(),
                   "SPESEPERINTERVENTO", "", false);
  table.SetFilter("CAMPO LIKE 'ALTRO%'");
  table.SetFiltered(true);
  const std::string taxable = Prefix.toStdString() + "SPESEIMPONIBILE", vat = Prefix.toStdString() + "SPESEIVA";
  for (table.First(); !table.Eof(); table.Next()) {
    Taxable += table.FieldByName(taxable)->AsFloat();
    Vat += table.FieldByName(vat)->AsFloat();
  }
}

void PrintFormLogic::AddPicture() {
  // Pending edits of the window are posted before the picture goes into the same DATI through
  // dati_.
  PostIfEditing(fPraticaForm.CorvaneTableDATI);
  LoadPictureIntoField(services_, fPraticaForm.Window(), QString(),
                       dynamic_cast<corvane::TBlobField*>(dati_->FindField("IMMAGINEFSPZ")));
}

bool PrintFormLogic::HasPicture() const {
  // The Active test lets this be called before FormShow has opened the tables; the answer is then
  // false.
  const corvane::TField* field = dati_->Active() ? dati_->FindField("IMMAGINEFSPZ") : nullptr;
  return field && !field->IsNull();
}

QByteArray PrintFormLogic::PictureBytes() const {
  // HasPicture also guarantees that the table is open and the field exists, which the unchecked
  // FindField below depends on.
  if (!HasPicture()) return {};
  return GraphicPayload(QByteArray::fromStdString(dati_->FindField("IMMAGINEFSPZ")->AsString()));
}

void PrintFormLogic::DeletePicture() {
  if (!HasPicture()) return;
  if (!AskYesNo(services_, QStringLiteral("Eliminare l'immagine del frontespizio?"), MsgDlgBtn::No)) return;
  // An edit already under way is kept, and the Post below stores its other changes together with
  // the removed picture.
  if (dati_->State() == corvane::dsBrowse) dati_->Edit();
  dati_->FindField("IMMAGINEFSPZ")->Clear();
  dati_->Post();
}

}  // namespace arv
