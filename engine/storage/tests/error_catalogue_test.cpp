/*
 * Fixes the contents and behaviour of the error catalogue: the order and names of its codes, the
 * building of messages from an error record, and the mapping of errno values and exceptions to
 * codes. Some tests raise and inspect the exception, while others pass a record straight to
 * GetErrorString. Raising also uses state that lasts between calls, namely the last error record
 * and a pending OS error number, which is used up by the next raise.
 */
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "engine/storage/engine_error.h"

namespace corvane {
namespace {

TEST(ErrorCatalogue, HoldsEveryCodeOnceInOrder) {
  ASSERT_EQ(ErrorCatalogueSize(), 114u);
  std::set<std::string> constants;
  for (size_t i = 0; i < ErrorCatalogueSize(); ++i) {
    const auto& e = ErrorCatalogueEntry(i);
    if (i > 0) {
      // Strictly less, so this proves both the order and that no code occurs twice.
      EXPECT_LT(ErrorCatalogueEntry(i - 1).Code, e.Code);
    }
    // Entries without a name are left out, as their empty strings would count as duplicates in the
    // set.
    if (*e.Constant) {
      EXPECT_TRUE(constants.insert(e.Constant).second) << e.Constant;
      EXPECT_EQ(TranslateErrorConstant(e.Code), e.Constant);
    }
  }
  // 10243, 11299 to 11307 and 11315 have messages but no constant name.
  EXPECT_EQ(constants.size(), 114u - 11u);
}

TEST(ErrorCatalogue, RaiseFillsPlaceholdersInOrder) {
  try {
    RaiseError(CORVANE_KEYVIOL, {.TableName = "Customers", .IndexName = "ByName"});
    FAIL();
  } catch (const ECorvaneEngineError& e) {
    EXPECT_EQ(e.ErrorCode, 9729);
    // The index name comes first because the message asks for it first; the order of the record's
    // fields plays no part.
    EXPECT_STREQ(e.what(),
                 "Corvane Engine Error # 9729 Duplicate key found in the index 'ByName' of the table 'Customers'");
    EXPECT_EQ(e.ErrorTableName, "Customers");
    EXPECT_EQ(e.ErrorIndexName, "ByName");
    EXPECT_EQ(LastError().Number, 9729);
  }
}

TEST(ErrorCatalogue, OsErrorNumberIsShownAndThenCleared) {
  // Stores the number for the next raise to pick up.
  OSError(1117);
  try {
    RaiseError(CORVANE_OSUNKNOWN, {.TableName = "T"});
  } catch (const ECorvaneEngineError& e) {
    EXPECT_STREQ(e.what(),
                 "Corvane Engine Error # 11047 An unknown operating system error 1117 occurred with the table "
                 "or backup file 'T'");
    EXPECT_EQ(e.OSErrorNumber, 1117);
  }
  // The first raise used up the number, so an unrelated later error does not report it again.
  try {
    RaiseError(CORVANE_OSUNKNOWN, {.TableName = "T"});
  } catch (const ECorvaneEngineError& e) {
    EXPECT_EQ(e.OSErrorNumber, 0);
  }
}

TEST(ErrorCatalogue, UnknownAndDefaultMessages) {
  TLastErrorRecord r;
  EXPECT_EQ(GetErrorString(99, r), "An unknown error occurred");
  EXPECT_EQ(GetErrorString(0, r), "An unknown error occurred");
  // 11284 lies between known codes, so the lookup must match exactly and not settle for a
  // neighbour.
  EXPECT_EQ(GetErrorString(11284, r), "An unknown error occurred");
  EXPECT_EQ(TranslateErrorConstant(99), "");
  // This code has a message but no name, which gives an empty string just as an unknown code does.
  EXPECT_EQ(TranslateErrorConstant(10243), "");
  EXPECT_EQ(TranslateErrorConstant(8706), "CORVANE_EOF");
  r.SessionID = 7;
  EXPECT_EQ(GetErrorString(10243, r), "Cannot lock the session (ID: 7)");
  r.Message = "unexpected token";
  r.Line = 3;
  r.Column = 14;
  EXPECT_EQ(GetErrorString(CORVANE_SQLPARSE, r), "SQL parsing error - unexpected token at line 3, column 14");
}

TEST(ErrorCatalogue, MessagesAreCutAt254Characters) {
  TLastErrorRecord r;
  r.TableName = std::string(400, 'x');
  // The limit applies to the finished message, after the 400-character name has been put in.
  EXPECT_EQ(GetErrorString(CORVANE_EOF, r).size(), 254u);
}

TEST(ErrorCatalogue, RequestNames) {
  EXPECT_EQ(TranslateRequestConstant(1251), "REQUEST_PROCEDURE");
  EXPECT_EQ(TranslateRequestConstant(0), "REQUEST_CONNECTPARAMS");
  EXPECT_EQ(TranslateRequestConstant(1360), "REQUEST_DELETERECORDBLOCK");
  EXPECT_EQ(TranslateRequestConstant(840), "");
  EXPECT_EQ(TranslateRequestConstant(REQUEST_ADDPASSWORD), "REQUEST_ADDPASSWORD");
  // Written as plain numbers so that a changed constant fails here.
  EXPECT_EQ(REQUEST_OPENDATADIR, 60);
  EXPECT_EQ(REQUEST_CALLBACKRESPONSE, 780);
}

TEST(ErrorCatalogue, OsErrnoMapping) {
  EXPECT_EQ(MapOSErrorToCode(ENOENT), CORVANE_OSENOENT);
  EXPECT_EQ(MapOSErrorToCode(EMFILE), CORVANE_OSEMFILE);
  EXPECT_EQ(MapOSErrorToCode(EACCES), CORVANE_OSEACCES);
  // A lock that would block shares its code with a denied access, so the code alone cannot tell
  // them apart.
  EXPECT_EQ(MapOSErrorToCode(EWOULDBLOCK), CORVANE_OSEACCES);
  EXPECT_EQ(MapOSErrorToCode(EBADF), CORVANE_OSEBADF);
  EXPECT_EQ(MapOSErrorToCode(ENOMEM), CORVANE_OSENOMEM);
  EXPECT_EQ(MapOSErrorToCode(EXDEV), CORVANE_OSENOTSAM);
  // An errno without a code of its own falls to the general one.
  EXPECT_EQ(MapOSErrorToCode(EIO), CORVANE_OSUNKNOWN);
}

TEST(ErrorCatalogue, ConvertExceptionToCode) {
  try {
    RaiseError(CORVANE_TABLEOPEN, {.TableName = "Orders"});
  } catch (...) {
    // An engine error keeps its own code, while the foreign exception below becomes 11047, the
    // code of CORVANE_OSUNKNOWN.
    EXPECT_EQ(ConvertExceptionToCode(std::current_exception()), 10031);
  }
  EXPECT_EQ(ConvertExceptionToCode(std::make_exception_ptr(std::domain_error("division by zero"))), 11047);
}

}  // namespace
}  // namespace corvane
