/*
 * Evaluates a formula text by recursive descent: Expression handles + and -, Term handles * / ^,
 * and Factor handles numbers, brackets and function calls, which lead back to Expression. These
 * methods share one read position, which only moves forward, and one failure flag. Error sets the
 * flag and returns 0, so a caller has to test the flag, not the value, before it reads on. The
 * free functions at the end run one evaluation per call and write numbers and references in a form
 * the parser can read back.
 */
#include "app/store/formula_evaluator.h"

#include <cmath>
#include <vector>

#include "app/store/italian_format.h"

namespace arv {

namespace {

// The natural logarithm of 10; dividing a natural logarithm by it gives the power of ten that the
// overflow checks compare with 37.
constexpr double kLn10 = 2.302585092994045684;
// Shared by Number and FormulaNumberText, so that a number written by one can be read by the
// other.
const QChar kDecimal = QChar(ItalianFormat::DecimalSeparator);

QString Quoted(const QString& Name) { return u'"' + Name + u'"'; }

// One evaluation: the text, the position (0-based here) and the error.
class Evaluation {
 public:
  // Keeps a reference, not a copy: the string has to outlive the evaluation.
  explicit Evaluation(const QString& Text) : text_(Text) {}

  double Run() {
    double value = Expression();
    // Every step keeps its figures finite; this is the last guard.
    if (!std::isfinite(value)) value = Error(QStringLiteral("Overflow"));
    // Text left over fails without a message. "2 3" gives the value 2 and position 3, with the
    // message empty.
    if (!failed_) {
      SkipSpaces();
      if (!AtEnd()) {
        failed_ = true;
        message_.clear();
      }
    }
    return value;
  }
  bool Failed() const { return failed_; }
  int Position() const { return int(pos_) + 1; }
  const QString& Message() const { return message_; }

 private:
  bool AtEnd() const { return pos_ >= text_.size(); }
  // At the end this gives a null character, which matches no digit, name character or operator, so
  // the loops that test it stop without a check of their own.
  QChar Peek() const { return AtEnd() ? QChar() : text_[pos_]; }
  void SkipSpaces() {
    while (!AtEnd() && text_[pos_] == u' ') ++pos_;
  }
  static bool IsDigit(QChar C) { return C >= u'0' && C <= u'9'; }
  static bool IsNameChar(QChar C) { return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || C == u'&'; }

  // A later call replaces the message of an earlier one. The position is not stored: it is
  // wherever reading stopped.
  double Error(const QString& Message) {
    failed_ = true;
    message_ = Message;
    return 0;
  }

  double Expression() {
    SkipSpaces();
    if (AtEnd()) return Error(QStringLiteral("Non è presente nessuna espressione"));
    // The sign belongs to the whole first term, not to its first factor: "-2^2" reads 2^2 as 4 and
    // then negates it to -4, while "(-2)^2" is 4.
    const QChar sign = Peek();
    if (sign == u'+' || sign == u'-') ++pos_;
    double value = Term();
    if (sign == u'-') value = -value;
    while (!failed_) {
      SkipSpaces();
      const QChar op = Peek();
      if (op != u'+' && op != u'-') break;
      ++pos_;
      const double right = Term();
      // Leaving before the operator is applied keeps the sum reached so far: "5+2/0" fails with
      // the value 5.
      if (failed_) break;
      value = op == u'+' ? Add(value, right) : Subtract(value, right);
    }
    return value;
  }

  double Term() {
    SkipSpaces();
    if (AtEnd()) return Error(QStringLiteral("Manca un termine nell'espressione"));
    double value = Factor();
    // The three operators are taken in the order written, without precedence among them: "2*3^2"
    // is (2*3)^2 = 36 and "2^3^2" is 8^2 = 64.
    while (!failed_) {
      SkipSpaces();
      const QChar op = Peek();
      if (op != u'*' && op != u'/' && op != u'^') break;
      ++pos_;
      const double right = Factor();
      if (failed_) break;
      value = op == u'*' ? Multiply(value, right) : op == u'/' ? Divide(value, right) : Power(value, right);
    }
    return value;
  }

  double Factor() {
    SkipSpaces();
    if (AtEnd()) return Error(QStringLiteral("Fattore mancante nell'espressione"));
    // Brackets and arguments nest by recursion: a bounded depth keeps a
    // hostile text from exhausting the stack.
    if (depth_ >= kMaxDepth) return Error(QStringLiteral("Overflow"));
    // The destructor gives the level back on each way out of Factor, error returns included, so
    // the depth counts only the factors still open and not those already read.
    struct Nested {
      int& Depth;
      explicit Nested(int& D) : Depth(D) { ++Depth; }
      ~Nested() { --Depth; }
    } nested(depth_);
    const QChar c = Peek();
    if (c == u'(') {
      ++pos_;
      const double value = Expression();
      if (failed_) return value;
      SkipSpaces();
      if (AtEnd()) return Error(QStringLiteral("\")\" mancante nell'espressione"));
      if (Peek() != u')') return Error(QStringLiteral("Espressione non seguita da \")\""));
      ++pos_;
      return value;
    }
    if (IsDigit(c)) return Number();
    if (IsNameChar(c)) return Function();
    return Error(QStringLiteral("Funzione, numero, o \"(\" mancante"));
  }

  double Number() {
    double value = 0;
    while (IsDigit(Peek())) {
      // Tested before the next digit is added, so the whole part cannot grow past about 1e37,
      // however many digits follow.
      if (value > 1e36) return Error(QStringLiteral("Overflow"));
      value = value * 10 + (Peek().unicode() - u'0');
      ++pos_;
    }
    if (Peek() != kDecimal) return value;
    ++pos_;
    if (AtEnd()) return Error(QStringLiteral("Raggiunta la fine dell'espressione dove dovevano esserci i decimali"));
    if (!IsDigit(Peek())) return Error(QStringLiteral("Decimali mancanti nell'espressione"));
    // Each decimal counts a tenth of the one before: "3,14" is 3 + 0.1*1 + 0.01*4.
    double weight = 0.1;
    while (IsDigit(Peek())) {
      value += weight * (Peek().unicode() - u'0');
      weight /= 10;
      ++pos_;
    }
    return value;
  }

  // Digits are not name characters, so a reference such as "ID5" that was not substituted is read
  // as a function "ID" and fails as unknown. A name without brackets gets no arguments, which is
  // how PI is written; "PI()" fails because Expression finds no factor before the ")".
  double Function() {
    QString name;
    while (IsNameChar(Peek())) {
      name += Peek().toUpper();
      ++pos_;
    }
    SkipSpaces();
    std::vector<double> args;
    if (Peek() == u'(') {
      ++pos_;
      bool closed = false;
      // The end of the text can come after an argument or right after a ";". Both leave closed
      // false and report the missing bracket.
      while (!AtEnd()) {
        args.push_back(Expression());
        if (failed_) return 0;
        SkipSpaces();
        if (AtEnd()) break;
        if (Peek() == u')') {
          ++pos_;
          closed = true;
          break;
        }
        if (Peek() != u';') return Error(QStringLiteral("Manca il punto e virgola tra i parametri"));
        ++pos_;
      }
      if (!closed) return Error(QStringLiteral("Manca la \")\" per terminare la funzione"));
    }
    // The arguments are already evaluated here, so an error in one of them is reported before the
    // name is looked up.
    return Apply(name, args);
  }

  // ---- operators
  double Add(double A, double B) {
    // The sum is compared with 1e37 before it is made, with one operand moved to the other side:
    // for 9e36 + 2e36, 9e36 is above 1e37 - 2e36 = 8e36, so it overflows. Operands of opposite
    // signs cannot grow in size and need no test.
    if ((A > 0 && B > 0 && A > 1e37 - B) || (A < 0 && B < 0 && A < -B - 1e37))
      return Error(QStringLiteral("Overflow nel calcolare l'addizione"));
    return A + B;
  }
  double Subtract(double A, double B) {
    if ((A < 0 && B > 0 && A < B - 1e37) || (A > 0 && B < 0 && A > B + 1e37))
      return Error(QStringLiteral("Overflow nel calcolare la sottrazione"));
    return A - B;
  }
  double Multiply(double A, double B) {
    // Zero has no logarithm, so it is answered first. The sum of the logarithms then gives the
    // size of the product: 1e20 * 1e20 has order 40 and overflows, while 1e-20 * 1e-20 has order
    // -40 and becomes 0.
    if (A == 0 || B == 0) return 0;
    const double order = (std::log(std::fabs(A)) + std::log(std::fabs(B))) / kLn10;
    if (order > 37) return Error(QStringLiteral("Overflow nel calcolare la moltiplicazione"));
    if (order < -37) return 0;
    return A * B;
  }
  double Divide(double A, double B) {
    if (B == 0) return Error(QStringLiteral("Di divisione per zero"));
    if (A == 0) return 0;
    const double order = (std::log(std::fabs(A)) - std::log(std::fabs(B))) / kLn10;
    if (order > 37) return Error(QStringLiteral("Overflow nel calcolare la divisione"));
    if (order < -37) return 0;
    return A / B;
  }
  // e^(B ln |A|), negated for a negative base with an odd whole exponent;
  // a negative base with a fractional exponent has no real power. A base 0
  // gives 0 for a positive exponent, 1 for 0 and a division error for a
  // negative one; a result beyond the double range is an overflow.
  double Power(double A, double B, const QString& Overflow = QStringLiteral("Overflow nel calcolare la potenza")) {
    if (A == 0) {
      if (B > 0) return 0;
      if (B == 0) return 1;
      return Error(QStringLiteral("Di divisione per zero"));
    }
    // The logarithm needs a positive number, so the power is taken of |A| and the sign is put back
    // below. The limit of 37 does not apply here: 10^100 passes, but Multiply then refuses
    // 10^100*10.
    double value = std::exp(B * std::log(std::fabs(A)));
    if (A < 0) {
      if (std::trunc(B) != B) return Error(Overflow);
      // fmod keeps the sign of B, so comparing with 0 rather than 1 also recognises negative odd
      // exponents: for -3 it gives -1.
      if (std::fmod(B, 2) != 0) value = -value;
    }
    if (!std::isfinite(value)) return Error(Overflow);
    return value;
  }

  // ---- functions
  double Apply(const QString& Name, const std::vector<double>& Args) {
    struct One {
      const char* Name;
      double (Evaluation::*Run)(const QString& Name, double A);
    };
    // Functions of exactly one argument. The shared loop checks the count, so a function added to
    // this table can rely on receiving one value; the others check their own arguments.
    static const One kOne[] = {{"ABS", &Evaluation::Abs},   {"ARCTAN", &Evaluation::ArcTan}, {"COS", &Evaluation::Cos},
                               {"EXP", &Evaluation::Exp},   {"LN", &Evaluation::Ln},         {"SIN", &Evaluation::Sin},
                               {"SQR", &Evaluation::Sqr},   {"SQRT", &Evaluation::Sqrt},     {"INT", &Evaluation::Int}};
    for (const One& f : kOne) {
      if (Name != QLatin1String(f.Name)) continue;
      const QString shown = Name == u"INT" ? QStringLiteral("int") : Name;
      if (Args.empty()) return Error(QStringLiteral("Manca il parametro della funzione ") + Quoted(shown));
      if (Args.size() > 1) return Error(QStringLiteral("Argomento estraneo alla funzione ") + Quoted(shown));
      return (this->*f.Run)(Name, Args[0]);
    }
    if (Name == u"PI") {
      if (!Args.empty()) return Error(QStringLiteral("Argomento estraneo alla funzione ") + Quoted(Name));
      return 3.141592653589793;
    }
    if (Name == u"&") return Triangle(Args);
    if (Name == u"INTP") return Interpolation(Args, QStringLiteral("intp (interpolazione)"), true, false);
    if (Name == u"INTPERC")
      return Interpolation(Args, QStringLiteral("intperc (interpolazione percentuale)"), false, true);
    if (Name == u"AMMFR") return Amortisation(Args);
    if (Name == u"ELEV") return Elev(Args);
    if (Name == u"TRAPL") return TrapezoidFromSides(Args);
    if (Name == u"TRAPH") return TrapezoidFromHeight(Args);
    return Error(QStringLiteral("La funzione ") + Quoted(Name) + QStringLiteral(" è sconosciuta"));
  }

  double Abs(const QString&, double A) { return std::fabs(A); }
  double ArcTan(const QString&, double A) { return std::atan(A); }
  double Cos(const QString&, double A) { return std::cos(A); }
  double Sin(const QString&, double A) { return std::sin(A); }
  // Cuts towards zero: INT(-2,7) is -2, not -3.
  double Int(const QString&, double A) { return std::trunc(A); }
  double Exp(const QString& Name, double A) {
    // exp(A) is 10 to the power A / ln 10, so its size is known without computing it: A = 100
    // gives order 43.4 and overflows, A = -100 becomes 0.
    const double order = A / kLn10;
    if (order > 37) return Error(QStringLiteral("Overflow nel calcolare la funzione ") + Quoted(Name));
    if (order < -37) return 0;
    return std::exp(A);
  }
  double Ln(const QString& Name, double A) {
    if (A <= 0) return NotPositive(Name);
    return std::log(A);
  }
  double Sqrt(const QString& Name, double A) {
    // Unlike Ln, this accepts 0, although both report with the same text.
    if (A < 0) return NotPositive(Name);
    return std::sqrt(A);
  }
  // The square of A, not its root. Zero is answered first because the order is taken from its
  // logarithm.
  double Sqr(const QString& Name, double A) {
    if (A == 0) return 0;
    const double order = 2 * std::log(std::fabs(A)) / kLn10;
    if (order > 37) return Error(QStringLiteral("Overflow nel calcolare la funzione ") + Quoted(Name));
    if (order < -37) return 0;
    return A * A;
  }
  double NotPositive(const QString& Name) {
    return Error(QStringLiteral("Il parametro della funzione ") + Quoted(Name) + QStringLiteral(" deve essere positivo"));
  }

  // The Count arguments of a function of several, matched from the last one
  // written; a count error is reported with Display. False after a count error.
  bool TakeArguments(const std::vector<double>& Args, size_t Count, const QString& Display, std::vector<double>& Out,
                     bool NoneIsTooFew = false, const char* Verb = "contiente") {
    Out.assign(Count, 0);
    // Out has Count values even after a count error, so callers can index it. Missing arguments
    // are zeros at the front, and surplus ones are dropped from the front: with Count 3, (3;4)
    // becomes 0, 3, 4 and (9;3;4;5) becomes 3, 4, 5.
    for (size_t i = 0; i < Count && i < Args.size(); ++i) Out[Count - 1 - i] = Args[Args.size() - 1 - i];
    if (Args.size() == Count) return true;
    if (Args.empty() && !NoneIsTooFew)
      Error(QStringLiteral("Mancano i parametri per la funzione ") + Quoted(Display));
    else
      Error(QStringLiteral("La funzione ") + Quoted(Display) + u' ' + QLatin1String(Verb) +
            (Args.size() > Count ? QStringLiteral(" più parametri di quelli necessari")
                                 : QStringLiteral(" meno parametri di quelli necessari")));
    return false;
  }

  double Triangle(const std::vector<double>& Args) {
    std::vector<double> a;
    const QString display = QStringLiteral("&& (erone)");
    // A count error does not stop the checks below, and their message replaces it. With too few
    // sides the padding zero makes it "devono essere maggiori di zero"; with too many the count
    // message stays if the last three are valid.
    const bool counted = TakeArguments(Args, 3, display, a, false, "contiene");
    const double s = (a[0] + a[1] + a[2]) / 2;
    const QString prefix = QStringLiteral("I parametri della funzione ") + Quoted(display);
    if (a[0] <= 0 || a[1] <= 0 || a[2] <= 0) return Error(prefix + QStringLiteral(" devono essere maggiori di zero"));
    // A side above half the perimeter is longer than the other two together and would make the
    // root negative. Equality passes and gives area 0, as for 1, 2, 3.
    if (a[0] > s || a[1] > s || a[2] > s) return Error(prefix + QStringLiteral(" sono errati"));
    if (!counted) return 0;
    // Heron's formula: sides 3, 4, 5 give s = 6 and the root of 6*3*2*1 = 36, so 6.
    return std::sqrt(s * (s - a[0]) * (s - a[1]) * (s - a[2]));
  }

  double Interpolation(const std::vector<double>& Args, const QString& Display, bool Cut, bool NoneIsTooFew) {
    std::vector<double> a;
    if (!TakeArguments(Args, 5, Display, a, NoneIsTooFew)) return 0;
    if (a[2] == a[1] || a[4] == a[3])
      return Error(QStringLiteral("La funzione ") + Quoted(Display) + QStringLiteral(" contiente dei parametri non validi"));
    // The straight line through (a[1], a[3]) and (a[2], a[4]), read at a[0]: (15;10;20;1;2) gives
    // 1 + 1*5/10 = 1.5, which INTP cuts to 1 and INTPERC keeps. A value outside the two points is
    // extrapolated.
    const double value = a[3] + (a[4] - a[3]) * (a[0] - a[1]) / (a[2] - a[1]);
    return Cut ? std::trunc(value) : value;
  }

  double Amortisation(const std::vector<double>& Args) {
    std::vector<double> a;
    const QString display = QStringLiteral("ammfr (ammortamento francese)");
    if (!TakeArguments(Args, 5, display, a, true)) return 0;
    const QString wrong = QStringLiteral("la funzione ") + Quoted(display) + QStringLiteral(" contiente un parametro errato");
    if (a[1] == 0 || a[2] == 0) return Error(wrong);
    const double r = a[1] / 100;
    const double q = ElevValue(1 + r, a[2]);
    // A failed power returns 0, which the test for 1 below would let through, so the flag has to
    // be tested here.
    if (failed_) return 0;
    // A rate of -100% or a product of the last two of 0 divides by zero.
    if (q == 1 || a[3] * a[4] == 0) return Error(wrong);
    // The constant instalment of a loan: (1000;10;2;1;1) gives r = 0.1, q = 1.21 and
    // 1000*0.1*1.21/0.21, about 576.19.
    const double value = a[0] * r * q / (q - 1) / (a[3] * a[4]);
    if (!std::isfinite(value)) return Error(wrong);
    return value;
  }

  double ElevValue(double A, double B) {
    // Differs from the ^ operator for base 0: ELEV(0;0) is 0 where 0^0 is 1, and a negative
    // exponent gives 0 instead of a division error.
    if (A == 0) return 0;
    if (B == 0) return 1;
    return Power(A, B, QStringLiteral("Overflow nel calcolare la funzione \"ELEV\""));
  }
  double Elev(const std::vector<double>& Args) {
    std::vector<double> a;
    TakeArguments(Args, 2, QStringLiteral("elev"), a);
    return ElevValue(a[0], a[1]);
  }

  double TrapezoidFromSides(const std::vector<double>& Args) {
    std::vector<double> a;
    const bool counted = TakeArguments(Args, 4, QStringLiteral("TrapL (Area Trapezio)"), a);
    const QString prefix = QStringLiteral("I parametri della funzione \"TrapL (area trapezio)\"");
    if (a[0] <= 0 || a[1] <= 0 || a[2] <= 0 || a[3] <= 0)
      return Error(prefix + QStringLiteral(" devono essere maggiori di zero"));
    const double d = a[0] - a[2];
    // Equal bases leave the height undetermined.
    if (d == 0) return Error(prefix + QStringLiteral(" sono errati"));
    // The sides are given in order round the figure: a[0] and a[2] are the bases, a[1] and a[3]
    // the legs. p is the projection of leg a[3] on the base: for (10;5;4;5), d = 6, p = 36/12 = 3,
    // h = 4 and the area is 4*14/2 = 28.
    const double p = (d * d + a[3] * a[3] - a[1] * a[1]) / (2 * d);
    const double h = std::sqrt(a[3] * a[3] - p * p);
    // Legs that cannot close the figure give the root of a negative number. Written as !(h > 0),
    // the test also catches that NaN, which h <= 0 would let pass.
    if (!(h > 0) || !std::isfinite(h)) return Error(prefix + QStringLiteral(" sono errati"));
    if (!counted) return 0;
    return h * (a[0] + a[2]) / 2;
  }

  double TrapezoidFromHeight(const std::vector<double>& Args) {
    std::vector<double> a;
    const QString display = QStringLiteral("TrapH (Area Trapezio)");
    const bool counted = TakeArguments(Args, 3, display, a);
    if (a[0] <= 0 || a[1] <= 0 || a[2] <= 0)
      return Error(QStringLiteral("I parametri della funzione ") + Quoted(display) +
                   QStringLiteral(" devono essere maggiori di zero"));
    if (!counted) return 0;
    // a[0] and a[1] are the bases and a[2] the height: (6;4;3) gives 3*10/2 = 15.
    return a[2] * (a[0] + a[1]) / 2;
  }

  static constexpr int kMaxDepth = 200;

  const QString& text_;
  qsizetype pos_ = 0;
  int depth_ = 0;
  bool failed_ = false;
  QString message_;
};

}  // namespace

bool EvaluateFormula(const QString& Text, double& Value, int& ErrorPosition, QString& ErrorText) {
  // Only a decimal separator at the very start gets its zero; "(,5)" still fails in Factor. The
  // evaluation refers to this local string, so it has to be declared first.
  const QString text = Text.startsWith(kDecimal) ? u'0' + Text : Text;
  Evaluation evaluation(text);
  Value = evaluation.Run();
  ErrorPosition = evaluation.Failed() ? evaluation.Position() : 0;
  ErrorText = ErrorPosition != 0 && !evaluation.Message().isEmpty()
                  ? QStringLiteral("Errore: ") + evaluation.Message()
                  : QString();
  return ErrorPosition == 0;
}

bool EvaluateFormula(const QString& Text, double& Value, bool& Failed, QString& ErrorText) {
  // The int type selects the other overload; with a bool this function would call itself.
  int position = 0;
  Failed = !EvaluateFormula(Text, Value, position, ErrorText);
  return !Failed;
}

QString FormulaNumberText(double Value) {
  if (!std::isfinite(Value)) return QStringLiteral("0");
  // 15 significant digits, then written out without an exponent.
  const QString scientific = QString::number(std::fabs(Value), 'e', 14);
  const qsizetype e = scientific.indexOf(u'e');
  // The digits without their point, and the exponent, decide the layout: 1234.5 gives "12345" and
  // 3, so "1234,5"; 0.05 gives "5" and -2, so "0,05"; 1500 gives "15" and 3, so "1500".
  QString digits = scientific.left(e).remove(u'.');
  const int exponent = scientific.mid(e + 1).toInt();
  while (digits.size() > 1 && digits.endsWith(u'0')) digits.chop(1);
  // Returns before the sign is added, so a negative zero is written "0".
  if (digits == u"0") return QStringLiteral("0");
  QString text;
  if (exponent < 0) {
    text = QStringLiteral("0") + kDecimal + QString(-exponent - 1, u'0') + digits;
  } else if (digits.size() <= exponent + 1) {
    text = digits + QString(exponent + 1 - digits.size(), u'0');
  } else {
    text = digits.left(exponent + 1) + kDecimal + digits.mid(exponent + 1);
  }
  return Value < 0 ? u'-' + text : text;
}

QString SubstituteFormulaReferences(const QString& Formula,
                                    const std::function<std::optional<double>(int64_t Id)>& ValueOf) {
  QString out;
  qsizetype i = 0;
  while (i < Formula.size()) {
    const qsizetype at = Formula.indexOf(QStringLiteral("ID"), i);
    if (at < 0) break;
    qsizetype end = at + 2;
    while (end < Formula.size() && Formula[end] >= u'0' && Formula[end] <= u'9') ++end;
    out += Formula.mid(i, at - i);
    const QString digits = Formula.mid(at + 2, end - at - 2);
    std::optional<double> value;
    // 18 digits always fit in 64 bits. A longer run, or "ID" without digits, is not looked up and
    // stays as written.
    if (!digits.isEmpty() && digits.size() <= 18) value = ValueOf(digits.toLongLong());
    // A negative value goes in brackets so that it reads as one factor.
    if (!value)
      out += Formula.mid(at, end - at);
    else if (*value < 0)
      out += u'(' + FormulaNumberText(*value) + u')';
    else
      out += FormulaNumberText(*value);
    // Continues after the reference in the source text, so a substituted value is not searched
    // again.
    i = end;
  }
  out += Formula.mid(i);
  return out;
}

}  // namespace arv
