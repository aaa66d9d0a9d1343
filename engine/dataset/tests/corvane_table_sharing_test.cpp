// Two table components on one table: what one posts the other reads. In
// one session they share the table's buffers, so the other's next read
// has it; a table of another session keeps what it buffered until a read
// lock runs the change detection (a refresh, or every read with strict
// change detection).
#include <gtest/gtest.h>

#include <string>

#include "engine/dataset/corvane_session.h"
#include "engine/dataset/corvane_table.h"
#include "table_component_fixture.h"

namespace corvane {
namespace {

class CorvaneTableSharingTest : public CorvaneTableComponentTest {
 protected:
  // NOME of the row with IDUNICO Id, read by Table from its first row.
  static std::string NameOf(TCorvaneTable& Table, int Id) {
    for (Table.First(); !Table.Eof(); Table.Next())
      if (Table.FieldByName("IDUNICO")->AsInteger() == Id) return Table.FieldByName("NOME")->AsString();
    return "?";
  }
  static void Rename(TCorvaneTable& Table, int Id, const std::string& Name) {
    ASSERT_NE(NameOf(Table, Id), "?");
    Table.Edit();
    Table.FieldByName("NOME")->SetAsString(Name);
    Table.Post();
  }
  // A second session on the fixture's folder and DATI in it, open.
  TCorvaneTable& OtherSessionsDati(bool Strict) {
    Other = std::make_unique<TCorvaneSession>(nullptr);
    Other->SetSessionName("Session_Altra");
    Other->SetLockRetryCount(1);
    Other->SetLockWaitTime(1);
    Other->SetPrivateDir(Private.Path());
    Other->SetStrictChangeDetection(Strict);
    Other->Open();
    TCorvaneTable& table = Table("DATI");
    table.SetSessionName("Session_Altra");
    table.Open();
    return table;
  }
  void TearDown() override {
    Tables.clear();
    Other.reset();
    CorvaneTableComponentTest::TearDown();
  }

  std::unique_ptr<TCorvaneSession> Other;
};

TEST_F(CorvaneTableSharingTest, APostThroughOneTableIsReadThroughTheOtherOfItsSession) {
  TCorvaneTable& writer = Dati();
  writer.Open();
  TCorvaneTable& reader = Table("DATI");
  reader.Open();
  EXPECT_EQ(NameOf(reader, 3), "tre");
  Rename(writer, 3, "terzo");
  EXPECT_EQ(NameOf(reader, 3), "terzo");
  // A table opened after the post, while both still hold the table.
  TCorvaneTable& late = Table("DATI");
  late.Open();
  EXPECT_EQ(NameOf(late, 3), "terzo");
  // The reader's current row, without moving, after a refresh.
  ASSERT_NE(NameOf(reader, 4), "?");
  Rename(writer, 4, "quarto");
  reader.Refresh();
  EXPECT_EQ(reader.FieldByName("NOME")->AsString(), "quarto");
}

TEST_F(CorvaneTableSharingTest, AnotherSessionsTableSeesThePostAfterARefresh) {
  TCorvaneTable& writer = Dati();
  writer.Open();
  TCorvaneTable& reader = OtherSessionsDati(false);
  EXPECT_EQ(NameOf(reader, 3), "tre");
  Rename(writer, 3, "terzo");
  reader.Refresh();
  EXPECT_EQ(NameOf(reader, 3), "terzo");
}

TEST_F(CorvaneTableSharingTest, WithStrictChangeDetectionAnotherSessionsNextReadSeesThePost) {
  TCorvaneTable& writer = Dati();
  writer.Open();
  TCorvaneTable& reader = OtherSessionsDati(true);
  EXPECT_EQ(NameOf(reader, 3), "tre");
  Rename(writer, 3, "terzo");
  EXPECT_EQ(NameOf(reader, 3), "terzo");
}

}  // namespace
}  // namespace corvane
