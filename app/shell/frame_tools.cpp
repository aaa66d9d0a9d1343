/*
 * Decides what the frame's tool items open: model files go to an editor through IFrameTools, the
 * help file to ShellOpenFile and web pages to IAppServices. Available is asked before each Open,
 * so choosing a tool the build lacks does nothing. Web addresses are assembled at each call from
 * the configured host and a fixed path.
 */
#include "app/shell/frame_tools.h"

#include <QDir>
#include <QSettings>

#include "app/store/message_boxes.h"

namespace arv {

namespace {

// The paths start with a slash because WebPageUrl joins them straight to the host.
const char* PagePath(WebPage Page) {
  switch (Page) {
    case WebPage::Manuale:
      return "/images/prodotti/manualistica/manuale_arvenia_superbonus.pdf";
    case WebPage::UltimeNovita:
      return "/arvenia_superbonus/factsheet/tuttelenovita/";
    case WebPage::Normativa:
      return "/arvenia_superbonus/scheda/normativa/";
  }
  return "";
}

constexpr const char* kSystemCheckLists[] = {"/CHECKLIST/ECOBONUS.DAT", "/CHECKLIST/SISMABONUS.DAT",
                                             "/CHECKLIST/BONUSFACCIATE.DAT"};

}  // namespace

// A missing key and an empty value both give the default. The setting must be a bare host name,
// since WebPageUrl puts the scheme in front.
QString WebHost() {
  const QSettings ini(AppContext::SystemIniPath(), QSettings::IniFormat);
  const QString host = ini.value(QStringLiteral("SOFTWARE/Zelcor/arvSuperbonus/WebHost")).toString();
  return host.isEmpty() ? QString::fromLatin1(kDefaultWebHost) : host;
}

QString WebPageUrl(WebPage Page) { return QStringLiteral("https://") + WebHost() + QLatin1String(PagePath(Page)); }

FrameToolsLogic::FrameToolsLogic(AppContext& Context, IAppServices& Services, IFrameTools& Tools,
                                 ShellOpener Opener)
    : context_(Context), services_(Services), tools_(Tools), opener_(std::move(Opener)) {}

void FrameToolsLogic::btnModificaCHLClick(const QString& File, const QString& Caption, bool DeveloperMode) {
  if (!DeveloperMode) {
    // Both paths are cleaned and upper-cased before comparing, so "/arv//CheckList/ecobonus.dat"
    // matches a SystemPath of "/arv". A relative File is not made absolute and would not match.
    const QString upper = QDir::cleanPath(File).toUpper();
    for (const char* model : kSystemCheckLists) {
      if (upper != QDir::cleanPath(context_.SystemPath + QLatin1String(model)).toUpper()) continue;
      if (!AskYesNo(services_,
                    QStringLiteral("Attenzione! La check list selezionata (") + Caption +
                        QStringLiteral(") è predefinita di sistema e non è modificabile dall'utente. "
                                       "Visualizzare la check list in sola lettura?"),
                    MsgDlgBtn::Yes))
        return;
      // The return follows even when the read-only editor is unavailable, so a system model never
      // falls through to the editable one.
      if (tools_.Available(FrameTool::CheckListEditorRO)) tools_.Open(FrameTool::CheckListEditorRO, File);
      return;
    }
  }
  if (tools_.Available(FrameTool::CheckListEditor)) tools_.Open(FrameTool::CheckListEditor, File);
}

void FrameToolsLogic::btnModificaCILASClick(bool Soggetti) {
  if (!tools_.Available(FrameTool::CILASModelEditor)) return;
  tools_.Open(FrameTool::CILASModelEditor,
              context_.SystemPath + (Soggetti ? QStringLiteral("/CILAS/SOGGETTI.DAT") : QStringLiteral("/CILAS/MODELLO.DAT")));
}

void FrameToolsLogic::OpenWebPage(WebPage Page) {
  const QString url = WebPageUrl(Page);
  if (!services_.OpenUrl(url)) ShowError(services_, QStringLiteral("Impossibile aprire ") + url);
}

void FrameToolsLogic::btnHelpClick() {
  ShellOpenFile(services_, context_.BinPath + QStringLiteral("/help/index.html"), opener_);
}

}  // namespace arv
