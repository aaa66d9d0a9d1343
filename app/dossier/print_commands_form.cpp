/*
 * Binds the print actions of a dossier window to PrintCommandsLogic and draws the S.A.L. page from
 * its state. Clicks go through the action list into the logic; the logic raises StateChanged, and
 * ApplySalState then renders the file again and enables or disables the controls. Append and
 * delete are wrapped so that on the S.A.L. page they act on the S.A.L. and elsewhere fall back to
 * the handler found at wiring time.
 */
#include "app/dossier/print_commands_form.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QPixmap>
#include <QSet>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/dossier/pdf_pictures.h"
#include "app/dossier/pratica_commands.h"
#include "app/dossier/print_commands_logic.h"
#include "app/ui/dossier_actions.h"

namespace arv {

namespace {

QString Latin(const char* Text) { return QString::fromLatin1(Text); }

constexpr const char* kViewer = "dxPDFViewer1";
// Marks the labels that hold a rendered page and stores its number, starting at 1; ShownPdfPages
// counts labels by it.
constexpr const char* kPageProperty = "arvPdfPage";

// The handler of the S.A.L. page for ActionAppendi or ActionElimina; the
// seam's previous handler elsewhere.
void ChainOnSalPage(PraticaActionList& Actions, const QString& Handler, const std::function<QString()>& CurrentPage,
                    std::function<void()> OnSalPage) {
  // Taken before the new handler goes in, because the wrapper falls back on it. A handler set on
  // this seam later is not part of the chain, and wiring twice would wrap the wrapper.
  const CommandHandler previous = Actions.Handler(Handler);
  Actions.SetHandler(Handler, [previous, CurrentPage, OnSalPage](const CommandSender& Sender) {
    if (CurrentPage() == QLatin1String(kSalPage))
      OnSalPage();
    else if (previous)
      previous(Sender);
  });
}

// Everything is set again from the state at each call, so nothing has to be remembered between
// calls. The PDF is rendered anew each time, and the viewer takes the focus.
void ApplySalState(PraticaCommands& Commands, const PrintCommandsLogic& Logic, QWidget& Window) {
  const SalPageState& state = Logic.SalPage();
  auto* viewer = Window.findChild<QScrollArea*>(Latin(kViewer));
  if (viewer != nullptr) {
    ShowPdfPages(*viewer, state.File);
    viewer->setFocus();
  }
  const struct {
    const char* Button;
    const char* Item;
    bool Enabled;
  } controls[] = {{"cxButtonAPRISAL", "MenuItemAPRISAL", state.OpenEnabled},
                  {"cxButtonEMETTISAL", "MenuItemEMETTISAL", state.EmitEnabled},
                  {"cxButtonELIMINASAL", "MenuItemELIMINASAL", state.DeleteEnabled}};
  for (const auto& c : controls) {
    if (auto* button = Window.findChild<QAbstractButton*>(Latin(c.Button))) button->setEnabled(c.Enabled);
    if (QAction* item = Commands.MenuItem(Latin(c.Item))) item->setEnabled(c.Enabled);
  }
}

}  // namespace

void WirePrintCommands(PraticaCommands& Commands, PrintCommandsLogic& Logic, QWidget& Window,
                       const std::function<QString()>& CurrentPage) {
  PraticaActionList& actions = Commands.Actions();
  PraticaActionList* list = &actions;
  PrintCommandsLogic* logic = &Logic;
  // One seam per handler; rows sharing one (the check lists) are told
  // apart by the sender, the action itself or a frame copy named after it.
  QSet<QString> filled;
  for (const PrintActionSpec& spec : kPrintActionSpecs) {
    // Codes start at 1 and the table at 0, so code 15 reads entry 14. Several print rows may name
    // the same handler; only the first of them fills the seam.
    const QString handler = Latin(kDossierActionSpecs[static_cast<size_t>(spec.Code - 1)].Handler);
    if (filled.contains(handler)) continue;
    filled.insert(handler);
    // The rows of this handler are tried against the end of the sender's name, which also fits a
    // copy with a prefix before the action's name. If several fit, the last wins; if none does,
    // the first row runs. The pointer to the row stays good because it points into the table.
    actions.SetHandler(handler, [list, logic, handler, first = &spec](const CommandSender& Sender) {
      const PrintActionSpec* chosen = first;
      for (const PrintActionSpec& row : kPrintActionSpecs)
        if (Latin(kDossierActionSpecs[static_cast<size_t>(row.Code - 1)].Handler) == handler &&
            Sender.Name.endsWith(Latin(row.Action)))
          chosen = &row;
      // The hint is read at the click, from the action of the chosen row rather than from the
      // sender, so a frame copy gives the same text.
      logic->RunPrintAction(*chosen, list->At(chosen->Code - 1).Hint);
    });
  }
  actions.SetHandler(QStringLiteral("ActionStampaSAL1SUPERBONUSExecute"),
                     [logic](const CommandSender& Sender) { logic->ShowSalPage(Sender.Name); });
  actions.SetHandler(QStringLiteral("ActionApriSALExecute"), [logic](const CommandSender&) { logic->OpenSal(); });
  ChainOnSalPage(actions, QStringLiteral("ActionAppendiExecute"), CurrentPage, [logic] { logic->EmitSal(); });
  ChainOnSalPage(actions, QStringLiteral("ActionEliminaExecute"), CurrentPage, [logic] { logic->DeleteSal(); });

  PraticaCommands* commands = &Commands;
  QWidget* window = &Window;
  // The closure keeps plain pointers, so the logic must not report a change once the window or its
  // commands are gone. The call after it brings the controls into line at once, without waiting
  // for a first change.
  Logic.StateChanged = [commands, logic, window] { ApplySalState(*commands, *logic, *window); };
  ApplySalState(Commands, Logic, Window);
}

// Builds a new container and swaps it in, even when nothing could be loaded, so old pages never
// stay on show. The page width is the viewport less 48, but at least 200: 800 gives 752, while 220
// gives 200. Pages are scaled once, here; a later resize does not scale them again.
void ShowPdfPages(QScrollArea& Viewer, const QString& File) {
  auto* pages = new QWidget;
  pages->setObjectName(QStringLiteral("dxPDFViewer1Pages"));
  auto* column = new QVBoxLayout(pages);
  column->setSpacing(8);
  PdfPictureSource source;
  if (!File.isEmpty() && source.LoadFile(File)) {
    // Room for the frame, the margins and a vertical scroll bar.
    const int width = qMax(200, Viewer.viewport()->width() - 48);
    for (int i = 0; i < source.PageCount(); ++i) {
      const QImage page = source.RenderPage(i);
      // A page that fails to render is left out while the others keep their own numbers, so fewer
      // pages may be shown than the file has.
      if (page.isNull()) continue;
      auto* label = new QLabel(pages);
      label->setProperty(kPageProperty, i + 1);
      label->setPixmap(QPixmap::fromImage(page.scaledToWidth(width, Qt::SmoothTransformation)));
      label->setFrameShape(QFrame::Box);
      column->addWidget(label, 0, Qt::AlignHCenter);
    }
  }
  column->addStretch(1);
  Viewer.setWidgetResizable(true);
  Viewer.setWidget(pages);  // frees the previous pages
}

// Counts only labels with the page mark, so another label in the container would not change the
// result; a viewer without content gives 0.
int ShownPdfPages(const QScrollArea& Viewer) {
  int count = 0;
  if (const QWidget* pages = Viewer.widget())
    for (const QLabel* label : pages->findChildren<QLabel*>())
      if (label->property(kPageProperty).isValid()) ++count;
  return count;
}

}  // namespace arv
