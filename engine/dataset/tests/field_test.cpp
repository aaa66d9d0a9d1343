/*
 * Checks how dataset fields convert, validate, store and display their values. The fixture adds
 * typed columns, fills two records and leaves the dataset in edit mode, because a field refuses
 * writes outside edit or insert. A written value is converted to the field's type and shown to
 * OnValidate; if accepted it goes into the edited record, then OnChange and OnCalcFields run. The
 * stored row changes only at Post, and Cancel brings the earlier value back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dataset_fixture.h"
#include "engine/dataset/dataset_errors.h"
#include "engine/storage/date_time.h"

namespace corvane {
namespace {

class FieldTest : public DataSetTest {
 protected:
  // The columns must exist before Fill so that the records are made with them. Edit comes last, so
  // a test that needs to reopen the dataset has to cancel first.
  void SetUp() override {
    DataSetTest::SetUp();
    DS.AddColumn("IMPORTO", ftCurrency);
    DS.AddColumn("DATA", ftDate);
    DS.AddColumn("PICCOLO", ftSmallint);
    DS.AddColumn("CIFRA", ftBCD);
    Fill(2);
    DS.Edit();
  }
  // Looks the field up on each call, so it still works after a test has closed the dataset and
  // built other fields.
  TField* F(const char* name) { return DS.FieldByName(name); }
};

TEST_F(FieldTest, NullReadsAsZeroAndEmptyText) {
  F("ID")->Clear();
  EXPECT_TRUE(F("ID")->IsNull());
  EXPECT_EQ(F("ID")->AsInteger(), 0);
  EXPECT_EQ(F("ID")->AsString(), "");
  EXPECT_EQ(F("ID")->AsFloat(), 0.0);
  EXPECT_FALSE(F("ATTIVO")->AsBoolean());
  // Value is what tells null from a real zero, since the typed readers give 0, false or empty text
  // for both.
  EXPECT_TRUE(F("ID")->Value().IsNull());
}

TEST_F(FieldTest, BooleanReadsTrueAndFalse) {
  F("ATTIVO")->SetAsBoolean(true);
  EXPECT_EQ(F("ATTIVO")->AsString(), "True");
  F("ATTIVO")->SetAsString("false");
  EXPECT_EQ(F("ATTIVO")->Text(), "False");
  EXPECT_EQ(RaisedMessage([&] { F("ATTIVO")->SetAsString("forse"); }), "'forse' is not a valid boolean value");
}

TEST_F(FieldTest, ConversionsBetweenTypes) {
  F("NOME")->SetAsInteger(12);
  EXPECT_EQ(F("NOME")->AsString(), "12");
  EXPECT_EQ(F("NOME")->AsInteger(), 12);
  F("ID")->SetAsString("  34 ");
  EXPECT_EQ(F("ID")->AsInteger(), 34);
  F("ID")->SetAsFloat(2.5);
  // A half is rounded up here, neither cut off nor taken to the even number: 2.5 gives 3.
  EXPECT_EQ(F("ID")->AsInteger(), 3);
  F("IMPORTO")->SetAsString("1234.5");
  // Scaled counts ten-thousandths, so 1234.5 is 12345000.
  EXPECT_EQ(F("IMPORTO")->AsCurrency().Scaled, 12345000);
  EXPECT_EQ(F("IMPORTO")->AsString(), "1234.5");
  F("CIFRA")->SetAsString("0.12345");
  // Only four decimals are kept: 0.12345 is 1234.5 ten-thousandths, which rounds to 1235 and reads
  // back as 0.1235.
  EXPECT_EQ(F("CIFRA")->AsCurrency().Scaled, 1235);
  EXPECT_EQ(F("CIFRA")->AsString(), "0.1235");
  // The text is day first, so this is 4 March, as the encoded date below confirms.
  F("DATA")->SetAsString("04/03/2021");
  EXPECT_EQ(F("DATA")->AsString(), "04/03/2021");
  TDateTime expected = 0;
  ASSERT_TRUE(TryEncodeDate(2021, 3, 4, expected));
  EXPECT_EQ(F("DATA")->AsDateTime(), expected);
  F("NOME")->SetAsString(std::string(30, 'x'));
  // Text longer than the field's 20 characters is cut without an error.
  EXPECT_EQ(F("NOME")->AsString(), std::string(20, 'x'));
  F("NOME")->SetAsString("Citt\xC3\xA0");
  EXPECT_EQ(F("NOME")->AsString(), "Citt\xC3\xA0");
}

struct BadTextCase {
  const char* Field;
  const char* Text;
  const char* Message;
};

// FieldTest supplies the dataset in edit mode and WithParamInterface supplies the case; FieldTest
// is already a test class, so TestWithParam would bring in a second one.
class BadTextTest : public FieldTest, public testing::WithParamInterface<BadTextCase> {};

TEST_P(BadTextTest, RaisesTheConversionErrorAndKeepsTheValue) {
  const BadTextCase& c = GetParam();
  const std::string before = F(c.Field)->AsString();
  // The message check sits inside the catch block and would be skipped if nothing were raised; the
  // flag makes that fail too.
  bool convert_error = false;
  try {
    F(c.Field)->SetAsString(c.Text);
  } catch (const EConvertError& e) {
    convert_error = true;
    EXPECT_STREQ(e.what(), c.Message);
  }
  EXPECT_TRUE(convert_error);
  EXPECT_EQ(F(c.Field)->AsString(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Field, BadTextTest,
    testing::Values(BadTextCase{"ID", "12a", "'12a' is not a valid integer value"},
                    BadTextCase{"ID", "1.5", "'1.5' is not a valid integer value"},
                    BadTextCase{"IMPORTO", "1,5", "'1,5' is not a valid floating point value"},
                    BadTextCase{"DATA", "31/02/2021", "'31/02/2021' is not a valid date"},
                    BadTextCase{"CIFRA", "1e5", "'1e5' is not a valid currency value"}));

TEST_F(FieldTest, OutOfRangeIntegerIsRefused) {
  EXPECT_EQ(RaisedMessage([&] { F("PICCOLO")->SetAsInteger(40000); }),
            "40000 is not a valid value for field 'PICCOLO'. The allowed range is -32768 to 32767");
  // The range is checked before storing, so the field stays null.
  EXPECT_TRUE(F("PICCOLO")->IsNull());
}

TEST_F(FieldTest, ValidateRunsBeforeStoringThenChangeThenCalcFields) {
  // SetUp left the dataset in edit mode; it is cancelled and closed before the set of fields is
  // changed.
  DS.Cancel();
  DS.Close();
  auto* calc = new TStringField(&DS);
  calc->SetFieldName("ETICHETTA");
  calc->SetFieldKind(fkCalculated);
  calc->SetDataSet(&DS);
  DS.FieldDefs().Update();
  // Creates a field for each column by hand beside the calculated one, so Open builds none of its
  // own, as the DefaultFields check at the end confirms.
  for (const auto& c : DS.Columns) DS.FieldDefs().Find(c.Name)->CreateField(&DS);
  std::vector<std::string> log;
  DS.OnCalcFields = [&](TDataSet* d) {
    log.push_back("calc");
    d->FieldByName("ETICHETTA")->SetAsString("#" + d->FieldByName("NOME")->AsString());
  };
  DS.Open();
  TField* nome = F("NOME");
  nome->OnValidate = [&](TField* f) {
    // During validation the field already reads as the new value while the row still holds the old
    // one. Raising from this handler refuses the value.
    log.push_back("validate " + f->AsString() + " stored " + DS.Rows[0].Values[1].value_or(""));
    if (f->AsString() == "no") DatabaseError("refused");
  };
  nome->OnChange = [&](TField* f) { log.push_back("change " + f->AsString()); };
  DS.Edit();
  // Drops what opening and editing may have logged, leaving only the effects of the assignment.
  log.clear();
  nome->SetAsString("Rossi");
  EXPECT_EQ(log, (std::vector<std::string>{"validate Rossi stored Nome 1", "change Rossi", "calc"}));
  EXPECT_EQ(F("ETICHETTA")->AsString(), "#Rossi");
  log.clear();
  EXPECT_EQ(RaisedMessage([&] { nome->SetAsString("no"); }), "refused");
  EXPECT_EQ(nome->AsString(), "Rossi");
  // The refusal stops the sequence before change and calc. The row still says Nome 1 although
  // Rossi was accepted, because nothing has been posted yet.
  EXPECT_EQ(log, (std::vector<std::string>{"validate no stored Nome 1"}));
  DS.Post();
  EXPECT_EQ(F("ETICHETTA")->AsString(), "#Rossi");
  EXPECT_FALSE(DS.DefaultFields());
}

TEST_F(FieldTest, AChangeHandlerMayReplaceItselfWhileItRuns) {
  TField* nome = F("NOME");
  // The capture is large enough to live outside the handler object, so
  // that running a destroyed handler shows under the sanitizers.
  const std::string tag(64, 'x');
  std::vector<std::string> log;
  nome->OnChange = [&, tag](TField* f) {
    // Clearing the event while it runs would destroy tag before the next line reads it, unless the
    // caller holds its own copy of the handler.
    f->OnChange = nullptr;
    log.push_back(tag.substr(0, 1) + f->AsString());
    f->OnChange = [&log](TField* g) { log.push_back("second " + g->AsString()); };
  };
  nome->SetAsString("Rossi");
  nome->SetAsString("Verdi");
  // The replacement handler takes effect from the next change, not during the one under way.
  EXPECT_EQ(log, (std::vector<std::string>{"xRossi", "second Verdi"}));
}

TEST_F(FieldTest, GetTextEventDecidesTheText) {
  // The display flag is true for DisplayText and false for Text, so only the former gets the
  // prefix.
  F("ID")->OnGetText = [](TField* f, std::string& text, bool display) {
    text = (display ? "N. " : "") + std::to_string(f->AsInteger());
  };
  EXPECT_EQ(F("ID")->DisplayText(), "N. 1");
  EXPECT_EQ(F("ID")->Text(), "1");
  // Without a label of its own, the field shows its name.
  EXPECT_EQ(F("ID")->DisplayLabel(), "ID");
  F("ID")->SetDisplayLabel("Numero");
  EXPECT_EQ(F("ID")->DisplayLabel(), "Numero");
}

TEST_F(FieldTest, ReadOnlyFieldIsRefused) {
  F("ID")->SetReadOnly(true);
  EXPECT_EQ(RaisedMessage([&] { F("ID")->SetAsInteger(5); }), "Field 'ID' cannot be modified");
  EXPECT_EQ(F("ID")->AsInteger(), 1);
}

TEST_F(FieldTest, BlobGoesThroughTheStreamAndIsModifiedUntilPost) {
  auto* note = static_cast<TBlobField*>(F("NOTE"));
  EXPECT_TRUE(note->IsNull());
  EXPECT_FALSE(note->Modified());
  TMemoryStream in(std::string("riga uno\nriga due"));
  note->LoadFromStream(in);
  // Loading a stream counts as an edit of both the field and the dataset.
  EXPECT_TRUE(note->Modified());
  EXPECT_TRUE(DS.Modified());
  EXPECT_EQ(note->AsString(), "riga uno\nriga due");
  DS.Post();
  EXPECT_FALSE(note->Modified());
  TMemoryStream out;
  note->SaveToStream(out);
  EXPECT_EQ(out.Data(), "riga uno\nriga due");
  // Eight characters, a line break and eight more make 17.
  EXPECT_EQ(note->BlobSize(), 17);
  // Post ended the edit, so writing needs a new Edit call.
  EXPECT_EQ(RaisedMessage([&] { note->SetAsString("x"); }), "Dataset not in edit or insert mode");
  DS.Edit();
  note->Clear();
  EXPECT_TRUE(note->IsNull());
  // Cancel discards the cleared value and restores the posted text.
  DS.Cancel();
  EXPECT_EQ(note->AsString(), "riga uno\nriga due");
}

}  // namespace
}  // namespace corvane
