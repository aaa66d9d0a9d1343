// arvsuperbonus: the program. "--install [--seed FOLDER]" writes the
// machine settings when they are missing and fills the system folder from
// the seed (by default the one the build made). Otherwise it starts the
// main frame with the remaining arguments (a dossier file, or "/NCD" and a
// data file). SIGTERM and SIGINT close open dialogs and then the frame, as
// the Exit command does; error boxes are also written to the standard error.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QSocketNotifier>
#include <QStringList>
#include <QWidget>
#include <cstdio>

#include "app/documents/allocation/allocation_reports.h"
#include "app/documents/asseverations/asseveration_composer.h"
#include "app/documents/basetexts/compose_base_text_form.h"
#include "app/documents/basetexts/compose_base_text_logic.h"
#include "app/documents/editor/base_text_editor_form.h"
#include "app/documents/fees/fees_annex_report.h"
#include "app/documents/fees/fees_report.h"
#include "app/documents/viewer/picture_viewer_form.h"
#include "app/documents/reports/economic_summary_report.h"
#include "app/documents/print/print_form.h"
#include "app/documents/sal/sal_emission.h"
#include "app/documents/attachments/attachments_print.h"
#include "app/documents/bundle/dossier_bundle.h"
#include "app/documents/reports/checklist_report.h"
#include "app/documents/reports/spending_caps_report.h"
#include "app/documents/pdfforms/pdf_template_filler.h"
#include "app/documents/pdfforms/sismabonus_forms.h"
#include "app/dossier/pratica_form.h"
#include "app/dossier/selezione_testo_base_form.h"
#include "app/dossier/set_ripartizione_interventi_form.h"
#include "app/interventions/checklist_page.h"
#include "app/interventions/cilas_page.h"
#include "app/dossier/tabella_fornitori_form.h"
#include "app/interventions/interventions_builder.h"
#include "app/interventions/wizard_interventi_form.h"
#include "app/dossier/zel_editor_logic.h"
#include "app/ui/interventions_wizard_runner.h"
#include "app/ui/select_unita_form.h"
#include "app/interventions/other_intervention_detail.h"
#include "app/interventions/selezione_altri_interventi_form.h"
#include "app/imports/program_dossier_importers.h"
#include "app/imports/tabella_professionisti_form.h"
#include "app/shell/companion_frame_services.h"
#include "app/shell/frame_services.h"
#include "app/shell/install.h"
#include "app/shell/online_commands.h"
#include "app/shell/main_form.h"
#include "app/store/app_context.h"
#include "app/store/dossier_services.h"
#include "app/ui/other_interventions.h"
#include "app/ui/suppliers_table.h"
#include "app/ui/document_services_maker.h"
#include "app/ui/dossier_window.h"
#include "app/ui/intervention_allocation.h"
#include "app/ui/professionals_register.h"
#include "app/ui/qt_app_services.h"

namespace {

int Install(const QStringList& Arguments) {
  // The built-in seed folder stands unless "--seed" is followed by a value. For "--install --seed
  // /x" the index is 1 and the size 3, so "/x" is taken; with "--seed" as the last word the size
  // is 2 and the default stays.
  QString seed = QStringLiteral(ARV_SEED_DIR);
  const int at = Arguments.indexOf(QStringLiteral("--seed"));
  if (at >= 0 && at + 1 < Arguments.size()) seed = Arguments.at(at + 1);
  const arv::InstallReport report = arv::RunInstall(QDir(seed).absolutePath(), QCoreApplication::applicationDirPath());
  if (report.SettingsWritten) std::printf("Settings written to %s\n", qPrintable(arv::AppContext::SystemIniPath()));
  for (const QString& copied : report.Copied) std::printf("Installed %s\n", qPrintable(copied));
  // Checked after the listing, so that files copied before a failure are still reported. The exit
  // code 1 tells a calling script that the installation did not complete.
  if (!report.Error.isEmpty()) {
    std::fprintf(stderr, "arvsuperbonus --install: %s\n", qPrintable(report.Error));
    return 1;
  }
  return 0;
}

// The program's services, with every error box also on the standard error.
class ProgramServices : public arv::QtAppServices {
 public:
  arv::ModalResult MessageDialog(const QString& Text, arv::MsgDlgType Type, arv::MsgDlgButtons Buttons,
                                 arv::MsgDlgBtn DefaultButton) override {
    // The text is written and flushed before the base class is called, so it can be read while the
    // box still waits for an answer.
    if (Type == arv::MsgDlgType::Error) {
      std::fprintf(stderr, "arvsuperbonus: %s\n", qPrintable(Text));
      std::fflush(stderr);
    }
    return QtAppServices::MessageDialog(Text, Type, Buttons, DefaultButton);
  }
};

// OnSignal writes to element 1 and the notifier reads element 0. They are global because a signal
// handler receives no pointer of its own; -1 marks them as not yet opened.
int signalPipe[2] = {-1, -1};

// Runs in signal context, where only async-signal-safe calls such as write are allowed, so it does
// no Qt work. The value of the byte does not matter, as the reader throws it away. A write refused
// because the buffer is full loses nothing: the bytes already waiting wake the notifier just as
// well.
void OnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// SIGTERM and SIGINT reach the event loop through a socket pair.
void InstallSignalHandlers(QObject* Parent, const std::function<void()>& OnStop) {
  // Without the pair no handler is installed, and both signals keep the action they had.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
  ::fcntl(signalPipe[1], F_SETFL, O_NONBLOCK);
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, Parent);
  // This slot is called by the event loop and not by the signal handler, so OnStop may use widgets
  // freely.
  QObject::connect(notifier, &QSocketNotifier::activated, Parent, [OnStop] {
    char bytes[16];
    // Takes up to 16 waiting bytes at once: three signals in quick succession leave three bytes
    // and cause one call of OnStop. Without the read the socket would stay readable and the
    // notifier would fire again and again.
    [[maybe_unused]] const ssize_t read = ::read(signalPipe[0], bytes, sizeof bytes);
    OnStop();
  });
  // The handlers come last, when the socket pair and the notifier exist, so OnSignal cannot write
  // to an unopened descriptor.
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // With SA_RESTART many system calls interrupted by the signal resume instead of failing with
  // EINTR.
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
}

// The print form's document services, composing base texts through their
// dialog.
class ProgramDocumentServices : public arv::PrintFormDocumentServices {
 public:
  // Context and Services are held by reference and must outlive the object. The base class gets
  // the same arguments, and the overrides need them again for the free functions they call.
  ProgramDocumentServices(arv::AppContext& Context, arv::IAppServices& Services, QWidget* Parent)
      : PrintFormDocumentServices(Context, Services, Parent), context_(Context), services_(Services), parent_(Parent) {}
  void ComposeBaseText(arv::PraticaDocument& Window, const QString& BaseText) override {
    arv::ComposeBaseText(services_, Window, context_.SystemPath, BaseText, parent_);
  }
  void EditBaseText(const QString& FileName) override {
    arv::EditBaseText(services_, FileName, context_.SystemPath, context_.CommonPath, parent_);
  }
  void PrintFeesReport(arv::PraticaDocument* Window, bool Ecobonus, bool Sismabonus, QString& FileName,
                       int Units) override {
    // FileName is an output: whatever the caller had in it is replaced by the result of the free
    // function.
    FileName = arv::PrintFeesReport(services_, context_.SystemPath, context_.TempPath, Window, Ecobonus, Sismabonus, Units);
  }
  void ShowPicture(const QByteArray& Picture) override { arv::ShowPicture(Picture, parent_); }

 private:
  arv::AppContext& context_;
  arv::IAppServices& services_;
  QWidget* parent_;
};

}  // namespace

// The interventions wizard with the program's dialogs: the unit picker, the
// read-only long-text window and the detail of one other bonus.
static arv::InterventionsWizardRunner MakeInterventionsWizardRunner() {
  // The runner captures nothing; each run builds its dialogs anew from the arguments it is given,
  // so one runner serves different dossiers and parents.
  return [](arv::AppContext& Context, arv::IAppServices& Services, arv::PraticaDocument& Doc, QWidget* Parent) {
    arv::interventions::WizardDialogs dialogs;
    dialogs.SelectUnits = [&Context, &Services, Parent](corvane::TDataSet& Units, const QString& Title,
                                                         const QString& CampoCheck, const QString& CampoKw,
                                                         corvane::TDataSet* Dati) {
      return arv::SelectUnitaEntry(Context, Services, Units, Title, CampoCheck, CampoKw, Dati, Parent);
    };
    dialogs.ShowLongText = [&Context, Parent](const QString& Title, const QString& Text,
                                              const arv::interventions::LongTextView& View) {
      // The values of View are passed by position, so their order must match the members of
      // LongTextLayout.
      arv::EditLongText(Title, Text, false, arv::LongTextLayout{View.FontSize, View.Width, View.Height, View.DialogBorder},
                        Context.CommonPath, Parent);
    };
    // The detail of one other bonus, on the wizard's list; the wizard is
    // shown over its dossier window.
    if (auto* window = dynamic_cast<arv::IDossierWindow*>(Parent)) {
      // The cast also gives null for a null Parent. In both cases EditOtherIntervention stays
      // unset, since there is no dossier window to hand to it.
      dialogs.EditOtherIntervention = [&Context, &Services, window, Parent](int RowKey, int UnitKey,
                                                                            corvane::TCorvaneTable& List) {
        return arv::interventions::EditOtherIntervention(Context, Services, *window, RowKey, UnitKey, &List, Parent);
      };
    }
    return arv::interventions::RunInterventionsWizard(Context, Services, Doc, std::move(dialogs), Parent);
  };
}

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QStringList arguments = QCoreApplication::arguments();
  arguments.removeFirst();
  // Found at any position among the arguments, and handled before the context and the services are
  // built, so an installation opens no frame.
  if (arguments.contains(QStringLiteral("--install"))) return Install(arguments);
  QApplication::setApplicationDisplayName(QString::fromLatin1(arv::kProgramTitle));

  // The order of these declarations matters: frameServices refers to the other two, and the form
  // further down refers to them as well. Locals are destroyed in reverse, so the users go before
  // what they use.
  arv::AppContext context;
  ProgramServices services;
  arv::OnlineFrameServices frameServices(context, services);
  // From here on the program hands its own functions to the modules that call them through hooks.
  // All of this must be done before Start, which may already open a dossier named in the
  // arguments.
  arv::SetProfessionalsRegisterOpener(arv::ShowProfessionalsRegister);
  arv::SetSuppliersTableOpener(arv::ShowSuppliersTable);
  arv::SetOtherInterventionsTableOpener(arv::interventions::ShowOtherInterventionsTable);
  arv::SetOtherInterventionEditor(arv::interventions::EditOtherIntervention);
  arv::SetDossierImportersMaker(arv::MakeProgramDossierImporters);
  arv::SetInterventionAllocationAsker(arv::AskInterventionAllocation);
  arv::SetCheckListPageMaker(arv::MakeProgramCheckListPage);
  arv::SetCilasPageMaker(arv::MakeProgramCilasPage);
  // The lambda holds the context by reference and reads SystemPath at each call, so it follows a
  // path set later on.
  arv::InstallBaseTextResolver(services, [&context] { return context.SystemPath; });
  arv::RegisterEconomicSummaryReport();
  arv::RegisterTechnicalFeesTable();
  arv::RegisterAllocationReports(context);
  arv::RegisterSalReports(context);
  arv::RegisterAsseverationReports();
  arv::RegisterChecklistReport();
  arv::RegisterSpendingCapsReport();
  arv::RegisterDossierBundle();
  arv::RegisterAttachmentsDossier();
  arv::RegisterSismabonusForms();
  arv::InstallPdfBaseTextFiller(context);
  arv::SetDocumentServicesMaker([](arv::AppContext& Context, arv::IAppServices& Services, QWidget* Parent) {
    // Each call makes a new object, which the caller then owns.
    return std::unique_ptr<arv::IDocumentServices>(new ProgramDocumentServices(Context, Services, Parent));
  });
  arv::TMainForm form(context, services, frameServices);
  form.SetDossierWindowMaker(arv::MakePraticaForm);
  form.SetTemplateChooser(arv::ShowTemplateChooser);
  arv::SetInterventionsRegenerator([&context](arv::PraticaDocument& Doc) {
    arv::interventions::RegenerateInterventions(Doc, context.SystemPath.toStdString());
  });
  arv::SetInterventionsWizardRunner(MakeInterventionsWizardRunner());
  // The services were made before the form, so they can be given their parent window only now; it
  // happens ahead of Start, which may already show messages.
  services.SetParent(&form);
  bool stopping = false;
  InstallSignalHandlers(&application, [&] {
    stopping = true;
    // Open dialogs go first (as if closed by the user), then the frame.
    while (QWidget* modal = QApplication::activeModalWidget()) {
      // Closing the innermost dialog and processing events lets the code that waits on it unwind,
      // which may bring the dialog below to the front for the next turn.
      modal->close();
      QCoreApplication::processEvents();
      // A dialog that refuses to close is still the active one; without this exit the loop would
      // never end.
      if (QApplication::activeModalWidget() == modal) break;
    }
    form.close();
  });
  // Setting ARV_NO_SPLASH to an empty value also counts as set and passes false.
  const bool started = form.Start(arguments, !qEnvironmentVariableIsSet("ARV_NO_SPLASH"));
  if (!started || form.Terminated()) return 1;
  // A signal handled during Start may already have closed the frame. Entering exec then would wait
  // in a new loop with no frame left to end it. If the frame refused to close it is still visible,
  // and the program goes on.
  if (stopping && !form.isVisible()) return 0;
  return QApplication::exec();
}
