// The municipalities window without widgets, over the installed COMUNI: the
// search box, the silver rows of suppressed towns, appending and deleting.
#include "app/shell/comuni_table_logic.h"
#include "app/ui/grid_helpers.h"
#include "frame_fixture.h"

namespace arv {
namespace {

// The logic is built on the base class's context, so it is created after Start() and released
// before the base TearDown().
class ComuniTableLogicTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    Install();
    Start();
    comuni = std::make_unique<TabellaComuniLogic>(*context, services);
  }
  void TearDown() override {
    comuni.reset();
    FrameTest::TearDown();
  }
  // This is the logic's own dataset, not a copy: moving it here moves the current record that the
  // searches and the deletion work on.
  corvane::TDataSet& Table() { return comuni->Comuni(); }
  QString Current() { return QString::fromStdString(Table().FieldByName("COMUNE")->AsString()); }
  // The first COMUNE, in table order, that begins with Prefix (upper case).
  QString FirstWith(const QString& Prefix) {
    // The scan moves the shared cursor, so the place is saved and restored. Without that,
    // comparing Current() with FirstWith() would depend on which of the two is evaluated first.
    const corvane::TBookmark here = Table().Bookmark();
    QString found;
    for (Table().First(); !Table().Eof() && found.isEmpty(); Table().Next())
      if (Current().startsWith(Prefix)) found = Current();
    Table().GotoBookmark(here);
    return found;
  }
  // Name and flag must both match. The flag is compared as edit text, "True", "False" or "" for
  // Null, and -1 means that no row matched.
  int Row(const QString& Comune, const char* Soppresso) {
    const int comune = comuni->Model().ColumnOf(QStringLiteral("COMUNE"));
    const int soppresso = comuni->Model().ColumnOf(QStringLiteral("SOPPRESSO"));
    for (int r = 0; r < comuni->Model().rowCount(); ++r)
      if (comuni->Model().index(r, comune).data().toString() == Comune &&
          comuni->Model().index(r, soppresso).data(Qt::EditRole).toString() == QLatin1String(Soppresso))
        return r;
    return -1;
  }
  // An invalid variant means that the model sets no colour of its own for the row.
  QVariant Foreground(int Row) { return comuni->Model().index(Row, 1).data(Qt::ForegroundRole); }
  std::unique_ptr<TabellaComuniLogic> comuni;
};

TEST_F(ComuniTableLogicTest, TypingLandsOnTheFirstTownWithThoseLettersAloneSelected) {
  struct Case {
    const char* Typed;
    const char* Prefix;
  };
  const Case cases[] = {{"san g", "SAN G"}, {"S", "S"}, {"roma", "ROMA"}, {"reggio n", "REGGIO N"}};
  for (const Case& c : cases) {
    // Row 3 is selected first, so the check below fails if a search adds to the old selection
    // instead of replacing it.
    comuni->Selection().select(comuni->Model().index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    comuni->SearchChanged(QString::fromLatin1(c.Typed));
    const QString expected = FirstWith(QString::fromLatin1(c.Prefix));
    ASSERT_FALSE(expected.isEmpty()) << c.Typed;
    EXPECT_EQ(Current(), expected) << c.Typed;
    EXPECT_EQ(SelectedRows(comuni->Selection()), QList<int>{comuni->Model().CurrentRow()}) << c.Typed;
  }
  // Typed letter by letter, with a letter taken back.
  for (const char* typed : {"s", "sa", "san", "san ", "san gi", "san g", "san ga"}) {
    // Each step is checked on its own. Going from "san gi" back to "san g" must return to the
    // first town of the shorter prefix, even if that lies before the current one.
    comuni->SearchChanged(QString::fromLatin1(typed));
    EXPECT_EQ(Current(), FirstWith(QString::fromLatin1(typed).toUpper())) << typed;
  }
  // Rows that go before the last one found move it: the next letter still
  // finds the first town.
  comuni->SearchChanged(QStringLiteral("san ga"));
  const QString found = Current();
  // Deleting the first record moves the later ones up by one row, so a row number remembered from
  // "san ga" would now be one too high.
  Table().First();
  Table().Delete();
  comuni->SearchChanged(QStringLiteral("san gal"));
  EXPECT_EQ(Current(), FirstWith(QStringLiteral("SAN GAL")));
  // Seven characters are "SAN GA" and one more, so this also requires the first SAN GA town to be
  // a SAN GAL town.
  EXPECT_TRUE(Current().startsWith(found.left(7)));
  comuni->SearchChanged(QString());
  EXPECT_EQ(comuni->Model().CurrentRow(), 0);
  Table().First();
  const QString first = Current();
  // Clearing the box after a search without a match must still end on the first row, with that row
  // alone selected.
  comuni->SearchChanged(QStringLiteral("zzzz non esiste"));
  comuni->SearchChanged(QString());
  EXPECT_EQ(Current(), first);
  EXPECT_EQ(SelectedRows(comuni->Selection()), QList<int>{0});
}

TEST_F(ComuniTableLogicTest, SuppressedTownsAreSilverAndANullFlagIsNot) {
  // A Null SOPPRESSO beside a suppressed and a current town.
  Table().Append();
  Table().FieldByName("CODICE")->SetAsString("Z999");
  Table().FieldByName("COMUNE")->SetAsString("ABBADIA NULLA");
  Table().Post();
  // Row numbers are taken after the post, because the new record may shift the others.
  const int suppressed = Row(QStringLiteral("ABBADIA ALPINA"), "True");
  const int current = Row(QStringLiteral("ABANO TERME"), "False");
  const int null = Row(QStringLiteral("ABBADIA NULLA"), "");
  ASSERT_GE(suppressed, 0);
  ASSERT_GE(current, 0);
  ASSERT_GE(null, 0);
  EXPECT_EQ(Foreground(suppressed).value<QColor>(), kSuppressedColor);
  EXPECT_FALSE(Foreground(current).isValid());
  EXPECT_FALSE(Foreground(null).isValid());
  // The grid's columns.
  QStringList headers;
  // Columns of width 0 count as hidden. SOPPRESSO is in the model, since Row() reads it, but must
  // not be among the headers.
  for (int c = 0; c < comuni->Model().columnCount(); ++c)
    if (comuni->Model().ColumnWidth(c) > 0) headers << comuni->Model().headerData(c, Qt::Horizontal).toString();
  EXPECT_EQ(headers, QStringList({QStringLiteral("Codice"), QStringLiteral("Comune"), QStringLiteral("Provincia"),
                                  QStringLiteral("C.A.P.")}));
  // Provinces are stored in upper case.
  const int provincia = comuni->Model().ColumnOf(QStringLiteral("PROVINCIA"));
  ASSERT_TRUE(comuni->Model().setData(comuni->Model().index(null, provincia), QStringLiteral("mi")));
  // Lookup finds the record by its code, so the check reads the stored value and not the text the
  // model shows.
  EXPECT_EQ(Table().Lookup("CODICE", {corvane::TVariant("Z999")}, "PROVINCIA").AsString(), "MI");
}

TEST_F(ComuniTableLogicTest, AppendingAsksAndAppendsTheNewTown) {
  const int count = Table().RecordCount();
  services.QueueAnswer(ModalResult::Cancel);
  EXPECT_FALSE(comuni->AppendComune());
  EXPECT_EQ(Table().RecordCount(), count);
  services.QueueAnswer(ModalResult::Ok);
  EXPECT_TRUE(comuni->AppendComune());
  EXPECT_EQ(Table().RecordCount(), count + 1);
  EXPECT_EQ(Current(), QString::fromLatin1(kNewComune));
  // The new town is already posted, not left in an open insert.
  EXPECT_EQ(Table().State(), corvane::dsBrowse);
  EXPECT_EQ(Messages(), QStringList(2, QString::fromLatin1(kNewComuneQuestion)));
}

TEST_F(ComuniTableLogicTest, DeletingAsksAboutTheTownAndNoDeletesNothing) {
  // The deletion acts on the current record, so the search first brings ABANO TERME there.
  comuni->SearchChanged(QStringLiteral("abano"));
  const int count = Table().RecordCount();
  services.QueueAnswer(ModalResult::No);
  EXPECT_FALSE(comuni->DeleteComune());
  EXPECT_EQ(Table().RecordCount(), count);
  EXPECT_EQ(Messages(), QStringList{QStringLiteral("Eliminare dalla tabella il comune di ABANO TERME?")});
  services.QueueAnswer(ModalResult::Yes);
  EXPECT_TRUE(comuni->DeleteComune());
  EXPECT_EQ(Table().RecordCount(), count - 1);
  EXPECT_TRUE(Table().Lookup("COMUNE", {corvane::TVariant("ABANO TERME")}, "CODICE").IsNull());
}

}  // namespace
}  // namespace arv
