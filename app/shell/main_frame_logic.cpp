/*
 * Drives the frame from start-up to shutdown through interfaces, so it creates no widgets itself.
 * FormCreate loads the settings, and FormShow then opens the shared system tables and publishes
 * them through the context. New, the file dialog, the recent list and the start-up argument all
 * end in btnApriClick, which prepares a working folder and hands it to a new window. Saving packs
 * that folder into a dossier file. The window list and the context's nMdiChilds change together in
 * WindowCreated and WindowDestroyed, and FormCloseQuery lets the frame close only when the count
 * is back to zero.
 */
#include "app/shell/main_frame_logic.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <algorithm>

#include "app/shell/info_sistema_logic.h"
#include "app/store/dossier_archive.h"
#include "app/store/dossier_creation.h"
#include "app/store/dossier_packer.h"
#include "app/store/file_utils.h"
#include "app/store/italian_format.h"
#include "app/store/message_boxes.h"
#include "app/store/pratica_document.h"
#include "app/store/program_info.h"
#include "app/store/schema_upgrade.h"
#include "engine/dataset/corvane_table.h"
#include "engine/storage/engine_error.h"

namespace arv {

namespace {

const QString kMruKey = QStringLiteral("SOFTWARE/Zelcor/arvSuperbonus/MRU/MAIN");

// The storage calls take std::string; toStdString encodes as UTF-8, so accented folder names
// survive the conversion.
std::string Std(const QString& Text) { return Text.toStdString(); }

// Whether Folder holds Name under any letter case.
bool FolderHolds(const QString& Folder, const QString& Name) {
  // The names are compared one by one because a file system may be case-sensitive. A missing
  // folder lists nothing and so gives false.
  for (const QString& entry : QDir(Folder).entryList(QDir::Files))
    if (entry.compare(Name, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// FileName is passed on as it stands, so callers that want an empty name field clear it in their
// copy of the state first.
FileDialogRequest DossierDialog(const FileDialogState& State) {
  FileDialogRequest request;
  request.Folder = State.InitialDir;
  request.FileName = State.FileName;
  request.Filter = QString::fromLatin1(kDossierFilter);
  request.DefaultSuffix = QStringLiteral("KQ7");
  return request;
}

// Creates Path with mode 0700 when it is missing.
void EnsurePrivateFolder(const QString& Path) {
  // An empty path is accepted and does nothing, and a folder that already exists keeps the
  // permissions it has.
  if (Path.isEmpty() || QFileInfo(Path).isDir()) return;
  // mkpath also creates missing parents, but only the last folder gets the owner-only permissions
  // below.
  if (!QDir().mkpath(Path)) throw EInOutError("Impossibile creare la cartella " + Std(Path), EACCES);
  QFile::setPermissions(Path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace

MainFrameLogic::MainFrameLogic(AppContext& Context, IAppServices& Services, IMainFrameView& View,
                               IDossierWindowFactory& Factory, IFrameServices& FrameServices)
    : context_(Context), services_(Services), view_(View), factory_(Factory), frameServices_(FrameServices) {}

// The context holds plain pointers to tables owned here. They are cleared before the members are
// destroyed, so the context must still be alive at this point and is left with no dangling
// pointers.
MainFrameLogic::~MainFrameLogic() {
  for (corvane::TDataSet** shared :
       {&context_.CorvaneTableCOMUNI, &context_.CorvaneTableCOMUNIFORLOOKUP, &context_.CorvaneTableSOGGETTICOPIA})
    *shared = nullptr;
}

// ---- start-up

void MainFrameLogic::FormCreate() {
  frameServices_.DetectCompanion(context_);
  context_.nMdiChilds = 0;
  // Everything below reads paths and flags from the context, so Load has to come first.
  context_.Load();
  context_.HasAdminRights = StartupAdminRights(GetOSVersionName(), IsAdministrator());
  // Missing keys are only reported here. Creation goes on, and it is FormShow that ends the
  // program when BinPath is empty.
  if (context_.KeysMissing()) ShowError(services_, QStringLiteral("Chiavi di registro mancanti!"));
  LoadMru();
  if (!context_.DataPath.isEmpty() && QFileInfo(context_.DataPath).isDir()) OpenDialogMAIN.InitialDir = context_.DataPath;
  EnsurePrivateFolder(context_.TempPath);
  HelpFile = context_.BinPath.isEmpty() ? QString() : context_.BinPath + QStringLiteral("/HELP.CHM");
  view_.Maximize();
  // Without a system folder there is no settings table to read. When there is one, the skin flag
  // has to be loaded before ApplySkin runs below.
  if (!context_.SystemPath.isEmpty()) {
    corvane::TCorvaneTable settings(nullptr);
    settings.SetDatabaseName(Std(context_.SystemPath));
    settings.SetTableName("IMPOSTAZIONI");
    settings.Open();
    context_.LoadUseSkins(settings);
    settings.Close();
  }
  view_.ApplySkin();
}

void MainFrameLogic::LoadMru() {
  const QString user = AppContext::UserIniPath();
  // Writing an empty list on first use creates the key, so the read below finds an entry of the
  // user's own.
  if (!QSettings(user, QSettings::IniFormat).contains(kMruKey)) context_.WriteMru({});
  btnMRUItem.Load(context_.ReadMru().join(QStringLiteral("\r\n")));
}

// Returns false only for an empty BinPath, after telling the view to terminate. Other failures,
// such as a program folder that cannot be entered, leave as exceptions.
bool MainFrameLogic::FormShow(const QStringList& ProgramArguments) {
  if (context_.BinPath.isEmpty()) {
    view_.Terminate();
    return false;
  }
  if (!QDir::setCurrent(context_.BinPath))
    throw EInOutError("Impossibile aprire la cartella " + Std(context_.BinPath), ENOENT);
  view_.SetCaption(QString::fromLatin1(kProgramTitle));
  Arguments = ProgramArguments;
  // The arguments are only stored here. Opening waits for TimerOpenTimer, because the tables
  // shared through the context are opened further down.
  if (!Arguments.isEmpty()) {
    TimerOpenEnabled = true;
    view_.StartTimerOpen();
  }
  UpgradeImpostazioni(Std(context_.SystemPath));
  OpenSystemTables();
  LoadCurrencyText(context_.SystemPath);
  frameServices_.BuildFileSubmenu(FileSubmenu::ModificaTestiBase, context_.TestiPath, {QStringLiteral("*.RTF")});
  frameServices_.BuildFileSubmenu(FileSubmenu::ComponiTestiBase, context_.TestiPath,
                                  {QStringLiteral("*.RTF"), QStringLiteral("*.PDF")});
  frameServices_.BuildFileSubmenu(FileSubmenu::ModificaCheckList, context_.SystemPath + QStringLiteral("/CHECKLIST"),
                                  {QStringLiteral("*.DAT")});
  RunUpdateCheck();
  view_.SetStatusText(1, QString::fromLatin1(kVersionText));
  return true;
}

void MainFrameLogic::OpenSystemTables() {
  // Called twice on the same table, giving two independent objects, so moving the record position
  // in the lookup one does not disturb the other.
  const auto open = [this](std::unique_ptr<corvane::TCorvaneTable>& Table) {
    Table = std::make_unique<corvane::TCorvaneTable>(nullptr);
    Table->SetDatabaseName(Std(context_.SystemPath));
    Table->SetTableName("COMUNI");
    Table->Open();
  };
  open(comuni_);
  open(comuniForLookup_);
  context_.CorvaneTableCOMUNI = comuni_.get();
  context_.CorvaneTableCOMUNIFORLOOKUP = comuniForLookup_.get();
  // This table is only named here, not opened, which is why FormDestroy tests Active before
  // closing and deleting it.
  soggettiCopia_ = std::make_unique<corvane::TCorvaneTable>(nullptr);
  soggettiCopia_->SetDatabaseName("Memory");
  soggettiCopia_->SetTableName("SOGGETTICOPIA");
  context_.CorvaneTableSOGGETTICOPIA = soggettiCopia_.get();
}

void MainFrameLogic::RunUpdateCheck() {
  const QString setup = AutomaticUpdateCheck(context_.SystemPath, services_.Now().date(), frameServices_,
                                             [this] { view_.HideSplash(); });
  // A downloaded setup is never run: when its signature holds, its folder
  // is shown to the user, and the program goes on.
  if (!setup.isEmpty() && QFileInfo(setup).isFile() && frameServices_.SetupSignatureValid(setup))
    services_.OpenFile(QFileInfo(setup).absolutePath());
}

// Returns the path the wizard gave, or an empty string when no check was due. BeforeRun is called
// only when the wizard is about to run, so the splash screen stays up otherwise.
QString AutomaticUpdateCheck(const QString& SystemPath, const QDate& Today, IFrameServices& Wizard,
                             const std::function<void()>& BeforeRun) {
  corvane::TDateTime today = 0;
  ItalianFormat::TryEncodeDate(Today.year(), Today.month(), Today.day(), today);
  corvane::TCorvaneTable table(nullptr);
  table.SetDatabaseName(Std(SystemPath));
  table.SetTableName("AUTOUPDATE");
  table.Open();
  corvane::TField* last = table.FieldByName("LASTUPDATE");
  corvane::TField* frequency = table.FieldByName("FREQUENZA");
  table.First();
  // With no date recorded, today becomes the starting point with a 30-day period. The difference
  // tested below is then 0, so the wizard does not run on that first start.
  if (last->IsNull() || last->AsDateTime() == 0) {
    if (table.IsEmpty())
      table.Append();
    else
      table.Edit();
    last->SetAsDateTime(today);
    frequency->SetAsInteger(30);
    table.Post();
  }
  QString setup;
  // A null, zero or negative frequency turns the check off. With 30 and a last date of 1 March,
  // the wizard runs from 31 March on.
  const int days = frequency->IsNull() ? 0 : frequency->AsInteger();
  if (days >= 1 && today - last->AsDateTime() >= days) {
    if (BeforeRun) BeforeRun();
    setup = Wizard.RunUpdateWizard();
    // The date is stored whatever the wizard returned, so a cancelled run also waits a full
    // period. If the wizard throws, the old date stays and the next start tries again.
    table.Edit();
    last->SetAsDateTime(today);
    table.Post();
  }
  table.Close();
  return setup;
}

// The first argument is either an existing file to open or the switch /NCD, whose second argument
// names a file to import into a new dossier. Anything else is reported as invalid.
void MainFrameLogic::TimerOpenTimer() {
  TimerOpenEnabled = false;
  if (Arguments.isEmpty()) return;
  cFileNameParametro = Arguments.at(0);
  if (QFileInfo(cFileNameParametro).isFile()) {
    btnApriClick(OpenSender::TimerOpen);
  } else if (cFileNameParametro == QLatin1String("/NCD")) {
    // Kept in a member because btnApriClick reads it only after the new window is initialised.
    // Without a second argument it is empty and a plain new dossier results.
    cFileFromNCD = Arguments.size() > 1 ? Arguments.at(1) : QString();
    btnNuovoClick();
  } else {
    ShowInfo(services_, cFileNameParametro + QStringLiteral("\r\n") + QStringLiteral("Parametro non valido"));
  }
}

// ---- New and Open

QString MainFrameLogic::NewDossierPath() const {
  // The open-window count keeps names apart: with none open the name is bare, with two open it
  // ends in " (2)". The base name also marks a dossier as not yet saved, which btnSalvaClick and
  // the recent list test for.
  QString name = QString::fromLatin1(kNewDossierName);
  if (context_.nMdiChilds > 0) name += QStringLiteral(" (%1)").arg(context_.nMdiChilds);
  return context_.DataPath + u'/' + name + QStringLiteral(".KQ7");
}

QString MainFrameLogic::CaptionOf(const QString& Path) {
  const QString name = QFileInfo(Path).fileName();
  // Cuts the four characters of the extension: "Casa.KQ7" has 8, so 4 remain, "Casa". The lower
  // bound of 0 matters because left() returns the whole string for a negative length.
  return name.left(std::max<qsizetype>(0, name.size() - 4));
}

void MainFrameLogic::btnNuovoClick() {
  OpenDialogMAIN.FileName = NewDossierPath();
  if (!OpenDialogMAIN.FileName.isEmpty()) btnApriClick(OpenSender::btnNuovo);
}

void MainFrameLogic::btnApriClick(OpenSender Sender, const QString& MruEntry) {
  // A destructor does the refresh, so the menus are updated on every way out, early returns and
  // exceptions included.
  struct RefreshItems {
    IMainFrameView& View;
    ~RefreshItems() { View.UpdateItems(); }
  } refresh{view_};

  QString path;
  switch (Sender) {
    case OpenSender::btnMRUItem: path = MruEntry; break;
    case OpenSender::TimerOpen:
      // The parameter is taken and cleared at once, so it serves a single opening.
      path = cFileNameParametro;
      cFileNameParametro.clear();
      break;
    case OpenSender::btnNuovo: path = OpenDialogMAIN.FileName; break;
    case OpenSender::btnApri: {
      FileDialogState state = OpenDialogMAIN;
      state.FileName.clear();
      path = services_.ChooseOpenFile(DossierDialog(state));
      break;
    }
  }
  if (path.isEmpty()) return;
  // Upper-casing the suffix accepts "a.kq7" as well. A path with another extension is dropped
  // without a message.
  if (QStringLiteral(".") + QFileInfo(path).suffix().toUpper() != QLatin1String(".KQ7")) return;

  BusyCursor busy(services_);
  QString folder;
  if (Sender == OpenSender::btnNuovo) {
    // A new dossier never reads a file that happens to carry its name.
    folder = CreateWorkingFolder(context_.TempPath);
    try {
      CreateDossierDatabase(Std(folder), Std(context_.SystemPath), Std(context_.TempPath));
    } catch (...) {
      DeleteFolderTree(context_.TempPath, folder);
      throw;
    }
  } else {
    // An archive that cannot be read leaves no half-filled working folder.
    TRoutFile packer(context_, services_);
    try {
      folder = packer.Apri(path, false);
    } catch (...) {
      // When Apri throws, folder has not been assigned, so the packer itself is asked which folder
      // it had begun to fill.
      if (!packer.WorkingFolder().isEmpty()) DeleteFolderTree(context_.TempPath, packer.WorkingFolder());
      throw;
    }
  }

  // DATI.DAT is the test for a usable dossier. Without it the entry leaves the recent list and the
  // unpacked folder is deleted, before any window exists.
  if (folder.isEmpty() || !FolderHolds(folder, QStringLiteral("DATI.DAT"))) {
    btnMRUItem.Remove(path);
    if (!folder.isEmpty()) DeleteFolderTree(context_.TempPath, folder);
    ShowInfo(services_, QStringLiteral("Impossibile aprire il documento ") + path);
    return;
  }

  context_.CoverPanel()->SetVisible(true);
  IDossierWindow* window = factory_.CreateDossierWindow();
  // Both paths are set before InizializzaDocumento. From here the working folder belongs to the
  // window, which is why the failure branch calls Discard instead of deleting the folder.
  window->Document().cArchivioPath = folder;
  window->Document().cNomeFilePraticaKQ = path;
  window->SetCaption(CaptionOf(path));
  try {
    window->InizializzaDocumento();
  } catch (...) {
    // A half-built window goes with its session and working folder; the
    // dossier file was only read.
    window->Discard();
    context_.CoverPanel()->SetVisible(false);
    throw;
  }
  // The import needs an initialised window. The path is cleared afterwards so that the next
  // dossier opened does not import the same data.
  if (!cFileFromNCD.isEmpty() && FileExistsQuiet(cFileFromNCD)) {
    window->CaricaDatiFromNCD(cFileFromNCD);
    cFileFromNCD.clear();
  }
  if (!path.contains(QLatin1String(kNewDossierName))) btnMRUItem.Add(path);
}

// ---- Save and Save as

void MainFrameLogic::btnSalvaClick(SaveSender Sender, IDossierWindow* Target) {
  IDossierWindow* window = Target ? Target : view_.ActiveWindow();
  if (window == nullptr) return;
  if (SaveDialogMAIN.InitialDir.isEmpty()) SaveDialogMAIN.InitialDir = OpenDialogMAIN.InitialDir;
  PraticaDocument& document = window->Document();
  if (document.cNomeFilePraticaKQ.isEmpty()) return;
  // A dossier still carrying the new-dossier name has no file chosen by the user, so a plain Save
  // also asks for one.
  const bool saveAs =
      Sender == SaveSender::btnSalvaConNome || document.cNomeFilePraticaKQ.contains(QLatin1String(kNewDossierName));
  QString target = document.cNomeFilePraticaKQ;
  if (saveAs) {
    FileDialogState state = SaveDialogMAIN;
    state.FileName.clear();
    target = services_.ChooseSaveFile(DossierDialog(state));
    // A cancelled dialog writes nothing and keeps the modified flag.
    if (target.isEmpty()) return;
  }

  BusyCursor busy(services_);
  window->SetEnabled(false);
  // Re-enables the window at the end of the inner block, even on an exception, and therefore
  // before the message about files in use is shown.
  struct Enable {
    IDossierWindow* Window;
    ~Enable() { Window->SetEnabled(true); }
  };
  bool packed = false;
  {
    Enable enable{window};
    // The window's data is closed while the folder is packed. ApriTutto follows both success and
    // failure of the packing, so a failed save leaves the window usable.
    window->ChiudiTutto();
    try {
      SaveDossierFile(context_, services_, document.cArchivioPath, target);
      packed = true;
    } catch (...) {
      window->ApriTutto();
      throw;
    }
    window->ApriTutto();
  }
  // The new name is adopted only after packing succeeded. A failed Save as has already thrown, and
  // the document keeps its old path, caption and list entry.
  if (saveAs) {
    document.cNomeFilePraticaKQ = target;
    const QString caption = CaptionOf(target);
    context_.WindowList()->RenameWindow(window->Object(), caption);
    window->SetCaption(caption);
    btnMRUItem.Add(target);
  }
  // The flag goes only when the archive holds every file of the folder.
  if (packed && context_.cFilesInUso.isEmpty()) document.lPraticaModificata = false;
  if (!context_.cFilesInUso.isEmpty())
    ShowInfo(services_,
             QStringLiteral("Attenzione, i seguenti files risultano in uso e non sono stati salvati nel "
                            "documento:\r\n\r\n") +
                 context_.cFilesInUso + QStringLiteral("\r\n") +
                 QStringLiteral("Effettuare nuovamente il salvataggio dopo aver chiuso le relative applicazioni"));
}

void MainFrameLogic::SaveWindow(IDossierWindow* Window) { btnSalvaClick(SaveSender::btnSalva, Window); }

void MainFrameLogic::SaveWindowAs(IDossierWindow* Window) { btnSalvaClick(SaveSender::btnSalvaConNome, Window); }

// ---- Close, Exit, window list

void MainFrameLogic::btnChiudiClick() {
  if (IDossierWindow* window = view_.ActiveWindow()) window->RequestClose();
}

void MainFrameLogic::btnEsciClick() {
  // Exit closes one thing at a time: the active window if there is one, and the frame only when
  // none is active.
  if (IDossierWindow* window = view_.ActiveWindow())
    window->RequestClose();
  else
    view_.CloseFrame();
}

void MainFrameLogic::ShowHint(const QString& Hint) {
  // Hints beginning with these words are command names rather than text for the user, so the panel
  // keeps what it showed.
  for (const char* command : {"CALCOLACF", "TROVAPROVINCIA", "TROVACAP"})
    if (Hint.startsWith(QLatin1String(command))) return;
  view_.SetStatusText(0, Hint);
}

// The index follows creation order, the same order btnWindowsClick expects. It is -1 when no
// window is active or the active one is not registered.
int MainFrameLogic::btnWindowsGetData() const {
  IDossierWindow* active = view_.ActiveWindow();
  const auto at = std::find(windows_.begin(), windows_.end(), active);
  return at == windows_.end() ? -1 : static_cast<int>(at - windows_.begin());
}

void MainFrameLogic::btnWindowsClick(int Index) {
  if (Index >= 0 && Index < static_cast<int>(windows_.size())) view_.ActivateWindow(windows_[Index]);
}

void MainFrameLogic::WindowCreated(IDossierWindow* Window) {
  windows_.push_back(Window);
  ++context_.nMdiChilds;
}

void MainFrameLogic::WindowDestroyed(IDossierWindow* Window) {
  const auto at = std::find(windows_.begin(), windows_.end(), Window);
  // A window not in the list, or reported twice, must not lower the count again, since
  // FormCloseQuery relies on it.
  if (at == windows_.end()) return;
  windows_.erase(at);
  --context_.nMdiChilds;
  view_.UpdateItems();
}

// ---- shutdown

bool MainFrameLogic::FormCloseQuery() {
  // A closing window may remove itself from the list during the call. Going backwards keeps the
  // lower indexes valid, and the second bound check covers a close that removes more than one. A
  // window that stays open keeps the count above zero, so the frame stays too.
  for (int i = static_cast<int>(windows_.size()) - 1; i >= 0; --i)
    if (i < static_cast<int>(windows_.size())) windows_[i]->RequestClose();
  return context_.nMdiChilds <= 0;
}

void MainFrameLogic::FormDestroy() {
  frameServices_.FreeFileSubmenus();
  context_.WriteMru(btnMRUItem.Entries());
  // The in-memory table has contents to drop only if something opened it during the session, and
  // it is closed before being deleted.
  if (soggettiCopia_ && soggettiCopia_->Active()) {
    soggettiCopia_->Close();
    soggettiCopia_->DeleteTable();
  }
  comuni_.reset();
  comuniForLookup_.reset();
  context_.CorvaneTableCOMUNI = context_.CorvaneTableCOMUNIFORLOOKUP = nullptr;
}

QString MainFrameLogic::ErrorText(const std::exception& Error) {
  // Engine errors supply their text through MessageUtf8 rather than what(), so the real type is
  // looked up behind the base reference.
  if (const auto* engine = dynamic_cast<const corvane::ECorvaneEngineError*>(&Error))
    return QString::fromStdString(engine->MessageUtf8());
  return QString::fromUtf8(Error.what());
}

void MainFrameLogic::ReportError(const std::exception& Error) { ShowError(services_, ErrorText(Error)); }

// Splits the area into columns when Vertical, else into rows. A count of zero or less, or an empty
// area, gives an empty list.
std::vector<QRect> TileRects(const QRect& Area, int Count, bool Vertical) {
  std::vector<QRect> rects;
  if (Count <= 0 || Area.isEmpty()) return rects;
  const int length = Vertical ? Area.width() : Area.height();
  const int step = length / Count;
  for (int i = 0; i < Count; ++i) {
    const int from = i * step;
    // The last rectangle takes the remainder of the division: a width of 1000 for 3 windows gives
    // 333, 333 and 334, leaving no gap at the edge.
    const int size = i == Count - 1 ? length - from : step;
    rects.push_back(Vertical ? QRect(Area.left() + from, Area.top(), size, Area.height())
                             : QRect(Area.left(), Area.top() + from, Area.width(), size));
  }
  return rects;
}

}  // namespace arv
