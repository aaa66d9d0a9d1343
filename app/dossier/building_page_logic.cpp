/*
 * Works out what the dossier's pages show, from the type of building, the seismic tick, the
 * intervention codes and the current record. Handlers read the document's tables, decide, and send
 * each result through Set, which remembers it and passes it to the view, so a decision can be
 * looked up without asking a control. Constant tables tie control names to conditions, and both
 * outcomes of a condition are set, so going back to an earlier type undoes its effects. Attachment
 * lists are requested from the lister when a record is scrolled to. Guarded turns an exception
 * from a handler into an error message.
 */
#include "app/dossier/building_page_logic.h"

#include "app/dossier/attachment_lister.h"
#include "app/store/dossier_tables.h"
#include "app/store/message_boxes.h"
#include "app/store/pratica_document.h"
#include "app/store/record_helpers.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

namespace {

using P = PageProperty;
using R = TypeRule;

// The number is the value the rules compare; the position only sets the order in the list, which
// is why 4 can stand second. Changing a number would break the tests for types 1 and 4 below.
constexpr ComboItem kTipologia[] = {
    {1, "Condominio"},
    {4, "Edificio composto da 2 a 4 unità distintamente accatastate, posseduto da unico proprietario o in "
        "comproprietà"},
    {2, "Edificio unifamiliare "},
    {3, "Unità situata all'interno di edifici plurifamiliari funzionalmente indipendente con uno o più accessi "
        "autonomi"},
};

// Number 5 is the one that enables dxLayoutItemALTRO, so it must stay in step with the TIPO
// handler at the end.
constexpr ComboItem kTipoDocContabile[] = {
    {1, "Fattura"}, {2, "Bonifico"}, {3, "Computo metrico"}, {4, "Consuntivo"}, {5, "Altro"},
};

// Each entry gives the control, the property and the condition whose truth becomes the property's
// value. Type 1 meets both conditions, type 4 only MultiUnit, types 2 and 3 neither.
constexpr PageRule kRules[] = {
    {"dxLayoutControlDATIGroupCONDOMINIO", P::Enabled, R::Condominium},
    {"dxLayoutSplitterItemINTERVENTI", P::Visible, R::MultiUnit},
    {"dxLayoutGroupGRIDINTERVENTI_UNITA", P::Visible, R::MultiUnit},
    {"dxLayoutSplitterItemINTERVENTI_MAX", P::Visible, R::MultiUnit},
    {"dxLayoutGroupGRIDINTERVENTI_MAXUNITA", P::Visible, R::MultiUnit},
    {"dxLayoutSplitterItemINTERVENTI_CM", P::Visible, R::MultiUnit},
    {"dxLayoutGroupGRIDINTERVENTI_CMUNITA", P::Visible, R::MultiUnit},
    {"cxGridUNITADBTableView1ColumnMILLESIMI", P::Visible, R::MultiUnit},
    {"cxGridUNITADBTableView1ColumnMILLESIMIIMPIANTI", P::Visible, R::MultiUnit},
    {"cxGridUNITADBTableView1ColumnSOGGETTOPASSIVOIVA", P::Visible, R::Condominium},
    {"dxLayoutControlDATIItemMILLESIMI", P::Visible, R::MultiUnit},
    {"dxLayoutControlDATIItemMILLESIMIIMPIANTI", P::Visible, R::MultiUnit},
    {"dxLayoutControlDATIItemRISCALDATA", P::Visible, R::MultiUnit},
    {"dxLayoutControlDATIItemSOGGETTOPASSIVOIVA", P::Visible, R::Condominium},
    {"cxGridUNITADBTableView1", P::Footer, R::MultiUnit},
    {"dxLayoutGroupGRIDINTERVENTI", P::AlignTop, R::MultiUnit},
    {"dxLayoutGroupGRIDINTERVENTI_MAX", P::AlignTop, R::MultiUnit},
};

// A caption that follows a condition: On when it holds, else Off.
struct CaptionRule {
  const char* Object;
  // Both captions are decoded as UTF-8 because some hold accented letters; the object names are
  // plain ASCII.
  const char* On;
  const char* Off;
};

#define ARV_SEISMIC_NOTE " [*Massimali aumentati del 50% per immobili danneggiati da evento sismico (art. 119, c. 4ter, D.L. 34/2020)]"

// DATI.ZONASISMICA ticked.
constexpr CaptionRule kSeismicCaptions[] = {
    {"cxGridINTERVENTI_MAXDBTableView1ColumnTOTSPESA", "Spesa massima ammissibile *", "Spesa massima ammissibile"},
    {"cxGridINTERVENTI_MAXUNITADBTableView1ColumnTOTSPESA", "Spesa massima ammissibile *", "Spesa massima ammissibile"},
    {"dxLayoutGroupGRIDINTERVENTI_MAX",
     "Interventi trainanti e interventi trainati sulle parti comuni dell'edificio" ARV_SEISMIC_NOTE,
     "Interventi trainanti e interventi trainati sulle parti comuni dell'edificio"},
    {"dxLayoutGroupGRIDINTERVENTI_MAXUNITA",
     "Interventi sulle parti private delle singole unità immobiliari" ARV_SEISMIC_NOTE,
     "Interventi sulle parti private delle singole unità immobiliari"},
};

#undef ARV_SEISMIC_NOTE

// Type 4: the thousandths are allocation factors.
constexpr CaptionRule kAllocationCaptions[] = {
    {"cxGridUNITADBTableView1ColumnMILLESIMI", "Fatt. ripart. involucro", "Millesimi involucro"},
    {"cxGridUNITA_RIPARTIZIONEDBTableView1ColumnMILLESIMI", "Fatt. ripart. involucro", "Millesimi involucro"},
    {"dxLayoutControlDATIItemMILLESIMI", "Fattore di ripartizione involucro:", "Millesimi involucro:"},
    {"cxGridUNITADBTableView1ColumnMILLESIMIIMPIANTI", "Fatt. ripart. impianti", "Millesimi impianti"},
    {"cxGridUNITA_RIPARTIZIONEDBTableView1ColumnMILLESIMIIMPIANTI", "Fatt. ripart. impianti", "Millesimi impianti"},
    {"dxLayoutControlDATIItemMILLESIMIIMPIANTI", "Fattore di ripartizione impianti:", "Millesimi impianti:"},
};

// The energy page's groups and the intervention codes that enable them:
// an exact code, or (Prefix) any code beginning with it.
struct CodeGroup {
  const char* Group;
  const char* Code;
  bool Prefix;
};
constexpr CodeGroup kCodeGroups[] = {
    {"dxLayoutGroupTRAINANTIECOBONUS1", "ECOBONUS1", false},
    {"dxLayoutGroupTRAINANTIECOBONUS2", "ECOBONUS2", false},
    {"dxLayoutGroupTRAINATICOMUNI_1", "TRAINATICOMUNI", true},
    {"dxLayoutGroupTRAINATICOMUNI_2", "TRAINATICOMUNI", true},
    {"dxLayoutGroupTRAINATI_1", "TRAINATI", true},
    {"dxLayoutGroupTRAINATI_2", "TRAINATI", true},
};

// A null or non-numeric value leaves ok false and so matches no type at all, not even 0.
bool IsType(const QVariant& Tipologia, int Type) {
  bool ok = false;
  const int value = Tipologia.isNull() ? 0 : Tipologia.toInt(&ok);
  return ok && value == Type;
}

bool Holds(TypeRule Rule, const QVariant& Tipologia) {
  switch (Rule) {
    case TypeRule::Condominium: return IsType(Tipologia, 1);
    case TypeRule::MultiUnit: return IsType(Tipologia, 1) || IsType(Tipologia, 4);
  }
  return false;
}

// An empty QVariant keeps a missing or null field apart from a stored 0; IsType answers false for
// it.
QVariant FieldValue(const corvane::TField* Field) {
  if (Field == nullptr || Field->IsNull()) return {};
  return QVariant(static_cast<int>(Field->AsInteger()));
}

// Whether the index order of Table (on "CampoIndex") holds the code of Group.
bool HasCode(corvane::TCorvaneTable& Table, const CodeGroup& Group) {
  // One search is enough because the index is sorted: the nearest key at or after the code is
  // either a match or proof that there is none. For the prefix "TRAINATI" a first key "TRAINATI3"
  // is a match, and a key that sorts later without that beginning means no such code.
  Table.FindNearest({corvane::TVariant(std::string(Group.Code))});
  if (Table.Eof()) return false;
  const std::string campo = Table.FieldByName("CAMPO")->AsString();
  // rfind with position 0 can match only at the start, so it is a begins-with test.
  return Group.Prefix ? campo.rfind(Group.Code, 0) == 0 : campo == Group.Code;
}

}  // namespace

// These spans refer to constant arrays with static storage, so callers may keep them for the whole
// run.
std::span<const ComboItem> TipologiaItems() { return kTipologia; }
std::span<const ComboItem> TipoDocContabileItems() { return kTipoDocContabile; }
std::span<const PageRule> BuildingPageRules() { return kRules; }

BuildingPageLogic::BuildingPageLogic(PraticaDocument& Doc, IAppServices& Services, IBuildingPageView& View,
                                     IAttachmentLister& Lister)
    : doc_(Doc), services_(Services), view_(View), lister_(Lister) {}

// The value is stored before the view is told, so a view that calls back into Value while applying
// it already gets the new one. An unchanged value is sent again as well.
void BuildingPageLogic::Set(const QString& Object, PageProperty Property, const QVariant& Value) {
  state_[{Object, Property}] = Value;
  view_.ApplyPageSetting({Object, Property, Value});
}

// An invalid QVariant means the property has not been set through this class, which differs from a
// stored false or 0.
QVariant BuildingPageLogic::Value(const QString& Object, PageProperty Property) const {
  const auto found = state_.find({Object, Property});
  return found != state_.end() ? found->second : QVariant();
}

// The type is an argument, while the seismic tick is read from DATI. With type 4 the units'
// thousandths columns are visible and captioned as allocation factors; with type 1 they are
// visible under the "Millesimi" captions; with type 2 or 3 they are hidden.
void BuildingPageLogic::ApplyPageRules(const QVariant& Tipologia) {
  for (const PageRule& rule : kRules) Set(QString::fromLatin1(rule.Object), rule.Property, Holds(rule.Rule, Tipologia));
  const corvane::TDataSet* dati = doc_.CorvaneTableDATI;
  // A closed table or a null tick counts as not seismic, so the captions without the asterisk are
  // used.
  const corvane::TField* seismic = dati->Active() ? dati->FieldByName("ZONASISMICA") : nullptr;
  const bool seismicOn = seismic != nullptr && !seismic->IsNull() && seismic->AsBoolean();
  for (const CaptionRule& rule : kSeismicCaptions)
    Set(QString::fromLatin1(rule.Object), P::Caption, QString::fromUtf8(seismicOn ? rule.On : rule.Off));
  const bool type4 = IsType(Tipologia, 4);
  for (const CaptionRule& rule : kAllocationCaptions)
    Set(QString::fromLatin1(rule.Object), P::Caption, QString::fromUtf8(type4 ? rule.On : rule.Off));
}

void BuildingPageLogic::ApplyPageRules() {
  // With DATI closed there is no type to go by, and the pages keep their last settings.
  if (!doc_.CorvaneTableDATI->Active()) return;
  ApplyPageRules(FieldValue(doc_.CorvaneTableDATI->FieldByName("TIPOLOGIA")));
}

// Reads the type from the record on each call, so the answer follows a change of TIPOLOGIA with no
// flag to keep up to date.
bool BuildingPageLogic::MultiUnitDossier() const {
  return Holds(TypeRule::MultiUnit, FieldValue(doc_.CorvaneTableDATI->FieldByName("TIPOLOGIA")));
}

void BuildingPageLogic::SetTabSheetDatiEnergetici() {
  // Open edits are posted first because the codes are looked up through a second table object,
  // which does not share the edit buffers of the document's tables.
  PostIfEditing(doc_.CorvaneTableINTERVENTI);
  PostIfEditing(doc_.CorvaneTableINTERVENTIUNITA);
  // A table of its own, opened on "CampoIndex", lets the code search move freely without shifting
  // the current record or the index order of the document's INTERVENTI table.
  corvane::TCorvaneTable interventi(nullptr);
  OpenDossierTable(interventi, doc_.CorvaneSessionPRATICA, doc_.cArchivioPath.toStdString(), "INTERVENTI",
                   "CampoIndex", false);
  const bool multi = MultiUnitDossier();
  // The tab chosen before the page's tabs change.
  const QString detail = QStringLiteral("dxLayoutGroupPC_DETTAGLIOCONDOMINIO");
  const int tab = view_.CurrentTab(detail);
  const QString building = QStringLiteral("dxLayoutGroupPC");
  Set(QStringLiteral("dxLayoutGroupPC_UNITA"), P::Visible, multi);
  // The tab strip comes back when the units tab does.
  Set(building, P::TabStrip, multi);
  // Once the units tab is hidden the first tab has to be chosen; in a multi-unit dossier the
  // user's tab is left alone.
  if (!multi) Set(building, P::CurrentTab, 0);
  Set(QStringLiteral("dxLayoutGroupTRAINATICOMUNI"), P::Visible, multi);
  Set(QStringLiteral("dxLayoutGroupTRAINATI"), P::Visible, !multi);
  // Tab 1 is given up when the dossier is not multi-unit and tab 2 when it is, the cases in which
  // one of the two groups above has just been hidden. Tab 2 in a single-unit dossier therefore
  // stays chosen, while the same tab in a condominium goes back to 0.
  if ((tab == 1 && !multi) || (tab == 2 && multi)) Set(detail, P::CurrentTab, 0);
  // Each group is set to enabled or disabled, so removing the last intervention with a code
  // disables its group at the next call.
  for (const CodeGroup& group : kCodeGroups) Set(QString::fromLatin1(group.Group), P::Enabled, HasCode(interventi, group));
  interventi.Close();
}

void BuildingPageLogic::FieldTECNICOREDATTOREChange(corvane::TField* Sender) {
  // Only ticking copies the professional's data; clearing the tick leaves the member's fields as
  // they are.
  if (Sender == nullptr || Sender->IsNull() || !Sender->AsBoolean()) return;
  corvane::TDataSet& member = *doc_.CorvaneTableORGANIGRAMMA;
  corvane::TDataSet& professional = *doc_.CorvaneTablePROFESSIONISTA;
  // Holds the member's controls off until the function returns, so they do not follow the record
  // while it is half filled.
  const ControlsDisabled disabled(member);
  // Overwrites the current member instead of appending one, and leaves it unposted so that the
  // name below goes into the same Post.
  CopyRecordFields(professional, member, /*Append=*/false, /*PostAfter=*/false);
  // Set after the copy, so the name joined from the two source fields is the one that gets posted.
  member.FieldByName("NOMINATIVO")
      ->SetAsString(professional.FieldByName("COGNOME-RAGSOC")->AsString() + " " +
                    professional.FieldByName("NOME")->AsString());
  member.Post();
}

void BuildingPageLogic::CorvaneTableAfterScroll(corvane::TDataSet* DataSet) {
  if (DataSet == nullptr || !DataSet->Active()) return;
  // A record without an id yet is passed on as owner 0.
  const auto owner = [DataSet] {
    const corvane::TField* id = DataSet->FieldByName("IDUNICO");
    return id->IsNull() ? 0 : static_cast<int>(id->AsInteger());
  };
  if (DataSet == doc_.CorvaneTableSOGGETTI) {
    // Nothing is loaded while another page is in front, which spares a folder scan on every
    // scroll; the page's list must then be requested when the page is opened.
    if (view_.CurrentPage() != QLatin1String("cxTabSheetSOGGETTI")) return;
    const bool company = DataSet->FieldByName("NATURA")->AsString() == "PERSONA GIURIDICA";
    // Tab 1 is for "PERSONA GIURIDICA" exactly as spelt; any other text selects tab 0.
    Set(QStringLiteral("cxPageControlDETTAGLIOSOGGETTO"), P::CurrentTab, company ? 1 : 0);
    lister_.LoadAttachmentList(QStringLiteral("cxGridSOGALLEGATITableView1"), owner(), QStringLiteral("$SOG$"));
  } else if (DataSet == doc_.CorvaneTableDOCCONTABILE) {
    if (view_.CurrentPage() != QLatin1String("cxTabSheetDOCCONTABILE")) return;
    lister_.LoadAttachmentList(QStringLiteral("cxGridDOCALLEGATITableView1"), owner(), QStringLiteral("$DOC$"));
  }
}

// Runs the scroll handler for the same record, so the detail tab follows the new nature at once;
// the attachment list is loaded again along the way.
void BuildingPageLogic::cxDBComboBoxNATURAPropertiesEditValueChanged() {
  CorvaneTableAfterScroll(doc_.CorvaneTableSOGGETTI);
}

// Takes the edited value rather than the field, so the item reacts before the record is posted. A
// null value disables it.
void BuildingPageLogic::cxDBImageComboBoxTIPOPropertiesEditValueChanged(const QVariant& Tipo) {
  Set(QStringLiteral("dxLayoutItemALTRO"), P::Enabled, IsType(Tipo, 5));
}

// Whatever the handler did before it threw stays done; only the exception stops here. One not
// derived from std::exception passes through to the caller.
void BuildingPageLogic::Guarded(const std::function<void()>& Handler) {
  try {
    Handler();
  } catch (const std::exception& error) {
    Report(error);
  }
}

void BuildingPageLogic::Report(const std::exception& Error) { ShowError(services_, QString::fromUtf8(Error.what())); }

}  // namespace arv
