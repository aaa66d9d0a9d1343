// RecordCommandsLogic: the record-editing commands of a dossier window
// without widgets: cut, copy and paste, duplicate, append and insert,
// delete, move up and down, rename, unit search, the professionals
// register both ways, view detail, and the attachment files of the
// subjects, check-list items, accounting documents and the document
// register. One command does what suits the page on show and, on pages
// with an attachment list, the focused list.
//
// The logic reads the window through IRecordCommandsView (page, focus,
// grids and their selections, the check-list grid's rows) and opens the
// dialogs of other windows through IRecordDialogs and IItemDialogs, so that
// tests drive every command over real dossier tables and a real working
// folder. It is the window's IAttachmentLister: every list it loads goes
// to the view. Questions are Yes/No with No as the default; No changes
// nothing. Engine errors leave the command that met them.
//
// Threads: the user-interface thread.
#pragma once

#include <QHash>
#include <QItemSelectionModel>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

#include "app/dossier/attachment_folder.h"
#include "app/dossier/attachment_lister.h"
#include "app/store/app_services.h"

namespace corvane {
class TCorvaneDataSet;
class TDataSet;
}  // namespace corvane

namespace arv {

class AppContext;
class DatasetTableModel;
class IItemDialogs;
class PraticaDocument;
class PropertyGridModel;

inline constexpr const char* kMaxUnitsQuestion =
    "Attenzione sono ammesse fine a 4 unità immobiliari abitative. Proseguire?";
inline constexpr const char* kNewUnitDescription = "Unità immobiliare n. ";
inline constexpr const char* kNoSuperbonusDuplicate =
    "Impossibile duplicare un intervento relativo al Superbonus. Utilizzare la funzione \"Crea elenco tipologie "
    "interventi Superbonus\"";
inline constexpr const char* kNoSuperbonusDelete =
    "Impossibile eliminare un intervento relativo al Superbonus. Utilizzare la funzione \"Crea elenco tipologie "
    "interventi Superbonus\"";
inline constexpr const char* kProfessionalPresent =
    "Il soggetto è già presente all'interno dell'archivio. Procedere ugualmente?";
inline constexpr const char* kProfessionalCopied =
    "Il tecnico è stato correttamente copiato nell'archivio professionisti";

// The grids and lists the commands look at, by component name.
inline constexpr const char* kUnitsGrid = "cxGridUNITADBTableView1";
inline constexpr const char* kSubjectsGrid = "cxGridSOGGETTIDBTableView1";
inline constexpr const char* kMembersGrid = "cxGridORGANIGRAMMADBCardView1";
inline constexpr const char* kDocumentsGrid = "cxGridDOCCONTABILEDBTableView1";
inline constexpr const char* kSubjectAttachments = "cxGridSOGALLEGATITableView1";
inline constexpr const char* kCheckListAttachments = "cxGridCHLALLEGATITableView1";
inline constexpr const char* kDocumentAttachments = "cxGridDOCALLEGATITableView1";
inline constexpr const char* kDocumentRegister = "cxGridREGISTRODOCUMENTITableView1";

// What the commands need of the window.
class IRecordCommandsView {
 public:
  virtual ~IRecordCommandsView() = default;
  // The cxTabSheet* page of cxPageControlMAIN on show.
  virtual QString CurrentPage() const = 0;
  // Whether the grid or list View, or an editor inside it, has the focus.
  virtual bool IsFocused(const QString& View) const = 0;
  // The selection of the data grid View (its model is the grid's
  // DatasetTableModel); nullptr when the window has no such grid.
  virtual QItemSelectionModel* GridSelection(const QString& View) = 0;
  // The attachment list View shows Rows; FocusedRow is its focused row
  // (-1: none).
  virtual void ShowAttachmentRows(const QString& View, const QList<AttachmentRow>& Rows) = 0;
  virtual int FocusedRow(const QString& View) const = 0;
  // When the focus is in a text edit, memo or rich-text edit: cuts (1),
  // copies (2) or pastes (3) its selection through the clipboard; false,
  // doing nothing, otherwise.
  virtual bool TextEditorClipboard(int Code) = 0;
  // The rows of the check-list grid (nullptr while the page has none), its
  // focused row's name ("" for none), and focusing a row.
  virtual PropertyGridModel* CheckListGrid() = 0;
  virtual QString FocusedCheckListRow() const = 0;
  virtual void FocusCheckListRow(const QString& Name) = 0;
  // The tag of cxGridDOCCONTABILE: the S.A.L. on show (1 to 3).
  virtual int DocumentStage() const = 0;
  // Expands every group of the intervention grids of Page.
  virtual void ExpandInterventionGroups(const QString& Page) = 0;
};

// The dialogs of other windows that the commands open.
class IRecordDialogs {
 public:
  virtual ~IRecordDialogs() = default;
  // A one-line text question (caption, prompt, value in and out); true on OK.
  virtual bool InputQuery(const QString& Caption, const QString& Prompt, QString& Value) = 0;
  // The detail of intervention Id (0: a new one) of unit UnitId; true when
  // confirmed.
  virtual bool EditOtherIntervention(int64_t Id, int64_t UnitId) = 0;
  // The unit search on Units; true when it found one (Units stays on it).
  virtual bool FindUnit(corvane::TCorvaneDataSet& Units) = 0;
  // The advanced editor of the current organisation-chart member.
  virtual void EditMember() = 0;
};

// Records every call; answers are scripted.
class RecordingRecordDialogs : public IRecordDialogs {
 public:
  bool InputQuery(const QString& Caption, const QString& Prompt, QString& Value) override;
  bool EditOtherIntervention(int64_t Id, int64_t UnitId) override;
  bool FindUnit(corvane::TCorvaneDataSet& Units) override;
  void EditMember() override { Calls << QStringLiteral("EditMember"); }

  QStringList Calls;
  bool InputAnswer = false;
  QString InputValue;
  bool Confirm = false;
  bool Found = false;
  // Runs inside EditOtherIntervention (the dialog's own edits).
  std::function<void(int64_t Id, int64_t UnitId)> OnEditIntervention;
};

class RecordCommandsLogic : public IAttachmentLister {
 public:
  // REQUIRES: the arguments outlive the logic.
  RecordCommandsLogic(AppContext& Context, PraticaDocument& Doc, IAppServices& Services, IRecordCommandsView& View,
                      IRecordDialogs& Dialogs, IItemDialogs& Items);

  // The commands, by code: 1 cut, 2 copy, 3 paste.
  void Clipboard(int Code);
  void Duplicate();
  void Append(bool Insert);
  void Delete();
  void Move(bool Up);
  void Rename();
  void ViewDetail();
  void FindUnit();
  void IntoRegister();

  // The attachment files of the working folder (the document's).
  AttachmentFolder Folder() const;
  // IAttachmentLister: the owner's files go to the list View.
  void LoadAttachmentList(const QString& View, int OwnerId, const QString& Tag) override;
  // The register's files go to its list.
  void LoadDocumentRegister();
  // The list View shows no file.
  void ClearAttachmentList(const QString& View);
  // Reloads the attachment list of the page on show (or the register).
  void ReloadPageList();
  // What list View shows now.
  QList<AttachmentRow> Rows(const QString& View) const { return lists_.value(View); }

  // Opens the file of the focused row of list View (a double click).
  void OpenFocusedFile(const QString& View);
  // Opens the user's documents folder (the resource buttons).
  void OpenDocumentsFolder();

  // Local files dropped on the attachment list of the page on show: PDFs
  // and pictures become the owner's attachments, other files go only to
  // the register; the page's list is reloaded after a non-empty drop.
  void DropFiles(const QStringList& Paths);
  // The owner of a scan on the page on show: the list's owner, the
  // register as id 1 without tag; false where the page has none.
  bool ScanOwner(int& OwnerId, QString& Tag) const;

  // The position submenu: the position of the focused attachment of the
  // page on show (None when there is none), and setting it.
  StampPosition FocusedStampPosition() const;
  void SetStampPosition(StampPosition Position);

 private:
  struct ListOwner {
    QString View;
    int OwnerId = 0;
    QString Tag;
  };
  // The attachment list of the page on show and its owner; View is empty
  // where the page has none (the check list needs a focused entry row).
  ListOwner PageList() const;
  bool AddAttachment(const ListOwner& Owner);
  bool DeleteFocusedFile(const QString& View, const QString& Question);
  QString FocusedPath(const QString& View) const;
  int64_t CheckListRowId() const;
  // For a type-4 building with four or more units: the question; false on No.
  bool UnitCountAllowed();
  void SelectFocusedOnly(const char* Grid);
  // The subjects' or documents' selected records with their attachments.
  void DeleteWithAttachments(corvane::TDataSet& Table, const char* Grid, const QString& One, const QString& Many,
                             const QString& Tag);
  corvane::TDataSet* InterventionsTable() const;
  void RefreshInterventions();
  bool InterventionPage() const;
  void AppendUnit(bool Insert);
  void AppendCheckListRow(bool Insert);
  void DeleteCheckListRow();

  AppContext& context_;
  PraticaDocument& doc_;
  IAppServices& services_;
  IRecordCommandsView& view_;
  IRecordDialogs& dialogs_;
  IItemDialogs& items_;
  QHash<QString, QList<AttachmentRow>> lists_;
  QString attachFolder_;  // where the file dialog opens
};

}  // namespace arv
