// BuildingPageLogic: how the pages of a dossier window follow the building
// and react to a few edits, without widgets. The page rules of the building
// type are one table of (component name, property, rule on the type) that
// the logic evaluates into the page state; the window applies each setting
// by component name (IBuildingPageView), so that a test reads the whole
// state from State() alone. Also here: the captions of the seismic flag and
// of type 4, the energy page's groups over a private INTERVENTI cursor on
// "CampoIndex", the technical writer of an organisation-chart member, the
// subject and accounting-document moves (detail page, attachment list) and
// the "Altro" item of the document kind.
//
// A multi-unit building is type 1 or 4, type 1 alone is a condominium; the
// type is compared as a variant (null is neither).
//
// Threads: the user-interface thread of the dossier window.
#pragma once

#include <QString>
#include <QVariant>
#include <exception>
#include <functional>
#include <map>
#include <span>
#include <utility>

namespace corvane {
class TDataSet;
class TField;
}  // namespace corvane

namespace arv {

class IAppServices;
class IAttachmentLister;
class PraticaDocument;

enum class PageProperty {
  Enabled,
  Visible,     // a tab page: whether its tab shows
  Caption,     // a group, an item's label, a grid column's header
  AlignTop,    // a grid group: true top (natural height), false fills the page
  Footer,      // a grid view: its footer row shows
  TabStrip,    // a tabbed group: its tabs show
  CurrentTab,  // a tabbed group or page control: the page on show (int)
};

struct PageSetting {
  QString Object;
  PageProperty Property;
  QVariant Value;
};

// What the logic needs of the window's widgets.
class IBuildingPageView {
 public:
  virtual ~IBuildingPageView() = default;
  virtual void ApplyPageSetting(const PageSetting& Setting) = 0;
  // The current page of the tabbed group Group; 0 when there is none.
  virtual int CurrentTab(const QString& Group) const = 0;
  // The cxTabSheet* page of cxPageControlMAIN on show.
  virtual QString CurrentPage() const = 0;
};

// An item of an image combo box: the stored value and its text.
struct ComboItem {
  int Value;
  const char* Text;
};

// The building types in the combo's order: 1, 4, 2, 3.
std::span<const ComboItem> TipologiaItems();
// The kinds of an accounting document, 1 "Fattura" to 5 "Altro".
std::span<const ComboItem> TipoDocContabileItems();
// The natures of a subject: "PERSONA FISICA", "PERSONA GIURIDICA".
inline constexpr const char* kNaturaItems[] = {"PERSONA FISICA", "PERSONA GIURIDICA"};

// What a page rule tests on the building type.
enum class TypeRule { Condominium, MultiUnit };

struct PageRule {
  const char* Object;
  PageProperty Property;
  TypeRule Rule;
};
// The page rules of the building type, in the order they apply.
std::span<const PageRule> BuildingPageRules();

class BuildingPageLogic {
 public:
  // REQUIRES: the arguments outlive the logic.
  BuildingPageLogic(PraticaDocument& Doc, IAppServices& Services, IBuildingPageView& View, IAttachmentLister& Lister);

  // cxDBImageComboBoxTIPOLOGIAPropertiesEditValueChanged: the page rules
  // for the type Tipologia (the combo's edit value) and the captions of
  // the seismic flag (DATI.ZONASISMICA) and of type 4.
  void ApplyPageRules(const QVariant& Tipologia);
  // The same with DATI.TIPOLOGIA; nothing while DATI is closed.
  void ApplyPageRules();

  // SetTabSheetDatiEnergetici: posts both interventions cursors when they
  // edit, then the energy page's tabs and groups for DATI.TIPOLOGIA and the
  // intervention codes present.
  void SetTabSheetDatiEnergetici();

  // The change of ORGANIGRAMMA.TECNICOREDATTORE: when set, the member
  // takes the professional's same-named fields and the name "surname
  // name", and is posted; the table's controls are disabled meanwhile and
  // enabled again on every path (errors pass on).
  void FieldTECNICOREDATTOREChange(corvane::TField* Sender);

  // After a move in SOGGETTI (subjects page on show): the natural-person
  // or company detail page and the subject's attachment list; in
  // DOCCONTABILE (its page on show): the document's attachment list;
  // other tables, closed tables or other pages: nothing.
  void CorvaneTableAfterScroll(corvane::TDataSet* DataSet);
  // The nature combo's change: the SOGGETTI branch above.
  void cxDBComboBoxNATURAPropertiesEditValueChanged();
  // The document kind's change: dxLayoutItemALTRO enabled exactly for 5.
  void cxDBImageComboBoxTIPOPropertiesEditValueChanged(const QVariant& Tipo);

  // Runs Handler; an error it raises is shown as an error box with the
  // engine's message (for handlers a widget's signal runs).
  void Guarded(const std::function<void()>& Handler);
  void Report(const std::exception& Error);

  // The page state: the last value set for each (component, property).
  using StateKey = std::pair<QString, PageProperty>;
  const std::map<StateKey, QVariant>& State() const { return state_; }
  // The value last set; invalid when never set.
  QVariant Value(const QString& Object, PageProperty Property) const;

 private:
  void Set(const QString& Object, PageProperty Property, const QVariant& Value);
  bool MultiUnitDossier() const;

  PraticaDocument& doc_;
  IAppServices& services_;
  IBuildingPageView& view_;
  IAttachmentLister& lister_;
  std::map<StateKey, QVariant> state_;
};

}  // namespace arv
