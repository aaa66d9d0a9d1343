/*
 * Lets the user pick a table file and keeps it open as the current table. FormShow has to run
 * before btnApriClick for the fallback folder to apply. OpenTable does the opening for a chosen
 * path and moves InitialDir, so the next dialog starts in the folder of the last table opened.
 */
#include "app/shell/db_browser_logic.h"

#include <QFileInfo>

#include "app/shell/dossier_window.h"
#include "app/shell/main_frame_logic.h"
#include "app/store/pratica_document.h"
#include "app/store/dossier_tables.h"
#include "app/store/italian_format.h"
#include "app/store/message_boxes.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

QString BrowserCaption(const QString& FileName, long long Count) {
  return QString::fromLatin1(kBrowserCaption) + QStringLiteral(" [") + FileName + QStringLiteral(" - ") +
         ItalianFormat::FormatFloat(double(Count), FloatFormat::Number, 18, 0) + QStringLiteral(" records]");
}

QString BrowserInitialFolder(IDossierWindow* Active) {
  return Active == nullptr ? QString() : Active->Document().cArchivioPath;
}

DBBrowserLogic::DBBrowserLogic(const AppContext& Context, IAppServices& Services, const QString& Dir,
                               corvane::TCorvaneSession* TableSession)
    : InitialDir(Dir), Session(TableSession), context_(Context), services_(Services) {}

// Defined here because unique_ptr needs the complete TCorvaneTable to delete it, and the header
// only declares that class.
DBBrowserLogic::~DBBrowserLogic() = default;

void DBBrowserLogic::FormShow() {
  if (InitialDir.isEmpty()) InitialDir = context_.DataPath;
}

bool DBBrowserLogic::btnApriClick() {
  FileDialogRequest request;
  request.Folder = InitialDir;
  request.Filter = QString::fromLatin1(kBrowserFilter);
  request.DefaultSuffix = QStringLiteral("DAT");
  const QString path = services_.ChooseOpenFile(request);
  if (path.isEmpty()) return false;
  return OpenTable(path);
}

bool DBBrowserLogic::OpenTable(const QString& Path) {
  const QFileInfo file(Path);
  auto table = std::make_unique<corvane::TCorvaneTable>(nullptr);
  long long count = 0;
  try {
    OpenDossierTable(*table, Session, file.absolutePath().toStdString(), file.fileName().toStdString(), "", false);
    // Counting stays inside the try: if it throws, no member has changed yet.
    count = table->RecordCount();
  } catch (const std::exception& error) {
    // The failed table is released before the message box, so it is not held while the user reads.
    table.reset();
    ShowError(services_, MainFrameLogic::ErrorText(error));
    return false;
  }
  // The local pointer now holds the previous table, or null on the first open.
  table_.swap(table);
  caption_ = BrowserCaption(file.fileName(), count);
  InitialDir = file.absolutePath();
  if (OnTableChanged) OnTableChanged();
  // The previous table closes after the grid has let it go.
  table.reset();
  return true;
}

}  // namespace arv
