// Custom functions evaluated through the engine events: the result in the
// engine's form for each declared type, and a call from SQL.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "corvane_table_fixture.h"
#include "engine/dataset/corvane_params.h"
#include "engine/dataset/engine_events.h"
#include "engine/storage/data_engine.h"

namespace corvane {
namespace {

// One call of the hook: what the handler answers, the type the function was declared with, and the
// buffer the engine must get for that pair. Size and Bytes describe the buffer after conversion,
// so they follow the declared type and not the type of Result.
struct TResultCase {
  const char* Name;
  TVariant Result;
  bool Untouched;  // the handler leaves Result alone
  uint8_t DeclaredType, DeclaredSubType;
  int32_t Size;            // 0: NULL
  std::string Bytes;       // the first bytes expected (all when Size is small)
};

std::string Text(size_t Length) { return std::string(Length, 'k'); }
std::string Bytes(const void* Value, size_t Size) { return std::string(static_cast<const char*>(Value), Size); }
// Gives the value's bytes as they lie in memory, so numbers are compared in the machine's own byte
// order.
template <class T>
std::string BytesOf(T Value) {
  return Bytes(&Value, sizeof(T));
}

class CustomFunctionResultTest : public EngineTest, public testing::WithParamInterface<TResultCase> {
 protected:
  // The events belong to the shared engine and the handlers capture locals of the test by
  // reference. They must be removed before the next test can trigger one whose locals are gone.
  void TearDown() override {
    GetEngine()->Events().ResetDefaults();
    EngineTest::TearDown();
  }
};

TEST_P(CustomFunctionResultTest, TheEngineGetsTheDeclaredForm) {
  const TResultCase& c = GetParam();
  std::string name;
  GetEngine()->Events().SetOnCustomFunction(
      [&](TEventSender, const std::string& Name, TCorvaneParams& Params, TVariant& Result) {
        name = Name;
        EXPECT_EQ(Params.Count(), 0);
        // Result arrives as null, so a handler that leaves it alone answers NULL.
        EXPECT_TRUE(Result.IsNull());
        if (!c.Untouched) Result = c.Result;
      });
  // Starting at -1 shows that the hook writes the size even when it answers NULL with 0.
  int32_t size = -1;
  void* buffer = nullptr;
  GetEngineInstance().FHandle->Hooks().CustomFunction("SCONTO", 0, nullptr, nullptr, c.DeclaredType,
                                                      c.DeclaredSubType, size, buffer);
  EXPECT_EQ(name, "SCONTO");
  EXPECT_EQ(size, c.Size);
  // No buffer and size 0 go together: one without the other is an error.
  EXPECT_EQ(buffer == nullptr, c.Size == 0);
  if (buffer != nullptr && c.Size > 0) {
    // The shorter length decides, so a case may give just the first bytes. "FloatAsBCD" gives none
    // and checks its size of 34 alone.
    EXPECT_EQ(Bytes(buffer, std::min<size_t>(size_t(c.Size), c.Bytes.size())), c.Bytes);
  }
  // The caller owns the buffer and releases it with free; for a NULL result this does nothing.
  std::free(buffer);
}

// Text and memo results count a closing zero byte, the blob case does not: 1000 letters give 1001
// bytes as memo and 1000 as blob. A std::string of length 5 made from "abcd" takes in the
// literal's own zero. "caffè" is six bytes in UTF-8 but five in the engine's bytes, plus the zero.
// Values that cannot be converted, such as "x" as an integer, give NULL and raise nothing.
INSTANTIATE_TEST_SUITE_P(
    Results, CustomFunctionResultTest,
    testing::Values(
        TResultCase{"TextAsText", TVariant("abcd"), false, 1, 0, 5, std::string("abcd", 5)},
        TResultCase{"AccentedTextInEngineBytes", TVariant("caffè"), false, 1, 0, 6, std::string("caff\xE8", 6)},
        TResultCase{"LongTextAsText", TVariant(Text(600)), false, 1, 0, 601, Text(600) + std::string(1, '\0')},
        TResultCase{"TextAsBlobSubtype23", TVariant(Text(1000)), false, 3, 23, 1000, Text(1000)},
        TResultCase{"TextAsMemo", TVariant(Text(1000)), false, 3, 22, 1001, Text(1000) + std::string(1, '\0')},
        TResultCase{"IntegerAsBlob", TVariant(int32_t(5)), false, 3, 23, 0, ""},
        TResultCase{"IntegerAsFloat", TVariant(int32_t(3)), false, 7, 0, 8, BytesOf(3.0)},
        TResultCase{"SmallIntAsInteger", TVariant(int16_t(7)), false, 6, 0, 4, BytesOf(int32_t(7))},
        TResultCase{"IntegerAsText", TVariant(int32_t(42)), false, 1, 0, 3, std::string("42", 3)},
        TResultCase{"LargeIntAsLargeInt", TVariant(int64_t(1) << 40), false, 18, 0, 8, BytesOf(int64_t(1) << 40)},
        TResultCase{"BooleanAsBoolean", TVariant(true), false, 4, 0, 2, BytesOf(int16_t(1))},
        TResultCase{"FloatAsBCD", TVariant(1.5), false, 8, 0, 34, ""},
        TResultCase{"LongTextAsInteger", TVariant(Text(700)), false, 6, 0, 0, ""},
        TResultCase{"WordTextAsInteger", TVariant("x"), false, 6, 0, 0, ""},
        TResultCase{"NumberTextAsInteger", TVariant("12"), false, 6, 0, 4, BytesOf(int32_t(12))},
        TResultCase{"Null", TVariant::Null(), false, 6, 0, 0, ""},
        TResultCase{"Untouched", TVariant(), true, 1, 0, 0, ""},
        TResultCase{"Empty", TVariant(), false, 7, 0, 0, ""}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(CustomFunctionResultTest, ClearingTheHandlerLeavesTheEngineWithoutResult) {
  int calls = 0;
  GetEngine()->Events().SetOnCustomFunction([&](TEventSender, const std::string&, TCorvaneParams&, TVariant& Result) {
    ++calls;
    Result = 1;
  });
  // Setting an empty handler takes the first one out, so the hook has nobody to ask and must leave
  // the buffer null.
  GetEngine()->Events().SetOnCustomFunction(nullptr);
  int32_t size = 0;
  void* buffer = nullptr;
  GetEngineInstance().FHandle->Hooks().CustomFunction("SCONTO", 0, nullptr, nullptr, 6, 0, size, buffer);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(calls, 0);
}

// SELECT through the engine's statements, with SCONTO declared before the
// engine starts.
class CustomFunctionSqlTest : public CorvaneTableTest {
 protected:
  // The base class has already opened the session, so it is closed and the engine stopped before
  // the function is declared. The directory is taken after the reopening, because it comes from
  // the handle of the session now open. The second row has a NULL price to follow a blank argument
  // through the call.
  void SetUp() override {
    CorvaneTableTest::SetUp();
    Session->Close();
    GetEngine()->SetActive(false);
    TCorvaneFunction* sconto = GetEngine()->Functions().CreateFunction(ftFloat, "Sconto");
    sconto->Params().CreateFunctionParam(ftFloat);
    Session->Open();
    Directory =
        static_cast<TDataDirectory*>(Session->Handle()->OpenDataDirectory("Dati", Folder.Path(), false, false, false));
    Run("CREATE TABLE LISTINO (CODICE VARCHAR(10), PREZZO FLOAT)");
    Run("INSERT INTO LISTINO VALUES ('A', 200)");
    Run("INSERT INTO LISTINO VALUES ('B', NULL)");
  }
  // Handlers are dropped before the base class closes the session, since they refer to locals of a
  // finished test.
  void TearDown() override {
    GetEngine()->Events().ResetDefaults();
    CorvaneTableTest::TearDown();
  }
  // The first column of every row of the query, "NULL" for a blank one.
  std::vector<std::string> Column(const std::string& Sql) {
    // The value is read into a double, so this works for queries whose first column is a float.
    // The loop ends at the first nonzero code from GetNextRecord, and blank decides whether value
    // may be used.
    TQueryStatement statement(*Directory);
    statement.PrepareStatement(Sql);
    TDataCursor* result = nullptr;
    std::string plan;
    statement.ExecuteStatement(result, 0, nullptr, nullptr, false, plan);
    std::vector<std::string> values;
    std::vector<uint8_t> record(result->RecordSize());
    result->SetToBegin();
    while (result->GetNextRecord(record.data()) == 0) {
      double value = 0;
      bool blank = true;
      result->GetField(1, record.data(), &value, blank);
      values.push_back(blank ? "NULL" : std::to_string(value));
    }
    return values;
  }
};

TEST_F(CustomFunctionSqlTest, ASelectCallsTheHandlerWithTheArgument) {
  std::vector<std::string> calls;
  GetEngine()->Events().SetOnCustomFunction(
      [&](TEventSender, const std::string& Name, TCorvaneParams& Params, TVariant& Result) {
        ASSERT_EQ(Params.Count(), 1);
        TCorvaneParam& prezzo = *Params[0];
        // The handler sees the name in capitals, although it was declared as "Sconto" and the
        // query writes sconto. The parameter too has a name made from the table and column, not
        // one the declaration gave.
        calls.push_back(Name + ":" + prezzo.Name() + ":" + (prezzo.IsNull() ? "NULL" : prezzo.AsString()));
        EXPECT_EQ(prezzo.DataType(), ftFloat);
        // A NULL price leaves Result null and so comes back as NULL; 200 gives 200 * 0.9 = 180.
        if (!prezzo.IsNull()) Result = prezzo.AsFloat() * 0.9;
      });
  EXPECT_EQ(Column("SELECT sconto(PREZZO) FROM LISTINO"),
            (std::vector<std::string>{std::to_string(180.0), "NULL"}));
  // One call for each row, in row order, including the row with the NULL argument.
  EXPECT_EQ(calls, (std::vector<std::string>{"SCONTO:LISTINO_PREZZO_1:200", "SCONTO:LISTINO_PREZZO_1:NULL"}));
}

TEST_F(CustomFunctionSqlTest, WithoutAHandlerOrWhenItRaisesTheValueIsNull) {
  EXPECT_EQ(Column("SELECT SCONTO(PREZZO) FROM LISTINO"), (std::vector<std::string>{"NULL", "NULL"}));
  // The exception must not escape through the engine: the query still returns both rows, and even
  // the price of 200 gives NULL.
  GetEngine()->Events().SetOnCustomFunction(
      [](TEventSender, const std::string&, TCorvaneParams&, TVariant&) { throw std::runtime_error("guasto"); });
  EXPECT_EQ(Column("SELECT SCONTO(PREZZO) FROM LISTINO"), (std::vector<std::string>{"NULL", "NULL"}));
}

}  // namespace
}  // namespace corvane
