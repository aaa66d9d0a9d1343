// BuildingPages: the detail layouts of a dossier window's building pages,
// added to the pages TPraticaForm built from its component tables, and the
// widget side of BuildingPageLogic. It builds the data page (location,
// building type, the two flags, "Dati del condominio", the unit detail and
// the units grid's footer), the professional page, the subject detail
// (natural person and company), the accounting-document detail and the
// energy page's tabs and groups, with their editors bound through
// FieldBinder to the window's data sources; it wraps the interventions
// grids in their groups; and it applies each page setting of the logic to
// the widget of that component name:
//   - a grid column "<view>Column<FIELD>": shown or hidden in that view
//     (also after the model is read again), its header caption;
//   - "<view>" Footer: the label "<view>Footer" with the column totals;
//   - a tab page: its tab shown or hidden; a tabbed group: its tab strip
//     and current page; a page control: its current page;
//   - a group or item: enabled, shown, its caption (a group's title, an
//     item's label "arvCaption"), its alignment (stretch in its column).
// The field lists arvFieldListDATI and arvFieldListPROFESSIONISTA stay, in
// a second tab "Tutti i campi" of their pages.
//
// Threads: the user-interface thread.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "app/dossier/attachment_lister.h"
#include "app/dossier/building_page_logic.h"

class QComboBox;
class QWidget;

namespace corvane {
class TDataSource;
}

namespace arv {

class FieldBinder;
class IAppServices;
class IPraticaView;
class PraticaDocument;

class BuildingPages : public QObject, public IBuildingPageView {
  Q_OBJECT

 public:
  // The data source of a name (DataSourceDATI, ...); nullptr for none.
  using DataSourceOf = std::function<corvane::TDataSource*(const QString&)>;
  // Builds the layouts into Window's pages. Lister null: the recording
  // stand-in. REQUIRES: the arguments outlive this object; Window holds
  // the pages of pratica_form_layout.h.
  BuildingPages(QWidget& Window, PraticaDocument& Doc, IAppServices& Services, IPraticaView& View,
                const DataSourceOf& Sources, IAttachmentLister* Lister = nullptr);
  ~BuildingPages() override;

  BuildingPageLogic& Logic() { return logic_; }
  // The stand-in that keeps the attachment-list calls (when no lister was given).
  RecordingAttachmentLister& AttachmentListerStandIn() { return standIn_; }

  // The type combo's edit-value change (also of the two flags).
  void cxDBImageComboBoxTIPOLOGIAPropertiesEditValueChanged();

  // ---- IBuildingPageView
  void ApplyPageSetting(const PageSetting& Setting) override;
  int CurrentTab(const QString& Group) const override;
  QString CurrentPage() const override;

 private:
  void BuildDataPage();
  void BuildProfessionalPage();
  void BuildSubjectDetail();
  void BuildDocumentDetail();
  void BuildEnergyPage();
  void WrapInterventionGrids();
  void UpdateFooter();
  FieldBinder& Binder(const char* DataSource);
  QWidget* Find(const QString& Name) const;
  QComboBox* Combo(const char* Name) const;

  QWidget& window_;
  PraticaDocument& doc_;
  IPraticaView& view_;
  DataSourceOf sources_;
  RecordingAttachmentLister standIn_;
  BuildingPageLogic logic_;
  std::vector<std::pair<QString, std::unique_ptr<FieldBinder>>> binders_;
};

}  // namespace arv
