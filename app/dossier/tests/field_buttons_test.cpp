// The field buttons of the dossier window on a real dossier, with scripted
// dialogs: what each stores, when it posts, and when nothing changes.
#include "app/dossier/field_buttons_logic.h"

#include <gtest/gtest.h>

#include "app/store/document_texts.h"
#include "engine/dataset/corvane_table.h"
#include "open_window_fixture.h"

namespace arv {
namespace {

using corvane::TDataSet;

class FieldButtonsTest : public OpenWindowTest {
 protected:
  // One unit and one accounting document give the buttons a current record to write to. There are
  // no subjects, so tests that need them append their own.
  void FillDossier(const QString& Folder) override {
    Append(Folder, "UNITA", {{{"ORDINE", "1"}, {"DESCRIZIONE", "Alloggio A"}}});
    Append(Folder, "DOCCONTABILE", {{{"TIPO", "1"}}});
  }
  PraticaDocument& Doc() { return form->Document(); }
  // Reads the current record, so a test must not move the table between the button's call and this
  // check. A field without a value is expected to read as an empty string.
  static std::string Value(TDataSet& Table, const char* Field) { return Table.FieldByName(Field)->AsString(); }
  // True while a change is still unposted, whether in an existing record or in a new one.
  static bool Editing(TDataSet& Table) {
    return Table.State() == corvane::dsEdit || Table.State() == corvane::dsInsert;
  }
  // Goes through the whole cycle of edit and post, so the table is out of edit state before the
  // button under test runs.
  void SetDati(const char* Field, const std::string& Value) {
    TDataSet& dati = *Doc().CorvaneTableDATI;
    dati.Edit();
    dati.FieldByName(Field)->SetAsString(Value);
    dati.Post();
  }
};

TEST_F(FieldButtonsTest, ALongTextIsStoredAndPostedOnlyWhenChanged) {
  FieldButtonsLogic logic(Doc());
  TDataSet& dati = *Doc().CorvaneTableDATI;
  SetDati("OGGETTO", "Rifacimento facciata");
  // The rows build on each other, each starting from the text the last one left. The first answers
  // with the stored text and must not post; the second changes it; the third empties it, which is
  // a change like any other.
  const struct {
    const char* Answer;
    bool Posted;
  } cases[] = {{"Rifacimento facciata", false}, {"Rifacimento facciata e tetto", true}, {"", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Answer);
    const std::string before = Value(dati, "OGGETTO");
    QString title, shown;
    bool editable = false;
    // Set anew in each round because it refers to variables of that round; the one below must
    // replace it before Notes runs, when those variables are gone.
    logic.Dialogs.LongText = [&](const QString& Title, const QString& Text, bool Editable) {
      title = Title;
      shown = Text;
      editable = Editable;
      return QString::fromUtf8(c.Answer);
    };
    // Setting up and the earlier rows also post, so the flag is reset to make the check at the end
    // speak of this call alone.
    Doc().lPraticaModificata = false;
    logic.LongText(dati, "OGGETTO", QStringLiteral("Oggetto dei lavori"));
    EXPECT_EQ(title, QStringLiteral("Oggetto dei lavori"));
    EXPECT_EQ(shown.toStdString(), before);
    EXPECT_TRUE(editable);
    EXPECT_FALSE(Editing(dati));
    EXPECT_EQ(Value(dati, "OGGETTO"), c.Answer);
    EXPECT_EQ(Doc().lPraticaModificata, c.Posted);
  }
  // The subjects' notes carry their own title.
  TDataSet& subjects = *Doc().CorvaneTableSOGGETTI;
  // The dossier starts without subjects, so Notes needs this posted record to write to.
  subjects.Append();
  subjects.FieldByName("COGNOME-RAGSOC")->SetAsString("Rossi");
  subjects.Post();
  QString title;
  logic.Dialogs.LongText = [&](const QString& Title, const QString&, bool) {
    title = Title;
    return QStringLiteral("Da stampare in calce");
  };
  logic.Notes();
  EXPECT_EQ(title, QStringLiteral("Note da stampare"));
  EXPECT_EQ(Value(subjects, "NOTE"), "Da stampare in calce");
}

TEST_F(FieldButtonsTest, ConfirmedParcelsStoreTheListAndItsSentence) {
  FieldButtonsLogic logic(Doc());
  TDataSet& units = *Doc().CorvaneTableUNITA;
  // Two rows separated by CR LF, with three values each separated by tabs; the last value of the
  // second row is empty.
  const QString list = QStringLiteral("3\t77\t2\r\n3\t78\t");
  // The cancelled round has to come first: after a confirmed one the field would be filled, and
  // the dialog's check for an empty list would fail.
  for (const bool confirmed : {false, true}) {
    SCOPED_TRACE(confirmed);
    logic.Dialogs.Graffati = [&](QString& Graffati) {
      EXPECT_TRUE(Graffati.isEmpty());  // nothing stored before
      // Written in the cancelled round too, so it is the returned value that decides about
      // storing, not whether the list was touched.
      Graffati = list;
      return confirmed;
    };
    logic.Graffati();
    EXPECT_FALSE(Editing(units));
    EXPECT_EQ(QString::fromStdString(Value(units, "GRAFFATI")), confirmed ? list : QString());
    EXPECT_EQ(QString::fromStdString(Value(units, "GRAFFATITESTO")), confirmed ? DescribeGraffati(list) : QString());
  }
  // The sentence above is compared with the result of this same function, so an empty result would
  // pass there unnoticed.
  EXPECT_FALSE(DescribeGraffati(list).isEmpty());
}

TEST_F(FieldButtonsTest, TheSupplierIsSplitAtItsFirstTab) {
  FieldButtonsLogic logic(Doc());
  TDataSet& documents = *Doc().CorvaneTableDOCCONTABILE;
  // The rows build on each other. A name with nothing after the tab clears the number stored by
  // the first row, while an empty answer leaves the record as the second row made it.
  const struct {
    const char* Chosen;
    const char* Name;
    const char* Vat;
  } cases[] = {
      {"Edilnord Srl\t01234567890", "Edilnord Srl", "01234567890"},
      {"Edilnord Srl\t", "Edilnord Srl", ""},
      {"", "Edilnord Srl", ""},  // nothing chosen: nothing changes
      {"Rossi Costruzioni\t09876543210", "Rossi Costruzioni", "09876543210"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Chosen);
    logic.Dialogs.Suppliers = [&] { return QString::fromUtf8(c.Chosen); };
    logic.Supplier();
    EXPECT_FALSE(Editing(documents));
    EXPECT_EQ(Value(documents, "FORNITORE"), c.Name);
    EXPECT_EQ(Value(documents, "FORNITORE_PIVA"), c.Vat);
  }
}

TEST_F(FieldButtonsTest, PolicyUsesAreStoredWhenConfirmedWithAText) {
  FieldButtonsLogic logic(Doc());
  TDataSet& professional = *Doc().CorvaneTablePROFESSIONISTA;
  // The row that stores comes last, so the first two are checked against fields that are still
  // unset. Confirming is not enough: with an empty text nothing is stored either.
  const struct {
    bool Confirmed;
    const char* Text;
    double Amount;
    bool Stored;
  } cases[] = {{false, "A\t150", 150, false}, {true, "", 0, false}, {true, "A\t150", 150, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Confirmed << " " << c.Text);
    // Fills both values before answering, so the first row shows that a cancel discards them.
    logic.Dialogs.PolicyUses = [&](QString& Utilizzo, double& Importo) {
      Utilizzo = QString::fromUtf8(c.Text);
      Importo = c.Amount;
      return c.Confirmed;
    };
    logic.PolicyUses();
    EXPECT_FALSE(Editing(professional));
    EXPECT_EQ(Value(professional, "ASSICURAZIONESBUTILIZZO"), c.Stored ? "A\t150" : "");
    EXPECT_EQ(professional.FieldByName("ASSICURAZIONESBIMPORTOUSED")->AsFloat(), c.Stored ? 150.0 : 0.0);
    // An unset flag counts as not used, so null is tested first and the boolean is read only when
    // there is a value.
    EXPECT_EQ(!professional.FieldByName("ASSICURAZIONESBGIAUSED")->IsNull() &&
                  professional.FieldByName("ASSICURAZIONESBGIAUSED")->AsBoolean(),
              c.Stored);
  }
}

TEST_F(FieldButtonsTest, TheUnitsDoubleClickOpensBeneficiariesOnlyOnTheirColumnWithSubjects) {
  FieldButtonsLogic logic(Doc());
  int opened = 0;
  logic.Dialogs.Beneficiaries = [&] { ++opened; };
  EXPECT_FALSE(logic.UnitsDoubleClick(QStringLiteral("SOGGETTIBENEFICIARITESTO")));  // no subjects yet
  TDataSet& subjects = *Doc().CorvaneTableSOGGETTI;
  subjects.Append();
  subjects.FieldByName("COGNOME-RAGSOC")->SetAsString("Rossi");
  subjects.Post();
  // There is a subject now, so it is the column that refuses here; the count below confirms that
  // neither refused click opened the dialog.
  EXPECT_FALSE(logic.UnitsDoubleClick(QStringLiteral("DESCRIZIONE")));
  EXPECT_EQ(opened, 0);
  EXPECT_TRUE(logic.UnitsDoubleClick(QStringLiteral("SOGGETTIBENEFICIARITESTO")));
  EXPECT_EQ(opened, 1);
}

// A condominium with two subjects: the condominium is choice "0", then one
// choice per subject; the chosen keys and names go to the document, which
// stays in edit; choosing nothing clears both, a cancel changes nothing.
TEST_F(FieldButtonsTest, TheSubjectsOfAnAccountingDocument) {
  SetDati("TIPOLOGIA", "1");
  SetDati("CONDOMINIODENOMINAZIONE", "Condominio Aurora");
  SetDati("CONDOMINIOCODFIS", "90012345678");
  TDataSet& subjects = *Doc().CorvaneTableSOGGETTI;
  std::vector<std::string> ids;
  // The first surname ends in a space on purpose: the offered label must have a single space
  // between surname and name.
  for (const auto& [surname, name, code] : {std::tuple{"Rossi ", "Mario", "RSSMRA80A01H501U"},
                                            std::tuple{"Bianchi", "Anna", "BNCNNA75B41F205X"}}) {
    subjects.Append();
    subjects.FieldByName("COGNOME-RAGSOC")->SetAsString(surname);
    subjects.FieldByName("NOME")->SetAsString(name);
    subjects.FieldByName("CODFIS")->SetAsString(code);
    subjects.Post();
    // The key is read after the post and kept in the order of appending, so ids[0] is the first
    // subject although the list offers it last.
    ids.push_back(Value(subjects, "IDUNICO"));
  }
  FieldButtonsLogic logic(Doc());
  TDataSet& documents = *Doc().CorvaneTableDOCCONTABILE;
  QStringList offered;
  QString caption;
  QStringList answer;
  bool confirm = true;
  // Values goes both ways: it arrives as lines of the form key=label and goes back as the chosen
  // keys only. The offered lines must be copied before they are overwritten.
  logic.Dialogs.MultiChoice = [&](QStringList& Values, const QString& Caption) {
    offered = Values;
    caption = Caption;
    Values = answer;
    return confirm;
  };
  answer = {QStringLiteral("0"), QString::fromStdString(ids[1])};
  logic.AccountingSubjects();
  EXPECT_EQ(caption, QStringLiteral("Selezione soggetti"));
  // The subjects in the table's natural order (its primary index: by name).
  EXPECT_EQ(offered, (QStringList{QStringLiteral("0=Condominio Aurora - 90012345678"),
                                  QString::fromStdString(ids[1]) + QStringLiteral("=Bianchi Anna - BNCNNA75B41F205X"),
                                  QString::fromStdString(ids[0]) + QStringLiteral("=Rossi Mario - RSSMRA80A01H501U")}));
  // Unlike the other buttons here, this one leaves the record in edit; the test posts it itself
  // below, so that the next round starts from stored values.
  EXPECT_EQ(documents.State(), corvane::dsEdit);
  // The keys are joined by a semicolon alone, the names by a semicolon and a space. The code
  // stands in brackets here, while the offered label has it after a dash.
  EXPECT_EQ(Value(documents, "IDSOGGETTI"), "0;" + ids[1]);
  EXPECT_EQ(Value(documents, "SOGGETTITESTO"), "Condominio Aurora (90012345678); Bianchi Anna (BNCNNA75B41F205X)");
  documents.Post();

  // The answer is empty as well, so the unchanged keys show that a cancel is not taken for an
  // empty choice.
  confirm = false;
  answer = {};
  logic.AccountingSubjects();
  EXPECT_EQ(Value(documents, "IDSOGGETTI"), "0;" + ids[1]);

  confirm = true;
  // The same empty answer, now confirmed, sets both fields to null and again leaves the record in
  // edit.
  logic.AccountingSubjects();
  EXPECT_EQ(documents.State(), corvane::dsEdit);
  EXPECT_TRUE(documents.FieldByName("IDSOGGETTI")->IsNull());
  EXPECT_TRUE(documents.FieldByName("SOGGETTITESTO")->IsNull());
  // Drops the edit the last call left open, so the test does not end with an unposted record.
  documents.Cancel();
}

// The stage comes from the field bound to the taxable column; the mode's
// caption from MODALITARIPARTIZIONESPESE.
TEST_F(FieldButtonsTest, TheAllocationModeImputesTheStageOnShowAndNamesTheMode) {
  FieldButtonsLogic logic(Doc());
  std::vector<int> stages;
  logic.Dialogs.ExpenseImputation = [&](int Stage) { stages.push_back(Stage); };
  // The last row is a mode without a caption: the result is empty, but the imputation dialog still
  // opens.
  const struct {
    const char* Mode;
    const char* Caption;
  } cases[] = {
      {"0", "Modalità attualmente selezionata: ripartizione manuale per ciascun intervento"},
      {"1", "Modalità attualmente selezionata: proporzionale agli importi degli interventi"},
      {"2", "Modalità attualmente selezionata: per categorie di opere e proporzionale"},
      {"7", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Mode);
    SetDati("MODALITARIPARTIZIONESPESE", c.Mode);
    EXPECT_EQ(logic.AllocationMode(QStringLiteral("SAL2IMPONIBILE")), QString::fromUtf8(c.Caption));
  }
  // Mode 7 is still stored from the last row, so the caption is empty again; the call is made for
  // the stage of the other column.
  EXPECT_EQ(logic.AllocationMode(QStringLiteral("PREVENTIVOIMPONIBILE")).isEmpty(), true);
  // One entry per call: the four calls with SAL2IMPONIBILE give stage 3, the one with
  // PREVENTIVOIMPONIBILE gives stage 1.
  EXPECT_EQ(stages, (std::vector<int>{3, 3, 3, 3, 1}));
  EXPECT_EQ(Messages(), QStringList());
}

// The identity-document editor: the subject's card in card mode, the
// professional's document in document mode; meanwhile the field shows its
// own text, afterwards the sentence again.
TEST_F(FieldButtonsTest, TheIdentityDocumentEditorSeesTheKindNotTheSentence) {
  TDataSet& subjects = *Doc().CorvaneTableSOGGETTI;
  subjects.Append();
  subjects.FieldByName("COGNOME-RAGSOC")->SetAsString("Rossi");
  subjects.FieldByName("TIPODOCCCF")->SetAsString("Carta d'identità");
  subjects.FieldByName("NUMDOCCCF")->SetAsString("CA12345");
  subjects.Post();
  TDataSet& professional = *Doc().CorvaneTablePROFESSIONISTA;
  // The fixture adds no professional itself, so a record is made only if the opened dossier has
  // none; Edit below then has one to work on.
  if (professional.IsEmpty()) {
    professional.Append();
    professional.Post();
  }
  professional.Edit();
  professional.FieldByName("TIPODOC")->SetAsString("Patente auto");
  professional.FieldByName("NUMDOC")->SetAsString("U1234");
  professional.Post();
  // Sentence is what the field displays normally, kind and number joined by "n."; Kind is its
  // stored text alone, which the editor must see.
  const struct {
    bool Card;
    TDataSet* Table;
    const char* Field;
    const char* Sentence;
    const char* Kind;
  } cases[] = {{true, &subjects, "TIPODOCCCF", "Carta d'identità n. CA12345", "Carta d'identità"},
               {false, &professional, "TIPODOC", "Patente auto n. U1234", "Patente auto"}};
  FieldButtonsLogic logic(Doc());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Field);
    EXPECT_EQ(c.Table->FieldByName(c.Field)->DisplayText(), c.Sentence);
    TDataSet* seen = nullptr;
    bool documentMode = false;
    std::string during;
    // Reads the display text while the dialog is open, the only moment when the field must show
    // its own text.
    logic.Dialogs.IdentityDocument = [&](TDataSet& Table, bool DocumentMode) {
      seen = &Table;
      documentMode = DocumentMode;
      during = Table.FieldByName(c.Field)->DisplayText();
    };
    logic.IdentityDocument(c.Card);
    EXPECT_EQ(seen, c.Table);
    // The dialog's flag is the opposite of the argument: the subject's card is asked for with true
    // and arrives as false.
    EXPECT_EQ(documentMode, !c.Card);
    EXPECT_EQ(during, c.Kind);
    // The sentence has to be back once the editor returns, or the window would go on showing the
    // bare kind.
    EXPECT_EQ(c.Table->FieldByName(c.Field)->DisplayText(), c.Sentence);
  }
}

}  // namespace
}  // namespace arv
