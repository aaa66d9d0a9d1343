/*
 * Runs the dossier's import commands by code: Run checks Enabled, then a method per command picks
 * the source (a file, the clipboard or another program's folder) and hands it with the document's
 * tables to an importer. Afterwards the method refreshes or marks the tables the importer filled.
 * Files dropped on the units grid enter through DropOnUnits instead, which makes its own checks.
 * Code 70 goes the other way and writes a file for another program. Small guard objects freeze the
 * layout, detach the scroll handler and reset the dialog folder, so early returns and exceptions
 * undo these too.
 */
#include "app/dossier/import_commands_logic.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <optional>
#include <stdexcept>

#include "app/store/file_utils.h"
#include "app/store/message_boxes.h"
#include "app/store/pratica_document.h"
#include "app/store/pratica_window.h"
#include "app/store/program_info.h"
#include "app/store/record_helpers.h"
#include "app/ui/dossier_importers.h"
#include "app/ui/dossier_window.h"
#include "engine/dataset/corvane_session.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

namespace {

QString Utf8(const char* Text) { return QString::fromUtf8(Text); }

constexpr const char* kDossierFilter = "Pratica RuzedUzeve|*.KQ7";
constexpr const char* kTextFilter = "File di testo|*.TXT|File di testo delimitato|*.CSV";
// The frame gives its survey dialog no filter of its own here.
constexpr const char* kSurveyFilter = "Visura catastale (PDF)|*.PDF";

// Entries whose last field is true share OpenDialogMAIN and its folder; among those a null product
// key stands for the context's DataPath. The entry for 13 is read by ChooseSurvey, which takes
// only the filter and the extension from it.
constexpr ImportDialogSpec kDialogs[] = {
    {13, "", kSurveyFilter, "*.PDF", false},
    {16, "Vuda",
     "Tutti i documenti di VU.D.A.|*.VUDA;*.VUDAX|Documenti di VU.D.A. - Modello 4 (*.VUDA)|*.VUDA|Documenti di "
     "VU.D.A. - Modello Telematico (*.VUDAX)|*.VUDAX",
     "*.VUDA;*.VUDAX", false},
    {19, nullptr, kDossierFilter, "*.KQ7", true},
    {20, "arvTrasferimenti", "Trasferimenti Immobiliari|*.KQ1", "*.KQ1", true},
    {21, "arvStime", "Stima immobiliare|*.KQ3", "*.KQ3", true},
    {23, "arvDueDiligence", "Due Diligence Immobiliari|*.KQ6", "*.KQ6", true},
    {45, "Quotalis5", "Documento Quotalis|*.QT3", "*.QT3", true},
    {72, "", kTextFilter, "TXT", false},
    {73, "", kTextFilter, "TXT", false},
};

// Enabled refuses a code that is not listed here, even if Run has a case for it. A new command
// therefore needs an entry here, a case in Run and, if it uses an importer, one in ImporterOf.
constexpr int kCodes[] = {13, 16, 18, 19, 20, 21, 23, 25, 30, 45, 70, 71, 72, 73, 74, 75};

// The importer each code needs; nullopt: none.
std::optional<DossierImporter> ImporterOf(int Code) {
  // Codes 20 and 23 share an importer and differ in the caption passed to it. Codes 25 and 70
  // reach the default, as they need no importer.
  switch (Code) {
    case 13: return DossierImporter::CadastralSurvey;
    case 16: return DossierImporter::VudaFile;
    case 18: return DossierImporter::PGXDocument;
    case 19: return DossierImporter::OtherDossier;
    case 20:
    case 23: return DossierImporter::KQ1Document;
    case 21: return DossierImporter::KQ3Document;
    case 30: return DossierImporter::PF5Document;
    case 45: return DossierImporter::QTEDocument;
    case 71: return DossierImporter::SubjectList;
    case 72:
    case 73:
    case 74:
    case 75: return DossierImporter::TextWizard;
    default: return std::nullopt;
  }
}

// The value Name of the system.ini key SOFTWARE/Zelcor/<Key>; nullopt when
// the key does not exist.
std::optional<QString> ProductKeyValue(const QString& Key, const QString& Name) {
  const QString system = AppContext::SystemIniPath();
  if (!QFileInfo::exists(system)) return std::nullopt;
  QSettings ini(system, QSettings::IniFormat);
  ini.beginGroup(Utf8(kProductKeyRoot) + Key);
  // A group without keys or subgroups counts as a missing key. A key that exists but lacks Name
  // gives an empty string instead of nullopt, and the callers tell the two apart.
  if (ini.childKeys().isEmpty() && ini.childGroups().isEmpty()) return std::nullopt;
  return ini.value(Name).toString();
}

// While alive, the data page's layout is frozen.
class FrozenLayout {
 public:
  // Keeps a reference to the function, which must outlive this object. An empty function is
  // accepted and makes both calls no-ops.
  explicit FrozenLayout(const std::function<void(bool)>& Freeze) : freeze_(Freeze) {
    if (freeze_) freeze_(true);
  }
  ~FrozenLayout() {
    if (freeze_) freeze_(false);
  }
  FrozenLayout(const FrozenLayout&) = delete;
  FrozenLayout& operator=(const FrozenLayout&) = delete;

 private:
  const std::function<void(bool)>& freeze_;
};

// While alive, the units have no after-scroll handler; at the end the
// window's handler is attached to them.
class UnitsScrollDetached {
 public:
  UnitsScrollDetached(corvane::TDataSet& Units, IPraticaWindow& Window) : units_(Units), window_(Window) {
    units_.AfterScroll = nullptr;
  }
  ~UnitsScrollDetached() {
    // Attaches the window's handler whatever was there before, so these objects must not be
    // nested: the inner one would attach it while the outer still expects none. The handler keeps
    // a pointer to the window, which must live as long as it can be called.
    units_.AfterScroll = [window = &window_](corvane::TDataSet* DataSet) { window->CorvaneTableAfterScroll(DataSet); };
  }
  UnitsScrollDetached(const UnitsScrollDetached&) = delete;
  UnitsScrollDetached& operator=(const UnitsScrollDetached&) = delete;

 private:
  corvane::TDataSet& units_;
  IPraticaWindow& window_;
};

// While alive, the dossier dialog keeps the folder it was given; at the end
// it gets DataPath back.
class DossierDialogFolder {
 public:
  DossierDialogFolder(ImportDialogState& Dialog, const QString& DataPath) : dialog_(Dialog), dataPath_(DataPath) {}
  // Reads DataPath through the reference at this moment, so a path changed meanwhile is the one
  // set.
  ~DossierDialogFolder() { dialog_.InitialDir = dataPath_; }
  DossierDialogFolder(const DossierDialogFolder&) = delete;
  DossierDialogFolder& operator=(const DossierDialogFolder&) = delete;

 private:
  ImportDialogState& dialog_;
  const QString& dataPath_;
};

// A null or closed table is skipped, so callers can pass tables that are not in use.
void RefreshIfOpen(corvane::TDataSet* Table) {
  if (Table != nullptr && Table->Active()) Table->Refresh();
}

// The number that follows Word in Campo; -1 when no digit follows.
int NumberAfter(const QString& Campo, const QString& Word) {
  // Word must occur in Campo: indexOf gives -1 otherwise and the position would be meaningless.
  // SafetyCodesOf checks this first.
  const int at = Campo.indexOf(Word) + Word.size();
  int end = at;
  while (end < Campo.size() && Campo.at(end).isDigit()) ++end;
  if (end == at) return -1;
  bool ok = false;
  const int number = Campo.mid(at, end - at).toInt(&ok);
  // Digits too large for an int also give -1.
  return ok ? number : -1;
}

}  // namespace

std::span<const ImportDialogSpec> ImportDialogSpecs() { return kDialogs; }

const ImportDialogSpec* ImportDialogOf(int Code) {
  for (const ImportDialogSpec& spec : kDialogs)
    if (spec.Code == Code) return &spec;
  return nullptr;
}

// Turns "text|masks" pairs into Qt's form: "File di testo|*.TXT|File di testo delimitato|*.CSV"
// becomes "File di testo (*.TXT);;File di testo delimitato (*.CSV)". Masks separated by semicolons
// are joined with spaces, as Qt expects.
QString QtFilterOf(const QString& WindowsFilter) {
  const QStringList parts = WindowsFilter.split(u'|');
  QStringList entries;
  // Steps over whole pairs; a last text without masks is dropped.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    const QString masks = parts.at(i + 1).split(u';', Qt::SkipEmptyParts).join(u' ');
    const QString text = parts.at(i);
    const QString bracketed = u'(' + masks + u')';
    // A text that already ends with its masks in brackets, such as "Modello 4 (*.VUDA)", does not
    // get them twice.
    entries << (text.endsWith(bracketed) ? text : text + u' ' + bracketed);
  }
  return entries.join(QStringLiteral(";;"));
}

// The first extension without its mask: "*.VUDA;*.VUDAX" gives "VUDA", and "TXT" stays as it is.
QString SuffixOf(const QString& DefaultExtension) {
  QString first = DefaultExtension.section(u';', 0, 0);
  if (first.startsWith(QLatin1String("*."))) first = first.mid(2);
  return first;
}

// The field name decides first and the agency code only when no name matches. An empty list means
// that the intervention has no counterpart and adds no line to the hand-off file.
QStringList SafetyCodesOf(const QString& Campo, int AgencyCode) {
  if (Campo == QLatin1String("ECOBONUS1")) return {QStringLiteral("1")};
  if (Campo == QLatin1String("ECOBONUS2")) return {QStringLiteral("2")};
  if (Campo == QLatin1String("SISMABONUS")) return {QStringLiteral("13-15")};
  // The longer word must come first, because it contains the shorter one: "TRAINATICOMUNI3"
  // searched for "TRAINATI" would find a C where the number should be and give no code.
  for (const char* word : {"TRAINATICOMUNI", "TRAINATI"}) {
    if (!Campo.contains(QLatin1String(word))) continue;
    switch (NumberAfter(Campo, QLatin1String(word))) {
      case 1: return {QStringLiteral("4"), QStringLiteral("5")};
      case 2: return {QStringLiteral("8")};
      case 3: return {QStringLiteral("6"), QStringLiteral("7")};
      case 5: return {QStringLiteral("12")};
      case 6: return {QStringLiteral("9")};
      case 7: return {QStringLiteral("11")};
      case 8: return {QStringLiteral("10")};
      case 9: return {QStringLiteral("19")};
      case 10: return {QStringLiteral("20")};
      case 11: return {QStringLiteral("21")};
      // Returns at once for a number without an entry, such as 4, so the agency code is not
      // consulted for these fields.
      default: return {};
    }
  }
  // These three pass through unchanged: 17 gives "17".
  if (AgencyCode >= 16 && AgencyCode <= 18) return {QString::number(AgencyCode)};
  return {};
}

ImportCommandsLogic::ImportCommandsLogic(AppContext& Context, IAppServices& Services, IDossierWindow& Window,
                                         IDossierImporters* Importers)
    : context_(Context), services_(Services), window_(Window), importers_(Importers) {
  OpenDialogMAIN.InitialDir = context_.DataPath;
}

std::span<const int> ImportCommandsLogic::Codes() { return kCodes; }

// A command is available when its code is listed and what it needs is there: the register callback
// for 25, a matching importer for most others, nothing more for 70. The answer can change when
// OpenRegister is set, so callers that ask once must ask after that.
bool ImportCommandsLogic::Enabled(int Code) const {
  bool known = false;
  for (int code : kCodes) known = known || code == Code;
  if (!known) return false;
  if (Code == 25) return static_cast<bool>(OpenRegister);
  const std::optional<DossierImporter> importer = ImporterOf(Code);
  if (!importer) return true;
  return importers_ != nullptr && importers_->Has(*importer);
}

PraticaDocument& ImportCommandsLogic::Doc() const { return window_.Document(); }

int ImportCommandsLogic::Tipologia() const {
  // A missing or closed table gives 0, which the Quotalis imports refuse because they accept only
  // 1 and 4.
  corvane::TDataSet* dati = Doc().CorvaneTableDATI;
  if (dati == nullptr || !dati->Active()) return 0;
  return static_cast<int>(VariantToIntSafe(dati->FieldByName("TIPOLOGIA")->AsVariant()));
}

void ImportCommandsLogic::Run(int Code) {
  // The methods below rely on this check: they use importers_ and OpenRegister without testing
  // them, so they must be reached through Run.
  if (!Enabled(Code)) return;
  switch (Code) {
    case 13: ImportaVisuraPDF(); break;
    case 16: ImportaVUDA(); break;
    case 18:
      PostAllTables(Doc().Components());
      importers_->ImportPGXDocument(window_);
      break;
    case 19:
    case 20:
    case 21:
    case 23: ImportDossierDocument(Code); break;
    case 25: AppendiArchivio(); break;
    case 30: ImportaPF5(); break;
    case 45: ImportaQT5(); break;
    case 70: ExportPQ4(); break;
    case 71: ImportazioneKPL(); break;
    case 72:
    case 73: ImportazioneTXT(Code); break;
    case 74:
    case 75: ImportazioneMEM(Code); break;
    default: break;
  }
}

QString ImportCommandsLogic::ChooseFile(const ImportDialogSpec& Spec) {
  FileDialogRequest request;
  if (Spec.DossierDialog) {
    // Leaves the chosen folder in the shared dialog state. The callers for dossier files hold a
    // DossierDialogFolder around this call, which sets it back.
    OpenDialogMAIN.InitialDir =
        Spec.ProductKey == nullptr ? context_.DataPath : GetProductDataPath(context_, Utf8(Spec.ProductKey));
    request.Folder = OpenDialogMAIN.InitialDir;
  } else if (Spec.ProductKey != nullptr && *Spec.ProductKey != '\0') {
    request.Folder = GetProductDataPath(context_, Utf8(Spec.ProductKey));
  }
  request.Filter = QtFilterOf(Utf8(Spec.Filter));
  request.DefaultSuffix = SuffixOf(Utf8(Spec.DefaultExtension));
  const QString path = services_.ChooseOpenFile(request);
  // The dialogs let only existing files through.
  if (path.isEmpty() || !FileExistsQuiet(path)) return {};
  return path;
}

// Unlike ChooseFile, remembers the folder and file of the last choice and offers them next time. A
// cancelled dialog leaves them untouched.
QString ImportCommandsLogic::ChooseSurvey() {
  const ImportDialogSpec& spec = *ImportDialogOf(13);
  FileDialogRequest request;
  request.Folder = OpenDialogVISURAPDF.InitialDir;
  request.FileName = OpenDialogVISURAPDF.FileName;
  request.Filter = QtFilterOf(Utf8(spec.Filter));
  request.DefaultSuffix = SuffixOf(Utf8(spec.DefaultExtension));
  const QString path = services_.ChooseOpenFile(request);
  if (path.isEmpty() || !FileExistsQuiet(path)) return {};
  OpenDialogVISURAPDF.InitialDir = QFileInfo(path).absolutePath();
  OpenDialogVISURAPDF.FileName = path;
  return path;
}

void ImportCommandsLogic::ImportaVisuraPDF() {
  PraticaDocument& doc = Doc();
  PostAllTables(doc.Components());
  const QString path = ChooseSurvey();
  if (path.isEmpty()) return;
  bool imported = false;
  {
    // The block ends both guards before the copy is made, so a failure there meets a normal
    // window. They end in reverse order: the scroll handler is back before the layout is released.
    FrozenLayout frozen(FreezeDataLayout);
    UnitsScrollDetached detached(*doc.CorvaneTableUNITA, doc.Window());
    imported = importers_->ImportCadastralSurvey(path, doc.CorvaneTableUNITA, doc.CorvaneTableSOGGETTI, false,
                                                 Tipologia(), false);
  }
  if (!imported) return;
  // Under the first free name, never over a file that is there.
  const QString copy =
      RegisterDocumentFile(services_, QDir(doc.cArchivioPath).filePath(QStringLiteral("VISURA")), QStringLiteral("PDF"),
                           false, false);
  // QFile::copy does not overwrite and answers false if the target exists. The survey's data is
  // already in the tables when this throws.
  if (!QFile::copy(path, copy))
    throw std::runtime_error("Impossibile copiare la visura in " + copy.toStdString());
}

void ImportCommandsLogic::DropOnUnits(const QStringList& Paths) {
  // This entry does not pass through Run, so the importers are tested here and each kind again in
  // the loop.
  if (importers_ == nullptr || Paths.isEmpty()) return;
  PraticaDocument& doc = Doc();
  PostAllTables(doc.Components());
  corvane::TDataSet& units = *doc.CorvaneTableUNITA;
  FrozenLayout frozen(FreezeDataLayout);
  UnitsScrollDetached detached(units, doc.Window());
  for (const QString& path : Paths) {
    // Upper case makes "visura.pdf" match too. Files with other extensions are passed over
    // silently.
    const QString extension = QFileInfo(path).suffix().toUpper();
    if (extension == QLatin1String("PDF") && importers_->Has(DossierImporter::CadastralSurvey)) {
      // A survey that is not imported is not copied into the archive either; the loop goes on with
      // the next file.
      if (!importers_->ImportCadastralSurvey(path, &units, doc.CorvaneTableSOGGETTI, false, Tipologia(), true))
        continue;
      const QString copy = RegisterDocumentFile(services_, QDir(doc.cArchivioPath).filePath(QStringLiteral("VISURA")),
                                                QStringLiteral("PDF"), false, false);
      // Shown and not thrown, unlike in ImportaVisuraPDF, so that the remaining files are still
      // handled.
      if (!QFile::copy(path, copy)) ShowError(services_, QStringLiteral("Impossibile copiare la visura in ") + copy);
    } else if (extension == QLatin1String("QT3") && importers_->Has(DossierImporter::QTEDocument)) {
      const int type = Tipologia();
      if (type != 1 && type != 4) continue;
      // Asked for each file: of two dropped together, the second asks again if the first filled
      // the units.
      if (units.Active() && !units.IsEmpty() && !AskYesNo(services_, Utf8(kQuotalisOverwrite), MsgDlgBtn::No)) continue;
      if (!importers_->ImportQTEDocument(window_, path)) continue;
      RefreshIfOpen(&units);
      AfterPost(&units);
    }
  }
}

void ImportCommandsLogic::ImportaVUDA() {
  PraticaDocument& doc = Doc();
  PostAllTables(doc.Components());
  const QString path = ChooseFile(*ImportDialogOf(16));
  if (path.isEmpty()) return;
  {
    FrozenLayout frozen(FreezeDataLayout);
    importers_->ImportVudaFile(*doc.CorvaneTableSOGGETTI, *doc.CorvaneTableUNITA, path, Tipologia());
  }
  // Comes after the block, when the layout is no longer frozen.
  doc.Window().SelectFocusedRowOnly(QStringLiteral("cxGridUNITADBTableView1"));
}

void ImportCommandsLogic::ImportDossierDocument(int Code) {
  PraticaDocument& doc = Doc();
  PostAllTables(doc.Components());
  // Declared before ChooseFile changes the folder, so a cancelled choice, a refused import and an
  // exception all set it back.
  DossierDialogFolder restore(OpenDialogMAIN, context_.DataPath);
  const QString path = ChooseFile(*ImportDialogOf(Code));
  if (path.isEmpty()) return;
  switch (Code) {
    case 19:
      if (!importers_->ImportFromOtherDossier(window_, path)) return;
      // The tables are read again before they are marked, so the marking works on the imported
      // records.
      RefreshAfterDossierImport();
      AfterPost(doc.CorvaneTableSOGGETTI);
      AfterPost(doc.CorvaneTableUNITA);
      break;
    case 20:
      if (!importers_->ImportKQ1Document(window_, path, Utf8(kKQ1Caption))) return;
      AfterPost(doc.CorvaneTableSOGGETTI);
      AfterPost(doc.CorvaneTableUNITA);
      break;
    case 21:
      if (!importers_->ImportKQ3Document(window_, path)) return;
      AfterPost(doc.CorvaneTableSOGGETTI);
      AfterPost(doc.CorvaneTableUNITA);
      break;
    case 23:
      // Same importer as code 20 with another caption. Afterwards the window's scroll handling
      // runs for both tables in place of SetDossierModified.
      if (!importers_->ImportKQ1Document(window_, path, Utf8(kKQ6Caption))) return;
      AfterScroll(doc.CorvaneTableSOGGETTI);
      AfterScroll(doc.CorvaneTableUNITA);
      break;
    default: break;
  }
}

void ImportCommandsLogic::ImportaQT5() {
  PraticaDocument& doc = Doc();
  PostAllTables(doc.Components());
  const int type = Tipologia();
  // Type and overwrite question come before the file dialog, so the user does not pick a file that
  // would then be refused. A units table that is closed or empty asks nothing.
  if (type != 1 && type != 4) {
    ShowInfo(services_, Utf8(kQuotalisSingleFamily));
    return;
  }
  corvane::TDataSet& units = *doc.CorvaneTableUNITA;
  if (units.Active() && !units.IsEmpty() && !AskYesNo(services_, Utf8(kQuotalisOverwrite), MsgDlgBtn::No)) return;
  DossierDialogFolder restore(OpenDialogMAIN, context_.DataPath);
  const QString path = ChooseFile(*ImportDialogOf(45));
  if (path.isEmpty()) return;
  if (!importers_->ImportQTEDocument(window_, path)) return;
  RefreshIfOpen(&units);
  AfterPost(&units);
}

void ImportCommandsLogic::ImportaPF5() {
  PostAllTables(Doc().Components());
  // Stage 4 is used when no callback for the economic stage is set.
  importers_->ImportPF5Document(window_, EconomicStage ? EconomicStage() : 4);
}

void ImportCommandsLogic::ImportazioneTXT(int Code) {
  const QString path = ChooseFile(*ImportDialogOf(Code));
  if (path.isEmpty()) return;
  PraticaDocument& doc = Doc();
  // The table and its name must agree: 72 fills the units, 73 the subjects. ImportazioneMEM pairs
  // 74 and 75 in the same way.
  if (Code == 72)
    importers_->ImportTextWizard(path, *doc.CorvaneTableUNITA, QStringLiteral("UNITA"));
  else
    importers_->ImportTextWizard(path, *doc.CorvaneTableSOGGETTI, QStringLiteral("SOGGETTI"));
}

void ImportCommandsLogic::ImportazioneMEM(int Code) {
  if (services_.ClipboardText().isEmpty()) {
    ShowInfo(services_, Utf8(kClipboardEmpty));
    return;
  }
  PraticaDocument& doc = Doc();
  // Goes where ImportazioneTXT passes a file path; the fixed text tells the wizard to read the
  // clipboard.
  const QString source = QString::fromLatin1(kClipboardSource);
  if (Code == 74)
    importers_->ImportTextWizard(source, *doc.CorvaneTableUNITA, QStringLiteral("UNITA"));
  else
    importers_->ImportTextWizard(source, *doc.CorvaneTableSOGGETTI, QStringLiteral("SOGGETTI"));
}

void ImportCommandsLogic::ImportazioneKPL() {
  const std::optional<QString> system = ProductKeyValue(Utf8(kFeeProgramKey), QStringLiteral("SystemPath"));
  // Three failures have their own messages: no key for the program, a key whose folder is empty or
  // gone, and, further down, a data folder named in its settings that does not exist.
  if (!system) {
    ShowInfo(services_, Utf8(kFeeProgramMissing));
    return;
  }
  if (system->isEmpty() || !DirectoryExistsQuiet(*system)) {
    ShowInfo(services_, Utf8(kFeeProgramBroken));
    return;
  }
  QString folder;
  {
    // Another program's table: read-only, its errors pass on as they are.
    corvane::TCorvaneTable settings(nullptr);
    // The table lives only in this block, so it is gone before the subject list opens.
    settings.SetDatabaseName(system->toStdString());
    settings.SetTableName("SETTAGGI");
    settings.SetReadOnly(true);
    settings.Open();
    folder = QString::fromStdString(settings.FieldByName("DATABASE")->AsString());
  }
  if (folder.isEmpty() || !DirectoryExistsQuiet(folder)) {
    // The message text is completed here with the folder and its closing bracket.
    ShowInfo(services_, Utf8(kFeeDataMissing) + folder + u')');
    return;
  }
  corvane::TDataSet& subjects = *Doc().CorvaneTableSOGGETTI;
  // Lasts until the method returns, so the table's controls stay disabled while the list is on
  // show.
  ControlsDisabled disabled(subjects);
  importers_->ShowSubjectList(subjects, folder);
}

void ImportCommandsLogic::ExportPQ4() {
  const std::optional<QString> bin = ProductKeyValue(Utf8(kSafetyProgramKey), QStringLiteral("BinPath"));
  const QString program = bin ? QDir(*bin).filePath(Utf8(kSafetyProgramExe)) : QString();
  // Without a key the program path is empty, and the short-circuit tests keep bin from being read.
  if (!bin || bin->isEmpty() || !FileExistsQuiet(program)) {
    ShowInfo(services_, Utf8(kSafetyProgramMissing));
    return;
  }
  PraticaDocument& doc = Doc();
  QStringList lines;
  {
    // Every record, common and unit parts, in record order.
    corvane::TCorvaneTable interventions(nullptr);
    // Opens the table in the dossier's own session if there is one; otherwise the session name is
    // empty. This separate read-only table leaves the document's own tables where they stand.
    interventions.SetSessionName(doc.CorvaneSessionPRATICA != nullptr ? doc.CorvaneSessionPRATICA->SessionName()
                                                                      : std::string());
    interventions.SetDatabaseName(doc.cArchivioPath.toStdString());
    interventions.SetTableName("INTERVENTI");
    interventions.SetReadOnly(true);
    interventions.Open();
    for (interventions.First(); !interventions.Eof(); interventions.Next())
      lines << SafetyCodesOf(QString::fromStdString(interventions.FieldByName("CAMPO")->AsString()),
                             static_cast<int>(VariantToIntSafe(
                                 interventions.FieldByName("CODICEINTERVENTOADE")->AsVariant())));
  }
  if (lines.isEmpty()) {
    ShowInfo(services_, Utf8(kNoInterventions));
    return;
  }
  // The hand-off file lies in TempPath under the dossier's base name.
  const QString base = QFileInfo(doc.cNomeFilePraticaKQ).completeBaseName();
  // canonicalPath is empty for a folder that does not exist, so a missing TempPath stops below
  // like an empty base name. The comparison also requires the stem to lie directly in TempPath,
  // not in a folder reached through the name.
  const QString temp = QDir(context_.TempPath).canonicalPath();
  const QString stem = QDir(context_.TempPath).filePath(base);
  if (base.isEmpty() || temp.isEmpty() || QFileInfo(stem).absoluteDir().canonicalPath() != temp)
    throw std::runtime_error("Nome di file non valido: " + base.toStdString());
  const QString handOff = RegisterDocumentFile(services_, stem, Utf8(kSafetyHandOffExtension), true, false);
  // The file must be written and present before the program starts, since its path is passed on
  // the command line.
  if (!WriteLinesToFile(lines, handOff) || !FileExistsQuiet(handOff))
    throw std::runtime_error("Impossibile scrivere il file " + handOff.toStdString());
  if (!services_.StartProgram(program, {QStringLiteral("/KQ7"), handOff}))
    throw std::runtime_error("Impossibile avviare " + program.toStdString());
}

void ImportCommandsLogic::AppendiArchivio() {
  // The page decides which table receives the choice. On another page, or without a CurrentPage
  // callback, nothing happens.
  const QString page = CurrentPage ? CurrentPage() : QString();
  PraticaDocument& doc = Doc();
  if (page == QLatin1String("cxTabSheetTECNICO"))
    OpenRegister(doc.CorvaneTablePROFESSIONISTA);
  else if (page == QLatin1String("cxTabSheetORGANIGRAMMA"))
    OpenRegister(doc.CorvaneTableORGANIGRAMMA);
}

void ImportCommandsLogic::RefreshAfterDossierImport() {
  PraticaDocument& doc = Doc();
  // The casts give the list one element type. Tables that are closed stay closed.
  for (corvane::TDataSet* table : {static_cast<corvane::TDataSet*>(doc.CorvaneTableDATI),
                                   static_cast<corvane::TDataSet*>(doc.CorvaneTableUNITA),
                                   static_cast<corvane::TDataSet*>(doc.CorvaneTableUNITAFORLOOKUP),
                                   static_cast<corvane::TDataSet*>(doc.CorvaneTablePROFESSIONISTA),
                                   static_cast<corvane::TDataSet*>(doc.CorvaneTableSOGGETTI),
                                   static_cast<corvane::TDataSet*>(doc.CorvaneTableORGANIGRAMMA)})
    RefreshIfOpen(table);
}

// Called only after an importer reports success; a refused import returns earlier and leaves the
// dossier's state alone.
void ImportCommandsLogic::AfterPost(corvane::TDataSet* Table) { Doc().SetDossierModified(Table); }

void ImportCommandsLogic::AfterScroll(corvane::TDataSet* Table) { Doc().Window().CorvaneTableAfterScroll(Table); }

}  // namespace arv
