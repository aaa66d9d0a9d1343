// The arithmetic evaluator of check-list formulas: numbers in the Italian
// form (decimal ","), + - * / ^ (the last three of equal precedence,
// grouping from the left), brackets, ";" between function arguments and the
// functions ABS, ARCTAN, COS, EXP, LN, PI, SIN, SQR, SQRT, INT, & (area of a
// triangle from its sides), INTP and INTPERC (interpolation), AMMFR (French
// amortisation), ELEV, TRAPL and TRAPH (areas of trapezoids). A factor never
// starts with a sign: 2*-3 fails, 2*(-3) is -6. (-2)^3 is -8 and (-2)^2 is 4;
// a negative base with a fractional exponent is an error.
//
// Errors are reported, never raised: the value is then the one computed up
// to the error (0 inside a failed function or operator), and always a
// finite number: no NaN or infinity leaves the evaluator. Brackets and function calls nest at most 200 deep (deeper
// reports "Overflow"). Every evaluation
// keeps its own state, so calls may nest and run on any thread.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace arv {

// Evaluates Text. Value := the result; ErrorPosition := 0 on success, else
// the 1-based position of the error (after a leading "," got its "0");
// ErrorText := "Errore: " + the last message reported, empty when none was
// (text left over after a whole expression reports no message). True on
// success.
bool EvaluateFormula(const QString& Text, double& Value, int& ErrorPosition, QString& ErrorText);
// The same, with Failed := an error was found (ErrorPosition != 0).
bool EvaluateFormula(const QString& Text, double& Value, bool& Failed, QString& ErrorText);

// Formula with every reference "ID" + digits (case-sensitive, the whole run
// of digits) for which ValueOf answers a number replaced by that number in
// the Italian form, a negative one in brackets so that it reads as one
// factor; references it answers nothing for stay as written.
QString SubstituteFormulaReferences(const QString& Formula,
                                    const std::function<std::optional<double>(int64_t Id)>& ValueOf);
// A number as the formulas write it: "," before the decimals, no thousands
// separators, no exponent, up to 15 significant digits.
QString FormulaNumberText(double Value);

}  // namespace arv
