/*
 * Carries CILAS answers between the dossier tables and one property grid shared by the tabs. The
 * tab number doubles as the key: tab 0 stands for the main form, tab n for the annex rows whose
 * IDMODELLO is n, so adding, deleting and rebuilding must keep the two in step. One dataset serves
 * both tables, and cCILASTableName says which of them the grid belongs to. Control therefore runs
 * save, rename, reload: SalvaCILAS has to finish under the old name before ShowTableOf changes it
 * and CaricaCILAS refills the grid.
 */
#include "app/interventions/cilas_page.h"

#include <QHash>
#include <set>

#include "app/interventions/cilas_printer.h"
#include "app/store/app_context.h"
#include "app/store/app_services.h"
#include "app/store/cilas_subject_rows.h"
#include "app/store/dossier_tables.h"
#include "app/store/message_boxes.h"
#include "app/store/pratica_document.h"
#include "app/store/record_helpers.h"
#include "app/ui/model_grid_rows.h"
#include "engine/dataset/corvane_database.h"

namespace arv {

namespace {

// The grid's views are reset once for a whole change.
struct GridUpdate {
  PropertyGridModel& Grid;
  explicit GridUpdate(PropertyGridModel& G) : Grid(G) { Grid.BeginUpdate(); }
  ~GridUpdate() { Grid.EndUpdate(); }
};

// A missing field and a null both read as 0, so a row with a null PADRE counts as top level just
// like one holding 0.
int64_t Integer(corvane::TField* F) { return F != nullptr && !F->IsNull() ? F->AsLargeInt() : 0; }

// The grid of the tab on show as the blocks' answers.
class GridAnswers : public ICilasAnswers {
 public:
  explicit GridAnswers(CilasPage& Page) : page_(Page) {}
  void SetAnswer(const QString& Field, const QString& Text) override { page_.SetCilasGridValue(Field, Text); }

 private:
  CilasPage& page_;
};

}  // namespace

CilasPage::CilasPage(const CilasPageParts& Parts) : parts_(Parts) {
  parts_.Grid.OnCheckGroupChange = [this](const QString& Name, const QString& Now) {
    return YesNoGroupChange(parts_.Grid, Name, Now);
  };
}

QString CilasPage::TabName(int Copy) { return QStringLiteral("dxLayoutItemCILAS_SOGGETTI_%1").arg(Copy); }

QString CilasPage::TabCaption(int Copy) { return QStringLiteral("Altri soggetti coinvolti (Mod. %1)").arg(Copy); }

CilasDossier CilasPage::Dossier() const {
  PraticaDocument& doc = parts_.Doc;
  CilasDossier d;
  d.Session = doc.CorvaneSessionPRATICA;
  d.Folder = doc.cArchivioPath.toStdString();
  d.SystemPath = parts_.Context.SystemPath.toStdString();
  d.Dati = doc.CorvaneTableDATI;
  d.Pending = {doc.CorvaneTableSOGGETTI, doc.CorvaneTableUNITA, doc.CorvaneTableORGANIGRAMMA};
  return d;
}

void CilasPage::OpenShown(const QString& Table) {
  PraticaDocument& doc = parts_.Doc;
  OpenDossierTable(*doc.CorvaneTableCILAS, doc.CorvaneSessionPRATICA, doc.cArchivioPath.toStdString(),
                   Table.toStdString(), "", false);
}

// Only changes the name; the dataset and the grid keep their old content until CaricaCILAS runs.
// Tab 0 gives CILASMODELLO, tab 3 gives CILASSOGGETTI.
void CilasPage::ShowTableOf(int Tab) {
  parts_.Doc.cCILASTableName = QString::fromLatin1(Tab != 0 ? kCilasAnnexTable : kCilasMainTable);
}

void CilasPage::CaricaCILAS(int Tab) {
  if (parts_.Doc.cCILASTableName.isEmpty()) return;
  OpenShown(parts_.Doc.cCILASTableName);
  RebuildGrid(*parts_.Doc.CorvaneTableCILAS, Tab);
}

void CilasPage::RebuildGrid(corvane::TDataSet& Table, int Tab) {
  PropertyGridModel& grid = parts_.Grid;
  GridUpdate update(grid);
  grid.Clear();
  // The rows of the copy on show, in table order, then added depth first
  // from the top-level rows (children in table order).
  struct Row {
    int64_t Id, Padre;
    corvane::TBookmark At;
  };
  std::vector<Row> rows;
  QHash<int64_t, std::vector<size_t>> children;
  {
    ControlsDisabled quiet(Table);
    // FindField is used because the column may be absent; without it no row is filtered and the
    // whole table goes into the grid.
    corvane::TField* copy = Table.FindField("IDMODELLO");
    corvane::TField* id = Table.FieldByName("IDUNICO");
    corvane::TField* padre = Table.FieldByName("PADRE");
    for (Table.First(); !Table.Eof(); Table.Next()) {
      if (copy != nullptr && Integer(copy) != Tab) continue;
      rows.push_back({Integer(id), Integer(padre), Table.Bookmark()});
      // Children are kept as indices into rows, which stay valid while the vector grows.
      children[rows.back().Padre].push_back(rows.size() - 1);
    }
  }
  std::set<int64_t> added;
  std::vector<size_t> order;
  std::vector<size_t> stack;
  // The walk starts at PADRE 0, so a row whose chain of parents never reaches 0 gets no grid row.
  const std::vector<size_t> top = children.value(0);
  // Pushed in reverse so that the first row in table order is popped first. With top rows 1 and 2,
  // and 5 and 6 under 1, the stack yields 1, 5, 6, 2: each parent comes right before its own
  // children.
  for (auto it = top.rbegin(); it != top.rend(); ++it) stack.push_back(*it);
  while (!stack.empty()) {
    const size_t at = stack.back();
    stack.pop_back();
    if (!added.insert(rows[at].Id).second) continue;  // a PADRE cycle ends here
    order.push_back(at);
    const std::vector<size_t> kids = children.value(rows[at].Id);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
  }
  ControlsDisabled quiet(Table);
  for (size_t at : order) {
    Table.GotoBookmark(rows[at].At);
    AddCilasGridRow(grid, Table);
  }
}

void CilasPage::SalvaCILAS() {
  PraticaDocument& doc = parts_.Doc;
  if (doc.cCILASTableName.isEmpty()) return;
  corvane::TCorvaneTable& table = *doc.CorvaneTableCILAS;
  // An open table is taken to be the one cCILASTableName names. Code that opens the other table
  // through OpenShown has to close it or reload the grid, or answers would be looked up in the
  // wrong table.
  if (table.Active()) {
    // A range would hide rows from the scan below, and their answers would be skipped as missing.
    if (table.Ranged()) table.CancelRange();
  } else {
    OpenShown(doc.cCILASTableName);
  }
  PostIfEditing(&table);
  PropertyGridModel& grid = parts_.Grid;
  QHash<int64_t, corvane::TBookmark> byId;
  ControlsDisabled quiet(table);
  corvane::TField* id = table.FieldByName("IDUNICO");
  // Indexes the whole table, not just the copy on show, so IDUNICO has to be distinct across annex
  // copies; for a repeated key the last row would win.
  for (table.First(); !table.Eof(); table.Next()) byId.insert(Integer(id), table.Bookmark());
  corvane::TField* answer = table.FieldByName("RISPOSTA");
  for (const QString& name : grid.RowNames()) {
    if (grid.IsCategoryRow(name)) continue;
    const auto at = byId.constFind(GridRowId(kCilasRows, name));
    if (at == byId.constEnd()) continue;
    table.GotoBookmark(*at);
    const QVariant value = grid.Value(name);
    const bool null = !value.isValid() || value.isNull();
    const QString text = null ? QString() : grid.ValueText(name);
    if (null || text.isEmpty()) {
      // Rows whose stored answer already matches the grid are left alone, here and in the text
      // comparison below, so only real changes cost an Edit and Post.
      if (answer->IsNull()) continue;
      table.Edit();
      answer->Clear();
    } else {
      if (!answer->IsNull() && QString::fromStdString(answer->AsString()) == text) continue;
      table.Edit();
      answer->SetAsString(text.toStdString());
    }
    table.Post();
  }
}

// The save comes first, while the grid and cCILASTableName still describe the tab being left. It
// happens even when NewTab is out of range; in that case nothing else changes.
void CilasPage::dxLayoutGroupCILAS_PCTabChanging(int NewTab) {
  SalvaCILAS();
  if (NewTab < 0 || NewTab >= parts_.Tabs.TabCount()) return;
  parts_.Tabs.AttachGrid(NewTab);
  ShowTableOf(NewTab);
  CaricaCILAS(NewTab);
}

// Answers the highest IDMODELLO rather than the number of distinct copies, so tab n still matches
// copy n if a number in between is unused; an empty table gives 0. The shared dataset has been
// pointed at the annex here, so a caller showing a grid must load it again.
int CilasPage::HighestCopy() {
  corvane::TCorvaneTable& table = *parts_.Doc.CorvaneTableCILAS;
  OpenShown(QString::fromLatin1(kCilasAnnexTable));
  TableClosedAtEnd closer{table};
  int64_t highest = 0;
  corvane::TField* copy = table.FieldByName("IDMODELLO");
  for (table.First(); !table.Eof(); table.Next()) highest = std::max(highest, Integer(copy));
  return int(highest);
}

void CilasPage::RebuildTabs(int Copies) {
  ICilasTabs& tabs = parts_.Tabs;
  // The grid is moved to tab 0 before the other tabs go, since it may be sitting on one of them.
  // Removing from the end leaves the remaining positions unchanged.
  tabs.AttachGrid(0);
  tabs.SelectTab(0);
  while (tabs.TabCount() > 1) tabs.RemoveTab(tabs.TabCount() - 1);
  for (int k = 1; k <= Copies; ++k) tabs.AppendTab(TabName(k), TabCaption(k));
}

void CilasPage::FillCilasFromDossier(bool Force) {
  CilasFiller filler(Dossier());
  const bool rebuilt = filler.FillTables(*parts_.Doc.CorvaneTableCILAS, Force);
  if (rebuilt) {
    RebuildTabs(HighestCopy());
  } else if (parts_.Tabs.TabCount() <= 1 && parts_.Grid.RowNames().isEmpty()) {
    RebuildTabs(HighestCopy());
  }
}

void CilasPage::ActionAggiornaDatiCILASExecute() {
  if (CilasAnswersExist(parts_.Doc.cArchivioPath.toStdString()) &&
      !AskYesNo(parts_.Services,
                QStringLiteral("Sovrascrivere i dati attualmente inseriti nel modello CILA Superbonus con i dati "
                               "presenti della pratica?"),
                MsgDlgBtn::No))
    return;
  FillCilasFromDossier(true);
  // Read after the fill, because a rebuild selects tab 0 and the tab shown before may no longer
  // exist.
  const int tab = parts_.Tabs.CurrentTab();
  ShowTableOf(tab);
  CaricaCILAS(tab);
}

void CilasPage::ActionAppendiCILASSOGGETTIExecute() {
  // Tab 0 is the main form, so the tab count is also the next free copy number: with tabs 0, 1 and
  // 2 the new copy is 3.
  const int n = parts_.Tabs.TabCount();
  corvane::TCorvaneTable& table = *parts_.Doc.CorvaneTableCILAS;
  {
    TableClosedAtEnd closer{table};
    OpenShown(QString::fromLatin1(kCilasAnnexTable));
    AppendCilasSubjectRows(table, n, QString(), parts_.Context.SystemPath.toStdString());
  }
  // Added only once the rows exist, so an error while appending them leaves no tab without a copy.
  parts_.Tabs.AppendTab(TabName(n), TabCaption(n));
}

void CilasPage::ActionEliminaCILASSOGGETTIExecute() {
  ICilasTabs& tabs = parts_.Tabs;
  const int k = tabs.CurrentTab();
  // The main form on tab 0 cannot be deleted.
  if (k <= 0) return;
  if (!AskYesNo(parts_.Services,
                QStringLiteral("Eliminare il modello selezionato \"Altri soggetti coinvolti (Mod. %1)\"?").arg(k),
                MsgDlgBtn::No))
    return;
  const int count = tabs.TabCount();
  corvane::TCorvaneTable& table = *parts_.Doc.CorvaneTableCILAS;
  OpenShown(QString::fromLatin1(kCilasAnnexTable));
  // A pending edit is posted before the scan and stays outside the transaction, so a rollback does
  // not take it back.
  PostIfEditing(&table);
  {
    // The rows to delete and to renumber, by key, before any change moves
    // them in the copy-first order.
    std::vector<std::pair<corvane::TBookmark, int64_t>> rows;
    corvane::TField* copy = table.FieldByName("IDMODELLO");
    {
      ControlsDisabled quiet(table);
      for (table.First(); !table.Eof(); table.Next())
        if (Integer(copy) >= k) rows.emplace_back(table.Bookmark(), Integer(copy));
    }
    corvane::TCorvaneDatabase& database = *table.Database();
    database.StartTransaction();
    try {
      ControlsDisabled quiet(table);
      for (const auto& [at, model] : rows) {
        // With tabs 0 to 3 and k = 2, count is 4: rows of copy 2 are deleted, those of copy 3
        // become copy 2, and rows numbered 4 or more are passed over.
        if (model >= count) continue;  // a copy without a tab stays
        table.GotoBookmark(at);
        if (model == k) {
          table.Delete();
        } else {
          table.Edit();
          copy->SetAsLargeInt(model - 1);
          table.Post();
        }
      }
      database.Commit();
    } catch (...) {
      // The open edit is cancelled before the rollback, and Refresh then rereads the table. Errors
      // of this cleanup are swallowed so that the rethrow below passes on the original one.
      try {
        if (table.State() == corvane::dsEdit || table.State() == corvane::dsInsert) table.Cancel();
        if (database.InTransaction()) database.Rollback();
        table.Refresh();
      } catch (...) {
      }
      throw;
    }
  }
  // The grid leaves tab k before that tab is removed. As k is at least 1, k - 1 always exists; for
  // k = 1 it is the main form, and ShowTableOf switches tables accordingly.
  tabs.AttachGrid(k - 1);
  tabs.RemoveTab(k);
  // Later tabs have moved down one position, so their names and captions are rewritten to match
  // the renumbered copies.
  for (int position = k; position < tabs.TabCount(); ++position)
    tabs.RenameTab(position, TabName(position), TabCaption(position));
  ShowTableOf(k - 1);
  CaricaCILAS(k - 1);
  tabs.SelectTab(k - 1);
}

void CilasPage::MenuItemPROGARCHClick(const QString& Sender) {
  // The chosen answers go into the grid only; they reach the table with the next SalvaCILAS.
  GridAnswers answers(*this);
  CilasFiller(Dossier()).MenuItemPROGARCHClick(Sender, parts_.Tabs.CurrentTab(), answers, parts_.Services,
                                               parts_.PickFromList);
}

void CilasPage::SetCilasGridValue(const QString& Field, const QString& Text) {
  if (Field.isEmpty()) return;
  const int tag = CilasFieldTag(Field);
  if (tag <= 0) return;
  const bool check = Field.startsWith(QStringLiteral("CHECK"));
  PropertyGridModel& grid = parts_.Grid;
  for (const QString& name : grid.RowNames()) {
    if (grid.IsCategoryRow(name)) continue;
    const GridRowEditor& editor = grid.Editor(name);
    // The number alone does not identify a row: a check group and a text row may share tag 12, and
    // only the kind tells them apart.
    if (editor.Tag != tag || (editor.Kind == GridEditorKind::CheckGroup) != check) continue;
    grid.SetValue(name, Text.isEmpty() ? QVariant() : GridAnswerValue(Text, editor.Kind));
    return;
  }
}

std::unique_ptr<ICilasPage> MakeProgramCilasPage(const CilasPageParts& Parts) {
  return std::make_unique<CilasPage>(Parts);
}

void CilasPage::ActionStampaCILASExecute() {
  PraticaDocument& doc = parts_.Doc;
  // The printer reads the tables, not the grid, so unsaved answers must be written first.
  if (CilasAnswersExist(doc.cArchivioPath.toStdString()))
    SalvaCILAS();
  else
    FillCilasFromDossier(false);
  // The tab count is taken after the fill, which may have rebuilt the tabs.
  CilasPrinter printer({doc.CorvaneSessionPRATICA, doc.cArchivioPath.toStdString(), parts_.Context.SystemPath,
                        parts_.Context.TempPath, parts_.Tabs.TabCount()},
                       parts_.Services);
  printer.PrintCilas();
}

}  // namespace arv
