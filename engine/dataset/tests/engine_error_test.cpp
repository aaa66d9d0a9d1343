/*
 * Raises engine errors from a code and a context and checks what the exception then carries. The
 * Raised helper catches the error and returns it by value, so the tests can compare its code,
 * context fields, composed message and UTF-8 views. The context fields stay as they were given,
 * while the message is built from the catalogue text and may be cut.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/storage/engine_error.h"
#include "engine/storage/error_catalogue.h"
#include "engine_fixture.h"

namespace corvane {
namespace {

ECorvaneEngineError Raised(uint16_t code, const TErrorContext& context) {
  try {
    RaiseError(code, context);
  } catch (const ECorvaneEngineError& e) {
    return e;
  }
  // ADD_FAILURE records the failure without returning, so a dummy error follows to give the caller
  // a value.
  ADD_FAILURE() << "nothing raised";
  return ECorvaneEngineError(0, {});
}

TEST_F(EngineTest, AnEngineErrorCarriesItsContextAndTheCatalogueText) {
  ECorvaneEngineError e = Raised(CORVANE_NOCURRREC, {.DatabaseName = "/lavoro/1", .TableName = "UNITA"});
  EXPECT_EQ(e.ErrorCode, 8709);
  EXPECT_EQ(e.ErrorTableName, "UNITA");
  EXPECT_EQ(e.ErrorDatabaseName, "/lavoro/1");
  EXPECT_STREQ(e.what(), "Corvane Engine Error # 8709 No current record in the table 'UNITA'");
  // A subclass of the dataset layer's database error.
  const EDatabaseError& base = e;
  EXPECT_STREQ(base.what(), e.what());
}

TEST_F(EngineTest, TheCatalogueTextIsCutAt254Characters) {
  const std::string long_name(300, 'T');
  ECorvaneEngineError e = Raised(CORVANE_NOCURRREC, {.TableName = long_name});
  const std::string text = std::string("No current record in the table '") + long_name + "'";
  // The limit applies to the catalogue text without the prefix. The words before the name take 32
  // characters, so 222 of the 300 letters remain and the closing quote is lost; ErrorTableName
  // keeps the full name.
  EXPECT_EQ(std::string(e.what()), "Corvane Engine Error # 8709 " + text.substr(0, 254));
  EXPECT_EQ(e.ErrorTableName, long_name);
}

TEST_F(EngineTest, EngineErrorTextsHaveUtf8Views) {
  // Engine text is Windows-1252: "Unità" and "Società" as the engine holds them.
  ECorvaneEngineError e =
      Raised(CORVANE_NOCURRREC, {.DatabaseName = "Societ\xE0", .TableName = "UNIT\xC0", .Message = "\x80 5"});
  // The plain fields keep the Windows-1252 bytes, here C0 for À; conversion happens in the Utf8
  // methods.
  EXPECT_EQ(e.ErrorTableName, "UNIT\xC0");
  EXPECT_EQ(e.ErrorTableNameUtf8(), "UNITÀ");
  EXPECT_EQ(e.ErrorDatabaseNameUtf8(), "Società");
  EXPECT_EQ(e.ErrorMessageUtf8(), "€ 5");
  EXPECT_EQ(e.MessageUtf8(), "Corvane Engine Error # 8709 No current record in the table 'UNITÀ'");
}

}  // namespace
}  // namespace corvane
