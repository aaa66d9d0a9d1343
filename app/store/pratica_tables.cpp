/*
 * Opens, wires and closes the tables of a dossier window, driven by two constant lists: the tables
 * with their events and views, and the display rules for their BCD fields. InizializzaDocumento
 * opens the session, upgrades the tables, calls ApriTutto and computes the stage totals; when a
 * step fails it closes what is open and passes the error on. From then on ChiudiTutto and
 * ApriTutto work as a pair, handing row positions to each other through aTbPos. An edit of
 * ZONASISMICA regenerates the interventions while the change handlers of DATI that could react to
 * it are detached.
 */
#include "app/store/pratica_tables.h"

#include <QTimer>
#include <array>
#include <exception>

#include "app/store/app_context.h"
#include "app/store/dossier_tables.h"
#include "app/store/field_display_texts.h"
#include "app/store/pratica_document.h"
#include "app/store/pratica_lifecycle.h"
#include "app/store/record_helpers.h"
#include "app/store/schema_upgrade.h"
#include "app/store/stage_totals.h"
#include "engine/dataset/corvane_session.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

namespace {

using F = FieldDisplay;
using N = NameTest;

// Order decides, because DisplayOfField takes the first row that fits. A stage prefix followed by
// SPESEPROFESSIONALIIVA also contains SPESEPROFESSIONALI, so the percent rows of DATI must stand
// above its currency rows, or the percentage would be shown as money. For the same reason the Any
// row of a table comes last: a rule for that table placed below it would never be reached.
constexpr DisplayRule kDisplayRules[] = {
    {"DATI", N::StageExact, "SPESEPROFESSIONALIIVA", F::Percent},
    {"DATI", N::StageExact, "VISTOCONFORMITAIVA", F::Percent},
    {"DATI", N::StageExact, "ALTRESPESEIVA", F::Percent},
    {"DATI", N::Contains, "SPESEPROFESSIONALI", F::Currency},
    {"DATI", N::Contains, "VISTOCONFORMITA", F::Currency},
    {"DATI", N::Contains, "ALTRESPESE", F::Currency},
    {"DATI", N::Contains, "TOTALEINTERVENTI", F::Currency},
    {"DATI", N::Contains, "TOTALEGENERALE", F::Currency},
    {"DATI", N::Any, "", F::Number},
    {"UNITA", N::Exact, "IVAUNITA", F::Percent},
    {"UNITA", N::Contains, "PERCLAVORI", F::Percent},
    {"UNITA", N::Exact, "MILLESIMI", F::Number},
    {"UNITA", N::Exact, "MILLESIMIIMPIANTI", F::Number},
    {"UNITA", N::Exact, "SUPERFICIE", F::Number},
    {"UNITA", N::Exact, "FOTOVOLTAICOKW", F::Number},
    {"UNITA", N::Exact, "ACCUMULOKW", F::Number},
    {"UNITA", N::Exact, "RISPARMIOOPACHE", F::Number},
    {"UNITA", N::Exact, "RISPARMIOINFISSI", F::Number},
    {"UNITA", N::Exact, "RISPARMIOSCHERMATURE", F::Number},
    {"UNITA", N::Exact, "RISPARMIOIMPIANTI", F::Number},
    {"UNITA", N::Exact, "RISPARMIOCOLLETTORI", F::Number},
    {"UNITA", N::Any, "", F::Currency},
    {"SOGGETTI", N::Any, "", F::Number},
    {"PROFESSIONISTA", N::Exact, "ASSICURAZIONEMASSIMALE", F::Currency},
    {"PROFESSIONISTA", N::Exact, "ASSICURAZIONESBMASSIMALE", F::Currency},
    {"PROFESSIONISTA", N::Any, "", F::Number},
    {"ORGANIGRAMMA", N::Any, "", F::Number},
    {"INTERVENTI", N::StageExact, "ALIQUOTAIVA", F::Percent},
    {"INTERVENTI", N::Exact, "SAL1PERCLAVORI", F::Percent},
    {"INTERVENTI", N::Exact, "SAL2PERCLAVORI", F::Percent},
    {"INTERVENTI", N::Exact, "SALFINALEPERCLAVORI", F::Percent},
    {"INTERVENTI", N::Exact, "PERCDETRAZIONE", F::Percent},
    {"INTERVENTI", N::Any, "", F::Currency},
    {"DETTAGLIOUNITA", N::Exact, "PERCLAVORI", F::Percent},
    {"DETTAGLIOUNITA", N::Any, "", F::Currency},
    {"DOCCONTABILE", N::Any, "", F::Currency},
};

using D = PraticaDocument;
constexpr unsigned kPostDelete = kAfterPost | kAfterDelete;

// ApriTutto opens the rows in this order. A slot from 1 to 7 is the entry of aTbPos that keeps the
// table's position while it is closed, so two rows must not share one; slot 0 means the table
// starts on its first record. INTERVENTI is opened twice with filters that do not overlap,
// IDUNITA=0 in slot 4 and IDUNITA>0 in slot 5. PROFESSIONISTA reports posts but not deletes, and
// DETTAGLIOUNITA has no events, so posts through that component do not mark the dossier as
// modified.
constexpr DossierTableSpec kTables[] = {
    {&D::CorvaneTableDATI, "DATI", "", 0, true, kPostDelete, nullptr, {}, {}},
    {&D::CorvaneTableUNITA, "UNITA", "", 1, true, kPostDelete, kGroupDettaglioUnita, {}, {"cxGridUNITADBTableView1"}},
    {&D::CorvaneTableSOGGETTI, "SOGGETTI", "", 2, false, kPostDelete | kAfterScroll, kGroupDettaglioSoggetti, {},
     {"cxGridSOGGETTIDBTableView1"}},
    {&D::CorvaneTablePROFESSIONISTA, "PROFESSIONISTA", "", 0, false, kAfterPost, nullptr, {}, {}},
    {&D::CorvaneTableORGANIGRAMMA, "ORGANIGRAMMA", "", 3, true, kPostDelete, nullptr, {}, {}},
    {&D::CorvaneTableINTERVENTI,
     "INTERVENTI",
     "IDUNITA=0",
     4,
     true,
     kPostDelete,
     nullptr,
     {"cxGridINTERVENTI_MAXDBTableView1", "cxGridINTERVENTI_QESALDBTableView1"},
     {"cxGridINTERVENTIDBTableView1", "cxGridINTERVENTI_MAXDBTableView1", "cxGridINTERVENTI_QESALDBTableView1"}},
    {&D::CorvaneTableINTERVENTIUNITA,
     "INTERVENTI",
     "IDUNITA>0",
     5,
     true,
     kPostDelete,
     nullptr,
     {"cxGridINTERVENTI_UNITADBTableView1", "cxGridINTERVENTI_MAXUNITADBTableView1",
      "cxGridINTERVENTI_QESALUNITADBTableView1"},
     {"cxGridINTERVENTI_UNITADBTableView1", "cxGridINTERVENTI_MAXUNITADBTableView1",
      "cxGridINTERVENTI_QESALUNITADBTableView1"}},
    {&D::CorvaneTableDETTAGLIOUNITA, "DETTAGLIOUNITA", "", 6, false, 0, nullptr, {"cxGridDETTAGLIOUNITADBTableView1"}, {}},
    {&D::CorvaneTableDOCCONTABILE, "DOCCONTABILE", "", 7, true, kPostDelete | kAfterScroll, nullptr, {}, {}},
};

// The INTERVENTI amount columns of a stage that FieldIMPORTIChange follows.
constexpr const char* kInterventiAmountColumns[] = {"IMPONIBILE", "ALIQUOTAIVA", "IVA"};

bool Passes(const DisplayRule& Rule, const std::string& Name) {
  switch (Rule.Test) {
    case NameTest::Exact: return Name == Rule.Text;
    case NameTest::StageExact:
      // The whole name must equal one of the four stage prefixes plus the text; a name with
      // anything further after it does not pass.
      for (int nTipo = 1; nTipo <= 4; ++nTipo)
        if (Name == StagePrefix(nTipo) + Rule.Text) return true;
      return false;
    case NameTest::Contains: return Name.find(Rule.Text) != std::string::npos;
    case NameTest::Any: return true;
  }
  return false;
}

corvane::TField::TFieldGetTextEvent DisplayProcedure(FieldDisplay Display) {
  switch (Display) {
    case FieldDisplay::Currency: return FormatCurrencyGetText;
    case FieldDisplay::Percent: return PercentGetText;
    case FieldDisplay::Number: break;
  }
  return FormatNumberGetText;
}

bool IsMemo(const corvane::TField& Field) {
  return Field.DataType() == corvane::ftMemo || Field.DataType() == corvane::ftFmtMemo;
}

// BCD fields get the text their display rule selects, and memo fields the one-line text when the
// table's row asks for it; other fields keep the display they have. ApriTutto installs its special
// handlers after this call, so those replace what is set here.
void InstallDisplays(corvane::TCorvaneTable& Table, const DossierTableSpec& Spec) {
  for (corvane::TField* field : Table.Fields()) {
    if (field->DataType() == corvane::ftBCD)
      field->OnGetText = DisplayProcedure(DisplayOfField(Spec.Table, field->FieldName()));
    else if (Spec.MemoOneLine && IsMemo(*field))
      field->OnGetText = MemoOneLineGetText;
  }
}

// Follows the amount columns of every stage of an INTERVENTI view with
// FieldIMPORTIChange.
void HookInterventiAmounts(PraticaDocument& Doc, corvane::TCorvaneTable& Table) {
  // Four stages with three columns each give twelve handlers per view. FieldByName is used because
  // these columns are required, unlike the FindField lookups that tolerate a missing one.
  for (int nTipo = 1; nTipo <= 4; ++nTipo)
    for (const char* column : kInterventiAmountColumns)
      Table.FieldByName(StagePrefix(nTipo) + column)->OnChange = [&Doc](corvane::TField* f) {
        // Passes the field on, since its name tells FieldIMPORTIChange which stages to run.
        Doc.FieldIMPORTIChange(f);
      };
}

// A total that is null reads as 0 and so fails the "> 0" tests that choose the navigation group.
double FloatOf(corvane::TDataSet& Table, const char* FieldName) {
  const corvane::TField* field = Table.FieldByName(FieldName);
  return field->IsNull() ? 0.0 : field->AsFloat();
}

}  // namespace

std::span<const DisplayRule> DisplayRules() { return kDisplayRules; }

// For UNITA, "MILLESIMI" stops at its Exact row and is a number, while a name no earlier row fits
// falls to the Any row and is currency. A table without rules ends in the plain number below.
FieldDisplay DisplayOfField(const std::string& Table, const std::string& FieldName) {
  for (const DisplayRule& rule : kDisplayRules)
    if (Table == rule.Table && Passes(rule, FieldName)) return rule.Display;
  return FieldDisplay::Number;
}

std::span<const DossierTableSpec> DossierTableSpecs() { return kTables; }

PraticaLifecycle::PraticaLifecycle(PraticaDocument& Doc) {
  TimerNASCONDI.setInterval(100);
  // The timer is its own context object, so the connection ends with it. The captured reference
  // holds because the document owns this object and thereby the timer. FormShow starts the timer;
  // here it is only prepared.
  QObject::connect(&TimerNASCONDI, &QTimer::timeout, &TimerNASCONDI, [&Doc] { Doc.TimerNASCONDITimer(); });
}

QTimer& PraticaDocument::TimerNASCONDI() { return lifecycle_->TimerNASCONDI; }

IDossierServices& PraticaDocument::DossierServices() { return *lifecycle_->Services; }

void PraticaDocument::SetDossierServices(IDossierServices* Services) {
  lifecycle_->Services = Services != nullptr ? Services : &lifecycle_->StandIn;
}

namespace {

// While alive ZONASISMICA and the nine expense fields of each stage in DATI
// carry no change handler; at the end, also when an exception ends it, they
// have FieldTIPOLOGIAChange and FieldIMPORTIChange again.
class RegenerationHandlersDetached {
 public:
  // Without this, a write by the regeneration to one of these fields could start another
  // regeneration or a recomputation of the totals halfway through.
  explicit RegenerationHandlersDetached(PraticaDocument& Doc) : doc_(Doc) {
    doc_.CorvaneTableDATI->FieldByName("ZONASISMICA")->OnChange = nullptr;
    for (int nTipo = 1; nTipo <= 4; ++nTipo)
      for (const std::string& name : ExpenseColumnNames(StagePrefix(nTipo)))
        doc_.CorvaneTableDATI->FieldByName(name)->OnChange = nullptr;
  }
  // Never raises: a field the regeneration took away is skipped.
  ~RegenerationHandlersDetached() {
    corvane::TCorvaneTable& dati = *doc_.CorvaneTableDATI;
    // The handler captures the document and not this object, which is gone by the time the handler
    // runs. FindField answers null for a missing column, so no exception leaves the destructor.
    if (corvane::TField* seismic = dati.FindField("ZONASISMICA"))
      seismic->OnChange = [&Doc = doc_](corvane::TField* f) { Doc.FieldTIPOLOGIAChange(f); };
    for (int nTipo = 1; nTipo <= 4; ++nTipo)
      for (const std::string& name : ExpenseColumnNames(StagePrefix(nTipo)))
        if (corvane::TField* field = dati.FindField(name))
          field->OnChange = [&Doc = doc_](corvane::TField* f) { Doc.FieldIMPORTIChange(f); };
  }
  // A copy would attach the handlers again at its own end, while the regeneration might still be
  // running.
  RegenerationHandlersDetached(const RegenerationHandlersDetached&) = delete;
  RegenerationHandlersDetached& operator=(const RegenerationHandlersDetached&) = delete;

 private:
  PraticaDocument& doc_;
};

}  // namespace

void PraticaDocument::FieldTIPOLOGIAChange(corvane::TField*) {
  corvane::TCorvaneTable& common = *CorvaneTableINTERVENTI;
  corvane::TCorvaneTable& units = *CorvaneTableINTERVENTIUNITA;
  // ApriTutto attaches this handler while the interventions tables are still closed, so a change
  // arriving that early has to end here. With both cursors empty there is nothing to regenerate.
  if (!common.Active() || !units.Active() || (common.IsEmpty() && units.IsEmpty())) return;
  {
    // The inner block ends the detachment before the refreshes. When the regeneration raises, the
    // handlers are attached again and the refreshes are skipped.
    const RegenerationHandlersDetached detached(*this);
    DossierServices().RegenerateInterventions(*this);
  }
  common.Refresh();
  units.Refresh();
}

void PraticaDocument::TimerNASCONDITimer() {
  // Stopping first makes the repeating timer fire once per FormShow, even when there is no context
  // yet and thus no panel to hide.
  TimerNASCONDI().stop();
  if (lifecycle_->Context != nullptr) lifecycle_->Context->CoverPanel()->SetVisible(false);
}

void PraticaDocument::InizializzaDocumento(AppContext& Context, QObject* WindowObject, const QString& ComponentName,
                                           const QString& Caption) {
  // Set before anything can fail, because the timer tick and FormDestroy both reach the
  // application through it.
  lifecycle_->Context = &Context;
  Context.WindowList()->AddWindow(Caption, WindowObject);
  // Recorded once the entry exists, since FormDestroy removes an entry whenever this is set.
  lifecycle_->WindowObject = WindowObject;
  try {
    window_.HookSharedProcedures();
    window_.SelectFirstPages();
    OpenSession(ComponentName, Context.TempPath);
    cCheckListTableName.clear();
    cCILASTableName.clear();
    // Needs the session just opened, and must come before ApriTutto so that the tables are opened
    // with their upgraded structure.
    UpgradeDossierTables(cArchivioPath.toStdString(), CorvaneSessionPRATICA, Context.SystemPath.toStdString());
    ApriTutto();
    // The totals need DATI open and write their results into it. The progress and the navigation
    // group below read DATI, so they come afterwards.
    for (int nTipo = 1; nTipo <= 4; ++nTipo) CalcolaTotaliInterventi(nTipo, false, false);
    for (SalNavItem item : {SalNavItem::dxNavBar1ItemSAL1, SalNavItem::dxNavBar1ItemSAL2, SalNavItem::dxNavBar1ItemSALF})
      UpdateSalProgress(item, false);
    // Looks from the last stage backwards: with SALFINALE at 0 and SAL2 at 1200 the SAL2 group
    // opens. SAL1 is also the choice when no stage has a total.
    const char* group = FloatOf(*CorvaneTableDATI, "SALFINALETOTALEGENERALE") > 0 ? kNavGroupSalFinale
                        : FloatOf(*CorvaneTableDATI, "SAL2TOTALEGENERALE") > 0  ? kNavGroupSal2
                                                                                : kNavGroupSal1;
    window_.ExpandNavGroup(QString::fromLatin1(group));
  } catch (...) {
    // Leave nothing held, so that the frame can destroy the window and its
    // working folder; the first error is the one the caller gets.
    for (int i = components_->ComponentCount() - 1; i >= 0; --i) {
      if (auto* table = dynamic_cast<corvane::TCorvaneDataSet*>(components_->Components(i))) {
        // Each close has its own guard, so that one failure neither leaves the remaining tables
        // open nor replaces the error being passed on.
        try {
          table->Close();
        } catch (...) {
        }
      }
    }
    try {
      CorvaneSessionPRATICA->Close();
    } catch (...) {
    }
    Context.WindowList()->RemoveWindow(WindowObject);
    // Cleared so that a later FormDestroy does not remove the entry a second time.
    lifecycle_->WindowObject = nullptr;
    throw;
  }
}

void PraticaDocument::ApriTutto() {
  window_.SetUnitColumnsDisplay(true);
  IDossierServices& services = DossierServices();
  // The check-list and CILAS tables are not in kTables; the services load them, and ChiudiTutto
  // has the same services save them.
  services.CaricaCheckList(*this);
  services.CaricaCILAS(*this, window_.CILASPageIndex());
  const std::string folder = cArchivioPath.toStdString();
  for (const DossierTableSpec& spec : kTables) {
    corvane::TCorvaneTable& table = *(this->*spec.Component);
    OpenDossierTable(table, CorvaneSessionPRATICA, folder, spec.Table, "", false);
    // The filter is what separates the two INTERVENTI cursors, so it is set on each opening,
    // before any row is positioned or counted.
    if (*spec.Filter != '\0') {
      table.SetFilter(spec.Filter);
      table.SetFiltered(true);
    }
    if (spec.Events & kAfterPost) table.AfterPost = [this](corvane::TDataSet* d) { SetDossierModified(d); };
    if (spec.Events & kAfterDelete)
      table.AfterDelete = [this](corvane::TDataSet* d) { SetDossierModifiedAfterDelete(d); };
    if (spec.Events & kAfterScroll)
      table.AfterScroll = [this](corvane::TDataSet* d) { window_.CorvaneTableAfterScroll(d); };
    InstallDisplays(table, spec);

    if (&table == CorvaneTableDATI) {
      // Both INTERVENTI cursors come later in kTables, so until the loop has opened them
      // FieldTIPOLOGIAChange returns without regenerating.
      table.FieldByName("ZONASISMICA")->OnChange = [this](corvane::TField* f) { FieldTIPOLOGIAChange(f); };
      // TIPOLOGIA regenerates nothing: its edits only reshape the pages.
      for (int nTipo = 1; nTipo <= 4; ++nTipo) AttachFieldIMPORTIChange(*this, StagePrefix(nTipo));
      window_.cxDBImageComboBoxTIPOLOGIAPropertiesEditValueChanged();
    } else if (&table == CorvaneTableSOGGETTI) {
      table.FieldByName("TIPODOCCCF")->OnGetText = CorvaneTableSOGGETTITIPODOCCFGetText;
    } else if (&table == CorvaneTablePROFESSIONISTA) {
      // The handler tells the two documents apart by the field name, so it serves TIPODOC here and
      // TIPODOCCCF in SOGGETTI.
      table.FieldByName("TIPODOC")->OnGetText = CorvaneTableSOGGETTITIPODOCCFGetText;
    } else if (&table == CorvaneTableORGANIGRAMMA) {
      table.FieldByName("TECNICOREDATTORE")->OnChange = [this](corvane::TField* f) {
        window_.FieldTECNICOREDATTOREChange(f);
      };
    } else if (&table == CorvaneTableINTERVENTI || &table == CorvaneTableINTERVENTIUNITA) {
      HookInterventiAmounts(*this, table);
    }

    for (const char* view : spec.ExpandedViews)
      if (view != nullptr) window_.ExpandGridGroups(QString::fromLatin1(view));
    // Sets the starting state by the same rule that SetDossierModified applies after later posts
    // and deletes.
    if (spec.DetailGroup != nullptr)
      window_.SetDetailGroupVisible(QString::fromLatin1(spec.DetailGroup), !table.IsEmpty());
    if (spec.Slot == 0) {
      // The size test below covers the time before FormShow, when aTbPos has no entries to index.
      table.First();
    } else if (static_cast<int>(aTbPos.size()) > spec.Slot && !table.IsEmpty()) {
      corvane::TBookmark& saved = aTbPos[spec.Slot];
      // The saved row may have been deleted while the table was closed, so the bookmark is checked
      // before the jump.
      if (!saved.empty() && table.BookmarkValid(saved))
        table.GotoBookmark(saved);
      else
        table.First();
      // A position is used once; the next one comes from the next ChiudiTutto.
      saved.clear();
    }
    for (const char* view : spec.FocusedViews)
      if (view != nullptr) window_.SelectFocusedRowOnly(QString::fromLatin1(view));
  }
}

void PraticaDocument::ChiudiTutto() {
  window_.SetUnitColumnsDisplay(false);
  // Pending edits are posted first, so that the services save complete rows and the bookmarks
  // below point to stored records.
  PostAllTables(*components_);
  IDossierServices& services = DossierServices();
  // Each grid is saved while its table is still open, and the table is closed straight after.
  services.SalvaCheckList(*this);
  CorvaneTableCHECKLIST->Close();
  services.SalvaCILAS(*this);
  CorvaneTableCILAS->Close();
  // These four have no slot: the lookup tables are not in kTables, and DATI and PROFESSIONISTA
  // have slot 0, which the loop below skips.
  for (corvane::TCorvaneTable* table :
       {CorvaneTableUNITAFORLOOKUP, CorvaneTableSOGGETTIFORLOOKUP, CorvaneTableDATI, CorvaneTablePROFESSIONISTA})
    table->Close();
  // Makes room for slot 7 when FormShow has not sized the vector; positions already held are kept.
  if (static_cast<int>(aTbPos.size()) < kSavedPositionSlots) aTbPos.resize(kSavedPositionSlots);
  for (const DossierTableSpec& spec : kTables) {
    if (spec.Slot == 0) continue;
    corvane::TCorvaneTable& table = *(this->*spec.Component);
    // The bookmark must be taken before Close. A closed or empty table stores an empty one, which
    // also wipes an older position, and ApriTutto then goes to the first record.
    aTbPos[spec.Slot] = table.Active() && !table.IsEmpty() ? table.Bookmark() : corvane::TBookmark();
    table.Close();
  }
  // Any other table the window owns (the amount engine's) holds files too.
  for (int i = components_->ComponentCount() - 1; i >= 0; --i)
    if (auto* table = dynamic_cast<corvane::TCorvaneDataSet*>(components_->Components(i))) table->Close();
}

}  // namespace arv
