/*
 * Decides what the main frame's menus and buttons do, given the current child window.
 * SendDossierCommand passes a clicked item to the open dossier, UpdateItemStates works out which
 * items are enabled, and FileSubmenuButtons lists a folder's files as menu buttons.
 */
#include "app/shell/frame_commands.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "app/shell/command_catalogue.h"
#include "app/store/pratica_window.h"

namespace arv {

namespace {

// Null when no child window is open or no dossier is given; callers must also expect Pratica()
// itself to answer null.
IPraticaWindow* CommandTarget(const FrameChildState& State) {
  if (State.ChildCount < 1 || State.Dossier == nullptr) return nullptr;
  return State.Dossier->Pratica();
}

// The pages whose records the record items act on, and those where they
// also move.
constexpr const char* kRecordPages[] = {"cxTabSheetDATI",     "cxTabSheetSOGGETTI", "cxTabSheetORGANIGRAMMA",
                                        "cxTabSheetCHECKLIST", "cxTabSheetALLEGATI", "cxTabSheetINTERVENTI",
                                        "cxTabSheetDOCCONTABILE"};
constexpr const char* kMovePages[] = {"cxTabSheetDATI", "cxTabSheetCHECKLIST"};

template <size_t N>
bool OneOf(const QString& Name, const char* const (&List)[N]) {
  return std::any_of(std::begin(List), std::end(List), [&](const char* p) { return Name == QLatin1String(p); });
}

}  // namespace

// The two tests are independent: an item known to the catalogue whose description also ends in
// .rtf or .pdf sends two commands. The result is the number sent, from 0 to 2.
int SendDossierCommand(const FrameChildState& State, const QString& Item, const QString& Description) {
  IPraticaWindow* target = CommandTarget(State);
  if (target == nullptr) return 0;
  int sent = 0;
  if (const DossierCommand* command = FindDossierCommand(Item.toStdString())) {
    target->Trafficator(command->Code, QString());
    ++sent;
  }
  const QString upper = Description.toUpper();
  if (upper.endsWith(QLatin1String(".RTF")) || upper.endsWith(QLatin1String(".PDF"))) {
    target->Trafficator(kCodeComposizioneTestiBase, Description);
    ++sent;
  }
  return sent;
}

// Changes Enabled in place; an item not set on the path taken keeps its former value.
void UpdateItemStates(const FrameChildState& State, bool FocusInEditor, QHash<QString, bool>& Enabled) {
  auto set = [&](std::initializer_list<const char*> Items, bool Value) {
    for (const char* item : Items) Enabled[QLatin1String(item)] = Value;
  };
  if (State.ChildCount < 1 || State.ActiveChild == nullptr) {
    for (const char* item : kUpdatedItems) Enabled[QLatin1String(item)] = false;
    return;
  }
  set({"siMODIFICA", "siOPERAZIONI", "siSTAMPE", "btnSalva", "btnSalvaConNome", "btnChiudi"}, true);
  // For a child that is not a dossier only the six items above are set; the editing and record
  // items stay as they were.
  if (State.Dossier == nullptr) return;
  Enabled[QStringLiteral("btnTaglia")] = FocusInEditor;
  set({"btnCopia", "btnIncolla"}, true);
  const QString page = State.Dossier->ActivePageName();
  // On cxTabSheetSOGGETTI, for example, records can be added and deleted but not moved, because
  // that page is only in the first list.
  const bool records = OneOf(page, kRecordPages);
  set({"btnAppendi", "btnInserisci", "btnElimina", "btnDuplica"}, records);
  set({"btnSpostaSu", "btnSpostaGiu"}, records && OneOf(page, kMovePages));
}

QStringList SubmenuFiles(const QString& Folder, const QString& Ext, const QString& Ext2) {
  QStringList masks{QStringLiteral("*.") + Ext};
  if (!Ext2.isEmpty()) masks << QStringLiteral("*.") + Ext2;
  QDir dir(Folder);
  QStringList files;
  // QDir matches name masks without regard to case by default, so "*.pdf" also finds "A.PDF".
  // Sorting is left to the comparison below.
  for (const QFileInfo& info :
       dir.entryInfoList(masks, QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort)) {
    files << info.absoluteFilePath();
  }
  std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
    const int byName = QFileInfo(a).fileName().compare(QFileInfo(b).fileName(), Qt::CaseInsensitive);
    // Names that differ only in case are ordered by full path, which keeps the menu order the same
    // on each call.
    return byName != 0 ? byName < 0 : a < b;
  });
  return files;
}

QList<FileButton> FileSubmenuButtons(FileSubmenu Submenu, const QString& Folder, const QString& Ext,
                                     const QString& Ext2) {
  QList<FileButton> buttons;
  for (const QString& path : SubmenuFiles(Folder, Ext, Ext2)) {
    const QString name = QFileInfo(path).fileName();
    // Drops the last four characters, a dot and a three-letter extension: "Lettera.rtf" becomes
    // "Lettera". The lower bound keeps the length from going negative for shorter names.
    buttons.push_back({QString(), name.left(std::max<qsizetype>(0, name.size() - 4)), path, false});
  }
  // These two submenus end with a creation button, placed after the sorted files and carrying no
  // path; other submenus hold files only.
  if (Submenu == FileSubmenu::ModificaTestiBase)
    buttons.push_back({QStringLiteral("btnCreaNuovoTestoBase"), QStringLiteral("Crea nuovo testo base ..."), {}, true});
  else if (Submenu == FileSubmenu::ModificaCheckList)
    buttons.push_back({QStringLiteral("btnCreaNuovaCHL"), QStringLiteral("Crea nuova check list ..."), {}, true});
  return buttons;
}

}  // namespace arv
