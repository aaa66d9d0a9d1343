// ComposeBaseTextLogic: the state and rules of the base-text composition
// dialog (TComponiTestiBaseForm) for one base text of a dossier window: the
// subject list with the IDUNICO of each item, its preselection and single
// choice, the group caption by the special file names, the print date, the
// placeholder resolver over the window's tables, and the composition of an
// RTF base text into a dated document of the working folder.
//
// The two hidden rich edits are TerControls (RtfDocuments): RTF, the working
// copy of one base text, and TESTOBASE, the accumulated result. Messages and
// opening the output go through the IAppServices. Threads: the
// user-interface thread; the dialog is modal.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "app/documents/ter_control.h"
#include "app/store/app_services.h"

namespace corvane {
class TComponent;
class TCorvaneTable;
}  // namespace corvane

namespace arv {

class PraticaDocument;

inline constexpr const char* kNoSubjectsMessage =
    "Per procedere con la composizione è necessario inserire almeno un soggetto";
inline constexpr const char* kNoSubjectCheckedMessage = "Per proseguire è necessario selezionare almeno un soggetto";
inline constexpr const char* kPrivacyNotice = "Informativa relativa al trattamento dei dati personali.rtf";
inline constexpr const char* kDestinationRequest = "Richiesta certificato di destinazione urbanistica.rtf";
inline constexpr const char* kPlanningRecordsProxy = "Delega per l'accesso agli atti urbanistici.rtf";
inline constexpr const char* kFloorPlansProxy = "Delega per l'accesso alle planimetrie.pdf";
inline constexpr const char* kAssigneesCaption = "Selezionare soggetti affidatari dell'incarico";

struct SubjectItem {
  QString Text;
  QString Tag;  // IDUNICO of the SOGGETTI record
  bool Checked = false;
};

class ComposeBaseTextLogic {
 public:
  // REQUIRES: Services and Window outlive the logic; Window's session is
  // open with DATI, SOGGETTI, UNITA and PROFESSIONISTA open, and
  // cArchivioPath is its working folder.
  ComposeBaseTextLogic(IAppServices& Services, PraticaDocument& Window, const QString& SystemPath);
  ~ComposeBaseTextLogic();
  ComposeBaseTextLogic(const ComposeBaseTextLogic&) = delete;
  ComposeBaseTextLogic& operator=(const ComposeBaseTextLogic&) = delete;

  QString cFileName;  // the base text; after composition the output file
  PraticaDocument& fPraticaForm;
  TerControl cxRichEditRTF, cxRichEditTESTOBASE;

  // ---- what the dialog shows
  std::vector<SubjectItem> Subjects;
  QDate PrintDate;  // "Data stampa:"; invalid: empty
  QString GroupCaption = QString::fromUtf8(kAssigneesCaption);
  bool GroupVisible = true;
  bool SingleChoice = true;
  bool PrintEnabled = true;

  // Opens INTESTAZIONE, sets the print date to today and fills the subject
  // list by the file's rules. Engine errors pass on.
  void FormShow();
  // The user changed the check of item Index: in single choice, checking
  // unchecks every other item.
  void SetChecked(int Index, bool Checked);
  // "Stampa": false (the dialog stays) when a subject must be chosen and
  // none is; otherwise composes and answers true. Engine and file errors
  // pass on.
  bool Print();

  // The resolver: each known placeholder in turn, each seeing the result
  // of the earlier ones; unknown ones and those without a value stay.
  QString ResolvePlaceholderText(const QString& Text);
  // Composes an RTF base text into the working folder; the output path
  // (also in cFileName), or kOperationCancelled. Throws ERtfError on a bad
  // base text and std::runtime_error when a file cannot be read or written.
  QString ComposeRtfBaseText(bool OpenWhenDone);
  // The fillable PDF base text: through PdfFiller when set, else through
  // the filler installed with SetDefaultPdfFiller; nothing without either.
  // The output path, also in cFileName (empty when nothing was written).
  std::function<QString(ComposeBaseTextLogic& Logic)> PdfFiller;
  QString ComposePdfBaseText();

  // ---- what the rules ask about the file and the tables
  QString FileName() const;  // the base text's name without its folder
  bool IsPrivacyNotice() const;
  bool IsAttestation() const;
  bool IsPlanningRecordsProxy() const;
  bool IsPdf() const;
  std::vector<QString> CheckedTags() const;
  // Puts SOGGETTI on the record of Tag; false when there is none.
  bool LocateSubject(const QString& Tag);
  QString SystemText(const char* Field);  // of INTESTAZIONE's first row
  IAppServices& Services() const { return services_; }

 private:
  void FillSubjectList();
  void ResolveInto(TerControl& Rtf, const std::vector<QString>& Names);
  std::vector<QString> PlaceholderNames();

  IAppServices& services_;
  QString systemPath_;
  std::unique_ptr<corvane::TComponent> owner_;
  corvane::TCorvaneTable *intestazione_ = nullptr;
};

// The PDF filler of dialogs that set none; an empty one removes it.
void SetDefaultPdfFiller(std::function<QString(ComposeBaseTextLogic& Logic)> Filler);

// The placeholders the resolver knows, in the order it checks them.
QStringList BaseTextPlaceholderNames();

// The resolver without a dialog: no subject checked, no print date. An
// IPlaceholderResolver for the print form's frontispiece fill.
QString ResolvePlaceholder(IAppServices& Services, PraticaDocument& Window, const QString& SystemPath,
                           const QString& Text);

// Installs the resolver above for the print layer; SystemPath answers the
// system folder at each use. REQUIRES: Services outlives its use.
void InstallBaseTextResolver(IAppServices& Services, std::function<QString()> SystemPath);

}  // namespace arv
