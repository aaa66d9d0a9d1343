/*
 * Turns a click on a navigation link into a fixed sequence of host calls, driven by a constant
 * table that gives each link its kind of work, its stage and whether it needs units. LinkClick
 * finds the row, runs the checks and branches on the kind of work; the longer branches have
 * methods of their own. Property changes go through Set, which records them in state_ and then
 * passes them to the host. The bound stage is the exception: it is read back from the host and not
 * from state_.
 */
#include "app/dossier/navigation_logic.h"

#include <cstring>

#include "app/dossier/pratica_form_layout.h"
#include "app/store/app_services.h"
#include "app/store/message_boxes.h"

namespace arv {

namespace {

// One value for each branch of the switch in LinkClick. Links that share a value differ only by
// Stage, Argument or their own name, so a new link of a known kind needs just a row in kLinks.
enum class LinkWork {
  Page, Subjects, CheckList, Cilas, Interventions, Caps, Economic, Allocation, SalPage, Energy, Register, DocContabile
};

// One row of the link table. Stage must be 1 to 4 for Economic and Allocation, because both index
// their caption and prefix arrays with Stage - 1; Argument must be set for CheckList, the one
// branch that reads it.
struct LinkSpec {
  const char* Item;
  LinkWork Work;
  int Stage;  // 1..4 for the stage links, the S.A.L. number for the accounting ones
  bool NeedsUnits;
  const char* Argument;  // the check-list table
};

// The same S.A.L. has two numbers here. dxNavBar1ItemSAL1 carries stage 2, since stage 1 is the
// estimate (PREVENTIVO), while dxNavBar1ItemDOCUMENTAZIONECONTABILE1 carries 1, the S.A.L. number
// itself.
constexpr LinkSpec kLinks[] = {
    {"dxNavBar1ItemDATIGENERALI", LinkWork::Page, 0, false, nullptr},
    {"dxNavBar1ItemTECNICO", LinkWork::Page, 0, false, nullptr},
    {"dxNavBar1ItemCOMMITTENTI", LinkWork::Subjects, 0, false, nullptr},
    {"dxNavBar1ItemORGANIGRAMMA", LinkWork::Page, 0, false, nullptr},
    {"dxNavBar1ItemCHECKLISTECO", LinkWork::CheckList, 0, false, "ECOBONUS"},
    {"dxNavBar1ItemCHECKLISTSISMA", LinkWork::CheckList, 0, false, "SISMABONUS"},
    {"dxNavBar1ItemCHECKLISTFACCIATE", LinkWork::CheckList, 0, false, "BONUSFACCIATE"},
    {"dxNavBar1ItemCILAS", LinkWork::Cilas, 0, false, nullptr},
    {"dxNavBar1ItemINTERVENTI", LinkWork::Interventions, 0, true, nullptr},
    {"dxNavBar1ItemMASSIMALI", LinkWork::Caps, 0, true, nullptr},
    {"dxNavBar1ItemQUADROECONOMICO", LinkWork::Economic, 1, true, nullptr},
    {"dxNavBar1ItemSAL1", LinkWork::Economic, 2, true, nullptr},
    {"dxNavBar1ItemSAL2", LinkWork::Economic, 3, true, nullptr},
    {"dxNavBar1ItemSALF", LinkWork::Economic, 4, true, nullptr},
    {"dxNavBar1ItemRIPARTIZIONESPESECM", LinkWork::Allocation, 1, true, nullptr},
    {"dxNavBar1ItemRIPARTIZIONESPESESAL1", LinkWork::Allocation, 2, true, nullptr},
    {"dxNavBar1ItemRIPARTIZIONESPESESAL2", LinkWork::Allocation, 3, true, nullptr},
    {"dxNavBar1ItemRIPARTIZIONESPESESALF", LinkWork::Allocation, 4, true, nullptr},
    {"dxNavBar1ItemSALSB1", LinkWork::SalPage, 0, false, nullptr},
    {"dxNavBar1ItemSALSB2", LinkWork::SalPage, 0, false, nullptr},
    {"dxNavBar1ItemSALSBFINALE", LinkWork::SalPage, 0, false, nullptr},
    {"dxNavBar1ItemDATIENERGETICI", LinkWork::Energy, 0, true, nullptr},
    {"dxNavBar1ItemDOCUMENTAZIONE", LinkWork::Register, 0, false, nullptr},
    {"dxNavBar1ItemDOCUMENTAZIONECONTABILE1", LinkWork::DocContabile, 1, true, nullptr},
    {"dxNavBar1ItemDOCUMENTAZIONECONTABILE2", LinkWork::DocContabile, 2, true, nullptr},
    {"dxNavBar1ItemDOCUMENTAZIONECONTABILEF", LinkWork::DocContabile, 3, true, nullptr},
};

// Each suffix is used twice: after the stage prefix it names the field, after cxDBCurrencyEdit the
// editor. At stage 2, ALTRESPESE binds cxDBCurrencyEditALTRESPESE to SAL1ALTRESPESE.
constexpr const char* kEditSuffixes[] = {
    "SPESEPROFESSIONALI", "SPESEPROFESSIONALIIVA", "SPESEPROFESSIONALIIVAIMPORTO", "SPESEPROFESSIONALIIVATO",
    "VISTOCONFORMITA",    "VISTOCONFORMITAIVA",    "VISTOCONFORMITAIVAIMPORTO",    "VISTOCONFORMITAIVATO",
    "ALTRESPESE",         "ALTRESPESEIVA",         "ALTRESPESEIVAIMPORTO",         "ALTRESPESEIVATO",
    "TOTALEINTERVENTI",   "TOTALEINTERVENTIIVAIMPORTO", "TOTALEINTERVENTIIVATO",  "TOTALEGENERALE",
};

// Each name ends both the column's component name and the field it is bound to. EconomicSummary
// rebinds all of them in both of its views, kQeView and kQeUnitView.
constexpr const char* kEconomicColumns[] = {"IMPONIBILE",     "ALIQUOTAIVA",       "IVA",
                                            "IMPORTOTOTALE",  "IMPORTOAMMESSO",    "IMPORTONONAMMESSO",
                                            "DETRAZIONEAMMESSA"};
// The allocation set has no ALIQUOTAIVA and is rebound in kUnitsView only.
constexpr const char* kAllocationColumns[] = {"IMPONIBILE",     "IVA",               "IMPORTOTOTALE",
                                              "IMPORTOAMMESSO", "IMPORTONONAMMESSO", "DETRAZIONEAMMESSA"};

// With Column() and IMPONIBILE this gives exactly kStageColumn, the column BoundStagePrefix reads.
// Renaming the view here without changing that constant would leave the bound stage unreadable.
constexpr const char* kQeView = "cxGridINTERVENTI_QESALDBTableView1";
constexpr const char* kQeUnitView = "cxGridINTERVENTI_QESALUNITADBTableView1";
constexpr const char* kUnitsView = "cxGridUNITA_RIPARTIZIONEDBTableView1";
constexpr const char* kDetailView = "cxGridDETTAGLIOUNITADBTableView1";

// This array and the two caption arrays below are indexed by Stage - 1, so their order must stay
// that of kStagePrefixes.
constexpr const char* kAmountCaptions[] = {"Preventivo lavori impresa", "Importo lavori S.A.L. 1",
                                           "Importo lavori S.A.L. 2", "Importo lavori S.A.L. finale"};
constexpr const char* kEconomicCaptions[] = {"Quadro economico di progetto", "Quadro economico S.A.L. n. 1",
                                             "Quadro economico S.A.L. n. 2", "Quadro economico S.A.L. finale"};
constexpr const char* kAllocationCaptions[] = {"Ripartizione spese di progetto", "Ripartizione spese S.A.L. n. 1",
                                               "Ripartizione spese S.A.L. n. 2", "Ripartizione spese S.A.L. finale"};
// Indexed directly by MODALITARIPARTIZIONESPESE, from 0 to 2. ModeLabel repeats the upper bound as
// a literal, so a fourth text needs a change there too.
constexpr const char* kModeTexts[] = {
    "Modalità attualmente selezionata: ripartizione manuale per ciascun intervento",
    "Modalità attualmente selezionata: proporzionale agli importi degli interventi",
    "Modalità attualmente selezionata: per categorie di opere e proporzionale",
};

// Exact, case-sensitive search. The result points into the constant table, so it stays valid and
// nobody owns it; null means an unknown link.
const LinkSpec* FindLink(const QString& Item) {
  const QByteArray name = Item.toLatin1();
  for (const LinkSpec& link : kLinks)
    if (std::strcmp(link.Item, name.constData()) == 0) return &link;
  return nullptr;
}

// Builds a component name such as cxGridUNITA_RIPARTIZIONEDBTableView1ColumnDIFF from the view and
// the field.
QString Column(const char* View, const char* Field) {
  return QString::fromLatin1(View) + QStringLiteral("Column") + QString::fromLatin1(Field);
}

QString PageOf(const char* Item) { return QString::fromLatin1(PageOfLink(Item)); }

// The building type as an int; 0 for null or a non-number.
int TypeOf(const QVariant& Value) {
  // The 0 returned for a missing type matches neither the single-unit types 2 and 3 nor the
  // multi-unit types 1 and 4. Such a dossier therefore passes the first check of LinkClick but
  // still needs at least one unit for the links that ask for units.
  if (Value.isNull()) return 0;
  bool ok = false;
  const int type = Value.toInt(&ok);
  return ok ? type : 0;
}

}  // namespace

std::span<const char* const> EconomicEditSuffixes() { return kEditSuffixes; }

QString EconomicEditName(const QString& Suffix) { return QStringLiteral("cxDBCurrencyEdit") + Suffix; }

// The two table names are references: to the caller's strings when given, otherwise to the logic's
// own members. An assignment to checkListTable_ or cilasTable_ therefore reaches the caller's
// string at once.
NavigationLogic::NavigationLogic(IAppServices& Services, INavigationHost& Host, QString* CheckListTableName,
                                 QString* CilasTableName)
    : services_(Services),
      host_(Host),
      checkListTable_(CheckListTableName != nullptr ? *CheckListTableName : ownCheckListTable_),
      cilasTable_(CilasTableName != nullptr ? *CilasTableName : ownCilasTable_) {}

// Uses find and not operator[], so asking for a value adds no entry to the state.
QVariant NavigationLogic::Value(const QString& Object, NavProperty Property) const {
  const auto found = state_.find({Object, Property});
  return found == state_.end() ? QVariant() : found->second;
}

// The state is written before the host is told, so a host that reads State() during the call finds
// the new value. Equal values are not filtered out: each call reaches the host again.
void NavigationLogic::Set(const QString& Object, NavProperty Property, const QVariant& Value) {
  state_[{Object, Property}] = Value;
  host_.ApplyNavSetting({Object, Property, Value});
}

// Compares the whole field name, so SAL2IMPONIBILE gives SAL2, while an unbound column or a
// foreign field falls through to the last prefix.
QString NavigationLogic::BoundStagePrefix() const {
  const QString field = host_.ColumnField(QString::fromLatin1(kStageColumn));
  for (const char* prefix : kStagePrefixes)
    if (field == QString::fromLatin1(prefix) + QStringLiteral("IMPONIBILE")) return QString::fromLatin1(prefix);
  return QString::fromLatin1(kStagePrefixes[3]);
}

// Turns the prefix back into a stage number: SAL2 is at index 2 and gives 3. The prefix comes from
// the same array, so the loop finds it.
int NavigationLogic::BoundStage() const {
  const QString prefix = BoundStagePrefix();
  for (int stage = 0; stage < 4; ++stage)
    if (prefix == QString::fromLatin1(kStagePrefixes[stage])) return stage + 1;
  return 4;
}

// Membership is settled first, because otherwise expanding an unrelated group would collapse all
// three S.A.L. groups. The expanded group itself is not set, so its own state entry is left as it
// was.
void NavigationLogic::SalGroupExpanded(const QString& Group) {
  bool member = false;
  for (const char* group : kSalGroups) member = member || Group == QString::fromLatin1(group);
  if (!member) return;
  for (const char* group : kSalGroups)
    if (Group != QString::fromLatin1(group)) Set(QString::fromLatin1(group), NavProperty::Expanded, false);
}

// Types 2 and 3 pass even with no units. Any other type, including 0 for an unset one, needs at
// least one, and the message is shown here so that callers only have to stop.
bool NavigationLogic::CheckUnitsPresent() {
  const int type = TypeOf(host_.DatiValue(QStringLiteral("TIPOLOGIA")));
  if (type != 2 && type != 3 && host_.UnitCount() == 0) {
    ShowInfo(services_, QString::fromUtf8(kUnitsMissingMessage));
    return false;
  }
  return true;
}

void NavigationLogic::LinkClick(const QString& Link) {
  const LinkSpec* link = FindLink(Link);
  if (!link) return;
  const int type = TypeOf(host_.DatiValue(QStringLiteral("TIPOLOGIA")));
  // This refusal comes before the NeedsUnits test and holds for every known link. With type 2, two
  // units are refused, while one or none go on.
  if ((type == 2 || type == 3) && host_.UnitCount() > 1) {
    ShowInfo(services_, QString::fromUtf8(kSingleUnitMessage));
    return;
  }
  // A unit still being edited is posted before the units are counted and the amounts calculated.
  // This happens even if the units check then refuses the link.
  if (link->Work == LinkWork::Economic || link->Work == LinkWork::Allocation) host_.PostUnitsIfEditing();
  if (link->NeedsUnits && !CheckUnitsPresent()) return;

  switch (link->Work) {
    case LinkWork::Page:
      host_.ShowPage(PageOf(link->Item));
      break;
    case LinkWork::Subjects:
      host_.ShowPage(QStringLiteral("cxTabSheetSOGGETTI"));
      // The detail group is shown only when there is a current subject to fill it.
      Set(QStringLiteral("dxLayoutGroupDETTAGLIOSOGGETTO"), NavProperty::Visible, host_.HasCurrentSubject());
      host_.SelectFocusedRowOnly(QStringLiteral("cxGridSOGGETTIDBTableView1"));
      host_.SetDropTarget(QStringLiteral("cxGridSOGALLEGATI"));
      host_.SubjectAfterScroll();
      break;
    case LinkWork::CheckList:
      CheckList(QString::fromLatin1(link->Argument));
      break;
    case LinkWork::Cilas: {
      // The grid is saved before it is filled and loaded again; loading first would replace what
      // it shows before it had been saved.
      host_.SaveCilasGrid();
      host_.FillCilasFromDossier(false);
      // The first tab, 0, works on CILASMODELLO and every other tab on CILASSOGGETTI. The name is
      // stored before the load so that cTabellaCILAS() agrees with the grid.
      const int tab = host_.CilasTab();
      cilasTable_ = tab != 0 ? QStringLiteral("CILASSOGGETTI") : QStringLiteral("CILASMODELLO");
      host_.LoadCilasGrid(cilasTable_, tab);
      host_.ShowPage(QStringLiteral("cxTabSheetCILAS"));
      break;
    }
    case LinkWork::Interventions:
      // The wizard runs only when there are no interventions yet. Unlike the caps and the economic
      // summary, this page is shown even if the wizard leaves none.
      if (!host_.HasInterventions())
        host_.RunInterventionsWizard(Link);
      else
        host_.ExpandGrid(QStringLiteral("cxGridINTERVENTI_CMUNITADBTableView1"));
      host_.ShowPage(QStringLiteral("cxTabSheetINTERVENTI"));
      break;
    case LinkWork::Caps: {
      if (!host_.HasInterventions()) {
        host_.RunInterventionsWizard(Link);
      } else {
        host_.ExpandGrid(QStringLiteral("cxGridINTERVENTI_MAXDBTableView1"));
        host_.ExpandGrid(QStringLiteral("cxGridINTERVENTI_MAXUNITADBTableView1"));
      }
      // The unit count and total expense columns are shown for types 1 and 4 only.
      const bool multi = type == 1 || type == 4;
      Set(QStringLiteral("cxGridINTERVENTI_MAXDBTableView1ColumnNUMUNITA"), NavProperty::Visible, multi);
      Set(QStringLiteral("cxGridINTERVENTI_MAXDBTableView1ColumnTOTSPESA"), NavProperty::Visible, multi);
      // Asked again because the wizard may have ended without creating an intervention; the
      // current page then stays.
      if (host_.HasInterventions()) host_.ShowPage(QStringLiteral("cxTabSheetMASSIMALI"));
      break;
    }
    case LinkWork::Economic:
      EconomicSummary(Link, link->Stage);
      break;
    case LinkWork::Allocation:
      Allocation(link->Stage);
      break;
    case LinkWork::SalPage:
      host_.SalPage(Link);
      break;
    case LinkWork::Energy:
      // The energy page works on the totals of stage 1, the estimate.
      host_.CalcolaTotaliInterventi(1);
      host_.SetTabSheetDatiEnergetici();
      // Null and empty text both count as missing here, so the dossier's municipality and province
      // are only starting values and text already entered is kept.
      if (host_.DatiValue(QStringLiteral("RELAZIONELXCOMUNE")).toString().isEmpty())
        host_.SetDatiValue(QStringLiteral("RELAZIONELXCOMUNE"), host_.DatiValue(QStringLiteral("COMUNE")));
      if (host_.DatiValue(QStringLiteral("RELAZIONELXPROVINCIA")).toString().isEmpty())
        host_.SetDatiValue(QStringLiteral("RELAZIONELXPROVINCIA"), host_.DatiValue(QStringLiteral("PROVINCIA")));
      host_.ShowPage(QStringLiteral("cxTabSheetDATIENERGETICI"));
      break;
    case LinkWork::Register:
      host_.SetDropTarget(QStringLiteral("cxGridREGISTRODOCUMENTI"));
      host_.LoadDocumentRegister();
      host_.ShowPage(QStringLiteral("cxTabSheetALLEGATI"));
      break;
    case LinkWork::DocContabile:
      // The tag holds the S.A.L. number, 1 to 3, not the stage. The range is set before the
      // current record is asked for, since a new range can change whether there is one.
      Set(QStringLiteral("cxGridDOCCONTABILE"), NavProperty::Tag, link->Stage);
      host_.SetDocContabileRange(link->Stage);
      Set(QStringLiteral("dxLayoutGroupDETTAGLIODOCCONTABILE"), NavProperty::Visible, host_.HasCurrentDocContabile());
      host_.SelectFocusedRowOnly(QStringLiteral("cxGridDOCCONTABILEDBTableView1"));
      host_.SetDropTarget(QStringLiteral("cxGridDOCALLEGATI"));
      host_.ShowPage(QStringLiteral("cxTabSheetDOCCONTABILE"));
      break;
  }
}

// The new table name is stored before the question is asked, and the old one is kept in previous
// both to undo a refusal and to save the grid. ECOBONUS has no question.
void NavigationLogic::CheckList(const QString& Table) {
  const QString previous = checkListTable_;
  checkListTable_ = Table;
  const char* question = nullptr;
  if (Table == QStringLiteral("SISMABONUS") && !host_.HasSismabonusIntervention()) question = kNoSismabonusQuestion;
  if (Table == QStringLiteral("BONUSFACCIATE") && !host_.HasFacadeIntervention()) question = kNoFacadeQuestion;
  if (question && !AskYesNo(services_, QString::fromUtf8(question), MsgDlgBtn::No)) {
    checkListTable_ = previous;  // the list on show keeps its name
    return;
  }
  static constexpr struct {
    const char* Table;
    const char* Caption;
  } kCaptions[] = {{"ECOBONUS", "Compilazione check list Ecobonus"},
                   {"SISMABONUS", "Compilazione check list Sismabonus"},
                   {"BONUSFACCIATE", "Compilazione check list Bonus facciate"}};
  // A table name outside these three leaves the caption as it was.
  for (const auto& entry : kCaptions)
    if (Table == QString::fromLatin1(entry.Table))
      Set(QStringLiteral("dxLayoutControlCHECKLISTGroupGRID"), NavProperty::Caption,
          QString::fromUtf8(entry.Caption));
  // The grid still shows the previous list, so it is saved under that name before the new one is
  // loaded. On the first click previous is empty and there is nothing to save; clicking the same
  // list again saves and reloads it.
  if (!previous.isEmpty()) host_.SaveCheckListGrid(previous);
  host_.FillChecklistHolder(Table);
  host_.LoadCheckListGrid(Table);
  host_.ShowPage(QStringLiteral("cxTabSheetCHECKLIST"));
  host_.SetDropTarget(QStringLiteral("cxGridCHLALLEGATI"));
  host_.Focus(QStringLiteral("cxVerticalGridCHECKLIST"));
}

// A null, non-numeric or out-of-range mode leaves the caption unchanged. Mode 1, for example,
// shows the second text.
void NavigationLogic::ModeLabel() {
  const QVariant mode = host_.DatiValue(QStringLiteral("MODALITARIPARTIZIONESPESE"));
  if (mode.isNull()) return;
  bool ok = false;
  const int value = mode.toInt(&ok);
  if (ok && value >= 0 && value < 3)
    Set(QStringLiteral("dxLayoutLabeledItemRIPARTIZIONE"), NavProperty::Caption, QString::fromUtf8(kModeTexts[value]));
}

// A frame of exactly 768 pixels hides both groups, 769 shows them. The height is read each time
// the economic summary is prepared.
void NavigationLogic::InformationGroups() {
  const bool tall = host_.FrameHeight() > 768;
  Set(QStringLiteral("dxLayoutGroupINFOQESAL"), NavProperty::Visible, tall);
  Set(QStringLiteral("dxLayoutGroupTOPSALQE"), NavProperty::Visible, tall);
}

// Stage must be 1 to 4. For stage 3 the prefix is SAL2, so the IMPONIBILE columns are bound to
// SAL2IMPONIBILE and BoundStage() then gives 3, provided the host reports the binding it was
// given.
void NavigationLogic::EconomicSummary(const QString& Link, int Stage) {
  const QString prefix = QString::fromLatin1(kStagePrefixes[Stage - 1]);
  const bool sal = Stage > 1;
  ModeLabel();
  const QString amountCaption = QString::fromUtf8(kAmountCaptions[Stage - 1]);
  Set(Column(kQeView, "IMPONIBILE"), NavProperty::Caption, amountCaption);
  Set(Column(kQeUnitView, "IMPONIBILE"), NavProperty::Caption, amountCaption);
  for (const char* suffix : kEditSuffixes)
    Set(EconomicEditName(QString::fromLatin1(suffix)), NavProperty::Field, prefix + QString::fromLatin1(suffix));
  for (const char* view : {kQeView, kQeUnitView})
    for (const char* field : kEconomicColumns)
      Set(Column(view, field), NavProperty::Field, prefix + QString::fromLatin1(field));
  // The estimate has no progress percentage, so at stage 1 an empty field name unbinds the column.
  Set(Column(kQeUnitView, "PERCLAVORI"), NavProperty::Field, sal ? prefix + QStringLiteral("PERCLAVORI") : QString());
  Set(QStringLiteral("dxLayoutControlINTERVENTI_QESALGroupGRID"), NavProperty::Caption,
      QString::fromUtf8(kEconomicCaptions[Stage - 1]));
  // Runs after the rebinding, so the stage read back from the grid is already the new one while
  // the totals are calculated.
  host_.CalcolaTotaliInterventi(Stage);
  Set(QStringLiteral("dxLayoutItemPROGRESSBAR_SAL"), NavProperty::Visible, sal);
  Set(QStringLiteral("dxLayoutLabeledItemQE"), NavProperty::Visible, !sal);
  Set(QStringLiteral("dxLayoutLabeledItemSAL"), NavProperty::Visible, sal);
  InformationGroups();
  // Bindings and captions are ready before the wizard starts. The second HasInterventions() call
  // below keeps the page hidden if the wizard added nothing.
  if (!host_.HasInterventions()) {
    host_.RunInterventionsWizard(Link);
  } else {
    host_.ExpandGrid(QString::fromLatin1(kQeView));
    host_.ExpandGrid(QString::fromLatin1(kQeUnitView));
  }
  if (host_.HasInterventions()) host_.ShowPage(QStringLiteral("cxTabSheetQUADROECONOMICOSAL"));
}

// Rebinds the unit views only and leaves kStageColumn alone, so BoundStage() keeps reporting the
// economic summary's stage: after the S.A.L. 1 summary, opening the final allocation still gives
// 2.
void NavigationLogic::Allocation(int Stage) {
  const QString prefix = QString::fromLatin1(kStagePrefixes[Stage - 1]);
  const bool sal = Stage > 1;
  for (const char* field : kAllocationColumns)
    Set(Column(kUnitsView, field), NavProperty::Field, prefix + QString::fromLatin1(field));
  Set(Column(kUnitsView, "PREVENTIVOIMPORTOTOT"), NavProperty::Visible, sal);
  for (const char* view : {kUnitsView, kDetailView}) {
    Set(Column(view, "DIFF"), NavProperty::Visible, sal);
    Set(Column(view, "PERCLAVORI"), NavProperty::Visible, sal);
  }
  // At stage 1 these columns have just been hidden, so their old bindings can stay; a later S.A.L.
  // stage binds them again before its page is shown.
  if (sal) {
    Set(Column(kUnitsView, "DIFF"), NavProperty::Field, prefix + QStringLiteral("DIFF"));
    Set(Column(kUnitsView, "PERCLAVORI"), NavProperty::Field, prefix + QStringLiteral("PERCLAVORI"));
  }
  // The deductible VAT column appears only if some unit owner is liable for VAT. In the detail
  // view only its visibility changes, not its field.
  const bool vat = host_.HasVatLiableUnitOwner();
  Set(Column(kUnitsView, "IVADETRAIBILE"), NavProperty::Visible, vat);
  Set(Column(kDetailView, "IVADETRAIBILE"), NavProperty::Visible, vat);
  if (vat) Set(Column(kUnitsView, "IVADETRAIBILE"), NavProperty::Field, prefix + QStringLiteral("IVADETRAIBILE"));
  Set(QStringLiteral("dxLayoutGroupGRIDUNITA_RIPARTIZIONE"), NavProperty::Caption,
      QString::fromUtf8(kAllocationCaptions[Stage - 1]));
  host_.CalcolaTotaliInterventi(Stage);
  host_.CalcolaRipartizioneSpese(Stage);
  // No wizard is offered here: without interventions the current page stays, although the bindings
  // and calculations above have been done.
  if (host_.HasInterventions()) {
    host_.ShowPage(QStringLiteral("cxTabSheetRIPARTIZIONESPESE"));
    host_.Focus(QStringLiteral("cxGridUNITA_RIPARTIZIONE"));
  }
}

}  // namespace arv
