/*
 * Lists template files by name and copies, replaces or deletes the selected one, with the mode
 * fixed at construction deciding folder, extension and action. FormShow fills the names, ItemIndex
 * picks one, and Conferma branches to one of three operations that leave their outcome in cResult.
 * The two that create a file share AskName and refuse a name already taken. A check list consists
 * of three files that are handled together, so a failed copy is undone across the set.
 */
#include "app/dossier/selezione_testo_base_logic.h"

#include <QFile>
#include <QFileInfo>
#include <array>
#include <vector>

#include "app/store/app_context.h"
#include "app/store/dossier_services.h"
#include "app/store/file_utils.h"
#include "app/store/message_boxes.h"
#include "app/store/pratica_document.h"
#include "engine/dataset/corvane_table.h"
#include "engine/storage/os_file.h"

namespace arv {

namespace {

// The first entry matters: NewCheckList returns the path with .DAT as its result.
constexpr std::array<const char*, 3> kModelExtensions = {".DAT", ".IDX", ".BLB"};
constexpr const char* kProtectedModels[] = {"ECOBONUS", "SISMABONUS"};
constexpr const char* kProtectedTexts[] = {"Attestazione di conformità catastale",
                                           "Delega per l'accesso agli atti urbanistici",
                                           "Richiesta certificato di destinazione urbanistica",
                                           "Informativa relativa al trattamento dei dati personali",
                                           "Attestazione di conformità urbanistica"};

// The name of an existing file as it is on disk (found without regard to
// case), else Path itself.
QString OnDisk(const QString& Path) {
  // Both conversions go through Qt's file name encoding, so accented names survive the trip
  // through std::string.
  return QFile::decodeName(corvane::ResolveOSFileName(QFile::encodeName(Path).toStdString()).c_str());
}

bool AnyExists(const QStringList& Paths) {
  std::vector<std::string> names;
  for (const QString& path : Paths) names.push_back(QFile::encodeName(path).toStdString());
  return corvane::AnyNameExists(names);
}

QString CopyFailed(const QString& From) { return QStringLiteral("Impossibile copiare il file ") + From; }

}  // namespace

bool ValidTemplateName(QString& Name) {
  Name = Name.trimmed();
  // Trimming comes first, so a name of blanks only is refused as empty.
  if (Name.isEmpty() || Name == QLatin1String(".") || Name == QLatin1String("..")) return false;
  for (const QChar c : Name)
    if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control) return false;
  return true;
}

// Length counts characters, while QString counts UTF-16 units. With Length 2, a letter followed by
// an emoji gives 1 + 2 = 3 units, so left(3) keeps both whole. A high surrogate at the very end
// counts as one unit, which keeps the index inside the text.
QString LeftCharacters(const QString& Text, int Length) {
  qsizetype units = 0;
  for (int n = 0; n < Length && units < Text.size(); ++n)
    units += Text.at(units).isHighSurrogate() && units + 1 < Text.size() ? 2 : 1;
  return Text.left(units);
}

SelezioneTestoBaseLogic::SelezioneTestoBaseLogic(AppContext& Context, IAppServices& Services,
                                                 TemplateChooserMode Mode, PraticaDocument* Dossier)
    : CopyFile([](const QString& From, const QString& To) { return QFile::copy(From, To); }),
      context_(Context),
      services_(Services),
      mode_(Mode),
      dossier_(Dossier) {}

QString SelezioneTestoBaseLogic::Folder() const {
  return lCheckList() ? context_.SystemPath + QStringLiteral("/CHECKLIST") : context_.TestiPath;
}

QString SelezioneTestoBaseLogic::Caption() const {
  switch (mode_) {
    case TemplateChooserMode::NewBaseText: return QStringLiteral("Selezione testo base di riferimento");
    case TemplateChooserMode::NewCheckList: return QStringLiteral("Selezione checklist di riferimento");
    case TemplateChooserMode::ReplaceCheckList: return QStringLiteral("Selezione nuovo modello di check list");
  }
  return {};
}

void SelezioneTestoBaseLogic::FormShow() {
  QStringList files;
  FindFiles(Folder(), lCheckList() ? QStringLiteral("*.DAT") : QStringLiteral("*.RTF"), files, false);
  items_.clear();
  for (const QString& path : files) {
    const QString name = QFileInfo(path).fileName();
    if (name == QLatin1String(".") || name == QLatin1String("..")) continue;
    // Both patterns end in a dot and three letters, so cutting 4 characters leaves the bare name:
    // "Lettera.RTF" has 11 and keeps 7.
    items_ << name.left(name.size() - 4);
  }
  ItemIndex = items_.isEmpty() ? -1 : 0;
}

// An index out of range gives an empty name, which Conferma and Elimina take as nothing selected.
QString SelezioneTestoBaseLogic::Selected() const {
  return ItemIndex >= 0 && ItemIndex < items_.size() ? items_.at(ItemIndex) : QString();
}

bool SelezioneTestoBaseLogic::Protected(const QString& Name) const {
  if (lCheckList()) {
    for (const char* name : kProtectedModels)
      if (Name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return true;
    return false;
  }
  // The list holds accented letters as UTF-8, hence fromUtf8 here where the plain ASCII model
  // names do with QLatin1String.
  for (const char* name : kProtectedTexts)
    if (Name.compare(QString::fromUtf8(name), Qt::CaseInsensitive) == 0) return true;
  return false;
}

void SelezioneTestoBaseLogic::Rebuild(TemplateFolder Folder) {
  if (AggiungiMenu) AggiungiMenu(Folder);
}

bool SelezioneTestoBaseLogic::Conferma() {
  if (Selected().isEmpty()) return false;
  switch (mode_) {
    case TemplateChooserMode::ReplaceCheckList: return ReplaceCheckList();
    case TemplateChooserMode::NewCheckList: return NewCheckList();
    case TemplateChooserMode::NewBaseText: return NewBaseText();
  }
  return false;
}

// Works in two phases: first all three model files are copied under temporary names, then each old
// file is moved aside and its fresh copy renamed into place. Until the second phase starts the
// dossier's own files are untouched.
bool SelezioneTestoBaseLogic::ReplaceCheckList() {
  PraticaDocument& doc = *dossier_;
  // Without a check list in the dossier there is nothing to replace: the dialog closes and cResult
  // stays empty.
  if (doc.cCheckListTableName.isEmpty()) return true;
  if (!AskYesNo(services_,
                QStringLiteral("Attenzione! Tutte le eventuali modifiche apportate alla check list ") +
                    doc.cCheckListTableName +
                    QStringLiteral(" verranno sovrascritte. Proseguire con l'operazione?"),
                MsgDlgBtn::No))
    return false;
  // The grid's answers go to the table first: kept if the copy fails.
  doc.DossierServices().SalvaCheckList(doc);
  // Closed before its files are renamed below; CaricaCheckList loads the check list again on
  // success and on failure alike.
  doc.CorvaneTableCHECKLIST->Close();
  const QString model = Folder() + u'/' + Selected();
  const QString own = doc.cArchivioPath + u'/' + doc.cCheckListTableName;
  // Kept means the old file now sits under Backup, Placed that the new one sits under Target. The
  // undo loop relies on these two flags to reverse just what was done.
  struct Step {
    QString Target, Fresh, Backup;
    bool Kept = false, Placed = false;
  };
  std::vector<Step> steps;
  QString error;
  for (const char* ext : kModelExtensions) {
    Step step;
    step.Target = OnDisk(own + QLatin1String(ext));
    step.Fresh = own + QLatin1String(ext) + QStringLiteral(".nuovo~");
    step.Backup = own + QLatin1String(ext) + QStringLiteral(".vecchio~");
    // QFile::copy does not overwrite, so a file already under the temporary name would make the
    // copy fail.
    QFile::remove(step.Fresh);
    const QString from = OnDisk(model + QLatin1String(ext));
    // Stored before the copy is tried, so the cleanup also removes what a failed copy may have
    // left.
    steps.push_back(step);
    if (!CopyFile(from, step.Fresh)) {
      error = CopyFailed(from);
      break;
    }
  }
  if (error.isEmpty()) {
    for (Step& step : steps) {
      // QFile::rename refuses an existing destination, so the backup name is freed first.
      QFile::remove(step.Backup);
      // An old file that is absent is not an error; Kept stays false and the undo has nothing to
      // bring back.
      if (QFileInfo::exists(step.Target)) {
        if (!QFile::rename(step.Target, step.Backup)) {
          error = QStringLiteral("Impossibile sostituire il file ") + step.Target;
          break;
        }
        step.Kept = true;
      }
      if (!QFile::rename(step.Fresh, step.Target)) {
        error = QStringLiteral("Impossibile sostituire il file ") + step.Target;
        break;
      }
      step.Placed = true;
    }
  }
  if (!error.isEmpty()) {
    // Back to the old three files.
    for (Step& step : steps) {
      // The order counts: the new file must go before the backup can take its name again. If the
      // third file fails to be placed, the first two are removed here and all the backups made are
      // renamed back.
      if (step.Placed) QFile::remove(step.Target);
      if (step.Kept) QFile::rename(step.Backup, step.Target);
      QFile::remove(step.Fresh);
    }
  } else {
    for (const Step& step : steps) QFile::remove(step.Backup);
  }
  doc.DossierServices().CaricaCheckList(doc);
  if (!error.isEmpty()) {
    ShowError(services_, error);
    return false;
  }
  cResult = QLatin1String(kPraticaModificata);
  return true;
}

bool SelezioneTestoBaseLogic::AskName(const QString& Title, const QString& Prompt, int MaxLength, QString& Name) {
  // An empty answer counts as a cancel and shows no message, whereas one of blanks only gets as
  // far as ValidTemplateName and is reported.
  if (!InputQuery || !InputQuery(Title, Prompt, Name) || Name.isEmpty()) return false;
  // Cut before the check, so blanks left at the end by the cut are trimmed as well.
  if (MaxLength > 0) Name = LeftCharacters(Name, MaxLength);
  if (ValidTemplateName(Name)) return true;
  ShowError(services_, QLatin1String(kInvalidTemplateName));
  return false;
}

bool SelezioneTestoBaseLogic::NewCheckList() {
  QString name;
  if (!AskName(QStringLiteral("Nuova check list"), QStringLiteral("Nome della check list:"), kMaxCheckListNameLength,
               name))
    return false;
  const QString target = Folder() + u'/' + name;
  QStringList targets;
  for (const char* ext : kModelExtensions) targets << target + QLatin1String(ext);
  // One existing file of the three is enough to refuse the name.
  if (AnyExists(targets)) {
    ShowError(services_, QStringLiteral("Check list già esistente. Impossibile proseguire"));
    return false;
  }
  const QString model = Folder() + u'/' + Selected();
  for (int i = 0; i < targets.size(); ++i) {
    const QString from = OnDisk(model + QLatin1String(kModelExtensions[i]));
    if (!CopyFile(from, targets.at(i))) {
      // Includes index i, the copy that just failed. None of these names existed at the check
      // above, so no earlier model is deleted.
      for (int j = 0; j <= i; ++j) QFile::remove(targets.at(j));
      ShowError(services_, CopyFailed(from));
      return false;
    }
  }
  Rebuild(TemplateFolder::CheckLists);
  cResult = targets.first();
  return true;
}

bool SelezioneTestoBaseLogic::NewBaseText() {
  QString name;
  if (!AskName(QStringLiteral("Nuovo testo base"), QStringLiteral("Nome del testo base:"), 0, name)) return false;
  const QString target = Folder() + u'/' + name + QStringLiteral(".RTF");
  // The folder is searched without regard to case, so a name differing only in capitals is refused
  // too.
  if (AnyExists({target})) {
    ShowError(services_, QStringLiteral("Testo base già esistente. Impossibile proseguire"));
    return false;
  }
  const QString from = OnDisk(Folder() + u'/' + Selected() + QStringLiteral(".RTF"));
  if (!CopyFile(from, target)) {
    QFile::remove(target);
    ShowError(services_, CopyFailed(from));
    return false;
  }
  Rebuild(TemplateFolder::BaseTexts);
  cResult = target;
  return true;
}

void SelezioneTestoBaseLogic::Elimina() {
  if (!HasContextMenu()) return;
  const QString name = Selected();
  if (name.isEmpty()) return;
  // Checked before the question, so the user is not asked about an item that cannot be deleted.
  if (Protected(name)) {
    ShowError(services_, lCheckList() ? QStringLiteral("Impossibile eliminare la check list selezionata")
                                      : QStringLiteral("Impossibile eliminare il testo base selezionato"));
    return;
  }
  const QString question = (lCheckList() ? QStringLiteral("Eliminare la check list \"")
                                         : QStringLiteral("Eliminare il testo base \"")) +
                           name + QStringLiteral("\"?");
  if (!AskYesNo(services_, question, MsgDlgBtn::No)) return;
  const QString base = Folder() + u'/' + name;
  if (lCheckList()) {
    for (const char* ext : {".DAT", ".BLB", ".IDX"}) QFile::remove(OnDisk(base + QLatin1String(ext)));
  } else {
    QFile::remove(OnDisk(base + QStringLiteral(".RTF")));
  }
  // ItemIndex is in range here, since Selected gave a name. Deleting the last of three items moves
  // the index from 2 to 1; deleting the sole item gives -1.
  items_.removeAt(ItemIndex);
  if (ItemIndex >= items_.size()) ItemIndex = int(items_.size()) - 1;
  Rebuild(lCheckList() ? TemplateFolder::CheckLists : TemplateFolder::BaseTexts);
}

}  // namespace arv
