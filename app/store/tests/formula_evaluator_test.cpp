/*
 * Runs formula texts through the evaluator and compares the value, the message and the position it
 * reports. Formulas use a decimal comma and separate arguments with semicolons. Two tables hold
 * the formulas that evaluate and those that fail; single tests then cover the value left after an
 * error, repeated calls and deep nesting. The last group replaces ID references by numbers written
 * as text and evaluates the result, so number writing and formula reading have to agree.
 */
#include "app/store/formula_evaluator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace arv {
namespace {

struct Good {
  const char* Text;
  double Value;
};

// GoogleTest finds this overload through the parameter's namespace and prints the formula in test
// output instead of the raw bytes of the struct.
void PrintTo(const Good& G, std::ostream* Out) { *Out << G.Text; }

class FormulaValues : public testing::TestWithParam<Good> {};

TEST_P(FormulaValues, Evaluates) {
  // The outputs start with wrong values, so a success has to write them: position 0 and an empty
  // error are part of the result.
  double value = -1;
  int position = -1;
  QString error = QStringLiteral("x");
  ASSERT_TRUE(EvaluateFormula(QString::fromUtf8(GetParam().Text), value, position, error)) << error.toStdString();
  // The tolerance is for results that have no exact binary form, such as 10/3.
  EXPECT_NEAR(value, GetParam().Value, 1e-9);
  EXPECT_EQ(position, 0);
  EXPECT_TRUE(error.isEmpty());
}

// Some rows fix the order of operations: -2^2 is -(2^2) = -4, and 12/4/3 goes from the left to 1.
// Others fix the functions: &(3;4;5) is a triangle's area from its sides, the root of 6*3*2*1 =
// 36; TRAPH(10;6;4) is (10+6)*4/2 = 32; INT(-2,7) cuts towards zero. INTP gives the whole number 3
// where INTPERC gives 10/3. ELEV(0;0) is 0, but ELEV(5;0) is 1.
INSTANTIATE_TEST_SUITE_P(Cases, FormulaValues,
                         testing::Values(Good{",5*2", 1}, Good{"2^3*2", 16}, Good{"2*3^2", 36}, Good{"-2^2", -4},
                                         Good{"(0-2)^2", 4}, Good{"2*(-3)", -6}, Good{"1+2*3", 7},
                                         Good{" 10 - 4 - 3 ", 3}, Good{"12/4/3", 1}, Good{"1,25+0,5", 1.75},
                                         Good{"PI", 3.141592653589793}, Good{"pi*2", 6.283185307179586},
                                         Good{"elev(2;10)", 1024}, Good{"ELEV(0;0)", 0}, Good{"ELEV(5;0)", 1},
                                         Good{"&(3;4;5)", 6}, Good{"INTP(5;0;10;0;100)", 50},
                                         Good{"INTP(1;0;3;0;10)", 3}, Good{"INTPERC(1;0;3;0;10)", 10.0 / 3},
                                         Good{"TRAPH(10;6;4)", 32}, Good{"TRAPL(10;5;4;5)", 28}, Good{"0/5", 0},
                                         Good{"ABS(-2,5)", 2.5}, Good{"SQR(3)", 9}, Good{"SQRT(16)", 4},
                                         Good{"INT(-2,7)", -2}, Good{"LN(1)", 0}, Good{"EXP(0)", 1},
                                         Good{"SQRT(ABS(-9)) + 1", 4}, Good{"ELEV(2; -1)", 0.5},
                                         Good{"AMMFR(1200;10;1;1;1)", 1320}, Good{",25*4", 1},
                                         Good{"INTP(7;0;10;0;100)", 70}, Good{"INTPERC(1;0;4;0;10)", 2.5},
                                         Good{"TRAPH(4;2;3)", 9}, Good{"&(5;5;6)", 12},
                                         Good{"AMMFR(1200;5;1;1;1)", 1260}, Good{"10/4/5", 0.5},
                                         Good{"(0-3)^2", 9}, Good{"(0-2)^3", -8}, Good{"(0-2)^(0-1)", -0.5},
                                         Good{"(0-4)^0", 1}, Good{"ELEV(0-2;3)", -8}, Good{"ELEV(0-3;2)", 9},
                                         Good{"2^0,5", 1.4142135623730951}));

struct Bad {
  const char* Text;
  const char* Error;  // without "Errore: "; empty: no message
  // Counted from 1. A 0 in the table means that the exact position is not compared.
  int Position;
};

void PrintTo(const Bad& B, std::ostream* Out) { *Out << B.Text; }

class FormulaErrors : public testing::TestWithParam<Bad> {};

TEST_P(FormulaErrors, ReportsTheMessageAndPosition) {
  double value = 0;
  int position = 0;
  QString error;
  EXPECT_FALSE(EvaluateFormula(QString::fromUtf8(GetParam().Text), value, position, error));
  const QString message = QString::fromUtf8(GetParam().Error);
  // The prefix belongs only to real messages: when the evaluator has no text for an error, the
  // result is empty and not a bare "Errore: ".
  EXPECT_EQ(error.toStdString(), (message.isEmpty() ? QString() : QStringLiteral("Errore: ") + message).toStdString());
  if (GetParam().Position > 0) {
    EXPECT_EQ(position, GetParam().Position);
  }
  // Checked for every row, because position 0 is what a success reports.
  EXPECT_GT(position, 0);
}

// Positions point at the character that could not be used: in "5,*2" the * stands third, where a
// decimal was due, and "5," points one past its end. A minus right after an operator is refused,
// so a negative factor needs brackets. "1e+20" stops at the e, since exponents are not read. The
// messages are compared letter by letter, including their spelling.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormulaErrors,
    testing::Values(Bad{"5,*2", "Decimali mancanti nell'espressione", 3},
                    Bad{"5,", "Raggiunta la fine dell'espressione dove dovevano esserci i decimali", 3},
                    Bad{"3 4", "", 3}, Bad{"", "Non è presente nessuna espressione", 1},
                    Bad{"2*-3", "Funzione, numero, o \"(\" mancante", 0}, Bad{"2*", "Fattore mancante nell'espressione", 0},
                    Bad{"2+", "Manca un termine nell'espressione", 0}, Bad{"(1+2", "\")\" mancante nell'espressione", 0},
                    Bad{"(1+2]", "Espressione non seguita da \")\"", 0}, Bad{"PI()", "Funzione, numero, o \"(\" mancante", 0},
                    Bad{"PI(1)", "Argomento estraneo alla funzione \"PI\"", 0},
                    Bad{"1/0", "Di divisione per zero", 0}, Bad{"1234567890123456789012345678901234567890", "Overflow", 0},
                    Bad{"&(1;1;3)", "I parametri della funzione \"&& (erone)\" sono errati", 0},
                    Bad{"&(0;4;5)", "I parametri della funzione \"&& (erone)\" devono essere maggiori di zero", 0},
                    Bad{"&&(3;4;5)", "La funzione \"&&\" è sconosciuta", 0},
                    Bad{"FOO(1)", "La funzione \"FOO\" è sconosciuta", 0},
                    Bad{"ABS()", "Funzione, numero, o \"(\" mancante", 0},
                    Bad{"ABS", "Manca il parametro della funzione \"ABS\"", 0},
                    Bad{"INT(1;2)", "Argomento estraneo alla funzione \"int\"", 0},
                    Bad{"LN(0)", "Il parametro della funzione \"LN\" deve essere positivo", 0},
                    Bad{"SQRT(-1)", "Il parametro della funzione \"SQRT\" deve essere positivo", 0},
                    Bad{"EXP(100)", "Overflow nel calcolare la funzione \"EXP\"", 0},
                    Bad{"ABS(1 2)", "Manca il punto e virgola tra i parametri", 0},
                    Bad{"ABS(1", "Manca la \")\" per terminare la funzione", 0},
                    Bad{"INTP(1;2)", "La funzione \"intp (interpolazione)\" contiente meno parametri di quelli necessari", 0},
                    Bad{"INTP", "Mancano i parametri per la funzione \"intp (interpolazione)\"", 0},
                    Bad{"INTPERC", "La funzione \"intperc (interpolazione percentuale)\" contiente meno parametri di quelli necessari", 0},
                    Bad{"INTP(1;0;0;0;10)", "La funzione \"intp (interpolazione)\" contiente dei parametri non validi", 0},
                    Bad{"ELEV(1;2;3)", "La funzione \"elev\" contiente più parametri di quelli necessari", 0},
                    Bad{"&(1;3;4;5)", "La funzione \"&& (erone)\" contiene più parametri di quelli necessari", 0},
                    Bad{"AMMFR(1;0;1;1;1)", "la funzione \"ammfr (ammortamento francese)\" contiente un parametro errato", 0},
                    Bad{"TRAPL(10;5;10;5)", "I parametri della funzione \"TrapL (area trapezio)\" sono errati", 0},
                    Bad{"TRAPH(10;0;4)", "I parametri della funzione \"TrapH (Area Trapezio)\" devono essere maggiori di zero", 0},
                    Bad{"100000000000000000000^100", "Overflow nel calcolare la potenza", 0},
                    Bad{"1e+20", "", 2},
                    Bad{"4/-2", "Funzione, numero, o \"(\" mancante", 3},
                    Bad{"COS(1;2)", "Argomento estraneo alla funzione \"COS\"", 0},
                    Bad{"SQRT", "Manca il parametro della funzione \"SQRT\"", 0},
                    Bad{"TRAPH(1;2;3;4)", "La funzione \"TrapH (Area Trapezio)\" contiente più parametri di quelli necessari", 0},
                    Bad{"LN(-1)", "Il parametro della funzione \"LN\" deve essere positivo", 0},
                    Bad{"(2+3", "\")\" mancante nell'espressione", 0}, Bad{"12+3 7", "", 6},
                    Bad{"1234567890123456789012345678901234567890", "Overflow", 0},
                    // What the evaluator has no message of its own for.
                    Bad{"(0-2)^0,5", "Overflow nel calcolare la potenza", 0},
                    Bad{"ELEV(0-8;0,5)", "Overflow nel calcolare la funzione \"ELEV\"", 0},
                    Bad{"0^(0-1)", "Di divisione per zero", 0},
                    Bad{"AMMFR(1200;5;1;0;4)", "la funzione \"ammfr (ammortamento francese)\" contiente un parametro errato", 0},
                    Bad{"TRAPL(6;5;6;5)", "I parametri della funzione \"TrapL (area trapezio)\" sono errati", 0},
                    Bad{"9999999999999999999999999999999999999^9999", "Overflow nel calcolare la potenza", 0}));

TEST(FormulaEvaluator, TheValueIsTheOneComputedUpToTheError) {
  double value = 0;
  int position = 0;
  QString error;
  EXPECT_FALSE(EvaluateFormula(QStringLiteral("7 8"), value, position, error));
  // The 7 was complete before the stray 8 was met, so it is still returned together with the
  // failure.
  EXPECT_EQ(value, 7);
  // Too many arguments: ELEV still computes from the last two written.
  EXPECT_FALSE(EvaluateFormula(QStringLiteral("ELEV(9;2;3)"), value, position, error));
  // 2^3 = 8: the 9 is ignored, yet the call still fails because of the extra argument.
  EXPECT_NEAR(value, 8, 1e-9);
  // Too few for a triangle: the value checks run and the last message wins.
  EXPECT_FALSE(EvaluateFormula(QStringLiteral("&(3;4)"), value, position, error));
  EXPECT_EQ(error, QStringLiteral("Errore: I parametri della funzione \"&& (erone)\" devono essere maggiori di zero"));
  // With only two sides there is no area, so the value is 0, unlike ELEV above.
  EXPECT_EQ(value, 0);
}

// Covers division, power and function errors. Here even the extra argument of TRAPH gives 0,
// whereas ELEV returned a value in the test above.
TEST(FormulaEvaluator, FailuresGiveZeroAndNothingCarriesOver) {
  struct Case {
    const char* Text;
  } failing[] = {{"1/0"}, {"(0-2)^0,5"}, {"TRAPH(1;2;3;4)"}, {"AMMFR(1200;5;1;1;0)"}, {"TRAPL(6;5;6;5)"}};
  for (const Case& c : failing) {
    // Starts at 1 so that the 0 has to be written by the failing call.
    double value = 1;
    int position = 0;
    QString error;
    EXPECT_FALSE(EvaluateFormula(QString::fromUtf8(c.Text), value, position, error)) << c.Text;
    EXPECT_EQ(value, 0) << c.Text;
    // The next evaluation starts clean.
    ASSERT_TRUE(EvaluateFormula(QStringLiteral("1+1"), value, position, error)) << c.Text;
    EXPECT_EQ(value, 2);
    EXPECT_EQ(position, 0);
    EXPECT_TRUE(error.isEmpty());
  }
  double value = 0;
  // The type of the third argument picks the overload: with a bool it tells only whether the
  // evaluation failed, and not where.
  bool failed = false;
  QString error;
  EXPECT_FALSE(EvaluateFormula(QStringLiteral("1/0"), value, failed, error));
  EXPECT_TRUE(failed);
  EXPECT_EQ(error, QStringLiteral("Errore: Di divisione per zero"));
  EXPECT_TRUE(EvaluateFormula(QStringLiteral("3*2"), value, failed, error));
  // The flag was true after 1/0, so the successful call has to reset it.
  EXPECT_FALSE(failed);
  EXPECT_EQ(value, 6);
}

TEST(FormulaEvaluator, DeepNestingIsRefusedNotFollowed) {
  double value = 0;
  int position = 0;
  QString error;
  // 150 levels of brackets are still within the limit and must give the inner number.
  const QString shallow = QString(150, u'(') + u'7' + QString(150, u')');
  ASSERT_TRUE(EvaluateFormula(shallow, value, position, error));
  EXPECT_EQ(value, 7);
  // A parser that went one call deeper for each bracket could exhaust the stack here. The
  // evaluator gives up with Overflow before it gets to the missing closing brackets.
  EXPECT_FALSE(EvaluateFormula(QString(100000, u'('), value, position, error));
  EXPECT_EQ(error, QStringLiteral("Errore: Overflow"));
  // Nested function calls are limited in the same way as plain brackets.
  EXPECT_FALSE(EvaluateFormula(QStringLiteral("ABS(").repeated(5000) + u'1', value, position, error));
  EXPECT_EQ(error, QStringLiteral("Errore: Overflow"));
}

TEST(FormulaReferences, EachReferenceIsReplacedWhole) {
  // The ids are chosen so that some begin with others, 1 with 12 and 3 with 31. Replacing ID1
  // inside ID12 would leave a stray 2 behind the value.
  const std::map<int64_t, double> rows = {{1, 5}, {3, 2}, {12, 7}, {31, 4}, {4, -3}, {6, 1.5}};
  const auto valueOf = [&](int64_t Id) -> std::optional<double> {
    const auto it = rows.find(Id);
    // An id without a row gives no value, and its reference then stays in the text, as ID9 does.
    if (it == rows.end()) return std::nullopt;
    return it->second;
  };
  struct Case {
    const char* Formula;
    // A reference needs capital ID followed by digits, so "ID" alone and "id1" stay. Values are
    // written with a decimal comma, and a negative one gets brackets.
    const char* Text;
  } cases[] = {{"ID3*ID31", "2*4"},    {"ID1+ID12", "5+7"},      {"ID12+ID1", "7+5"}, {"ID9+ID1", "ID9+5"},
               {"ID6*2", "1,5*2"},     {"ID+ID1", "ID+5"},       {"id1+ID1", "id1+5"}, {"ID1*ID4", "5*(-3)"},
               {"(ID31-ID3)/2", "(4-2)/2"}};
  for (const Case& c : cases)
    EXPECT_EQ(SubstituteFormulaReferences(QString::fromUtf8(c.Formula), valueOf), QString::fromUtf8(c.Text))
        << c.Formula;
  double value = 0;
  int position = 0;
  QString error;
  ASSERT_TRUE(EvaluateFormula(SubstituteFormulaReferences(QStringLiteral("ID3*ID31"), valueOf), value, position, error));
  EXPECT_EQ(value, 8);
  // A negative value reads as one factor.
  ASSERT_TRUE(EvaluateFormula(SubstituteFormulaReferences(QStringLiteral("ID1*ID4"), valueOf), value, position, error));
  // ID1*ID4 becomes 5*(-3). Without the brackets the evaluator would refuse the minus after the *.
  EXPECT_EQ(value, -15);
}

TEST(FormulaReferences, NumbersAreWrittenInPlainDecimals) {
  struct Case {
    // Large and small values are written out in full because the evaluator does not read
    // exponents. 1/3 stops after 15 digits.
    double Value;
    const char* Text;
  } cases[] = {{0, "0"},           {10, "10"},        {-2, "-2"},           {1.5, "1,5"},
               {0.1, "0,1"},       {1e20, "100000000000000000000"}, {1.25e-7, "0,000000125"},
               {-0.00042, "-0,00042"}, {123456.789, "123456,789"}, {1.0 / 3, "0,333333333333333"}};
  // Called directly, the function writes a bare minus sign. The brackets are added only when a
  // reference is substituted.
  for (const Case& c : cases) EXPECT_EQ(FormulaNumberText(c.Value).toStdString(), c.Text) << c.Value;
  // Every such text reads back as the value it stands for, also after an operator.
  for (const Case& c : cases) {
    // Returns the case's value for whatever id is asked, so ID4 stands for each number in turn.
    const auto valueOf = [&](int64_t) -> std::optional<double> { return c.Value; };
    double value = 0;
    int position = 0;
    QString error;
    ASSERT_TRUE(EvaluateFormula(SubstituteFormulaReferences(QStringLiteral("2*ID4"), valueOf), value, position, error))
        << c.Value << " " << error.toStdString();
    // The tolerance grows with the value: for 1e20 it is 1e11, while for values up to 1 it stays
    // at 1e-9.
    EXPECT_NEAR(value, 2 * c.Value, 1e-9 * std::max(1.0, std::fabs(c.Value))) << c.Value;
  }
}

}  // namespace
}  // namespace arv
