/*
 * Checks how SQL functions are declared on the engine component and handed to the engine. A
 * declaration is built with CreateFunction and CreateFunctionParam, turned into fixed-size records
 * by BuildFunctionDefinitions, and given to the engine's hooks when SetActive(true) runs. Missing
 * types come to light only when the records are built, whereas too many functions or parameters
 * are refused as they are added. Once the engine is on, the declarations are frozen except for
 * writes that change nothing.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/dataset/corvane_engine.h"
#include "engine/dataset/corvane_functions.h"
#include "engine/storage/corvane_engine_instance.h"
#include "engine/storage/data_engine.h"
#include "engine_fixture.h"

namespace corvane {
namespace {

// Shared by the checks on the frozen declarations, whichever setter raises it.
constexpr const char* kEngineActive = "Cannot perform this operation when the engine is active";

class CorvaneFunctionsTest : public EngineTest {
 protected:
  // The list belongs to the engine component, so it is fetched anew each time and not kept by the
  // fixture.
  TCorvaneFunctions& Functions() { return GetEngine()->Functions(); }
};

// Pairs a component field type with the type and subtype bytes expected in the engine's record.
struct TResultTypeCase {
  TFieldType Type;
  uint8_t EngineType, EngineSubType;
};

class FunctionResultTypeTest : public CorvaneFunctionsTest, public testing::WithParamInterface<TResultTypeCase> {};

TEST_P(FunctionResultTypeTest, TheDefinitionCarriesTheEngineType) {
  const TResultTypeCase c = GetParam();
  // The same type is used for the result and for one parameter, so both conversions are checked by
  // one row.
  Functions().CreateFunction(c.Type, "SCONTO")->Params().CreateFunctionParam(c.Type);
  const std::vector<TFunctionDefinition> definitions = Functions().BuildFunctionDefinitions();
  ASSERT_EQ(definitions.size(), 1u);
  EXPECT_STREQ(definitions[0].FunctionName, "SCONTO");
  EXPECT_EQ(definitions[0].ResultType, c.EngineType);
  EXPECT_EQ(definitions[0].ResultSubType, c.EngineSubType);
  EXPECT_EQ(definitions[0].ParamCount, 1);
  // Parameters lie flat in the array as pairs of type and subtype: parameter n, counted from zero,
  // has its type at 2n and its subtype at 2n + 1.
  EXPECT_EQ(definitions[0].ParamDefinitions[0], c.EngineType);
  EXPECT_EQ(definitions[0].ParamDefinitions[1], c.EngineSubType);
}

// Memo, blob and graphic all have engine type 3 and differ only in the subtype (22, 0 and 26). The
// remaining types here have subtype 0.
INSTANTIATE_TEST_SUITE_P(Types, FunctionResultTypeTest,
                         testing::Values(TResultTypeCase{ftMemo, 3, 22}, TResultTypeCase{ftBlob, 3, 0},
                                         TResultTypeCase{ftGraphic, 3, 26}, TResultTypeCase{ftString, 1, 0},
                                         TResultTypeCase{ftInteger, 6, 0}, TResultTypeCase{ftFloat, 7, 0},
                                         TResultTypeCase{ftLargeint, 18, 0}));

TEST_F(CorvaneFunctionsTest, MissingTypesAreNamedWithTheFunction) {
  // Declaring a function with an unknown type is allowed. The error is raised only when the
  // records are built.
  Functions().CreateFunction(ftUnknown, "SCONTO");
  EXPECT_EQ(RaisedMessage([&] { Functions().BuildFunctionDefinitions(); }),
            "No function result type for function 'SCONTO'");
  // Supplies the result type so that the next build gets past that check and reaches the
  // parameters. The first parameter is valid and the second is not, so the check must go through
  // the whole list.
  Functions().Items(0)->SetResultType(ftFloat);
  Functions().Items(0)->Params().CreateFunctionParam(ftFloat);
  Functions().Items(0)->Params().CreateFunctionParam(ftUnknown);
  EXPECT_EQ(RaisedMessage([&] { Functions().BuildFunctionDefinitions(); }),
            "Function parameter data type missing for function 'SCONTO'");
}

TEST_F(CorvaneFunctionsTest, ALongNameIsCutToTheRecordsRoom) {
  Functions().CreateFunction(ftInteger, std::string(200, 'F'));
  // The record has room for 128 characters, so 200 are cut without an error. Names that differ
  // only after that point would look alike to the engine.
  EXPECT_EQ(std::string(Functions().BuildFunctionDefinitions()[0].FunctionName), std::string(128, 'F'));
}

TEST_F(CorvaneFunctionsTest, SixtyFiveParametersAreRefused) {
  TCorvaneFunction* function = Functions().CreateFunction(ftInteger, "SCONTO");
  for (int i = 0; i < 64; ++i) function->Params().CreateFunctionParam(ftInteger);
  // The 65th parameter is refused before it is added: the count stays at 64 and the list can still
  // be built.
  EXPECT_EQ(RaisedMessage([&] { function->Params().CreateFunctionParam(ftInteger); }),
            "Too many parameters for function 'SCONTO' (at most 64)");
  EXPECT_EQ(function->Params().Count(), 64);
  EXPECT_EQ(Functions().BuildFunctionDefinitions()[0].ParamCount, 64);
}

TEST_F(CorvaneFunctionsTest, DeclarationsBeyondTheEnginesRoomAreRefused) {
  for (int i = 0; i < 1024; ++i) Functions().CreateFunction(ftInteger, "F" + std::to_string(i));
  // Names F0 to F1023 fill the list, so F1024 is the first one too many. The refused call must not
  // harm the 1024 already declared.
  EXPECT_EQ(RaisedMessage([&] { Functions().CreateFunction(ftInteger, "F1024"); }),
            "Too many functions (at most 1024)");
  EXPECT_EQ(Functions().BuildFunctionDefinitions().size(), 1024u);
}

TEST_F(CorvaneFunctionsTest, LookupsIgnoreCaseAndAnAbsentNameIsReported) {
  TCorvaneFunction* function = Functions().CreateFunction(ftFloat, "Sconto");
  EXPECT_EQ(Functions().FindFunction("SCONTO"), function);
  // FindFunction answers an absent name with null, while FunctionByName raises, so the choice
  // between them decides who handles the miss.
  EXPECT_EQ(Functions().FindFunction("ALTRO"), nullptr);
  EXPECT_EQ(RaisedMessage([&] { Functions().FunctionByName("ALTRO"); }), "Function 'ALTRO' not found");
}

TEST_F(CorvaneFunctionsTest, AssignCopiesDeclarationsAndIsEqualComparesNamesAndTypes) {
  Functions().CreateFunction(ftFloat, "SCONTO")->Params().CreateFunctionParam(ftInteger);
  TCorvaneFunctions copy;
  copy.Assign(Functions());
  EXPECT_TRUE(copy.IsEqual(Functions()));
  ASSERT_EQ(copy.Items(0)->Params().Count(), 1);
  EXPECT_EQ(copy.Items(0)->Params().Items(0)->DataType(), ftInteger);
  // Only the case of the name changes, yet the lists are no longer equal: IsEqual is stricter than
  // the lookups, which ignore case.
  copy.Items(0)->SetName("sconto");
  EXPECT_FALSE(copy.IsEqual(Functions()));
}

TEST_F(CorvaneFunctionsTest, WhileTheEngineRunsOnlyUnchangedValuesPass) {
  TCorvaneFunction* function = Functions().CreateFunction(ftFloat, "SCONTO");
  TCorvaneFunctionParam* param = function->Params().CreateFunctionParam(ftFloat);
  // Everything is declared before this point, because CreateFunction and CreateFunctionParam are
  // refused from here on.
  GetEngine()->SetActive(true);
  EXPECT_EQ(RaisedMessage([&] { function->SetName("RIBASSO"); }), kEngineActive);
  EXPECT_EQ(RaisedMessage([&] { function->SetName("SCONTO"); }), "");
  EXPECT_EQ(RaisedMessage([&] { function->SetResultType(ftInteger); }), kEngineActive);
  EXPECT_EQ(RaisedMessage([&] { param->SetDataType(ftString); }), kEngineActive);
  EXPECT_EQ(RaisedMessage([&] { param->SetDataType(ftFloat); }), "");
  EXPECT_EQ(RaisedMessage([&] { Functions().CreateFunction(ftFloat, "ALTRO"); }), kEngineActive);
  EXPECT_EQ(RaisedMessage([&] { function->Params().CreateFunctionParam(ftFloat); }), kEngineActive);
  TCorvaneFunctions other;
  // Even an empty list is refused as a source, and the final checks show that the existing
  // declaration was not cleared first.
  EXPECT_EQ(RaisedMessage([&] { Functions().Assign(other); }), kEngineActive);
  EXPECT_EQ(function->Name(), "SCONTO");
  EXPECT_EQ(Functions().Count(), 1);
}

TEST_F(CorvaneFunctionsTest, ADeclaredFunctionReachesTheEngineAtActivation) {
  TCorvaneFunction* function = Functions().CreateFunction(ftFloat, "SCONTO");
  function->Params().CreateFunctionParam(ftFloat);
  function->Params().CreateFunctionParam(ftInteger);
  // Taken before activation and used after it, so the same hooks object has to serve through both
  // switches.
  TEngineHooks& hooks = GetEngineInstance().FHandle->Hooks();
  EXPECT_EQ(hooks.FunctionCount(), 0);
  GetEngine()->SetActive(true);
  const TFunctionDefinition* definition = hooks.GetFunctionDefinitionByName("sconto");
  ASSERT_NE(definition, nullptr);
  EXPECT_EQ(definition->ResultType, 7);
  EXPECT_EQ(definition->ParamCount, 2);
  // Index 2 is the type of the second parameter, after the type and subtype of the first. Integer
  // is engine type 6.
  EXPECT_EQ(definition->ParamDefinitions[2], 6);
  GetEngine()->SetActive(false);
  // Switching off removes the function from the hooks, though the declaration stays in the
  // component's list for the next activation.
  EXPECT_EQ(hooks.FunctionCount(), 0);
}

TEST_F(CorvaneFunctionsTest, AnUndeclarableListLeavesTheEngineOff) {
  Functions().CreateFunction(ftUnknown, "SCONTO");
  // The records are built as part of activation, so a bad declaration raises from SetActive
  // itself.
  EXPECT_EQ(RaisedMessage([&] { GetEngine()->SetActive(true); }), "No function result type for function 'SCONTO'");
  EXPECT_FALSE(GetEngine()->Active());
}

}  // namespace
}  // namespace corvane
