// The model editors' logic on engine tables, without widgets.
#include "app/shell/model_editor_logic.h"

#include <gtest/gtest.h>

#include "engine/storage/engine_error.h"
#include "model_editor_fixture.h"

namespace arv {
namespace {

using C = ModelEditorLogic::Command;
using Rows = std::map<int64_t, std::string>;

// Grid row names are one of these prefixes followed by the row's IDUNICO. Categories and entries
// share one numbering, so row 2 is an entry and there is no Category(2).
const QString kEntry = QStringLiteral("cxVerticalGridCHECKLISTEditorRow");
const QString kCategory = QStringLiteral("cxVerticalGridCHECKLISTCategoryRow");

// The tests run the check list logic against a real table and a bare grid model. Answers to its
// input dialogs are queued in dialogs, and those to its confirmations in services.
class ChecklistEditor : public ModelEditorTest {
 protected:
  // The logic comes back on the heap so that a test can end its life in an inner block and then
  // look at the files. It works on the fixture's grid, so a second Open in the same test fills
  // that same grid again. An engine error from Open passes through to the test.
  std::unique_ptr<ChecklistModelEditorLogic> Open(const QString& Path, bool Developer = false) {
    auto logic = std::make_unique<ChecklistModelEditorLogic>(services, dialogs, grid, Path, Developer);
    logic->Open();
    return logic;
  }
  QString Entry(int Id) { return kEntry + QString::number(Id); }
  QString Category(int Id) { return kCategory + QString::number(Id); }
  PropertyGridModel grid;
};

TEST_F(ChecklistEditor, RowsFollowTheTableAsATree) {
  auto logic = Open(Checklist());
  EXPECT_EQ(logic->Caption(), QStringLiteral("Modifica check list [PROVA]"));
  EXPECT_FALSE(logic->ReadOnly());
  // RowNames goes depth first: each category is followed by its own rows before the next category.
  // Category 6 lies inside category 5 and comes before its entries 7, 8 and 9.
  EXPECT_EQ(grid.RowNames(), (QStringList{Category(1), Entry(2), Entry(3), Entry(4), Category(5), Category(6), Entry(7),
                                          Entry(8), Entry(9)}));
  EXPECT_EQ(grid.ParentName(Entry(7)), Category(6));
  // Numbers are shown with two decimals and a decimal comma.
  EXPECT_EQ(grid.DisplayText(Entry(3)), QStringLiteral("2,00"));
}

TEST_F(ChecklistEditor, SystemModelsAreReadOnlyOutsideDeveloperMode) {
  // Two names are reserved for system models. They lock the editor unless the developer flag is
  // set, while any other name, here BONUSFACCIATE, stays editable without it.
  const struct {
    const char* Name;
    bool Developer;
    const char* Caption;
  } cases[] = {{"ECOBONUS", false, "Modifica check list [ECOBONUS - SOLO LETTURA]"},
               {"SISMABONUS", false, "Modifica check list [SISMABONUS - SOLO LETTURA]"},
               {"ECOBONUS", true, "Modifica check list [ECOBONUS]"},
               {"BONUSFACCIATE", false, "Modifica check list [BONUSFACCIATE]"}};
  for (const auto& c : cases) {
    const QString name = QString::fromLatin1(c.Name);
    const QString path = Checklist(name);
    const QByteArray before = Files(name);
    {
      auto logic = Open(path, c.Developer);
      EXPECT_EQ(logic->Caption(), QString::fromUtf8(c.Caption));
      // Worked out from the case instead of being stored in it: ECOBONUS without the flag gives
      // true, ECOBONUS with the flag false, BONUSFACCIATE false.
      const bool readOnly = !c.Developer && name != u"BONUSFACCIATE";
      EXPECT_EQ(logic->ReadOnly(), readOnly);
      EXPECT_EQ(logic->PopupMenu(), !readOnly);
      // A read-only model makes the grid itself refuse the value, so setData returns false before
      // anything could be kept for closing.
      EXPECT_EQ(grid.setData(grid.IndexOf(Entry(4), 1), QStringLiteral("scritto"), Qt::EditRole), !readOnly);
      logic->FocusChanged(Entry(4));
      // The recorded questions are shared by all cases, so earlier ones are dropped before this
      // case's Rename is judged.
      dialogs.Asked.clear();
      // An answer is queued only when a question is due; a read-only Rename must return without
      // asking, and an answer left over would reach the next case.
      if (!readOnly) dialogs.Queue({true, QStringLiteral("Rinominata")});
      logic->Rename();
      EXPECT_EQ(dialogs.Asked.isEmpty(), readOnly);
      logic->Close();
    }
    if (!c.Developer && name != u"BONUSFACCIATE") {
      // Compared after the logic is gone, so neither Close nor the destructor may have touched a
      // byte of a read-only table.
      EXPECT_EQ(Files(name), before) << c.Name;
    } else {
      // The answer and the new label both reach row 4 by way of Close, which writes what the grid
      // gathered.
      EXPECT_EQ(Column(name, "RISPOSTA")[4], "scritto") << c.Name;
      EXPECT_EQ(Column(name, "ETICHETTA")[4], "Rinominata") << c.Name;
    }
  }
}

TEST_F(ChecklistEditor, ViewingReadOnlyWinsOverTheName) {
  const QString path = Checklist(QStringLiteral("BONUSFACCIATE"));
  // The last argument asks for viewing only. BONUSFACCIATE is editable by its name, as the cases
  // above show, so the lock can only come from this argument.
  ChecklistModelEditorLogic logic(services, dialogs, grid, path, false, true);
  logic.Open();
  EXPECT_EQ(logic.Caption(), QStringLiteral("Modifica check list [BONUSFACCIATE - SOLO LETTURA]"));
  EXPECT_TRUE(logic.ReadOnly());
}

TEST_F(ChecklistEditor, InsertingAnEntryTakesTheFocusedPlaceAndKeepsIt) {
  const QString path = Checklist();
  {
    auto logic = Open(path);
    logic->FocusChanged(Entry(3));  // the second entry of category 1
    // The queued answer is accepted, label, kind; the kind "M" ends up in TIPOCAMPO.
    dialogs.Queue({true, QStringLiteral("Nuova"), QStringLiteral("M")});
    logic->AppendItem(C::Inserisci);
    // The new row gets the next free IDUNICO, 10 after the nine rows of the table, and stands
    // before the focused entry 3.
    EXPECT_EQ(grid.ChildNames(Category(1)), (QStringList{Entry(2), Entry(10), Entry(3), Entry(4)}));
    EXPECT_EQ(logic->FocusedRow(), Entry(10));
    logic->Close();
  }
  // Inserting takes over the focused row's ORDINE and pushes everything from there on by one.
  // Entry 3 had 3, so row 10 gets 3, entry 3 becomes 4, and so on to row 9, which becomes 10. Rows
  // 1 and 2 lie before the place and keep their numbers.
  EXPECT_EQ(Column("PROVA", "ORDINE"),
            (Rows{{1, "1"}, {2, "2"}, {3, "4"}, {4, "5"}, {5, "6"}, {6, "7"}, {7, "8"}, {8, "9"}, {9, "10"}, {10, "3"}}));
  EXPECT_EQ(Column("PROVA", "PADRE")[10], "1");
  EXPECT_EQ(Column("PROVA", "TIPOCAMPO")[10], "M");
  // Reopening rebuilds the grid from the table alone, which proves that the order was stored and
  // not just shown.
  auto reopened = Open(path);
  EXPECT_EQ(grid.ChildNames(Category(1)), (QStringList{Entry(2), Entry(10), Entry(3), Entry(4)}));
}

TEST_F(ChecklistEditor, AppendedRowsFindTheirParents) {
  const QString path = Checklist();
  auto logic = Open(path);
  // The cases run on one table and build on each other. Appendi puts a row beside the focused
  // subcategory, so category 6 gives parent 5, while Sotto puts it inside and gives parent 6. From
  // entry 7 both lead to its category, 6. Without a focused row an entry has no place to go, but a
  // category becomes a top-level one with parent 0.
  const struct {
    const char* Focus;
    bool Category;
    C Which;
    const char* Kind;
    int64_t Parent;  // -1: nothing appended
  } cases[] = {
      {"cxVerticalGridCHECKLISTCategoryRow1", false, C::Appendi, "N", 1},  // top-level category: inside it
      {"cxVerticalGridCHECKLISTCategoryRow6", false, C::Appendi, "N", 5},  // subcategory: beside it
      {"cxVerticalGridCHECKLISTEditorRow7", false, C::Appendi, "3", 6},
      {"cxVerticalGridCHECKLISTCategoryRow6", false, C::Sotto, "C", 6},
      {"cxVerticalGridCHECKLISTEditorRow7", false, C::Sotto, "C", 6},
      {"", false, C::Appendi, "M", -1},
      {"cxVerticalGridCHECKLISTCategoryRow6", true, C::Appendi, "", 5},
      {"cxVerticalGridCHECKLISTCategoryRow6", true, C::Sotto, "", 6},
      {"cxVerticalGridCHECKLISTEditorRow7", true, C::Sotto, "", 6},
      {"", true, C::Appendi, "", 0},
  };
  // The IDUNICO expected for the next appended row. The table starts with rows 1 to 9, and each
  // case that appends takes exactly one number.
  int64_t next = 10;
  for (const auto& c : cases) {
    logic->FocusChanged(QString::fromLatin1(c.Focus));
    dialogs.Queue({true, QStringLiteral("Riga"), QString::fromLatin1(c.Kind)});
    if (c.Category)
      logic->AppendCategory(c.Which);
    else
      logic->AppendItem(c.Which);
    const Rows padre = Column("PROVA", "PADRE");
    if (c.Parent < 0) {
      EXPECT_EQ(padre.count(next), 0u) << c.Focus;
      // The case added no row, so next stays as it is and the following case must get this very
      // number.
      continue;
    }
    // Checked before at(), which would throw on a missing key and end the test without naming the
    // case.
    ASSERT_EQ(padre.count(next), 1u) << c.Focus;
    EXPECT_EQ(padre.at(next), std::to_string(c.Parent)) << c.Focus;
    const QString name = (c.Category ? Category(int(next)) : Entry(int(next)));
    EXPECT_TRUE(grid.HasRow(name));
    // Appended rows come last: ORDINE is their IDUNICO.
    EXPECT_EQ(Column("PROVA", "ORDINE").at(next), std::to_string(next));
    // Kind "3" is a TIPO, not a TIPOCAMPO: it makes a question, and the new row gets the captions
    // SI and NO without any being given.
    if (QLatin1String(c.Kind) == u"3") {
      EXPECT_EQ(Column("PROVA", "TIPO").at(next), "3");
      EXPECT_EQ(grid.Editor(name).CheckCaptions, (QStringList{"SI", "NO"}));
    }
    ++next;
  }
  // Cancelled: nothing.
  dialogs.Queue({false});
  // With the dialog cancelled the row count stays at next - 1, since the numbers run from 1
  // without a gap.
  logic->AppendCategory(C::Appendi);
  EXPECT_EQ(Column("PROVA", "PADRE").size(), size_t(next - 1));
}

TEST_F(ChecklistEditor, DeletingACategoryAsksAndTakesItsTree) {
  auto logic = Open(Checklist());
  logic->FocusChanged(Category(5));
  // The first answer is No, so all nine rows must survive; the same command is then repeated with
  // Yes.
  services.QueueAnswer(ModalResult::No);
  logic->Delete();
  EXPECT_EQ(Column("PROVA", "TIPO").size(), 9u);
  EXPECT_EQ(services.Dialogs().back().Text, QStringLiteral("Eliminare la categoria selezionata?"));
  // No is the default button, so that pressing Return by habit does not delete a whole tree.
  EXPECT_EQ(services.Dialogs().back().DefaultButton, MsgDlgBtn::No);
  services.QueueAnswer(ModalResult::Yes);
  logic->Delete();
  Rows left = Column("PROVA", "TIPO");
  // Category 5 takes subcategory 6 and the entries 7, 8 and 9 with it: five of nine rows go and
  // four remain.
  EXPECT_EQ(left.size(), 4u);
  for (int id : {5, 6, 7, 8, 9}) EXPECT_EQ(left.count(id), 0u) << id;
  EXPECT_EQ(grid.RowNames(), (QStringList{Category(1), Entry(2), Entry(3), Entry(4)}));
  // An entry goes alone and is asked about with its own wording; the table drops from four rows to
  // three.
  logic->FocusChanged(Entry(4));
  services.QueueAnswer(ModalResult::Yes);
  logic->Delete();
  EXPECT_EQ(services.Dialogs().back().Text, QStringLiteral("Eliminare la voce selezionata?"));
  EXPECT_EQ(Column("PROVA", "TIPO").size(), 3u);
}

TEST_F(ChecklistEditor, MovingSwapsOrderWithinTheCategoryOnly) {
  auto logic = Open(Checklist());
  logic->FocusChanged(Entry(2));  // the category's first entry
  // The row above entry 2 by ORDINE is its own category, with 1. Moving up must not swap with it,
  // or the entry would come before its parent.
  logic->Move(true);
  EXPECT_EQ(Column("PROVA", "ORDINE")[2], "2");
  EXPECT_EQ(Column("PROVA", "ORDINE")[1], "1");
  // Moving down exchanges the ORDINE of two neighbours: entry 2 goes from 2 to 3 and entry 3 from
  // 3 to 2. No other row is renumbered.
  logic->Move(false);
  EXPECT_EQ(Column("PROVA", "ORDINE")[2], "3");
  EXPECT_EQ(Column("PROVA", "ORDINE")[3], "2");
  EXPECT_EQ(grid.ChildNames(Category(1)), (QStringList{Entry(3), Entry(2), Entry(4)}));
  // The last entry of a category does not move into the next one.
  logic->FocusChanged(Entry(4));
  // The next ORDINE, 5, belongs to category 5, which is no sibling of entry 4, so there is nothing
  // to swap with.
  logic->Move(false);
  EXPECT_EQ(Column("PROVA", "ORDINE")[4], "4");
}

TEST_F(ChecklistEditor, FormulasFollowTheirEntriesAtOnce) {
  auto logic = Open(Formulas());
  // Entry 32 holds the formula. The ids 3 and 31 are chosen because one begins with the other:
  // replacing "ID3" as plain text would also hit "ID31", and with 2 in entry 3 it would read 21
  // instead of the value of entry 31.
  EXPECT_EQ(grid.RowNames(), (QStringList{Category(1), Entry(3), Entry(31), Entry(32)}));
  // ID3*ID31 over 2 and 4: the reference to 3 leaves 31 whole.
  ASSERT_TRUE(grid.setData(grid.IndexOf(Entry(31), 1), 4.0, Qt::EditRole));
  EXPECT_EQ(grid.Value(Entry(32)).toDouble(), 8);
  EXPECT_EQ(grid.DisplayText(Entry(32)), QStringLiteral("8,00"));
  ASSERT_TRUE(grid.setData(grid.IndexOf(Entry(3), 1), 5.0, Qt::EditRole));
  // Either operand sets the computation off: 5 * 4 gives 20 as soon as entry 3 changes.
  EXPECT_EQ(grid.Value(Entry(32)).toDouble(), 20);
  // A cleared entry counts 0.
  grid.SetValue(Entry(31), QVariant());
  ASSERT_TRUE(grid.setData(grid.IndexOf(Entry(3), 1), 6.0, Qt::EditRole));
  // Entry 3 is now 6 and entry 31 is blank, so the product is 6 * 0. The blank neither stops the
  // computation nor leaves the old 20 standing.
  EXPECT_EQ(grid.Value(Entry(32)).toDouble(), 0);
  ASSERT_TRUE(grid.setData(grid.IndexOf(Entry(31), 1), 1.5, Qt::EditRole));
  // 6 * 1.5 is 9: the entry counts again once it has a value.
  EXPECT_EQ(grid.Value(Entry(32)).toDouble(), 9);
  // The formula entry itself is computed only.
  EXPECT_FALSE(grid.setData(grid.IndexOf(Entry(32), 1), 1.0, Qt::EditRole));
  // Nothing reached the table yet; closing writes the computed value.
  EXPECT_EQ(Column("FORMULE", "RISPOSTA")[32], "<null>");
  logic->Close();
  EXPECT_EQ(Column("FORMULE", "RISPOSTA")[32], "9");
  // Stored numbers use the decimal comma and only the decimals they need: "1,5" and "9", where the
  // grid would show two decimals.
  EXPECT_EQ(Column("FORMULE", "RISPOSTA")[31], "1,5");
}

TEST_F(ChecklistEditor, LabelsAndAnswersAreWrittenAtClosing) {
  auto logic = Open(Checklist());
  logic->FocusChanged(Entry(4));  // no answer
  dialogs.Queue({true, QStringLiteral("Note del tecnico")});
  logic->Rename();
  // Asked records the command together with the label the dialog offers, here the current one,
  // "Note".
  EXPECT_EQ(dialogs.Asked.back(), QStringLiteral("rinomina Note"));
  logic->FocusChanged(Category(6));
  dialogs.Queue({true, QStringLiteral("Dettagli")});
  logic->Rename();
  // Typed in lower case on purpose: the stored answer must come out in capitals.
  ASSERT_TRUE(grid.setData(grid.IndexOf(Entry(7), 1), QStringLiteral("rssmra80a01h501u"), Qt::EditRole));
  logic->FocusChanged(Entry(2));
  // The value "11" means that the second box was ticked while the first still was. The entry held
  // "10", so the second is the new one and "01" remains.
  ASSERT_TRUE(grid.setData(grid.IndexOf(Entry(2), 1), QStringLiteral("11"), Qt::EditRole));
  // Labels, answers and box states are all still the old ones in the table; edits stay in memory
  // until Close.
  EXPECT_EQ(Column("PROVA", "ETICHETTA")[4], "Note");
  EXPECT_EQ(Column("PROVA", "RISPOSTA")[7], "<null>");
  EXPECT_EQ(Column("PROVA", "RISPOSTACHECK")[2], "10");
  logic->Close();
  const Rows labels = Column("PROVA", "ETICHETTA");
  EXPECT_EQ(labels.at(4), "Note del tecnico");
  EXPECT_EQ(labels.at(6), "Dettagli");
  // Renaming entry 4 writes its label only. Its answer was never filled in and must stay null
  // instead of turning into an empty text.
  EXPECT_EQ(Column("PROVA", "RISPOSTA")[4], "<null>");
  EXPECT_EQ(Column("PROVA", "RISPOSTA")[7], "RSSMRA80A01H501U");
  EXPECT_EQ(Column("PROVA", "RISPOSTACHECK")[2], "01");
}

// Which box was just ticked is told by comparing with the previous state, so that state must be
// loaded with the row. From the stored "10", "11" adds the second box and gives "01"; from "01"
// the same "11" adds the first and gives "10". With no box ticked, "00" is kept, so a question can
// be unanswered again.
TEST_F(ChecklistEditor, CheckEntriesStartFromTheirOwnStates) {
  auto logic = Open(Checklist());
  logic->FocusChanged(Entry(2));  // RISPOSTACHECK "10"
  ASSERT_TRUE(grid.setData(grid.IndexOf(Entry(2), 1), QStringLiteral("11"), Qt::EditRole));
  EXPECT_EQ(grid.Value(Entry(2)).toString(), QStringLiteral("01"));
  ASSERT_TRUE(grid.setData(grid.IndexOf(Entry(2), 1), QStringLiteral("11"), Qt::EditRole));
  EXPECT_EQ(grid.Value(Entry(2)).toString(), QStringLiteral("10"));
  ASSERT_TRUE(grid.setData(grid.IndexOf(Entry(2), 1), QStringLiteral("00"), Qt::EditRole));
  EXPECT_EQ(grid.Value(Entry(2)).toString(), QStringLiteral("00"));
}

TEST_F(ChecklistEditor, DuplicatingCopiesTheEntryLast) {
  auto logic = Open(Checklist());
  // Only entries can be duplicated; with a category focused the menu item is hidden.
  logic->FocusChanged(Category(1));
  EXPECT_FALSE(logic->DuplicateVisible());
  logic->FocusChanged(Entry(3));
  ASSERT_TRUE(logic->DuplicateVisible());
  logic->Duplicate();
  EXPECT_EQ(Column("PROVA", "ETICHETTA")[10], "Superficie");
  // The copy is appended, not inserted: it takes IDUNICO 10 and an ORDINE of 10, so it stands last
  // in its category and no other row is renumbered.
  EXPECT_EQ(Column("PROVA", "ORDINE")[10], "10");
  EXPECT_EQ(grid.ChildNames(Category(1)).back(), Entry(10));
  // The focus moves to the copy, so that a following command acts on it and not on the original.
  EXPECT_EQ(logic->FocusedRow(), Entry(10));
}

TEST_F(ChecklistEditor, AModelThatCannotBeOpenedRaisesTheEnginesError) {
  ChecklistModelEditorLogic logic(services, dialogs, grid, dir.filePath(QStringLiteral("MANCA.DAT")), false);
  // Caught by hand because the error code is checked as well, which EXPECT_THROW alone does not
  // do.
  try {
    logic.Open();
    FAIL() << "opened";
  } catch (const corvane::ECorvaneEngineError& e) {
    EXPECT_EQ(e.ErrorCode, 11010);
  }
  // The failed opening must not leave half-built rows in the grid.
  EXPECT_TRUE(grid.RowNames().isEmpty());
}

// ---- CILAS

const QString kSection = QStringLiteral("cxVerticalGridCILASCategoryRow");
// The CILAS grid follows the same scheme as the check list, a prefix and then the IDUNICO, with
// prefixes of its own.
const QString kField = QStringLiteral("cxVerticalGridCILASEditorRow");

// The same editing commands on tables that have other columns and may hold several copies of the
// model, told apart by IDMODELLO.
class CilasEditor : public ModelEditorTest {
 protected:
  PropertyGridModel grid;
};

TEST_F(CilasEditor, ShowsModelOnesTreeInTreeOrder) {
  // Model 1: section 1 (field 3, question 4 with field 5), section 2; model 2: section 6.
  const QString path = Cilas(QStringLiteral("MODELLO"), true,
                             "IDUNICO,IDMODELLO,PADRE,ORDINE,TIPO,DESCRIZIONE,NOMECAMPO,TIPOCAMPO,DIMMAX\n"
                             "1,1,0,1,1,Titolare,,,0\n"
                             "2,1,0,2,1,Immobile,,,0\n"
                             "3,1,1,3,2,Nome,TESTO_1,C,20\n"
                             "4,1,1,4,3,Condominio,CHECK_1,,0\n"
                             "5,1,4,5,2,Unità,TESTO_2,N,0\n"
                             "6,2,0,6,1,Altra copia,,,0\n");
  CilasModelEditorLogic logic(services, dialogs, grid, path);
  logic.Open();
  EXPECT_EQ(logic.Caption(), QStringLiteral("Modifica CILA Superbonus [MODELLO]"));
  EXPECT_FALSE(logic.ReadOnly());
  // Row 6 belongs to copy 2 and is left out. Question 4 has field 5 as a child, so an entry can be
  // a parent here, not just a section.
  EXPECT_EQ(grid.RowNames(), (QStringList{kSection + "1", kField + "3", kField + "4", kField + "5", kSection + "2"}));
  EXPECT_EQ(grid.ParentName(kField + "5"), kField + "4");
  // New rows join the focused row's copy, so that they show again.
  logic.FocusChanged(kField + "3");
  dialogs.Queue({true, QStringLiteral("Nascita"), QStringLiteral("D")});
  logic.AppendItem(C::Appendi);
  // The new row gets IDUNICO 7 and takes IDMODELLO 1 from the focused field 3. With any other copy
  // number it would be missing the next time the model is opened.
  EXPECT_EQ(Column(QStringLiteral("MODELLO"), "IDMODELLO")[7], "1");
  EXPECT_EQ(Column(QStringLiteral("MODELLO"), "DESCRIZIONE")[7], "Nascita");
  // Starting from no answer, "10" ticks the first box and "11" adds the second, which leaves "01",
  // as in the check list.
  ASSERT_TRUE(grid.setData(grid.IndexOf(kField + "4", 1), QStringLiteral("10"), Qt::EditRole));
  ASSERT_TRUE(grid.setData(grid.IndexOf(kField + "4", 1), QStringLiteral("11"), Qt::EditRole));
  EXPECT_EQ(grid.Value(kField + "4").toString(), QStringLiteral("01"));
  // The last top-level section of copy 1 stays before copy 2's.
  logic.FocusChanged(kSection + "2");
  // By ORDINE the next top-level row is section 6, but that one is in copy 2. Both must keep their
  // numbers, 2 and 6.
  logic.Move(false);
  EXPECT_EQ(Column(QStringLiteral("MODELLO"), "ORDINE")[2], "2");
  EXPECT_EQ(Column(QStringLiteral("MODELLO"), "ORDINE")[6], "6");
  // Upwards there is a sibling in the same copy, so sections 1 and 2 exchange their ORDINE and
  // section 2 comes first.
  logic.Move(true);
  EXPECT_EQ(Column(QStringLiteral("MODELLO"), "ORDINE")[2], "1");
  EXPECT_EQ(Column(QStringLiteral("MODELLO"), "ORDINE")[1], "2");
  EXPECT_EQ(grid.RowNames().front(), kSection + "2");
  logic.Close();
  // This table keeps the box states in RISPOSTA itself, where the check list has the separate
  // column RISPOSTACHECK.
  EXPECT_EQ(Column(QStringLiteral("MODELLO"), "RISPOSTA")[4], "01");
}

// This table has no IDMODELLO column, so there is no copy to filter by and every row with PADRE 0
// starts a tree.
TEST_F(CilasEditor, WithoutCopiesTheTopLevelRowsAreShown) {
  const QString path = Cilas(QStringLiteral("SOGGETTI"), false,
                             "IDUNICO,PADRE,ORDINE,TIPO,DESCRIZIONE,NOMECAMPO,TIPOCAMPO,DIMMAX\n"
                             "1,0,1,1,Progettista,,,0\n"
                             "2,1,2,2,Nome,TESTO_1,C,20\n"
                             "3,0,3,1,Impresa,,,0\n"
                             "4,3,4,2,Sede,TESTO_2,M,0\n");
  CilasModelEditorLogic logic(services, dialogs, grid, path);
  logic.Open();
  EXPECT_EQ(logic.Caption(), QStringLiteral("Modifica CILA Superbonus [SOGGETTI]"));
  EXPECT_EQ(grid.RowNames(), (QStringList{kSection + "1", kField + "2", kSection + "3", kField + "4"}));
  logic.FocusChanged(kSection + "1");
  // The next sibling of section 1 is section 3, past field 2 that lies between them. The sections
  // exchange 1 and 3, and the fields stay with their parents.
  logic.Move(false);
  EXPECT_EQ(Column(QStringLiteral("SOGGETTI"), "ORDINE")[1], "3");
  EXPECT_EQ(Column(QStringLiteral("SOGGETTI"), "ORDINE")[3], "1");
  // The index counts siblings: section 1 is second among the top-level rows, although field 4 also
  // comes before it in the flat list.
  EXPECT_EQ(grid.RowIndex(kSection + "1"), 1);
}

}  // namespace
}  // namespace arv
