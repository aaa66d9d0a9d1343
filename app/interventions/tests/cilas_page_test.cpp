// The CILAS page's logic over a dossier made by the program's builders:
// the grid built from and written to its tables, the tabs of the annex
// copies, the refill and the context-menu commands. The tab group is a
// list of the test's own.
#include <gtest/gtest.h>

#include "app/interventions/cilas_page.h"
#include "app/interventions/cilas_pdf.h"
#include "app/store/app_context.h"
#include "app/testing/fake_app_services.h"
#include "app/ui/model_grid_rows.h"
#include "cilas_fixture.h"

namespace arv::interventions {
namespace {

// Drives the page's logic without a window: the tab group is a plain vector, the grid is its bare
// model, and dialogs, clock and picker give answers set by the test. Tab 0 is the main form and
// tab k is annex copy k. Tests act through ShowPage, PickTab and the page's commands, then look at
// the grid with Shown or at the stored tables with Answer and Copies. The two can differ, since a
// typed value stays in the grid until a save, which a tab change or a print also brings about.
class FakeTabs : public ICilasTabs {
 public:
  struct Tab {
    QString Name, Caption;
  };
  // The main form's tab is there from the start; the page has to add just the annex tabs, or the
  // expected lists would show "Modello" twice.
  FakeTabs() { tabs_.push_back({QStringLiteral("dxLayoutItemCILAS_MODELLO"), QStringLiteral("Modello")}); }

  int TabCount() const override { return int(tabs_.size()); }
  int CurrentTab() const override { return current_; }
  // at() throws on an index out of range, so a wrong tab number from the page ends the test.
  QString TabName(int Index) const override { return tabs_.at(size_t(Index)).Name; }
  QString TabCaption(int Index) const override { return tabs_.at(size_t(Index)).Caption; }
  void AppendTab(const QString& Name, const QString& Caption) override { tabs_.push_back({Name, Caption}); }
  // The current index moves only when it falls off the end: with four tabs and the last one
  // current, removing it turns 3 into 2. Removing a tab further left keeps the number, which then
  // means the next tab. Index must be valid, as erase does not check it.
  void RemoveTab(int Index) override {
    tabs_.erase(tabs_.begin() + Index);
    if (current_ >= TabCount()) current_ = TabCount() - 1;
  }
  void RenameTab(int Index, const QString& Name, const QString& Caption) override { tabs_.at(size_t(Index)) = {Name, Caption}; }
  // Records the number without telling the page; PickTab does both.
  void SelectTab(int Index) override { current_ = Index; }
  // Keeps the last place the page put the grid, so that tests can compare it with the current tab.
  void AttachGrid(int Index) override { gridAt_ = Index; }

  QStringList Captions() const {
    QStringList out;
    for (const Tab& t : tabs_) out << t.Caption;
    return out;
  }
  QStringList Names() const {
    QStringList out;
    for (const Tab& t : tabs_) out << t.Name;
    return out;
  }
  int GridAt() const { return gridAt_; }

 private:
  std::vector<Tab> tabs_;
  int current_ = 0, gridAt_ = 0;
};

class CilasPageTest : public CilasTest {
 protected:
  // The base class goes first because Doc and the folders handed to the page come from it.
  void SetUp() override {
    CilasTest::SetUp();
    Context.SystemPath = QString::fromStdString(System());
    Context.TempPath = QString::fromStdString(Temp());
    Page = std::make_unique<CilasPage>(CilasPageParts{*Doc, Context, Services, Grid, Tabs,
                                                      [this](const QStringList& Lines, const QString& Title) {
                                                        Picked << Title;
                                                        Picked << Lines;
                                                        return PickAnswer;
                                                      }});
  }
  // The page is destroyed before the base class takes down the dossier it works on.
  void TearDown() override {
    Page.reset();
    CilasTest::TearDown();
  }

  // The page shown as the navigation shows it.
  void ShowPage() {
    // The order matters. Saving first puts typed values in the table, the unforced fill then keeps
    // existing answers, and the table name has to match the current tab before the grid is loaded
    // from it.
    Page->SalvaCILAS();
    Page->FillCilasFromDossier(false);
    Doc->cCILASTableName = QString::fromLatin1(Tabs.CurrentTab() != 0 ? kCilasAnnexTable : kCilasMainTable);
    Page->CaricaCILAS(Tabs.CurrentTab());
  }
  // The user picks tab Index.
  void PickTab(int Index) {
    // The page hears of the change when the tab group already reports the new tab as current.
    Tabs.SelectTab(Index);
    Page->dxLayoutGroupCILAS_PCTabChanging(Index);
  }
  // The grid row of field Field ("TESTO_6", "CHECK_73"): its name.
  QString RowOf(const QString& Field) {
    const bool check = Field.startsWith(QStringLiteral("CHECK"));
    for (const QString& name : Grid.RowNames())
      if (!Grid.IsCategoryRow(name) && Grid.Editor(name).Tag == CilasFieldTag(Field) &&
          (Grid.Editor(name).Kind == GridEditorKind::CheckGroup) == check)
        return name;
    return {};
  }
  QString Shown(const QString& Field) { return Grid.ValueText(RowOf(Field)); }
  // The annex copies 1 … Count, each with its name T1 "Copia k".
  void MakeCopies(int Count) {
    ShowPage();
    for (int k = 2; k <= Count; ++k) Page->ActionAppendiCILASSOGGETTIExecute();
    for (int k = 1; k <= Count; ++k) {
      PickTab(k);
      Grid.SetValue(RowOf(QStringLiteral("TESTO_1")), QStringLiteral("COPIA %1").arg(k));
    }
    PickTab(0);
  }
  // Gives entries such as "2:COPIA 2", sorted by IDMODELLO, so both a gap in the numbers and a
  // name under the wrong number can be seen. The names come from the table, not the grid.
  QStringList CopyNames() {
    QStringList out;
    for (const auto& [copy, rows] : Copies()) out << QStringLiteral("%1:%2").arg(copy).arg(
                                                    QString::fromStdString(Answer("TESTO_1", int(copy))));
    return out;
  }

  AppContext Context;
  FakeAppServices Services;
  PropertyGridModel Grid;
  FakeTabs Tabs;
  std::unique_ptr<CilasPage> Page;
  QStringList Picked;
  int PickAnswer = -1;
};

TEST_F(CilasPageTest, TheFirstShowingFillsAndBuildsTheTabs) {
  SetDati({{"TIPOLOGIA", int32_t(1)}, {"COMUNE", std::string("Como")}});
  ShowPage();
  // The dossier has no other subjects, and still the annex starts with one copy.
  EXPECT_EQ(Tabs.Captions(), (QStringList{"Modello", "Altri soggetti coinvolti (Mod. 1)"}));
  EXPECT_EQ(Tabs.Names(), (QStringList{"dxLayoutItemCILAS_MODELLO", "dxLayoutItemCILAS_SOGGETTI_1"}));
  EXPECT_EQ(Doc->cCILASTableName, QStringLiteral("CILASMODELLO"));
  // front() on an empty list is undefined, hence the assertion that stops the test.
  ASSERT_FALSE(Grid.RowNames().isEmpty());
  EXPECT_TRUE(Grid.IsCategoryRow(Grid.RowNames().front()));
  EXPECT_EQ(Shown(QStringLiteral("TESTO_1")), QStringLiteral("Como"));
  EXPECT_EQ(Grid.Editor(RowOf(QStringLiteral("CHECK_73"))).CheckCaptions, (QStringList{"SI", "NO"}));
  // A later showing keeps the answers and the tabs.
  Grid.SetValue(RowOf(QStringLiteral("TESTO_1")), QStringLiteral("LECCO"));
  ShowPage();
  EXPECT_EQ(Tabs.TabCount(), 2);
  EXPECT_EQ(Shown(QStringLiteral("TESTO_1")), QStringLiteral("LECCO"));
}

TEST_F(CilasPageTest, AnswersAreSavedClearedAndSurviveATabChange) {
  ShowPage();
  // The row names are kept across the tab changes below, so the main form has to get the same
  // names when it is built again.
  const QString town = RowOf(QStringLiteral("TESTO_1")), box = RowOf(QStringLiteral("CHECK_73"));
  const QString vat = RowOf(QStringLiteral("TESTO_26"));
  ASSERT_EQ(Grid.Editor(vat).MaxLength, 11);
  EXPECT_TRUE(Grid.Editor(vat).UpperCase);
  Grid.SetValue(town, QStringLiteral("BERGAMO"));
  // Column 1 holds the value; going through setData with the edit role takes the model's own
  // editing route instead of SetValue.
  Grid.setData(Grid.IndexOf(box, 1), QStringLiteral("10"), Qt::EditRole);
  // No save is called here: leaving the tab must write both answers to the main form's table.
  PickTab(1);
  EXPECT_EQ(Doc->cCILASTableName, QStringLiteral("CILASSOGGETTI"));
  EXPECT_EQ(Tabs.GridAt(), 1);
  EXPECT_EQ(Answer("TESTO_1"), "BERGAMO");
  EXPECT_EQ(Answer("CHECK_73"), "10");
  PickTab(0);
  EXPECT_EQ(Shown(QStringLiteral("TESTO_1")), QStringLiteral("BERGAMO"));
  EXPECT_EQ(Grid.Value(box).toString(), QStringLiteral("10"));
  // Cleared and saved: RISPOSTA is Null.
  Grid.SetValue(town, QVariant());
  Page->SalvaCILAS();
  EXPECT_EQ(Answer("TESTO_1"), "-");
}

TEST_F(CilasPageTest, DeletingACopyRenumbersTheLaterOnes) {
  MakeCopies(5);
  ASSERT_EQ(CopyNames(), (QStringList{"1:COPIA 1", "2:COPIA 2", "3:COPIA 3", "4:COPIA 4", "5:COPIA 5"}));
  // The main form cannot be deleted; No changes nothing.
  Page->ActionEliminaCILASSOGGETTIExecute();
  EXPECT_TRUE(Services.Dialogs().empty());
  PickTab(3);
  // The answer is queued beforehand because the question is asked and answered inside the command.
  Services.QueueAnswer(ModalResult::No);
  Page->ActionEliminaCILASSOGGETTIExecute();
  // A single text in the list also confirms that the earlier attempt opened no dialog.
  ASSERT_EQ(Services.DialogTexts(),
            QStringList{"Eliminare il modello selezionato \"Altri soggetti coinvolti (Mod. 3)\"?"});
  EXPECT_EQ(Tabs.TabCount(), 6);
  EXPECT_EQ(CopyNames().size(), 5);

  Services.QueueAnswer(ModalResult::Yes);
  Page->ActionEliminaCILASSOGGETTIExecute();
  // Copy 3 is gone, 4 has become 3 and 5 has become 4. The names show that the rows themselves
  // were renumbered and not just the tab captions.
  EXPECT_EQ(CopyNames(), (QStringList{"1:COPIA 1", "2:COPIA 2", "3:COPIA 4", "4:COPIA 5"}));
  EXPECT_EQ(Tabs.Captions(), (QStringList{"Modello", "Altri soggetti coinvolti (Mod. 1)", "Altri soggetti coinvolti (Mod. 2)",
                                          "Altri soggetti coinvolti (Mod. 3)", "Altri soggetti coinvolti (Mod. 4)"}));
  EXPECT_EQ(Tabs.TabName(3), QStringLiteral("dxLayoutItemCILAS_SOGGETTI_3"));
  // The tab before the deleted one is shown, and both the grid's place and its contents must
  // follow.
  EXPECT_EQ(Tabs.CurrentTab(), 2);
  EXPECT_EQ(Tabs.GridAt(), 2);
  EXPECT_EQ(Shown(QStringLiteral("TESTO_1")), QStringLiteral("COPIA 2"));
  // Deleting the first copy shows the main form.
  PickTab(1);
  Services.QueueAnswer(ModalResult::Yes);
  Page->ActionEliminaCILASSOGGETTIExecute();
  EXPECT_EQ(Tabs.CurrentTab(), 0);
  EXPECT_EQ(Doc->cCILASTableName, QStringLiteral("CILASMODELLO"));
  EXPECT_EQ(CopyNames(), (QStringList{"1:COPIA 2", "2:COPIA 4", "3:COPIA 5"}));
}

TEST_F(CilasPageTest, AFailedDeletionLeavesEveryCopyAsItWas) {
  MakeCopies(3);
  // Deleting the first of three copies leaves two to renumber, which gives the failure below
  // enough posts to interrupt.
  PickTab(1);
  const QStringList before = CopyNames();
  // CopyNames looks at one field per copy; the row counts also reveal rows lost or moved elsewhere
  // in a copy.
  const std::map<int64_t, int> rows = Copies();
  int posts = 0;
  // Four posts succeed and the fifth throws, so the table has already been changed when the
  // command fails, and those changes have to be undone.
  Doc->CorvaneTableCILAS->BeforePost = [&posts](corvane::TDataSet*) {
    if (++posts == 5) throw std::runtime_error("disco pieno");
  };
  Services.QueueAnswer(ModalResult::Yes);
  EXPECT_THROW(Page->ActionEliminaCILASSOGGETTIExecute(), std::runtime_error);
  // The hook refers to the local counter and must be gone before that goes out of scope.
  Doc->CorvaneTableCILAS->BeforePost = nullptr;
  EXPECT_EQ(CopyNames(), before);
  EXPECT_EQ(Copies(), rows);
  // The main form and three copies: the tab may not disappear when the deletion of its rows
  // failed.
  EXPECT_EQ(Tabs.TabCount(), 4);
}

TEST_F(CilasPageTest, AddingACopyKeepsTheTabOnShow) {
  ShowPage();
  PickTab(1);
  Page->ActionAppendiCILASSOGGETTIExecute();
  EXPECT_EQ(Tabs.CurrentTab(), 1);
  EXPECT_EQ(Tabs.Captions().last(), QStringLiteral("Altri soggetti coinvolti (Mod. 2)"));
  EXPECT_EQ(Copies().size(), 2u);
  // Equal row counts show that the new copy has the whole form and not just a first row.
  EXPECT_EQ(Copies().at(2), Copies().at(1));
}

TEST_F(CilasPageTest, RefillingAsksAndRebuilds) {
  SetDati({{"TIPOLOGIA", int32_t(1)}, {"COMUNE", std::string("Como")}});
  ShowPage();
  Page->ActionAppendiCILASSOGGETTIExecute();
  PickTab(2);
  Grid.SetValue(RowOf(QStringLiteral("TESTO_1")), QStringLiteral("A MANO"));
  // An explicit save, so that the checks after the refusal can read "A MANO" from the table.
  Page->SalvaCILAS();
  const QString question = QStringLiteral(
      "Sovrascrivere i dati attualmente inseriti nel modello CILA Superbonus con i dati presenti della pratica?");
  Services.QueueAnswer(ModalResult::No);
  Page->ActionAggiornaDatiCILASExecute();
  EXPECT_EQ(Services.DialogTexts(), QStringList{question});
  EXPECT_EQ(Tabs.TabCount(), 3);
  EXPECT_EQ(Answer("TESTO_1", 2), "A MANO");

  // The town changes after the refusal, so "Varese" can only come from the confirmed refill.
  SetDati({{"COMUNE", std::string("Varese")}});
  Services.QueueAnswer(ModalResult::Yes);
  Page->ActionAggiornaDatiCILASExecute();
  // The copy added by hand is dropped with its answers, as this dossier has nobody to put in a
  // second one. Tab 2 was on show and no longer exists, so the page returns to the main form.
  EXPECT_EQ(Tabs.TabCount(), 2);
  EXPECT_EQ(Tabs.CurrentTab(), 0);
  EXPECT_EQ(Doc->cCILASTableName, QStringLiteral("CILASMODELLO"));
  EXPECT_EQ(Shown(QStringLiteral("TESTO_1")), QStringLiteral("Varese"));
  EXPECT_EQ(Copies().size(), 1u);
}

TEST_F(CilasPageTest, TheContextMenuTellsWhatIsMissing) {
  ShowPage();
  // There are no subjects and the chart is empty, so each command must end in its own message and
  // not in an empty picker.
  Page->MenuItemPROGARCHClick(QStringLiteral("MenuItemPRELEVATITOLARE"));
  PickTab(1);
  Page->MenuItemPROGARCHClick(QStringLiteral("MenuItemPROGSTRU"));
  Page->MenuItemPROGARCHClick(QStringLiteral("MenuItemALTRITECNICI"));
  Page->MenuItemPROGARCHClick(QStringLiteral("MenuItemIMPRESA"));
  // The texts are joined to check their number, wording and order in one comparison.
  EXPECT_EQ(Services.DialogTexts().join(u'|').toStdString(),
            "Nessun soggetto beneficiario presente.|Progettista strutturale non presente nell'organigramma.|"
            "Nessun tecnico presente nell'organigramma.|Nessuna impresa presente nell'organigramma.");
}

TEST_F(CilasPageTest, ContextMenuValuesReachTheGridAndTheTableOnlyAtSave) {
  // The keys are kept because each picker line ends with "~" and the row's key.
  const int64_t geo = AddMember("GEOLOGO", "Blu Carla", {{"TELEFONO", std::string("031 552211")}});
  const int64_t termo = AddMember("TERMOTECNICO", "Rosa Enzo",
                                  {{"ALBO", std::string("Collegio dei Geometri di Como")}, {"PDIRES", std::string("EE")}});
  AddMember("IMPRESA", "Edile Sud");
  ShowPage();
  PickTab(1);
  // Phones: a landline clears the mobile.
  Grid.SetValue(RowOf(QStringLiteral("TESTO_156")), QStringLiteral("333"));
  // The index counts the lines without the title, so 1 is Rosa Enzo.
  PickAnswer = 1;
  Page->MenuItemPROGARCHClick(QStringLiteral("MenuItemALTRITECNICI"));
  // The company is in the chart too but must not be offered among the technicians.
  EXPECT_EQ(Picked, (QStringList{"Selezione tecnico", QStringLiteral("Blu Carla (GEOLOGO) ~ %1").arg(geo),
                                 QStringLiteral("Rosa Enzo (TERMOTECNICO) ~ %1").arg(termo)}));
  EXPECT_EQ(Shown(QStringLiteral("TESTO_121")), QStringLiteral("Rosa Enzo"));
  EXPECT_EQ(Shown(QStringLiteral("TESTO_120")), QStringLiteral("TERMOTECNICO"));
  // ALBO "Collegio dei Geometri di Como" is split into the register and its place, and "dei" must
  // not be taken for the dividing "di".
  EXPECT_EQ(Shown(QStringLiteral("TESTO_139")), QStringLiteral("Collegio dei Geometri"));
  EXPECT_EQ(Shown(QStringLiteral("TESTO_140")), QStringLiteral("Como"));
  EXPECT_EQ(Shown(QStringLiteral("TESTO_129")), QString()) << "a residence abroad clears the country";
  EXPECT_EQ(Shown(QStringLiteral("TESTO_156")), QStringLiteral("333")) << "no telephone: both kept";
  // Shown already gives the new name while the table still holds Null: the command writes to the
  // grid alone.
  EXPECT_EQ(Answer("TESTO_121", 1), "-");

  // Picking the first line replaces the values of the earlier choice, including the country it had
  // cleared.
  PickAnswer = 0;
  Page->MenuItemPROGARCHClick(QStringLiteral("MenuItemALTRITECNICI"));
  EXPECT_EQ(Shown(QStringLiteral("TESTO_155")), QStringLiteral("031 552211"));
  EXPECT_EQ(Shown(QStringLiteral("TESTO_156")), QString());
  EXPECT_EQ(Shown(QStringLiteral("TESTO_129")), QStringLiteral("ITALIA")) << "no province: Italy in the menu's rule";
  // One company: no picker.
  Picked.clear();
  Page->MenuItemPROGARCHClick(QStringLiteral("MenuItemIMPRESA"));
  EXPECT_TRUE(Picked.isEmpty());
  EXPECT_EQ(Shown(QStringLiteral("TESTO_159")), QStringLiteral("Edile Sud"));
  // Cancelled picker: nothing.
  PickAnswer = -1;
  // A marker typed over the technician's name; a cancelled choice may neither replace nor clear
  // it.
  Grid.SetValue(RowOf(QStringLiteral("TESTO_121")), QStringLiteral("TENUTO"));
  Page->MenuItemPROGARCHClick(QStringLiteral("MenuItemALTRITECNICI"));
  EXPECT_EQ(Shown(QStringLiteral("TESTO_121")), QStringLiteral("TENUTO"));
  // This save is what brings the values of the menu commands into the table, the company's as well
  // as the marker.
  Page->SalvaCILAS();
  EXPECT_EQ(Answer("TESTO_121", 1), "TENUTO");
  EXPECT_EQ(Answer("TESTO_159", 1), "Edile Sud");
}

TEST_F(CilasPageTest, TheHolderGoesToTheMainFormOrToTheCopy) {
  SetDati({{"TIPOLOGIA", int32_t(3)}});
  const int64_t bruni = AddSubject({{"COGNOME-RAGSOC", std::string("Bruni")}, {"NOME", std::string("Ada")},
              {"NATURA", std::string("PERSONA FISICA")}, {"LDINAS", std::string("Lecco")},
              {"PDINAS", std::string("LC")}});
  const int64_t firm = AddSubject({{"COGNOME-RAGSOC", std::string("Zeta S.p.A.")},
                                   {"NATURA", std::string("PERSONA GIURIDICA")}, {"CODFIS", std::string("0099")}});
  // This showing fills the form by itself, with Bruni as holder and Zeta in the copy. The picks
  // below are the other way round, so the expected values cannot be left over from the fill.
  ShowPage();
  PickAnswer = 1;
  Page->MenuItemPROGARCHClick(QStringLiteral("MenuItemPRELEVATITOLARE"));
  // mid takes the title and the two lines, sorted by name as the fill sorts its subjects.
  EXPECT_EQ(Picked.mid(0, 3), (QStringList{"Selezione soggetto", QStringLiteral("Bruni Ada ~ %1").arg(bruni),
                                           QStringLiteral("Zeta S.p.A. ~ %1").arg(firm)}));
  EXPECT_EQ(Shown(QStringLiteral("TESTO_6")), QStringLiteral("Zeta S.p.A."));
  EXPECT_EQ(Shown(QStringLiteral("TESTO_11")), QString()) << "no birth date: cleared in the menu's rule";
  PickTab(1);
  PickAnswer = 0;
  Page->MenuItemPROGARCHClick(QStringLiteral("MenuItemPRELEVATITOLARE"));
  // Bruni is a natural person, yet the box is CHECK_195, because TIPOLOGIA is 3.
  EXPECT_EQ(Shown(QStringLiteral("CHECK_195")), QStringLiteral("10"));
  EXPECT_EQ(Shown(QStringLiteral("TESTO_1")), QStringLiteral("Bruni Ada"));
  EXPECT_EQ(Shown(QStringLiteral("TESTO_8")), QStringLiteral("ITALIA  "));
  // The administrator belongs to the main form only.
  AddMember("AMMINISTRATORE DI CONDOMINIO", "Gallo Pia");
  Page->MenuItemPROGARCHClick(QStringLiteral("MenuItemAMMINISTRATORE"));
  // The same field name means something else in the annex form: here TESTO_6 has Bruni's LDINAS,
  // and its staying "Lecco" shows that the command left the copy alone.
  EXPECT_EQ(Shown(QStringLiteral("TESTO_6")), QStringLiteral("Lecco"));
  PickTab(0);
  Page->MenuItemPROGARCHClick(QStringLiteral("MenuItemAMMINISTRATORE"));
  EXPECT_EQ(Shown(QStringLiteral("TESTO_6")), QStringLiteral("Gallo Pia"));
  EXPECT_EQ(Shown(QStringLiteral("TESTO_20")), QString()) << "no role in the menu's holder";
}

// The values of the day's CILAS document (the clock's day).
QStringList PrintedValues(const std::string& Folder, const QDateTime& Now) {
  QStringList out;
  const QString file = QString::fromStdString(Folder) + Now.toString(QStringLiteral("/yyyy.MM.dd")) +
                       QStringLiteral(".CILA Superbonus.PDF");
  for (const CilasPdfField& f : ReadCilasFields(file)) out << f.Value;
  return out;
}

TEST_F(CilasPageTest, PrintingSavesTheAnswerTypedInTheGridFirst) {
  // The document's name holds the date, so the clock is fixed to make the file the same on each
  // run.
  Services.SetNow(QDateTime(QDate(2023, 11, 7), QTime(12, 0)));
  ShowPage();
  Grid.SetValue(RowOf(QStringLiteral("TESTO_2")), QStringLiteral("PE/2023/118"));
  // There is no SalvaCILAS before this: the print itself has to save the typed text, which must
  // then be both in the table and in the document.
  Page->ActionStampaCILASExecute();
  EXPECT_EQ(Answer("TESTO_2"), "PE/2023/118");
  EXPECT_TRUE(PrintedValues(Dossier(), Services.Now()).contains(QStringLiteral("PE/2023/118")));
}

TEST_F(CilasPageTest, ADossierWithoutAnswersIsFilledBeforePrinting) {
  Services.SetNow(QDateTime(QDate(2023, 11, 7), QTime(12, 0)));
  SetDati({{"TIPOLOGIA", int32_t(2)}});
  AddSubject({{"COGNOME-RAGSOC", std::string("Rossi")}, {"NOME", std::string("Mario")},
              {"NATURA", std::string("PERSONA FISICA")}});
  // ShowPage is left out on purpose, so nothing has filled the tables before the print; this check
  // makes sure of it.
  ASSERT_FALSE(CilasAnswersExist(Dossier()));
  Page->ActionStampaCILASExecute();
  EXPECT_TRUE(CilasAnswersExist(Dossier()));
  // The fill made for printing also builds the tabs, the main form's and that of copy 1.
  EXPECT_EQ(Tabs.TabCount(), 2);
  const QStringList values = PrintedValues(Dossier(), Services.Now());
  EXPECT_TRUE(values.contains(QStringLiteral("Rossi Mario"))) << values.join(QLatin1Char('|')).toStdString();
}

}  // namespace
}  // namespace arv::interventions
