// Text functions of the evaluation walk: UPPER, LOWER, SUBSTRING, REPLACE,
// POS, OCCURS, TRIM, LENGTH, LEFT, RIGHT, REPEAT and CONCAT. Results are
// built in the node's own buffer; a text result left empty is NULL.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/expression/exp_functions_internal.h"
#include "engine/expression/exp_operators.h"
#include "engine/expression/exp_value.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/locale_compare.h"

namespace corvane {
namespace {

// Longest text a function may build; longer raises instead of allocating.
constexpr int64_t kMaxTextResult = int64_t(1) << 24;

// NULL reads as an empty view, so the functions below handle NULL and empty input on one path.
std::string_view Text(TExpToken& Token) {
  if (Token.IsNull()) return {};
  return std::string_view(TextValue(Token));
}

// Writes Text as the node's value (size length + 1); empty is NULL.
void SetTextResult(TExpToken& Token, std::string_view Text) {
  // The test is >= because the terminator needs a byte too: the longest text accepted is 16777215
  // bytes, which fills 16777216 with its terminator.
  if (int64_t(Text.size()) >= kMaxTextResult)
    RaiseError(CORVANE_SQLEXEC, {.Message = "Result of " + Token.TokenLiteral() + " is too long"});
  // Resizing can move the buffer, so Value() is fetched only afterwards, and Text must not view
  // this node's own bytes.
  Token.SetDataSize(int32_t(Text.size()) + 1);
  uint8_t* p = Token.Value();
  if (!Text.empty()) std::memmove(p, Text.data(), Text.size());
  p[Text.size()] = 0;
  if (Text.empty()) Token.SetIsNull(true);
}

// Counts matches that do not overlap, as the search resumes after the whole match: "aa" occurs
// twice in "aaaa". EvaluateReplace sizes its result from this count, so both must step through the
// text the same way. An empty Sub has to leave early, since the search would never advance.
size_t CountOccurrences(std::string_view Sub, std::string_view In) {
  if (Sub.empty()) return 0;
  size_t count = 0;
  for (size_t p = In.find(Sub); p != std::string_view::npos; p = In.find(Sub, p + Sub.size())) ++count;
  return count;
}

void EvaluateCaseFold(TExpToken& Token, const TEvaluateContext& c) {
  // CopyValue brings over the type, size and NULL flag along with the bytes, so folding in place
  // changes this node and leaves the argument as it was.
  Token.CopyValue(EvaluatedArgument(Token, 0, c));
  if (Token.IsNull() || Token.ValueBufferSize() == 0) return;
  char* text = reinterpret_cast<char*>(Token.Value());
  // The fold functions receive only a pointer, so the last byte is forced to zero to make sure
  // they stop inside the buffer.
  Token.Value()[Token.ValueBufferSize() - 1] = 0;
  if (Token.TokenOperator() == eoUPPER)
    LocaleUpperText(c.LocaleID, text);
  else
    LocaleLowerText(c.LocaleID, text);
}

void EvaluateSubstring(TExpToken& Token, const TEvaluateContext& c) {
  TExpToken& x = EvaluatedArgument(Token, 0, c);
  TExpToken& start = EvaluatedArgument(Token, 1, c);
  const std::string_view text = Text(x);
  int64_t s = IntegerValueOf(start.DataType(), start.Value());
  // A start below 1 counts as 1 and does not shorten the requested length: start -2 with length 3
  // on "abcdef" gives "abc".
  if (s < 1) s = 1;
  // Bytes from the start position to the end: for "abcdef", start 5 leaves 2, while start 9 gives
  // -2, which becomes 0 below.
  int64_t n = int64_t(text.size()) - s + 1;
  if (Token.ArgumentCount() > 2) {
    TExpToken& length = EvaluatedArgument(Token, 2, c);
    n = std::min<int64_t>(n, IntegerValueOf(length.DataType(), length.Value()));
  }
  if (n < 0) n = 0;
  // With n at 0 the start may lie past the end of the text, where substr would throw, so an empty
  // view is passed instead.
  SetTextResult(Token, n ? text.substr(size_t(s - 1), size_t(n)) : std::string_view());
}

// The arguments are stored as search text, replacement, then the text to work on.
void EvaluateReplace(TExpToken& Token, const TEvaluateContext& c) {
  TExpToken& x = EvaluatedArgument(Token, 2, c);
  TExpToken& replacement = EvaluatedArgument(Token, 1, c);
  TExpToken& search = EvaluatedArgument(Token, 0, c);
  const std::string_view text = Text(x), with = Text(replacement), what = Text(search);
  if (what.empty() || what == with) return SetTextResult(Token, text);
  const int64_t k = int64_t(CountOccurrences(what, text));
  // Computed in signed 64 bits because a shorter replacement makes the difference negative.
  // Replacing "an" by "x" in "banana": 6 + 2 * (1 - 2) = 4, the length of "bxxa".
  const int64_t length = int64_t(text.size()) + k * (int64_t(with.size()) - int64_t(what.size()));
  if (length >= kMaxTextResult)
    RaiseError(CORVANE_SQLEXEC, {.Message = "Result of " + Token.TokenLiteral() + " is too long"});
  std::string out;
  out.reserve(size_t(length));
  size_t from = 0;
  // The scan continues in the source text after each match, so inserted replacements are not
  // searched again. The append after the loop adds what follows the last match.
  for (size_t p = text.find(what); p != std::string_view::npos; p = text.find(what, from)) {
    out.append(text.substr(from, p - from));
    out.append(with);
    from = p + what.size();
  }
  out.append(text.substr(from));
  SetTextResult(Token, out);
}

void EvaluateTrim(TExpToken& Token, const TEvaluateContext& c) {
  TExpToken& chars = EvaluatedArgument(Token, 0, c);
  TExpToken& x = EvaluatedArgument(Token, 1, c);
  const std::string_view trim_chars = Text(chars);
  std::string_view text = Text(x);
  if (!trim_chars.empty()) {
    // Only the first byte of the trim argument is used; when that argument is empty or NULL the
    // text passes through unchanged.
    const char ch = trim_chars[0];
    const TExpOperator op = Token.TokenOperator();
    if (op == eoTRIMLEADING || op == eoTRIMBOTH)
      while (!text.empty() && text.front() == ch) text.remove_prefix(1);
    if (op == eoTRIMTRAILING || op == eoTRIMBOTH)
      while (!text.empty() && text.back() == ch) text.remove_suffix(1);
  }
  SetTextResult(Token, text);
}

void EvaluateLeftRight(TExpToken& Token, const TEvaluateContext& c) {
  TExpToken& x = EvaluatedArgument(Token, 0, c);
  TExpToken& count = EvaluatedArgument(Token, 1, c);
  const std::string_view text = Text(x);
  const int64_t n = std::max<int64_t>(0, IntegerValueOf(count.DataType(), count.Value()));
  // The count is limited to the text length while still 64 bits wide, before it is narrowed to
  // size_t.
  if (Token.TokenOperator() == eoLEFT)
    return SetTextResult(Token, text.substr(0, size_t(std::min<int64_t>(n, int64_t(text.size())))));
  // Has to precede the subtraction below, which would wrap around for a count above the length and
  // make substr throw.
  if (int64_t(text.size()) < n) return SetTextResult(Token, {});
  SetTextResult(Token, text.substr(text.size() - size_t(n)));
}

void EvaluateRepeat(TExpToken& Token, const TEvaluateContext& c) {
  TExpToken& x = EvaluatedArgument(Token, 0, c);
  TExpToken& count = EvaluatedArgument(Token, 1, c);
  const std::string_view text = Text(x);
  const int64_t n = std::max<int64_t>(0, IntegerValueOf(count.DataType(), count.Value()));
  // Dividing keeps the test free of overflow for huge counts: with 5 bytes of text the limit is
  // 16777216 / 5 = 3355443 repeats. The empty check comes first to avoid dividing by zero.
  if (!text.empty() && n > kMaxTextResult / int64_t(text.size()))
    RaiseError(CORVANE_SQLEXEC, {.Message = "Result of " + Token.TokenLiteral() + " is too long"});
  std::string out;
  out.reserve(size_t(n) * text.size());
  // Testing for empty text in the loop condition stops a huge count from spinning without adding
  // anything.
  for (int64_t i = 0; i < n && !text.empty(); ++i) out.append(text);
  SetTextResult(Token, out);
}

}  // namespace

// Returns false, with Token untouched, when the operator is not one of the text functions.
bool EvaluateTextFunction(TExpToken& Token, const TEvaluateContext& c) {
  switch (Token.TokenOperator()) {
    case eoUPPER: case eoLOWER: EvaluateCaseFold(Token, c); return true;
    case eoSUBSTRING: EvaluateSubstring(Token, c); return true;
    case eoREPLACE: EvaluateReplace(Token, c); return true;
    case eoPOS: case eoOCCURS: {
      TExpToken& sub = EvaluatedArgument(Token, 0, c);
      TExpToken& x = EvaluatedArgument(Token, 1, c);
      int64_t v = 0;
      // NULL or empty input on either side gives 0, not NULL.
      if (!x.IsNull() && !Text(sub).empty()) {
        if (Token.TokenOperator() == eoOCCURS) {
          v = int64_t(CountOccurrences(Text(sub), Text(x)));
        } else {
          const size_t p = Text(x).find(Text(sub));
          // Positions count from 1 so that 0 can mean not found: "na" in "banana" is found at
          // offset 2 and gives 3.
          v = p == std::string_view::npos ? 0 : int64_t(p) + 1;
        }
      }
      StoreLargeInt(Token, v);
      return true;
    }
    case eoTRIMLEADING: case eoTRIMTRAILING: case eoTRIMBOTH: EvaluateTrim(Token, c); return true;
    case eoLENGTH: StoreLargeInt(Token, int64_t(Text(EvaluatedArgument(Token, 0, c)).size())); return true;
    case eoLEFT: case eoRIGHT: EvaluateLeftRight(Token, c); return true;
    case eoREPEAT: EvaluateRepeat(Token, c); return true;
    case eoCONCAT: {
      TExpToken& x = EvaluatedArgument(Token, 0, c);
      TExpToken& y = EvaluatedArgument(Token, 1, c);
      // Both sizes include a terminator and the result needs one: "ab" (3) and "cde" (4) give 6.
      // The size must be set before the operator runs, since it writes into a result already
      // sized.
      Token.SetDataSize(x.DataSize() + y.DataSize() - 1);
      Token.SetDataDecimals(0);
      EvaluateBinaryOperator(eoADD, x, y, c.LocaleID, Token);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace corvane
