// PraticaRecordCommands: the record-editing commands installed in a dossier
// window. It is the widget side of RecordCommandsLogic: it reads the page
// on show, the focus and the grids' selections from the window by
// component name, gives the four attachment lists (subjects, check-list
// items, accounting documents, the document register) their two-column
// models (shown name, hidden full path), opens the focused file on a
// double click and the documents folder from the resource buttons, ticks
// the position submenu's item of the focused attachment, and fills the
// handler seams of the editing actions. The dialogs of other layers are
// seams the program fills (EditIntervention); without one the dialog
// answers "cancelled".
//
// Threads: the user-interface thread.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "app/dossier/record_commands_logic.h"

class QMenu;
class QWidget;

namespace arv {

class FormItemDialogs;
class PraticaCommands;
class PraticaScanCommands;

// The position that a click of Sender sets: a position item by its name
// ("MenuItemALLINEAMENTOALLEGATOBD"), a frame bar copy by the item name
// that follows "OP_" in its upper-case name ("btnOP_ALLINEAMENTOALLEGATOBD");
// any other sender is top left.
StampPosition StampPositionOfSender(const QString& Sender);
// The cut, copy or paste code (1 to 3) of an action or bar button name.
int ClipboardCodeOfSender(const QString& Sender);

class PraticaRecordCommands : public QObject, public IRecordCommandsView, public IRecordDialogs {
  Q_OBJECT

 public:
  // REQUIRES: Window holds the pages of pratica_form_layout.h; the
  // arguments outlive this object.
  PraticaRecordCommands(QWidget& Window, AppContext& Context, PraticaDocument& Doc, IAppServices& Services);
  ~PraticaRecordCommands() override;

  RecordCommandsLogic& Logic() { return *logic_; }
  PraticaScanCommands& Scan() { return *scan_; }
  // Fills the editing handlers of Commands' actions (before the S.A.L.
  // page chains its own onto append and delete) and enables the position
  // submenu, whose opening ticks the focused attachment's item.
  void Install(PraticaCommands& Commands);
  // The position submenu about to show: the focused attachment's item
  // ticked, the others not.
  void TickStampPosition(QMenu& Positions);

  // The detail dialog of an intervention (the interventions layer's).
  std::function<bool(int64_t Id, int64_t UnitId)> EditIntervention;

  // ---- IRecordCommandsView
  QString CurrentPage() const override;
  bool IsFocused(const QString& View) const override;
  QItemSelectionModel* GridSelection(const QString& View) override;
  void ShowAttachmentRows(const QString& View, const QList<AttachmentRow>& Rows) override;
  int FocusedRow(const QString& View) const override;
  bool TextEditorClipboard(int Code) override;
  PropertyGridModel* CheckListGrid() override;
  QString FocusedCheckListRow() const override;
  void FocusCheckListRow(const QString& Name) override;
  int DocumentStage() const override;
  void ExpandInterventionGroups(const QString&) override {}

  // ---- IRecordDialogs
  bool InputQuery(const QString& Caption, const QString& Prompt, QString& Value) override;
  bool EditOtherIntervention(int64_t Id, int64_t UnitId) override;
  bool FindUnit(corvane::TCorvaneDataSet& Units) override;
  void EditMember() override {}

 private:
  void BuildLists();
  void BindResourceButtons();

  QWidget& window_;
  AppContext& context_;
  IAppServices& services_;
  std::unique_ptr<FormItemDialogs> items_;
  std::unique_ptr<RecordCommandsLogic> logic_;
  PraticaScanCommands* scan_ = nullptr;  // a child of this object
};

}  // namespace arv
