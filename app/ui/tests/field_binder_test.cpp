/*
 * Checks both directions of the link between Qt editors and dataset fields: records appear in the
 * editors, and what is entered goes back to the record. Moving through the dataset refreshes the
 * editors; typing first puts the dataset into edit state, and the value reaches the field when the
 * editor is left or the record is posted. Check boxes and list combo boxes write at once. The
 * bindings outlive the FieldBinder that made them and are found again through their editor. The
 * fixture starts on the first of two records with the focus on an unbound editor, so that entering
 * a bound one is a real focus change.
 */
#include "app/ui/field_binder.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include "app/store/field_display_texts.h"
#include "engine/dataset/dataset_errors.h"
#include "engine/dataset/tests/memory_dataset.h"

namespace arv {
namespace {

using corvane::TVariant;

class FieldBinderTest : public testing::Test {
 protected:
  void SetUp() override {
    T.AddColumn("NOME", corvane::ftString, 20);
    T.AddColumn("IMPORTO", corvane::ftBCD, 2);
    T.AddColumn("DATA", corvane::ftDate);
    T.AddColumn("QUANTITA", corvane::ftFloat);
    T.AddColumn("ATTIVO", corvane::ftBoolean);
    T.AddColumn("NOTE", corvane::ftMemo);
    T.Open();
    // Gives the amount a display text apart from its edit text: 1234.5 shows as 1.234,50 and turns
    // into 1234,5 while the editor has the focus. A zero shows as nothing.
    T.FieldByName("IMPORTO")->OnGetText = FormatNumberGetText;
    Add("Rossi", "1234.5", "05/03/1990", 2.5, true, "prima\nseconda");
    // The second record holds a zero, an unset date, an unchecked flag and an empty memo, so a
    // scroll to it shows how the editors look without a value.
    Add("Verdi", "0", "", 0, false, "");
    // The cursor stands on the record added last, so it goes back to Rossi before the editors are
    // attached.
    T.First();
    Source.SetDataSet(&T);

    auto* layout = new QVBoxLayout(&Window);
    for (QWidget* w : std::initializer_list<QWidget*>{Nome, Importo, Data, Quantita, Attivo, Note, Other})
      layout->addWidget(w);
    // A local that is gone when the setup ends; the bindings must go on working without it.
    FieldBinder binder(Source);
    binder.BindText(Nome, "NOME");
    binder.BindText(Importo, "IMPORTO");
    binder.BindDate(Data, "DATA");
    binder.BindNumber(Quantita, "QUANTITA");
    binder.BindCheck(Attivo, "ATTIVO");
    binder.BindMemo(Note, "NOTE");
    Window.show();
    Window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
    Other->setFocus();
  }
  void TearDown() override { Source.SetDataSet(nullptr); }

  // The parameters hide the editor members of the same names, so Data in here is the text and not
  // the date edit.
  void Add(const char* Nome, const char* Importo, const char* Data, double Quantita, bool Attivo, const char* Note) {
    T.Append();
    T.FieldByName("NOME")->SetAsString(Nome);
    T.FieldByName("IMPORTO")->SetAsString(Importo);
    // An empty text leaves the date unset. Dates are written day first: 05/03/1990 is the 5th of
    // March.
    if (*Data) T.FieldByName("DATA")->SetAsString(Data);
    T.FieldByName("QUANTITA")->SetAsFloat(Quantita);
    T.FieldByName("ATTIVO")->SetAsBoolean(Attivo);
    T.FieldByName("NOTE")->SetAsString(Note);
    T.Post();
  }
  std::string Text(const char* Field) { return T.FieldByName(Field)->AsString(); }

  corvane::TMemoryDataSet T;
  corvane::TDataSource Source{nullptr};
  QWidget Window;
  // The editors are created by member initializers with Window as their parent, so Window has to
  // be declared before them. It also deletes them.
  QLineEdit* Nome = new QLineEdit(&Window);
  QLineEdit* Importo = new QLineEdit(&Window);
  QDateEdit* Data = new QDateEdit(&Window);
  QDoubleSpinBox* Quantita = new QDoubleSpinBox(&Window);
  QCheckBox* Attivo = new QCheckBox(&Window);
  QPlainTextEdit* Note = new QPlainTextEdit(&Window);
  QLineEdit* Other = new QLineEdit(&Window);
};

TEST_F(FieldBinderTest, EditorsShowTheCurrentRecordAndFollowScrolls) {
  EXPECT_EQ(Nome->text(), QStringLiteral("Rossi"));
  EXPECT_EQ(Importo->text(), QStringLiteral("1.234,50"));
  EXPECT_EQ(Data->date(), QDate(1990, 3, 5));
  EXPECT_EQ(Quantita->value(), 2.5);
  EXPECT_TRUE(Attivo->isChecked());
  EXPECT_EQ(Note->toPlainText(), QStringLiteral("prima\nseconda"));
  Importo->setFocus();
  EXPECT_EQ(Importo->text(), QStringLiteral("1234,5"));
  Other->setFocus();
  EXPECT_EQ(Importo->text(), QStringLiteral("1.234,50"));

  T.Next();
  EXPECT_EQ(Nome->text(), QStringLiteral("Verdi"));
  EXPECT_EQ(Importo->text(), QString());
  // A QDateEdit can't be without a date, so an unset field shows as a single blank.
  EXPECT_EQ(Data->text(), QStringLiteral(" "));
  EXPECT_FALSE(Attivo->isChecked());
  // Filling the editors from a record and moving the focus through them must not count as a change
  // by the user.
  EXPECT_EQ(T.State(), corvane::dsBrowse);
}

TEST_F(FieldBinderTest, TypingEditsTheRecordAndLeavingWritesTheField) {
  Importo->setFocus();
  Importo->selectAll();
  QTest::keyClicks(Importo, QStringLiteral("12,75"));
  EXPECT_EQ(T.State(), corvane::dsEdit);
  // The first key puts the record into edit state, but the field keeps 1234.5 until the focus
  // leaves; only then is 12,75 converted and stored.
  EXPECT_EQ(Text("IMPORTO"), "1234.5");
  Other->setFocus();
  EXPECT_EQ(Text("IMPORTO"), "12.75");
  EXPECT_EQ(Importo->text(), QStringLiteral("12,75"));

  // These editors never get the focus, so there is no leaving to write their values. The date, the
  // number and the memo wait for the post, which has to collect them.
  Data->setDate(QDate(2021, 7, 5));
  Quantita->setValue(4.25);
  Note->setPlainText(QStringLiteral("nuova"));
  Attivo->setChecked(false);
  EXPECT_EQ(Text("ATTIVO"), "False");  // a check box writes at once
  T.Post();                            // the others with the post
  EXPECT_EQ(Text("DATA"), "05/07/2021");
  EXPECT_EQ(T.FieldByName("QUANTITA")->AsFloat(), 4.25);
  EXPECT_EQ(Text("NOTE"), "nuova");
}

TEST_F(FieldBinderTest, AFocusedEditorDestroyedLeavesTheFieldAlone) {
  Nome->setFocus();
  QTest::keyClicks(Nome, QStringLiteral("x"));
  ASSERT_EQ(T.State(), corvane::dsEdit);
  // The x typed before is still pending. Losing the focus during destruction must not write it, as
  // the editor is already half gone by then.
  delete Nome;  // loses its focus while ~QWidget runs
  Nome = nullptr;
  EXPECT_EQ(Text("NOME"), "Rossi");
  // The other editors still follow the records.
  T.Cancel();
  // Moving on and back makes the source notify its remaining bindings, which fails if the
  // destroyed one is still among them.
  T.Next();
  T.Prior();
  EXPECT_EQ(Importo->text(), QStringLiteral("1.234,50"));
}

TEST_F(FieldBinderTest, APostWritesWhatIsBeingTyped) {
  Nome->setFocus();
  Nome->selectAll();
  QTest::keyClicks(Nome, QStringLiteral("Bianchi"));
  // The focus is still in the editor, so the post itself has to fetch the pending text before it
  // stores the record.
  T.Post();
  EXPECT_EQ(Text("NOME"), "Bianchi");
  EXPECT_EQ(T.State(), corvane::dsBrowse);
}

TEST_F(FieldBinderTest, AReadOnlyDataSetRefusesTyping) {
  T.ReadOnlySet = true;
  Nome->setFocus();
  // The key is refused and the text goes back to Rossi. The check box changed below is set back to
  // the record's value as well, and no pending change is left behind.
  QTest::keyClicks(Nome, QStringLiteral("x"));
  Attivo->setChecked(false);
  EXPECT_EQ(T.State(), corvane::dsBrowse);
  EXPECT_EQ(Nome->text(), QStringLiteral("Rossi"));
  EXPECT_TRUE(Attivo->isChecked());
  EXPECT_FALSE(FieldBinding::Of(Nome)->Modified());
}

TEST_F(FieldBinderTest, TextThatIsNoNumberIsRefusedAndKept) {
  Importo->setFocus();
  Importo->selectAll();
  QTest::keyClicks(Importo, QStringLiteral("dodici"));
  FieldBinding* binding = FieldBinding::Of(Importo);
  ASSERT_NE(binding, nullptr);
  // Commit is called directly so that the exception reaches the test. The field keeps its old
  // value, while the text and the modified mark stay, so the user can correct the entry.
  EXPECT_THROW(binding->Commit(), corvane::EConvertError);
  EXPECT_EQ(Text("IMPORTO"), "1234.5");
  EXPECT_TRUE(binding->Modified());
  EXPECT_EQ(Importo->text(), QStringLiteral("dodici"));
}

TEST_F(FieldBinderTest, ABindingMovedToAnotherFieldWritesThePendingChangeFirst) {
  FieldBinding* binding = FieldBinding::Of(Importo);
  Importo->setFocus();
  Importo->selectAll();
  QTest::keyClicks(Importo, QStringLiteral("12,75"));
  // The pending 12,75 belongs to IMPORTO and is written there before the switch. The editor then
  // shows the 2,5 of QUANTITA with nothing pending.
  binding->SetFieldName("QUANTITA");
  EXPECT_EQ(Text("IMPORTO"), "12.75");
  EXPECT_EQ(binding->Field(), T.FieldByName("QUANTITA"));
  EXPECT_FALSE(binding->Modified());
  EXPECT_EQ(Importo->text(), QStringLiteral("2,5"));
  // Typing now goes to the new field; the old one follows no more.
  Importo->selectAll();
  QTest::keyClicks(Importo, QStringLiteral("7"));
  Other->setFocus();
  EXPECT_EQ(T.FieldByName("QUANTITA")->AsFloat(), 7);
  EXPECT_EQ(Text("IMPORTO"), "12.75");
  T.Post();
  T.Next();
  // QUANTITA has no display handler of its own, so its zero shows as 0, where that of IMPORTO
  // would show as nothing.
  EXPECT_EQ(Importo->text(), QStringLiteral("0"));
  // A field the dataset lacks: the editor shows nothing.
  binding->SetFieldName("MANCANTE");
  EXPECT_EQ(binding->Field(), nullptr);
  EXPECT_EQ(Importo->text(), QString());
}

TEST_F(FieldBinderTest, ABadPendingValueKeepsTheBindingOnItsField) {
  FieldBinding* binding = FieldBinding::Of(Importo);
  Importo->setFocus();
  Importo->selectAll();
  QTest::keyClicks(Importo, QStringLiteral("dodici"));
  // The write comes before the switch, so when it fails the binding stays on IMPORTO with its text
  // still pending and QUANTITA isn't touched.
  EXPECT_THROW(binding->SetFieldName("QUANTITA"), corvane::EConvertError);
  EXPECT_EQ(binding->FieldName(), "IMPORTO");
  EXPECT_TRUE(binding->Modified());
  EXPECT_EQ(Importo->text(), QStringLiteral("dodici"));
  EXPECT_EQ(T.FieldByName("QUANTITA")->AsFloat(), 2.5);
}

TEST_F(FieldBinderTest, BindingsAndHintCommandsAreFoundOnTheEditor) {
  EXPECT_EQ(FieldBinding::Of(Other), nullptr);
  const FieldBinding* binding = FieldBinding::Of(Data);
  ASSERT_NE(binding, nullptr);
  EXPECT_EQ(binding->Kind(), EditorKind::Date);
  EXPECT_EQ(binding->Field(), T.FieldByName("DATA"));
  FieldBinder::SetHintCommand(Nome, QStringLiteral("TROVACAP;LDIRES;CAPDIRES"));
  EXPECT_EQ(FieldBinder::HintCommand(Nome), QStringLiteral("TROVACAP;LDIRES;CAPDIRES"));
  // The hint is kept in a property of the widget and must not show up as a tool tip. Setting an
  // empty one removes the property altogether.
  EXPECT_TRUE(Nome->toolTip().isEmpty());
  FieldBinder::SetHintCommand(Nome, QString());
  EXPECT_FALSE(Nome->property(kHintProperty).isValid());
  T.Close();
  // The binding survives the closing of the dataset; it just has no field, and the editors go
  // blank.
  EXPECT_EQ(binding->Field(), nullptr);
  EXPECT_EQ(Nome->text(), QString());
}

}  // namespace
}  // namespace arv

namespace arv {
namespace {

// A list combo box over an integer and a text field: the item of the
// field's value shows, a choice writes its value at once, and an error of
// that write (and of a check box's) reaches the binder's sink.
TEST(ListComboBinding, ShowsAndWritesTheItemsValueAndReportsErrors) {
  corvane::TMemoryDataSet t;
  t.AddColumn("TIPO", corvane::ftInteger);
  t.AddColumn("NATURA", corvane::ftString, 20);
  t.AddColumn("ATTIVO", corvane::ftBoolean);
  t.Open();
  // The first record has values that match an item in both lists, the second has 7 and ALTRO,
  // which match none.
  for (const auto& [tipo, natura] : {std::pair{2, "PERSONA FISICA"}, std::pair{7, "ALTRO"}}) {
    t.Append();
    t.FieldByName("TIPO")->SetAsInteger(tipo);
    t.FieldByName("NATURA")->SetAsString(natura);
    t.Post();
  }
  t.First();
  corvane::TDataSource source(nullptr);
  source.SetDataSet(&t);
  QWidget window;
  auto* tipo = new QComboBox(&window);
  auto* natura = new QComboBox(&window);
  auto* attivo = new QCheckBox(&window);
  QStringList errors;
  {
    // The inner block ends the binder before the first check, so the bindings have to hold on to
    // the error sink themselves.
    FieldBinder binder(source);
    binder.SetErrorSink([&errors](const std::exception& Error) { errors << QString::fromUtf8(Error.what()); });
    binder.BindListCombo(tipo, "TIPO", {{1, QStringLiteral("Fattura")}, {2, QStringLiteral("Bonifico")}, {5, QStringLiteral("Altro")}});
    binder.BindListCombo(natura, "NATURA",
                         {{QStringLiteral("PERSONA FISICA"), QStringLiteral("PERSONA FISICA")},
                          {QStringLiteral("PERSONA GIURIDICA"), QStringLiteral("PERSONA GIURIDICA")}});
    binder.BindCheck(attivo, "ATTIVO");
  }
  EXPECT_EQ(tipo->currentText(), QStringLiteral("Bonifico"));
  EXPECT_EQ(natura->currentIndex(), 0);
  // Index 2 is the item with the value 5, and it is that value, not the index or the label, that
  // goes into the field at once.
  tipo->setCurrentIndex(2);
  EXPECT_EQ(t.State(), corvane::dsEdit);
  EXPECT_EQ(t.FieldByName("TIPO")->AsInteger(), 5);
  natura->setCurrentIndex(1);
  EXPECT_EQ(t.FieldByName("NATURA")->AsString(), "PERSONA GIURIDICA");
  t.Post();
  // A value without an item shows none.
  t.Next();
  EXPECT_EQ(tipo->currentIndex(), -1);
  EXPECT_EQ(natura->currentIndex(), -1);
  // The field's change handler raises: the sink hears it, nothing escapes.
  t.FieldByName("TIPO")->OnChange = [](corvane::TField*) { throw std::runtime_error("Tipo rifiutato"); };
  t.FieldByName("ATTIVO")->OnChange = [](corvane::TField*) { throw std::runtime_error("Flag rifiutato"); };
  // Each choice writes at once and so runs into its handler. The exception would otherwise leave
  // through a Qt signal; the sink receives both messages in the order of the changes.
  tipo->setCurrentIndex(0);
  attivo->setChecked(true);
  EXPECT_EQ(errors, QStringList({"Tipo rifiutato", "Flag rifiutato"}));
  // The handlers are taken off first, so that nothing in the cancelling or detaching can raise
  // through them.
  t.FieldByName("TIPO")->OnChange = nullptr;
  t.FieldByName("ATTIVO")->OnChange = nullptr;
  t.Cancel();
  source.SetDataSet(nullptr);
}

}  // namespace
}  // namespace arv
