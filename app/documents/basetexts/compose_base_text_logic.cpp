/*
 * Prepares the choices for composing a base text and turns the text into a document. FormShow sets
 * the date and subject list from the file name and SOGGETTI, SetChecked keeps the choice
 * consistent, and Print sends RTF files to ComposeRtfBaseText and others to the PDF filler. An RTF
 * text is loaded into cxRichEditRTF, has its placeholders resolved there and is appended to
 * cxRichEditTESTOBASE, which is saved. cFileName is the input until composition and the output
 * afterwards, so questions about the file's kind must be asked before it changes. The window's
 * SOGGETTI cursor is shared by the methods that scan it.
 */
#include "app/documents/basetexts/compose_base_text_logic.h"

#include <QFile>
#include <QFileInfo>
#include <stdexcept>

#include "app/documents/basetexts/professional_texts.h"
#include "app/documents/print/report_routines.h"
#include "app/store/date_texts.h"
#include "app/store/document_texts.h"
#include "app/store/dossier_tables.h"
#include "app/store/file_utils.h"
#include "app/store/italian_format.h"
#include "app/store/message_boxes.h"
#include "app/store/pratica_document.h"
#include "app/ui/shell_open.h"
#include "engine/dataset/corvane_table.h"

namespace arv {
namespace {

QString Text(corvane::TDataSet& Table, const char* Field) { return RowText(Table, Field); }

bool IsSet(corvane::TDataSet& Table, const char* Field) {
  corvane::TField* field = Table.FindField(Field);
  return field != nullptr && !field->IsNull() && field->AsBoolean();
}

QByteArray ReadFile(const QString& Path) {
  QFile file(Path);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + Path.toStdString());
  return file.readAll();
}

// Removes the last two paragraphs of Rtf (the separator a copy ends with).
void DeleteLastTwoLines(TerControl& Rtf) {
  // Each step back finds the mark that ends the preceding paragraph. For "X\nA\nB\n", end is 5 and
  // cut goes to 3, then 1, so "\nA\nB" is removed and "X\n" remains. With too few marks cut
  // becomes -1 and nothing is deleted.
  const QString text = Rtf.Text();
  int end = text.size() - 1;  // the final paragraph mark stays
  int cut = end;
  for (int found = 0; found < 2 && cut > 0; ++found) cut = text.lastIndexOf(u'\n', cut - 1);
  if (cut < 0 || end <= cut) return;
  Rtf.SetSelection(cut, end - cut);
  Rtf.ReplaceSelection(QString());
}

// Appends the whole of Source to Dest in Source's own formatting: an empty
// Dest takes Source as it is (page set-up included); otherwise Source goes
// in at the end, and its first paragraph, which merges into Dest's last
// one, keeps its paragraph format when that last paragraph was empty.
void AppendCopy(const TerControl& Source, TerControl& Dest) {
  if (Dest.Text().size() <= 1) {
    Dest.SetTerBuffer(Source.RichText());
  } else {
    Dest.SetSelection(Dest.Text().size() - 1, 0);
    RtfDocument& doc = Dest.Document();
    const size_t section = doc.Sections.size() - 1;
    const size_t block = doc.Sections[section].Blocks.size() - 1;
    const Paragraph* last = std::get_if<Paragraph>(&doc.Sections[section].Blocks[block]);
    // Noted before the insertion, because afterwards the merged paragraph holds Source's text and
    // no longer looks empty. The paragraph is also fetched again by index then, rather than
    // through this pointer, since inserting can move the blocks.
    const bool emptyLast = last != nullptr && last->Length() == 0;
    InsertRichText(Source, Dest);
    const auto& sourceBlocks = Source.Document().Sections.front().Blocks;
    if (emptyLast && !sourceBlocks.empty())
      if (const Paragraph* first = std::get_if<Paragraph>(&sourceBlocks.front()))
        if (Paragraph* merged = std::get_if<Paragraph>(&doc.Sections[section].Blocks[block]))
          merged->Format = first->Format;
  }
  Dest.SetSelection(Dest.Text().size() - 1, 0);
}

}  // namespace

ComposeBaseTextLogic::ComposeBaseTextLogic(IAppServices& Services, PraticaDocument& Window, const QString& SystemPath)
    : fPraticaForm(Window),
      services_(Services),
      systemPath_(SystemPath),
      owner_(std::make_unique<corvane::TComponent>(nullptr)) {
  // The table is created with owner_ as its owner, which is why the class keeps only a plain
  // pointer to it.
  intestazione_ = new corvane::TCorvaneTable(owner_.get());
}

// Defined here because the header only forward-declares TComponent, and unique_ptr needs the
// complete type to destroy it.
ComposeBaseTextLogic::~ComposeBaseTextLogic() = default;

QString ComposeBaseTextLogic::FileName() const { return QFileInfo(cFileName).fileName(); }
bool ComposeBaseTextLogic::IsPrivacyNotice() const { return FileName() == QString::fromUtf8(kPrivacyNotice); }
bool ComposeBaseTextLogic::IsAttestation() const {
  return cFileName.toUpper().contains(QLatin1String("ATTESTAZIONE"));
}
bool ComposeBaseTextLogic::IsPlanningRecordsProxy() const {
  return FileName() == QString::fromUtf8(kPlanningRecordsProxy);
}
bool ComposeBaseTextLogic::IsPdf() const { return cFileName.toUpper().endsWith(QLatin1String(".PDF")); }

// Opens INTESTAZIONE on first use and keeps it open, so it also works for a logic whose FormShow
// never ran. An empty table gives an empty string.
QString ComposeBaseTextLogic::SystemText(const char* Field) {
  if (!intestazione_->Active()) {
    OpenDossierTable(*intestazione_, fPraticaForm.CorvaneSessionPRATICA, systemPath_.toStdString(), "INTESTAZIONE",
                     "", false);
    intestazione_->First();
  }
  return intestazione_->Eof() ? QString() : Text(*intestazione_, Field);
}

void ComposeBaseTextLogic::FormShow() {
  // Called only for its effect of opening INTESTAZIONE; the value is not used.
  SystemText("TITOLAREPRIVACY");
  PrintDate = services_.Now().date();
  // The privacy notice is composed once for every subject, so there is nothing to choose: the list
  // stays empty, and the hidden group makes Print skip its check for a chosen subject.
  if (IsPrivacyNotice()) {
    GroupVisible = false;
    return;
  }
  FillSubjectList();
  const QString name = FileName();
  if (IsAttestation())
    GroupCaption = QString::fromUtf8(kAssigneesCaption);
  else if (name == QString::fromUtf8(kDestinationRequest))
    GroupCaption = QStringLiteral("Selezione soggetto richiedente");
  else
    GroupCaption = QStringLiteral("Selezione soggetto");
  SingleChoice = !IsAttestation();
}

void ComposeBaseTextLogic::FillSubjectList() {
  Subjects.clear();
  corvane::TCorvaneTable& s = *fPraticaForm.CorvaneTableSOGGETTI;
  const bool attestation = IsAttestation();
  // For the destination request only the first requester is preselected: with requesters in rows 1
  // and 3, row 3 starts unticked.
  const bool firstOnly = FileName() == QString::fromUtf8(kDestinationRequest);
  bool requesterChecked = false;
  for (s.First(); !s.Eof(); s.Next()) {
    SubjectItem item;
    item.Text = Text(s, "COGNOME-RAGSOC");
    if (Text(s, "NATURA") == QLatin1String("PERSONA FISICA")) item.Text += u' ' + Text(s, "NOME");
    item.Tag = Text(s, "IDUNICO");
    if (attestation) {
      item.Checked = IsSet(s, "COMMITTENTE");
    } else if (IsSet(s, "RICHIEDENTE") && !(firstOnly && requesterChecked)) {
      item.Checked = true;
      requesterChecked = true;
    }
    Subjects.push_back(item);
  }
  if (Subjects.empty()) {
    PrintEnabled = false;
    ShowInfo(services_, QString::fromUtf8(kNoSubjectsMessage));
  } else if (Subjects.size() == 1) {
    // A lone subject is checked whatever its flags, as there is no other choice.
    Subjects.front().Checked = true;
  }
}

// An index outside the list is ignored. Unticking clears just that item, even in single choice, so
// the list can end up with none checked; Print then refuses.
void ComposeBaseTextLogic::SetChecked(int Index, bool Checked) {
  if (Index < 0 || Index >= int(Subjects.size())) return;
  if (Checked && SingleChoice)
    for (SubjectItem& item : Subjects) item.Checked = false;
  Subjects[Index].Checked = Checked;
}

std::vector<QString> ComposeBaseTextLogic::CheckedTags() const {
  std::vector<QString> tags;
  for (const SubjectItem& item : Subjects)
    if (item.Checked) tags.push_back(item.Tag);
  return tags;
}

// Moves the shared SOGGETTI cursor and leaves it on the match, or at the end when there is none.
bool ComposeBaseTextLogic::LocateSubject(const QString& Tag) {
  corvane::TCorvaneTable& s = *fPraticaForm.CorvaneTableSOGGETTI;
  for (s.First(); !s.Eof(); s.Next())
    if (Text(s, "IDUNICO") == Tag) return true;
  return false;
}

bool ComposeBaseTextLogic::Print() {
  if (GroupVisible && CheckedTags().empty()) {
    ShowInfo(services_, QString::fromUtf8(kNoSubjectCheckedMessage));
    return false;
  }
  PrintEnabled = false;
  if (QFileInfo(cFileName).suffix().toUpper() == QLatin1String("RTF"))
    ComposeRtfBaseText(true);
  else
    ComposePdfBaseText();
  return true;
}

namespace {
// A function-local static is built on first use, so a filler can be installed even during static
// initialization.
std::function<QString(ComposeBaseTextLogic&)>& DefaultPdfFiller() {
  static std::function<QString(ComposeBaseTextLogic&)> filler;
  return filler;
}
}  // namespace

void SetDefaultPdfFiller(std::function<QString(ComposeBaseTextLogic& Logic)> Filler) {
  DefaultPdfFiller() = std::move(Filler);
}

QString ComposeBaseTextLogic::ComposePdfBaseText() {
  // The dialog's own filler wins over the installed one. It runs while cFileName still names the
  // base text, which is overwritten only with its result.
  const auto& filler = PdfFiller ? PdfFiller : DefaultPdfFiller();
  // Like an RTF composition, the file name becomes the output's.
  cFileName = filler ? filler(*this) : QString();
  return cFileName;
}

// Reads the names from VARIABILI in the system folder, skipping separator rows and blank names.
std::vector<QString> ComposeBaseTextLogic::PlaceholderNames() {
  corvane::TCorvaneTable variables(nullptr);
  OpenDossierTable(variables, fPraticaForm.CorvaneSessionPRATICA, systemPath_.toStdString(), "VARIABILI", "", false);
  std::vector<QString> names;
  for (variables.First(); !variables.Eof(); variables.Next())
    if (!IsSet(variables, "SEPARATOR") && !Text(variables, "NOME").isEmpty()) names.push_back(Text(variables, "NOME"));
  return names;
}

// Each name in turn: every match is resolved and replaced, and the search
// resumes after the inserted text, so a value holding its own placeholder
// is written once. A match left as it is ends the name.
void ComposeBaseTextLogic::ResolveInto(TerControl& Rtf, const std::vector<QString>& Names) {
  for (const QString& name : Names) {
    int from = 0;
    for (;;) {
      const int pos = Rtf.TerSearchReplace2(name, QString(), kTerSearchForward | kTerSearchNoCase, from, -1);
      if (pos < 0) break;
      // The search ignores case, so the spelling actually found in the text is what gets resolved
      // and compared.
      const QString found = Rtf.Text().mid(pos, name.size());
      const QString resolved = ResolvePlaceholderText(found);
      // Stopping is necessary here: from has not advanced, so another search would find the same
      // match forever.
      if (resolved == found) break;
      Rtf.SetSelection(pos, name.size());
      Rtf.ReplaceSelection(resolved);
      from = Rtf.SelStart();
    }
  }
}

QString ComposeBaseTextLogic::ComposeRtfBaseText(bool OpenWhenDone) {
  const std::vector<QString> names = PlaceholderNames();
  // Read before cxRichEditTESTOBASE is cleared, so an unreadable file throws while the previous
  // result is still intact.
  const QByteArray base = ReadFile(cFileName);
  cxRichEditTESTOBASE.SetTerBuffer(QByteArray());
  if (IsPrivacyNotice()) {
    corvane::TCorvaneTable& s = *fPraticaForm.CorvaneTableSOGGETTI;
    // Each copy starts again from the untouched base, because resolving replaces the placeholders
    // in the working copy. The loop depends on the SOGGETTI cursor, so code called from it must
    // leave that cursor on the current row.
    for (s.First(); !s.Eof(); s.Next()) {
      cxRichEditRTF.SetTerBuffer(base);
      ResolveInto(cxRichEditRTF, names);
      AppendCopy(cxRichEditRTF, cxRichEditTESTOBASE);
    }
    if (s.RecordCount() > 0) DeleteLastTwoLines(cxRichEditTESTOBASE);
  } else {
    cxRichEditRTF.SetTerBuffer(base);
    ResolveInto(cxRichEditRTF, names);
    AppendCopy(cxRichEditRTF, cxRichEditTESTOBASE);
  }

  TDateTime date = 0;
  ItalianFormat::TryEncodeDate(PrintDate.year(), PrintDate.month(), PrintDate.day(), date);
  const QString fileName = FileName();
  // Cutting four characters drops the extension: "Delega.rtf" has 10, leaving "Delega". The date
  // and a full stop go in front.
  const QString basePath =
      fPraticaForm.cArchivioPath + u'/' + DateToDottedText(date) + QStringLiteral(". ") + fileName.left(fileName.size() - 4);
  const QString path = RegisterDocumentFile(services_, basePath, QStringLiteral("RTF"), true, false);
  // A cancelled registration leaves before cFileName changes and before anything is saved.
  if (path == QLatin1String(kOperationCancelled)) return path;
  cFileName = path;
  // Runs on the accumulated result, so it covers the values put in for placeholders as well as the
  // base text.
  ApplyTextCaseTags(cxRichEditTESTOBASE);
  cxRichEditTESTOBASE.TerSetOutputFormat(kTerOutputRtf);
  if (!cxRichEditTESTOBASE.SaveTerFile(path)) throw std::runtime_error("cannot write " + path.toStdString());
  if (OpenWhenDone)
    ShellOpenFile(services_, path, [this](const QString& File) {
      return services_.OpenFile(File) ? kShellOpenSucceeded : kShellNoAssociation;
    });
  return path;
}

QString ResolvePlaceholder(IAppServices& Services, PraticaDocument& Window, const QString& SystemPath,
                           const QString& Text) {
  ComposeBaseTextLogic logic(Services, Window, SystemPath);
  logic.PrintDate = QDate();
  return logic.ResolvePlaceholderText(Text);
}

namespace {

class BaseTextResolver : public IPlaceholderResolver {
 public:
  BaseTextResolver(IAppServices& Services, std::function<QString()> SystemPath)
      : services_(Services), systemPath_(std::move(SystemPath)) {}
  QString ResolvePlaceholder(PraticaDocument& Window, const QString& Text) override {
    // The arv:: qualifier is needed because this member hides the free function of the same name.
    // The path function is called each time, so a changed system folder takes effect at the next
    // placeholder.
    return arv::ResolvePlaceholder(services_, Window, systemPath_(), Text);
  }

 private:
  IAppServices& services_;
  std::function<QString()> systemPath_;
};

}  // namespace

void InstallBaseTextResolver(IAppServices& Services, std::function<QString()> SystemPath) {
  static std::unique_ptr<BaseTextResolver> resolver;
  auto next = std::make_unique<BaseTextResolver>(Services, std::move(SystemPath));
  // The new resolver is registered before the old one is destroyed by the assignment below, so the
  // registered pointer does not dangle in between. The static then keeps it alive until it is
  // replaced or the program ends.
  SetPlaceholderResolver(next.get());
  resolver = std::move(next);
}

}  // namespace arv
