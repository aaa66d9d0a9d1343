// PrintCommandsLogic: the dossier window's print actions and its S.A.L.
// emission page, without widgets. Every print action is one row of
// kPrintActionSpecs, run by RunPrintAction: an optional emission check, the
// posting of every table, the preparation of the row (check-list answers,
// stage totals and allocations, the attachments table), the hand-over to
// the document services (the print form by kind, a Sismabonus form, or a
// base-text composition) and the refresh of the document register.
//
// The S.A.L. page (ShowSalPage, EmitSal, DeleteSal, OpenSal) keeps its
// state in a SalPageState value that the widgets read after StateChanged.
// An emitted S.A.L. is its PDF in the working folder.
//
// The amount engine is reached through PrintEngine (by default the
// document's own), so that callers may observe the order of the steps.
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <array>
#include <functional>
#include <string_view>

namespace arv {

class IAppServices;
class IDocumentServices;
class PraticaDocument;

inline constexpr const char* kSalPage = "cxTabSheetSALSUPERBONUS";
inline constexpr const char* kCheckListPage = "cxTabSheetCHECKLIST";

// What a print action prepares after posting the tables.
enum class PrintPrepare { None, CheckList, Stage, Attachments };
// Where the action hands the dossier to.
enum class PrintTarget { PrintForm, SismabonusForm, BaseText };

struct PrintActionSpec {
  int Code;                   // the command code (action index + 1)
  const char* Action;         // the action's name
  PrintTarget Target;
  PrintPrepare Prepare;
  int Stage;                  // PrintPrepare::Stage: 1 to 4
  const char* CheckList;      // PrintPrepare::CheckList: the check-list table
  bool PerSubject;            // also the per-subject allocation
  int nIDStampa;              // print form kind; Sismabonus form type
  bool RefreshRegister;
  const char* EmissionFile;   // asked about when missing; null: no check
  const char* EmissionName;   // the S.A.L.'s name in that question
  bool ShowDati;              // shows cxTabSheetDATI first
};

using PT = PrintTarget;
using PP = PrintPrepare;

inline constexpr std::array<PrintActionSpec, 34> kPrintActionSpecs = {{
    {12, "ActionStampaCheckListECB", PT::PrintForm, PP::CheckList, 0, "ECOBONUS", false, 1, true, nullptr, nullptr, false},
    {10, "ActionStampaCheckListSMB", PT::PrintForm, PP::CheckList, 0, "SISMABONUS", false, -1, true, nullptr, nullptr, false},
    {81, "ActionStampaCheckListBFC", PT::PrintForm, PP::CheckList, 0, "BONUSFACCIATE", false, -2, true, nullptr, nullptr, false},
    {31, "ActionStampaMassimali", PT::PrintForm, PP::None, 0, nullptr, false, 3, true, nullptr, nullptr, false},
    {11, "ActionStampaBrogliaccioImmobili", PT::PrintForm, PP::None, 0, nullptr, false, 4, false, nullptr, nullptr, false},
    {33, "ActionStampaRipartizioneSpeseRiepilogo", PT::PrintForm, PP::Stage, 1, nullptr, false, 5, true, nullptr, nullptr, false},
    {35, "ActionStampaSAL1QE", PT::PrintForm, PP::Stage, 2, nullptr, false, 6, true, nullptr, nullptr, false},
    {36, "ActionStampaSAL2QE", PT::PrintForm, PP::Stage, 3, nullptr, false, 7, true, nullptr, nullptr, false},
    {37, "ActionStampaSALFINALEQE", PT::PrintForm, PP::Stage, 4, nullptr, false, 8, true, nullptr, nullptr, false},
    {34, "ActionStampaFascicoloAllegati", PT::PrintForm, PP::Attachments, 0, nullptr, false, 9, false, nullptr, nullptr, false},
    {38, "ActionStampaAsseverazioneENEASALFINALE", PT::PrintForm, PP::Stage, 4, nullptr, false, 10, true, "_SALFINALE.PDF", "S.A.L. Superbonus finale", false},
    {40, "ActionStampaQE", PT::PrintForm, PP::Stage, 1, nullptr, false, 11, true, nullptr, nullptr, false},
    {41, "ActionStampaAsseverazioneENEASAL1", PT::PrintForm, PP::Stage, 2, nullptr, false, 12, true, "_SAL1.PDF", "S.A.L. Superbonus n. 1", false},
    {42, "ActionStampaAsseverazioneENEASAL2", PT::PrintForm, PP::Stage, 3, nullptr, false, 13, true, "_SAL2.PDF", "S.A.L. Superbonus n. 2", false},
    {43, "ActionStampaRipartizioneSpeseDettaglio", PT::PrintForm, PP::Stage, 1, nullptr, false, 14, true, nullptr, nullptr, false},
    {32, "ActionStampaSAL1RIEPILOGO", PT::PrintForm, PP::Stage, 2, nullptr, false, 15, true, nullptr, nullptr, false},
    {46, "ActionStampaSAL1DETTAGLIO", PT::PrintForm, PP::Stage, 2, nullptr, false, 16, true, nullptr, nullptr, false},
    {47, "ActionStampaSAL2RIEPILOGO", PT::PrintForm, PP::Stage, 3, nullptr, false, 17, true, nullptr, nullptr, false},
    {48, "ActionStampaSAL2DETTAGLIO", PT::PrintForm, PP::Stage, 3, nullptr, false, 18, true, nullptr, nullptr, false},
    {49, "ActionStampaSALFINALERIEPILOGO", PT::PrintForm, PP::Stage, 4, nullptr, false, 19, true, nullptr, nullptr, false},
    {50, "ActionStampaSALFINALEDETTAGLIO", PT::PrintForm, PP::Stage, 4, nullptr, false, 20, true, nullptr, nullptr, false},
    {17, "ActionStampaFascicoloPratica", PT::PrintForm, PP::Stage, 1, nullptr, false, 21, true, nullptr, nullptr, true},
    {52, "ActionStampaSAL1DOC", PT::PrintForm, PP::None, 0, nullptr, false, 22, true, nullptr, nullptr, false},
    {53, "ActionStampaSAL2DOC", PT::PrintForm, PP::None, 0, nullptr, false, 23, true, nullptr, nullptr, false},
    {54, "ActionStampaSALFDOC", PT::PrintForm, PP::None, 0, nullptr, false, 24, true, nullptr, nullptr, false},
    {62, "ActionStampaPreventivoRipartizioneSoggetti", PT::PrintForm, PP::Stage, 1, nullptr, true, 28, true, nullptr, nullptr, false},
    {63, "ActionStampaSAL1RipartizioneSoggetti", PT::PrintForm, PP::Stage, 2, nullptr, true, 29, true, nullptr, nullptr, false},
    {64, "ActionStampaSAL2RipartizioneSoggetti", PT::PrintForm, PP::Stage, 3, nullptr, true, 30, true, nullptr, nullptr, false},
    {65, "ActionStampaSALFINALERipartizioneSoggetti", PT::PrintForm, PP::Stage, 4, nullptr, true, 31, true, nullptr, nullptr, false},
    {66, "ActionStampaAsseverazioneSismaBonus", PT::SismabonusForm, PP::None, 0, nullptr, false, 1, true, nullptr, nullptr, false},
    {67, "ActionStampaSALSismaBonus", PT::SismabonusForm, PP::None, 0, nullptr, false, 2, true, nullptr, nullptr, false},
    {68, "ActionStampaAttestazioneDLSismaBonus", PT::SismabonusForm, PP::None, 0, nullptr, false, 3, true, nullptr, nullptr, false},
    {69, "ActionStampaAttestazioneCollaudoSismaBonus", PT::SismabonusForm, PP::None, 0, nullptr, false, 4, true, nullptr, nullptr, false},
    {22, "ActionComposizioneTestiBase", PT::BaseText, PP::None, 0, nullptr, false, 0, true, nullptr, nullptr, false},
}};

// The row of command Code; nullptr when Code is no print action.
const PrintActionSpec* PrintActionOf(int Code);
// The row of the action Name; nullptr when none.
const PrintActionSpec* PrintActionNamed(std::string_view Name);

// "Attenzione non è stato ancora emesso il "<Name>". Gli importi ...
// Proseguire ugualmente?"
QString EmissionCheckQuestion(const char* EmissionName);

// The S.A.L. page as the widgets show it.
struct SalPageState {
  int Tag = 0;        // 1 S.A.L. 1, 2 S.A.L. 2, 3 final S.A.L., 0 none
  QString File;       // the PDF in the viewer; empty: none
  bool OpenEnabled = false, EmitEnabled = false, DeleteEnabled = false;
  bool operator==(const SalPageState&) const = default;
};

// The amount engine and posting steps a print runs; Of() binds them to
// the document's own.
struct PrintEngine {
  std::function<void()> PostAllTables;
  std::function<void(int nTipo, bool lRegoleENEA, bool lSalvaDatiAsseverazione)> CalcolaTotaliInterventi;
  std::function<void(int nTipo, bool lRegoleENEA)> CalcolaRipartizioneSpese;
  std::function<void(int nTipo)> CalcolaRipartizioneSoggetti;
  std::function<void()> BuildAttachmentsTable;
  std::function<void()> SalvaCheckList;
  static PrintEngine Of(PraticaDocument& Document);
};

class PrintCommandsLogic {
 public:
  // REQUIRES: the arguments outlive the logic.
  PrintCommandsLogic(PraticaDocument& Document, IAppServices& Services, IDocumentServices& Documents);

  PrintEngine Engine;
  // The window's page on show and the page change; the document register
  // refresh; the filling of a check list's holder rows. Empty: nothing.
  std::function<QString()> CurrentPage;
  std::function<void(const QString& Page)> ShowPage;
  std::function<void()> LoadDocumentRegister;
  std::function<void(const QString& Table)> FillChecklistHolder;
  // Opens a file with its associated program (default: ShellOpenFile).
  std::function<void(const QString& Path)> OpenFile;
  // After every change of the S.A.L. page's state.
  std::function<void()> StateChanged;

  // Runs Spec; Hint is the action's hint (the base text's full path).
  // Engine and document errors pass on.
  void RunPrintAction(const PrintActionSpec& Spec, const QString& Hint = {});

  // ---- the S.A.L. page
  const SalPageState& SalPage() const { return sal_; }
  // The page's handler for Sender: "dxNavBar1ItemSALSB1", "...SALSB2", any
  // other the final S.A.L. Shows the stage's PDF, or computes the stage and
  // offers its emission. The stage is recomputed without the Superbonus
  // rules on every way out of a computation, also when one raises.
  void ShowSalPage(const QString& Sender);
  // "Emetti S.A.L.": the handler for the stage of the tag; nothing at 0.
  void EmitSal();
  // "Elimina S.A.L.": after the question, deletes the tag's PDF.
  void DeleteSal();
  // "Apri documento ...": opens the tag's PDF; nothing at 0.
  void OpenSal();
  // The tag's PDF in the working folder; empty at tag 0.
  QString SalFilePath(int Tag) const;

 private:
  void Notify() {
    if (StateChanged) StateChanged();
  }
  void SetButtons();
  void ComputeAndOffer(int Tag);

  PraticaDocument& document_;
  IAppServices& services_;
  IDocumentServices& documents_;
  SalPageState sal_;
};

}  // namespace arv
