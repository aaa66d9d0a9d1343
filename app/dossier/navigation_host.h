// NavigationHost: the dossier window's side of NavigationLogic. It answers
// the logic's questions from the dossier's tables (a PraticaDocument), and
// applies each navigation setting to the window's widget of that component
// name:
//   - "<view>Column<NAME>": the column NAME of the view's DatasetTableModel
//     (its field, its header caption, shown or hidden across reloads);
//   - an editor bound through FieldBinder: the field it shows;
//   - a group box or label: its caption (a captioned item: its label
//     "arvCaption"); any widget: shown or hidden;
//   - a navigation group: expanded or collapsed;
//   - a grid ("cxGridDOCCONTABILE", its views "...DBTableView1"): its tag.
// The work of the other parts of the window goes to the handlers of On;
// one not set records its call in Pending(), so that the check lists and
// CILAS, which come with their own issues, stay visible in tests.
//
// Threads: the user-interface thread.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

#include "app/dossier/navigation_logic.h"

class QWidget;

namespace arv {

class FrameWindowEvents;
class IPraticaView;
class IPraticaWindow;
class PraticaDocument;

inline constexpr const char* kGridTagProperty = "arvTag";

class NavigationHost : public INavigationHost {
 public:
  // REQUIRES: the arguments outlive the host; Window holds the pages.
  NavigationHost(QWidget& Window, PraticaDocument& Doc, IPraticaView& View, IPraticaWindow& Display,
                 FrameWindowEvents& Frame);

  struct Handlers {
    std::function<void(const QString& Sender)> InterventionsWizard, SalPage;
    std::function<void()> SubjectAfterScroll, LoadDocumentRegister, SetTabSheetDatiEnergetici;
    std::function<void(const QString& Table)> SaveCheckListGrid, FillChecklistHolder, LoadCheckListGrid;
    std::function<void()> SaveCilasGrid;
    std::function<void(bool Force)> FillCilasFromDossier;
    std::function<void(const QString& Table, int Tab)> LoadCilasGrid;
  };
  Handlers On;

  // The calls that found no handler, in order ("FillChecklistHolder
  // SISMABONUS").
  const QStringList& Pending() const { return pending_; }
  // The grid that accepts dropped files now; empty before any link chose one.
  const QString& DropTarget() const { return dropTarget_; }
  // The tag of Grid; invalid when never set.
  QVariant GridTag(const QString& Grid) const;

  // ---- INavigationHost
  void ApplyNavSetting(const NavSetting& Setting) override;
  QString ColumnField(const QString& Column) const override;
  QString CurrentPage() const override;
  void ShowPage(const QString& Page) override;
  void Focus(const QString& Control) override;
  void SetDropTarget(const QString& Grid) override { dropTarget_ = Grid; }
  void ExpandGrid(const QString& View) override;
  void SelectFocusedRowOnly(const QString& View) override;
  QVariant DatiValue(const QString& Field) const override;
  void SetDatiValue(const QString& Field, const QVariant& Value) override;
  int UnitCount() const override;
  bool HasInterventions() const override;
  bool HasSismabonusIntervention() const override;
  bool HasFacadeIntervention() const override;
  bool HasVatLiableUnitOwner() const override;
  void PostUnitsIfEditing() override;
  void CalcolaTotaliInterventi(int Stage) override;
  void CalcolaRipartizioneSpese(int Stage) override;
  // The frame's height; a frame that does not tell it: the height of the
  // window's top-level widget (the frame that holds it).
  int FrameHeight() const override;
  void RunInterventionsWizard(const QString& Sender) override;
  void SalPage(const QString& Sender) override;
  void SaveCheckListGrid(const QString& Table) override;
  void FillChecklistHolder(const QString& Table) override;
  void LoadCheckListGrid(const QString& Table) override;
  void SaveCilasGrid() override;
  void FillCilasFromDossier(bool Force) override;
  int CilasTab() const override;
  void LoadCilasGrid(const QString& Table, int Tab) override;
  void SubjectAfterScroll() override;
  void LoadDocumentRegister() override;
  void SetTabSheetDatiEnergetici() override;
  void SetDocContabileRange(int Sal) override;
  bool HasCurrentSubject() const override;
  bool HasCurrentDocContabile() const override;

 private:
  // Applies a setting of "<view>Column<NAME>"; false when Object names no
  // column of a grid view.
  bool ApplyColumnSetting(const NavSetting& Setting);
  // Handler with Args, or Call recorded when it is not set.
  template <typename F, typename... Args>
  void Run(const F& Handler, const QString& Call, const Args&... Values) {
    if (Handler)
      Handler(Values...);
    else
      pending_ << Call;
  }

  QWidget& window_;
  PraticaDocument& doc_;
  IPraticaView& view_;
  IPraticaWindow& display_;
  FrameWindowEvents& frame_;
  QString dropTarget_;
  QStringList pending_;
};

}  // namespace arv
