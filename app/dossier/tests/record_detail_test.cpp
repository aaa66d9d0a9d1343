// The identity-document and organisation-chart editors over a dossier's
// tables: which fields each mode binds, "Chiudi" posting, a birthplace
// chosen from the municipalities filling its province through the hint
// command, "Annulla" cancelling, and the date editor that may be emptied.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/dossier/nullable_date_edit.h"
#include "app/dossier/record_detail_form.h"
#include "app/ui/field_binder.h"
#include "dossier_window_fixture.h"

namespace arv {
namespace {

// Fixture giving each test a fresh dossier folder and two open tables on COMUNI, lent to the
// context that the forms receive. A test opens a dossier table with Open, puts a logic object and
// a TRecordDetailForm over it, drives the editors, presses a button and then reads the fields back
// from the table.
class RecordDetailTest : public DossierWindowTest {
 protected:
  void SetUp() override {
    DossierWindowTest::SetUp();
    Folder = NewDossier();
    // Both objects open the same COMUNI table, one for each of the two pointers the context
    // carries.
    for (corvane::TCorvaneTable* comuni : {&Comuni, &ComuniLookup}) {
      comuni->SetDatabaseName(System());
      comuni->SetTableName("COMUNI");
      comuni->Open();
    }
    Context.CorvaneTableCOMUNI = &Comuni;
    Context.CorvaneTableCOMUNIFORLOOKUP = &ComuniLookup;
  }
  void TearDown() override {
    // The context holds bare pointers to members of this fixture, so they are cleared before the
    // base tear-down runs.
    Context.CorvaneTableCOMUNI = Context.CorvaneTableCOMUNIFORLOOKUP = nullptr;
    DossierWindowTest::TearDown();
  }
  // Table Name of the dossier, on a new record posted.
  std::unique_ptr<corvane::TCorvaneTable> Open(const std::string& Name) {
    auto table = std::make_unique<corvane::TCorvaneTable>(nullptr);
    table->SetDatabaseName(Folder.toStdString());
    table->SetTableName(Name);
    table->Open();
    // The blank record is posted at once, so the editors work on a stored row and a cancelled edit
    // falls back to that row.
    table->Append();
    table->Post();
    // The caller owns the table. It is declared before the logic and the form that refer to it, so
    // it is destroyed after them.
    return table;
  }
  static void Type(QLineEdit* Edit, const QString& Text) {
    Edit->setText(Text);
    // QLineEdit::setText does not emit textEdited, which Qt keeps for typing, so the signal is
    // sent by hand to make the change count as the user's.
    emit Edit->textEdited(Text);
  }

  QString Folder;
  corvane::TCorvaneTable Comuni{nullptr}, ComuniLookup{nullptr};
};

struct DocumentCase {
  const char* Table;
  // Chooses the kind field: false binds TIPODOCCCF, true binds TIPODOC, and the field of the other
  // mode gets no editor.
  bool DocumentMode;
  const char* Number;  // the number's field
  // Whether DATASCADENZACCF has an editor in this mode.
  bool Expiry;
};

class IdentityDocument : public RecordDetailTest, public testing::WithParamInterface<DocumentCase> {};

TEST_P(IdentityDocument, BindsTheFieldsOfItsModeAndChiudiPosts) {
  const DocumentCase& c = GetParam();
  auto table = Open(c.Table);
  IdentityDocumentLogic logic(*table, c.DocumentMode);
  EXPECT_EQ(logic.ExpiryVisible(), c.Expiry);
  // Each button is an object name, a caption and an action. The action captures the logic by
  // reference, so the logic has to outlive the form.
  TRecordDetailForm form(Context, Services, *table, logic.Caption(), logic.Fields(),
                         {{"cxButtonCHIUDI", "Chiudi", [&logic] { logic.Chiudi(); }}});
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Estremi documento identificativo"));
  EXPECT_EQ(form.Editor("DATASCADENZACCF") != nullptr, c.Expiry);
  // The form must leave out the other mode's kind field: with SOGGETTI and mode false, TIPODOC has
  // no editor while TIPODOCCCF has the combo box.
  EXPECT_EQ(form.Editor(c.DocumentMode ? "TIPODOCCCF" : "TIPODOC"), nullptr);
  auto* kind = qobject_cast<QComboBox*>(form.Editor(c.DocumentMode ? "TIPODOC" : "TIPODOCCCF"));
  ASSERT_NE(kind, nullptr);
  EXPECT_EQ(kind->itemText(0), QStringLiteral("Carta d'identità"));
  // Setting the index from code does not emit textActivated, so it is emitted by hand as if the
  // user had picked the second entry, "Passaporto".
  kind->setCurrentIndex(1);
  emit kind->textActivated(kind->currentText());
  Type(qobject_cast<QLineEdit*>(form.Editor(c.Number)), QStringLiteral("AB123"));
  // Pictures are saved only when ARV_GRAB_DIR is set. The file name is fixed, so just one of the
  // two modes writes it.
  if (qEnvironmentVariableIsSet("ARV_GRAB_DIR") && !c.DocumentMode) {
    form.show();
    form.grab().save(qEnvironmentVariable("ARV_GRAB_DIR") + QStringLiteral("/identity-document.png"));
  }
  form.findChild<QPushButton*>(QStringLiteral("cxButtonCHIUDI"))->click();
  EXPECT_EQ(table->State(), corvane::dsBrowse) << "posted";
  // The values are read from the table and not from the editors, which shows that they really
  // reached the record.
  EXPECT_EQ(table->FieldByName(c.Number)->AsString(), "AB123");
  EXPECT_EQ(table->FieldByName(c.DocumentMode ? "TIPODOC" : "TIPODOCCCF")->AsString(), "Passaporto");
}

INSTANTIATE_TEST_SUITE_P(Modes, IdentityDocument,
                         testing::Values(DocumentCase{"SOGGETTI", false, "NUMDOCCCF", true},
                                         DocumentCase{"PROFESSIONISTA", true, "NUMDOC", false}),
                         [](const testing::TestParamInfo<DocumentCase>& info) {
                           // The name becomes the suffix of the test's name and must be unique:
                           // SOGGETTI runs as "Card", PROFESSIONISTA as "Document".
                           return std::string(info.param.DocumentMode ? "Document" : "Card");
                         });

TEST_F(RecordDetailTest, OrgChartBirthplaceFillsTheProvinceAndAnnullaCancels) {
  auto table = Open("ORGANIGRAMMA");
  // The name is posted before the logic exists, so Annulla has a stored value to keep. This tells
  // cancelling the edit apart from blanking the record.
  table->Edit();
  table->FieldByName("NOMINATIVO")->SetAsString("Rossi Mario");
  table->Post();
  OrgChartMemberLogic logic(*table);
  TRecordDetailForm form(Context, Services, *table, logic.Caption(), OrgChartMemberLogic::Fields(),
                         {{"cxButtonOK", "OK", [&logic] { logic.Ok(); }},
                          {"cxButtonANNULLA", "Annulla", [&logic] { logic.Annulla(); }}});
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Dettaglio organigramma"));
  auto* birthplace = qobject_cast<QComboBox*>(form.Editor("LDINAS"));
  ASSERT_NE(birthplace, nullptr);
  // A hint command is a name followed by the fields it works on, separated by semicolons. The one
  // on PDIRES names LDIRES and CAPDIRES, so the fields need not include the editor's own.
  EXPECT_EQ(FieldBinder::HintCommand(birthplace), QStringLiteral("TROVAPROVINCIA;LDINAS;PDINAS"));
  EXPECT_EQ(FieldBinder::HintCommand(form.Editor("PDIRES")), QStringLiteral("TROVACAP;LDIRES;CAPDIRES"));
  birthplace->setCurrentText(QStringLiteral("LECCE"));
  // Leaving the editor: its value goes to the field, then its hint command runs.
  FieldBinding::Of(birthplace)->Commit();
  form.Host().RunHintCommands(birthplace);
  // "LECCE" in LDINAS gives "LE" in PDINAS, and the province's editor must follow the field
  // without being touched.
  EXPECT_EQ(table->FieldByName("PDINAS")->AsString(), "LE");
  EXPECT_EQ(qobject_cast<QLineEdit*>(form.Editor("PDINAS"))->text(), QStringLiteral("LE"));
  if (qEnvironmentVariableIsSet("ARV_GRAB_DIR")) {
    form.show();
    form.grab().save(qEnvironmentVariable("ARV_GRAB_DIR") + QStringLiteral("/org-chart-member.png"));
  }
  form.findChild<QPushButton*>(QStringLiteral("cxButtonANNULLA"))->click();
  EXPECT_EQ(table->State(), corvane::dsBrowse);
  // Commit had written the birthplace only to the record being edited, so cancelling takes back
  // both it and the province derived from it.
  EXPECT_EQ(table->FieldByName("LDINAS")->AsString(), "");
  EXPECT_EQ(table->FieldByName("PDINAS")->AsString(), "");
  EXPECT_EQ(table->FieldByName("NOMINATIVO")->AsString(), "Rossi Mario");
}

TEST_F(RecordDetailTest, OrgChartOkPostsAndTheDateMayBeEmptied) {
  auto table = Open("ORGANIGRAMMA");
  OrgChartMemberLogic logic(*table);
  TRecordDetailForm form(Context, Services, *table, logic.Caption(), OrgChartMemberLogic::Fields(),
                         {{"cxButtonOK", "OK", [&logic] { logic.Ok(); }}});
  auto* date = qobject_cast<NullableDateEdit*>(form.Editor("DDINAS"));
  ASSERT_NE(date, nullptr);
  // A null date field shows as an empty editor and not as some default day.
  EXPECT_TRUE(date->IsEmpty());
  date->setDate(QDate(1970, 4, 5));
  form.findChild<QPushButton*>(QStringLiteral("cxButtonOK"))->click();
  EXPECT_EQ(table->State(), corvane::dsBrowse);
  // The field's text is day, month, year: 5 April 1970 reads "05/04/1970".
  EXPECT_EQ(table->FieldByName("DDINAS")->AsString(), "05/04/1970");

  // A second form over the same posted row has to start from the stored date, which proves the way
  // back from field to editor.
  TRecordDetailForm again(Context, Services, *table, logic.Caption(), OrgChartMemberLogic::Fields(),
                          {{"cxButtonOK", "OK", [&logic] { logic.Ok(); }}});
  auto* shown = qobject_cast<NullableDateEdit*>(again.Editor("DDINAS"));
  EXPECT_EQ(shown->date(), QDate(1970, 4, 5));
  // Delete empties the editor, and OK must then store null instead of keeping the previous date.
  QTest::keyClick(shown, Qt::Key_Delete);
  EXPECT_TRUE(shown->IsEmpty());
  again.findChild<QPushButton*>(QStringLiteral("cxButtonOK"))->click();
  EXPECT_TRUE(table->FieldByName("DDINAS")->IsNull());
}

}  // namespace
}  // namespace arv
