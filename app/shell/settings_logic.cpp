/*
 * Holds the settings dialog's work on three system tables and, when a dossier window is given, on
 * that dossier's decimals. FormShow must run first: it opens the tables and notes the starting
 * decimals that FormClose later compares against. In between, the setters write to the open
 * records, while the folder choice waits in FolderText until btnChiudiClick stores it. FormClose
 * posts and closes the tables, applies a changed skin and, after a confirmed change of decimals,
 * alters UNITA while the dossier is closed. The destructor calls FormClose if it has not run yet.
 */
#include "app/shell/settings_logic.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "app/shell/dossier_window.h"
#include "app/shell/posting_binder.h"
#include "app/shell/headless_dossier_window.h"
#include "app/store/document_services.h"
#include "app/store/message_boxes.h"
#include "app/store/pratica_document.h"
#include "app/store/record_helpers.h"
#include "app/store/schema_upgrade.h"
#include "app/ui/picture_fields.h"
#include "engine/dataset/corvane_table.h"
#include "engine/dataset/stream.h"

namespace arv {

namespace {

std::unique_ptr<corvane::TCorvaneTable> OpenSystemTable(const QString& SystemPath, const char* Name) {
  auto table = std::make_unique<corvane::TCorvaneTable>(nullptr);
  table->SetDatabaseName(SystemPath.toStdString());
  table->SetTableName(Name);
  table->Open();
  table->First();
  return table;
}

// Posts before closing so that an edit still pending in the record is not left behind. A null or
// already closed table is accepted and left alone.
void PostAndClose(corvane::TCorvaneTable* Table) {
  if (Table == nullptr || !Table->Active()) return;
  PostIfEditing(Table);
  Table->Close();
}

// The table must be open and FIGURA must be a blob field, because the callers use the result
// without testing it.
corvane::TBlobField* Figura(corvane::TDataSet& Intestazione) {
  return dynamic_cast<corvane::TBlobField*>(Intestazione.FieldByName("FIGURA"));
}

}  // namespace

QStringList ChecklistModelNames(const QString& Folder) {
  QStringList names;
  for (const QFileInfo& info : QDir(Folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort)) {
    const QString name = info.fileName();
    // The length test drops a file named just ".DAT", which would give an empty model name.
    // "Base.dat" has 8 characters, matches in any case and is listed as "Base".
    if (name.size() > 4 && name.right(4).compare(QLatin1String(".DAT"), Qt::CaseInsensitive) == 0)
      names << name.left(name.size() - 4);
  }
  std::sort(names.begin(), names.end(),
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  return names;
}

bool SameFolder(const QString& A, const QString& B) {
  // canonicalFilePath resolves symbolic links and gives an empty string for a path that does not
  // exist. In that case the comparison is textual: "/a/b/../c" and "/a/c" still count as equal,
  // but links are not followed.
  const QString a = QFileInfo(A).canonicalFilePath(), b = QFileInfo(B).canonicalFilePath();
  if (!a.isEmpty() && !b.isEmpty()) return a == b;
  return QDir::cleanPath(QFileInfo(A).absoluteFilePath()) == QDir::cleanPath(QFileInfo(B).absoluteFilePath());
}

ImpostazioniLogic::ImpostazioniLogic(AppContext& Context, IAppServices& Services, IDocumentServices& Documents,
                                     IDossierWindow* Window)
    : context_(Context), services_(Services), documents_(Documents), window_(Window) {}

ImpostazioniLogic::~ImpostazioniLogic() {
  if (closed_) return;
  try {
    FormClose();
  } catch (const std::exception&) {
    // A destructor cannot report; FormClose runs first whenever it can.
  }
}

// Decimals comes after the opening of IMPOSTAZIONI, which it reads when no dossier supplies DATI.
// IMPOSTAZIONI is also the last table opened, so if an opening throws, its pointer stays null and
// FormClose does nothing.
void ImpostazioniLogic::FormShow() {
  intestazione_ = OpenSystemTable(context_.SystemPath, "INTESTAZIONE");
  autoUpdate_ = OpenSystemTable(context_.SystemPath, "AUTOUPDATE");
  CheckLists = ChecklistModelNames(context_.SystemPath + QStringLiteral("/CHECKLIST"));
  impostazioni_ = OpenSystemTable(context_.SystemPath, "IMPOSTAZIONI");
  nMillesimiDec = Decimals();
  FolderText = context_.DataPath;
}

corvane::TDataSet& ImpostazioniLogic::DecimalsDataSet() {
  if (window_ != nullptr && window_->Document().CorvaneTableDATI != nullptr) return *window_->Document().CorvaneTableDATI;
  return *impostazioni_;
}

// A closed table, an empty one and a null field all count as 0 decimals, so FormShow and FormClose
// can compare plain numbers.
int ImpostazioniLogic::Decimals() {
  corvane::TDataSet& table = DecimalsDataSet();
  if (!table.Active() || table.IsEmpty()) return 0;
  const corvane::TField* field = table.FieldByName("MILLESIMIDECIMALI");
  return field->IsNull() ? 0 : field->AsInteger();
}

void ImpostazioniLogic::SetDecimals(int Value) {
  corvane::TDataSet& table = DecimalsDataSet();
  EditOneRecord(table);
  // Values outside the range are pulled to the nearest limit: 7 is stored as 4 and -1 as 0.
  table.FieldByName("MILLESIMIDECIMALI")->SetAsInteger(std::clamp(Value, 0, 4));
  // Comparing addresses tells which record was edited. Only the IMPOSTAZIONI record is posted
  // here.
  if (&table == impostazioni_.get()) table.Post();
}

// An empty table and a null FREQUENZA also give -1. A stored 30 gives index 2, while 14 matches no
// entry and gives -1.
int ImpostazioniLogic::FrequencyIndex() {
  if (autoUpdate_->IsEmpty() || autoUpdate_->FieldByName("FREQUENZA")->IsNull()) return -1;
  const int days = autoUpdate_->FieldByName("FREQUENZA")->AsInteger();
  for (size_t i = 0; i < std::size(kUpdateFrequencies); ++i)
    if (kUpdateFrequencies[i].Days == days) return static_cast<int>(i);
  return -1;
}

void ImpostazioniLogic::SetFrequencyIndex(int Index) {
  // An index of -1, meaning no choice, leaves the stored frequency unchanged.
  if (Index < 0 || Index >= static_cast<int>(std::size(kUpdateFrequencies))) return;
  EditOneRecord(*autoUpdate_);
  autoUpdate_->FieldByName("FREQUENZA")->SetAsInteger(kUpdateFrequencies[Index].Days);
  autoUpdate_->Post();
}

void ImpostazioniLogic::SetChecklist(const char* FieldName, const QString& Model) {
  EditOneRecord(*impostazioni_);
  impostazioni_->FieldByName(FieldName)->SetAsString(Model.toStdString());
  impostazioni_->Post();
}

void ImpostazioniLogic::BrowseFolder() {
  if (!context_.HasAdminRights) {
    ShowInfo(services_, QString::fromUtf8(kAdminFolderMessage));
    return;
  }
  const QString start = FolderText.isEmpty() ? context_.DataPath : FolderText;
  const QString chosen = services_.ChooseFolder(QString(), start);
  // An empty result means nothing was chosen and keeps the previous text. The choice is only
  // remembered here; btnChiudiClick makes it the data path.
  if (!chosen.isEmpty()) FolderText = chosen;
}

bool ImpostazioniLogic::InsertPicture(const QString& FileName) {
  // The do-nothing display stands in when there is no dossier window. It is declared in this scope
  // so that it lives through the loading call below.
  NullPraticaWindow none;
  IPraticaWindow* display = window_ != nullptr && window_->Pratica() != nullptr ? window_->Pratica() : &none;
  // The picture needs a record to go into, so an empty table first gets a posted one. That record
  // stays even if the loading then returns false.
  if (intestazione_->IsEmpty()) {
    intestazione_->Append();
    intestazione_->Post();
  }
  return LoadPictureIntoField(services_, *display, FileName, Figura(*intestazione_));
}

bool ImpostazioniLogic::DeletePicture() {
  // Testing for a picture first avoids asking about a logo that is not there.
  if (intestazione_->IsEmpty() || Figura(*intestazione_)->IsNull()) return false;
  if (!AskYesNo(services_, QString::fromUtf8(kDeleteLogoQuestion), MsgDlgBtn::No)) return false;
  intestazione_->Edit();
  Figura(*intestazione_)->Clear();
  intestazione_->Post();
  return true;
}

void ImpostazioniLogic::ShowPicture() {
  if (intestazione_->IsEmpty()) return;
  corvane::TBlobField* figura = Figura(*intestazione_);
  if (figura->IsNull()) return;
  corvane::TMemoryStream stream;
  figura->SaveToStream(stream);
  documents_.ShowPicture(QByteArray::fromStdString(stream.Data()));
}

void ImpostazioniLogic::btnChiudiClick() {
  if (!context_.HasAdminRights || FolderText.isEmpty() || SameFolder(FolderText, context_.DataPath)) return;
  // The callback runs only after the path was stored, and it is given the path as the context now
  // holds it.
  if (!context_.StoreDataPath(FolderText)) return;
  if (DataPathChanged) DataPathChanged(context_.DataPath);
}

// Puts back the value noted by FormShow but does not post it; a caller that needs it written must
// post.
void ImpostazioniLogic::RestoreDecimals() {
  corvane::TDataSet& table = DecimalsDataSet();
  if (!table.Active() || table.IsEmpty()) return;
  EditOneRecord(table);
  table.FieldByName("MILLESIMIDECIMALI")->SetAsInteger(nMillesimiDec);
}

// A failed alteration leaves UNITA as it was, so DATI is put back too (and
// posted): the two tables never disagree on the decimals.
void ImpostazioniLogic::FormClose() {
  if (closed_ || impostazioni_ == nullptr) return;
  // Set before any work, so that if a later step throws, the destructor does not run the closing a
  // second time.
  closed_ = true;
  PostAndClose(intestazione_.get());
  PostAndClose(autoUpdate_.get());
  // Posted but kept open for now, because USESKIN is read from this table below.
  PostIfEditing(impostazioni_.get());
  bool useSkin = false;
  if (!impostazioni_->IsEmpty())
    if (const corvane::TField* f = impostazioni_->FieldByName("USESKIN"); !f->IsNull()) useSkin = f->AsBoolean();
  if (useSkin != context_.UseSkins) {
    context_.UseSkins = useSkin;
    if (ApplySkin) ApplySkin();
  }
  impostazioni_->Close();

  if (window_ == nullptr) return;
  // Without a dossier the method has already returned, so the question and the alteration concern
  // DATI and UNITA alone.
  const int decimals = Decimals();
  if (decimals == nMillesimiDec) return;
  if (!AskYesNo(services_, QString::fromUtf8(kDecimalsQuestion), MsgDlgBtn::No)) {
    RestoreDecimals();
    return;
  }
  BusyCursor busy(services_);
  PraticaDocument& document = window_->Document();
  // The dossier's tables are closed before the structure of UNITA is altered and are opened again
  // afterwards. Going from 2 to 3 decimals passes 3 for both MILLESIMI and MILLESIMIIMPIANTI.
  window_->ChiudiTutto();
  std::string error;
  try {
    error = AlterFieldSizes(document.cArchivioPath.toStdString(), "UNITA", document.CorvaneSessionPRATICA, false,
                            {decimals, decimals}, {"MILLESIMI", "MILLESIMIIMPIANTI"});
  } catch (const std::exception& e) {
    error = e.what();
    // An empty string means success below, so an exception without text needs a message of its
    // own.
    if (error.empty()) error = "Impossibile modificare la tabella UNITA";
  }
  // Reached after a failure too, since the exception was turned into text; the dossier is not left
  // closed.
  window_->ApriTutto();
  if (error.empty()) return;
  ShowError(services_, QString::fromStdString(error));
  RestoreDecimals();
  DecimalsDataSet().Post();
}

}  // namespace arv
