// Built-in functions, special forms, CASE and data-type names of
// TExpressionParser.
#include <strings.h>

#include <utility>

#include "engine/expression/expression_parser.h"
#include "engine/storage/field_definition.h"
#include "engine/storage/field_value.h"

namespace corvane {
namespace {

// How the arguments of a built-in function are written.
enum class TSyntax : uint8_t {
  // In these shapes a bar after a single keyword means that a comma may stand in its place: LEFT(x
  // FOR 3) and LEFT(x, 3) parse to the same arguments.
  Aggregate,       // ( a ); COUNT also "*"; LIST ( a [, b] )
  One,             // ( a )
  ForPair,         // ( a FOR| b )
  WithPair,        // ( a WITH| b )
  Substring,       // ( a FROM| b [FOR| c] )
  Replace,         // ( a WITH| b IN| c )
  InPair,          // ( a IN| b )
  Cast,            // ( a AS| type )
  Trim,            // ( LEADING|TRAILING|BOTH c FROM| a )
  TrimBlanks,      // ( a ), trimming blanks
  Extract,         // ( part FROM| a )
  RoundTo,         // ( a [TO| b] )
  CommaPair,       // ( a , b )
  PowerTo,         // ( a TO| b )
  OptionalParens,  // [ () ]
  Rand,            // [ ( [[RANGE] a] ) ]
  If,              // ( c THEN| a ELSE| b )
  IfNull,          // ( a THEN| b ELSE| c )
  NullIf,          // ( a , b )
  Coalesce,        // ( a {, a} )
  Case,
  TextSearch,      // ( a IN| b )
  AutoInc,         // ( a )
};

}  // namespace

// One row of the built-in function table. ParseFunction picks its grammar from Syntax and copies
// the other values into the node, so on the parsing side a function of an existing shape needs
// nothing but a row.
struct TExpressionParser::TFunctionEntry {
  const char* Name;
  TExpOperator Operator;
  TSyntax Syntax;
  // Zero where the row does not fix the result type, as for SUM, ROUND or IF. CAST also starts at
  // zero and gets its type while its arguments are parsed.
  uint8_t PresetType;
  uint8_t PresetSubType;
  // Bytes of the result in its record representation, such as 4 for an integer or date and 8 for a
  // float. Zero where the row fixes no size, as for UPPER.
  int32_t PresetSize;
};

namespace {


constexpr uint8_t S = dtString, I = dtInteger, F = dtFloat;

}  // namespace

// Finds a built-in by name, ignoring case, with a linear scan. The result points into a static
// table, so it stays valid and is not freed; an unknown name gives nullptr.
const TExpressionParser::TFunctionEntry* TExpressionParser::FindFunction(const std::string& Name) {
  // Aliases share an operator, so LCASE and LOWER build the same kind of node. TRIM and ALLTRIM
  // share one too but differ in Syntax, because ALLTRIM has no trim character in its text. The
  // operators given for TRIM and EXTRACT are starting values that ParseFunction replaces once it
  // has read the word after the parenthesis.
  static const TFunctionEntry kFunctions[] = {
      {"SUM", eoSUM, TSyntax::Aggregate, 0, 0, 0},
      {"RUNSUM", eoRUNSUM, TSyntax::Aggregate, 0, 0, 0},
      {"AVG", eoAVG, TSyntax::Aggregate, 0, 0, 0},
      {"STDDEV", eoSTDDEV, TSyntax::Aggregate, 0, 0, 0},
      {"MIN", eoMIN, TSyntax::Aggregate, 0, 0, 0},
      {"MAX", eoMAX, TSyntax::Aggregate, 0, 0, 0},
      {"COUNT", eoCOUNT, TSyntax::Aggregate, 0, 0, 0},
      {"LIST", eoLIST, TSyntax::Aggregate, 0, 0, 0},
      {"LOWER", eoLOWER, TSyntax::One, S, 0, 0},
      {"LCASE", eoLOWER, TSyntax::One, S, 0, 0},
      {"UPPER", eoUPPER, TSyntax::One, S, 0, 0},
      {"UCASE", eoUPPER, TSyntax::One, S, 0, 0},
      {"LEFT", eoLEFT, TSyntax::ForPair, S, 0, 0},
      {"RIGHT", eoRIGHT, TSyntax::ForPair, S, 0, 0},
      {"REPEAT", eoREPEAT, TSyntax::ForPair, S, 0, 0},
      {"CONCAT", eoCONCAT, TSyntax::WithPair, S, 0, 0},
      {"LENGTH", eoLENGTH, TSyntax::One, I, 0, 4},
      {"SUBSTRING", eoSUBSTRING, TSyntax::Substring, S, 0, 0},
      {"REPLACE", eoREPLACE, TSyntax::Replace, S, 0, 0},
      {"POS", eoPOS, TSyntax::InPair, I, 0, 4},
      {"POSITION", eoPOS, TSyntax::InPair, I, 0, 4},
      {"OCCURS", eoOCCURS, TSyntax::InPair, I, 0, 4},
      {"CAST", eoCAST, TSyntax::Cast, 0, 0, 0},
      {"TRIM", eoTRIMBOTH, TSyntax::Trim, S, 0, 0},
      {"ALLTRIM", eoTRIMBOTH, TSyntax::TrimBlanks, S, 0, 0},
      {"LTRIM", eoTRIMLEADING, TSyntax::TrimBlanks, S, 0, 0},
      {"RTRIM", eoTRIMTRAILING, TSyntax::TrimBlanks, S, 0, 0},
      {"EXTRACT", eoEXTRACTYEAR, TSyntax::Extract, I, 0, 4},
      {"YEARSFROMMSECS", eoMSECSYEARS, TSyntax::One, I, 0, 4},
      {"DAYSFROMMSECS", eoMSECSDAYS, TSyntax::One, I, 0, 4},
      {"HOURSFROMMSECS", eoMSECSHOURS, TSyntax::One, I, 0, 4},
      {"MINSFROMMSECS", eoMSECSMINS, TSyntax::One, I, 0, 4},
      {"SECSFROMMSECS", eoMSECSSECS, TSyntax::One, I, 0, 4},
      {"MSECSFROMMSECS", eoMSECSMSECS, TSyntax::One, I, 0, 4},
      {"ABS", eoABS, TSyntax::One, 0, 0, 0},
      {"ROUND", eoROUND, TSyntax::RoundTo, 0, 0, 0},
      {"TRUNCATE", eoTRUNCATE, TSyntax::RoundTo, 0, 0, 0},
      {"TRUNC", eoTRUNCATE, TSyntax::RoundTo, 0, 0, 0},
      {"MOD", eoMOD, TSyntax::CommaPair, 0, 0, 0},
      {"ACOS", eoACOS, TSyntax::One, F, 0, 8},
      {"ASIN", eoASIN, TSyntax::One, F, 0, 8},
      {"ATAN", eoATAN, TSyntax::One, F, 0, 8},
      {"COS", eoCOS, TSyntax::One, F, 0, 8},
      {"COT", eoCOT, TSyntax::One, F, 0, 8},
      {"DEGREES", eoDEGREES, TSyntax::One, F, 0, 8},
      {"EXP", eoEXP, TSyntax::One, F, 0, 8},
      {"LOG", eoLOG, TSyntax::One, F, 0, 8},
      {"LOG10", eoLOG10, TSyntax::One, F, 0, 8},
      {"RADIANS", eoRADIANS, TSyntax::One, F, 0, 8},
      {"SIN", eoSIN, TSyntax::One, F, 0, 8},
      {"SQRT", eoSQRT, TSyntax::One, F, 0, 8},
      {"TAN", eoTAN, TSyntax::One, F, 0, 8},
      {"ATAN2", eoATAN2, TSyntax::CommaPair, F, 0, 8},
      {"POWER", eoPOWER, TSyntax::PowerTo, F, 0, 8},
      {"CEILING", eoCEILING, TSyntax::One, dtLargeInt, 0, 8},
      {"CEIL", eoCEILING, TSyntax::One, dtLargeInt, 0, 8},
      {"FLOOR", eoFLOOR, TSyntax::One, dtLargeInt, 0, 8},
      {"SIGN", eoSIGN, TSyntax::One, I, 0, 4},
      {"PI", eoPI, TSyntax::OptionalParens, F, 0, 8},
      {"RAND", eoRAND, TSyntax::Rand, F, 0, 8},
      {"IF", eoIF, TSyntax::If, 0, 0, 0},
      {"IFNULL", eoIFNULL, TSyntax::IfNull, 0, 0, 0},
      {"NULLIF", eoNULLIF, TSyntax::NullIf, 0, 0, 0},
      {"COALESCE", eoCOALESCE, TSyntax::Coalesce, 0, 0, 0},
      {"CASE", eoCASE, TSyntax::Case, 0, 0, 0},
      {"TEXTSEARCH", eoTEXTSEARCH, TSyntax::TextSearch, dtBoolean, 0, 2},
      {"TEXTOCCURS", eoTEXTOCCURS, TSyntax::TextSearch, dtWord, 0, 2},
      {"LASTAUTOINC", eoLASTAUTOINC, TSyntax::AutoInc, I, 0, 4},
      {"IDENT_CURRENT", eoIDENTCURRENT, TSyntax::AutoInc, I, 0, 4},
      {"CURRENT_DATE", eoCURDATE, TSyntax::OptionalParens, dtDate, 0, 4},
      {"CURRENT_TIME", eoCURTIME, TSyntax::OptionalParens, dtTime, 0, 4},
      {"CURRENT_TIMESTAMP", eoCURTIMESTAMP, TSyntax::OptionalParens, dtTimeStamp, 0, 8},
      {"CURRENT_GUID", eoCURGUID, TSyntax::OptionalParens, S, 0, 39},
  };
  for (const TFunctionEntry& f : kFunctions)
    if (strcasecmp(f.Name, Name.c_str()) == 0) return &f;
  return nullptr;
}

// Consumes the separator between two arguments. On any other token it raises at that token, before
// moving on, with Phrase naming what was expected.
void TExpressionParser::ExpectKeywordOrComma(const char* Keyword, const char* Phrase) {
  if (!CheckTokenSymbol(Keyword) && !CheckToken(',')) ExpectedExpressionError(Phrase, false);
  NextToken();
}

// Builds the node of one built-in call. On entry the function name must be both the saved token,
// which gives the node its text and position, and the current token, which is skipped here.
// Arguments are appended in written order, so REPLACE(a WITH b IN c) gives a, b, c. On return the
// current token is the one after the call.
TExpTokenTreePtr TExpressionParser::ParseFunction(const TFunctionEntry& f, TParseOptions o) {
  // The error is placed at the saved token, which is the function name, and is raised before a
  // node exists.
  if (f.Syntax == TSyntax::Aggregate && !o.Contains(pmAllowAggregates)) InvalidExpressionError(true);
  TExpTokenTreePtr node = GetNewExpToken();
  node->SetTokenType(etFUNC);
  node->SetTokenOperator(f.Operator);
  node->SetDataType(f.PresetType);
  node->SetSubType(f.PresetSubType);
  node->SetDataSize(f.PresetSize);
  NextToken();
  // A "*" is not allowed inside arguments even where the surrounding expression may use it;
  // COUNT(*) therefore has a branch of its own below.
  const TParseOptions ao = o.Without(pmAllowAllFields);
  TExpToken& n = *node;

  // These shapes come first because their parentheses are optional or absent. They return from
  // here and never reach the code that demands "(" and ")".
  switch (f.Syntax) {
    case TSyntax::OptionalParens:
      // PI and PI() are both accepted. Once "(" is read, ")" must follow directly, so an argument
      // raises an error.
      if (SkipToken('(')) ErrorIfNotSkipToken(')');
      return node;
    case TSyntax::Rand:
      if (SkipToken('(')) {
        if (!CheckToken(')')) {
          // RANGE is an optional word that leaves no trace in the tree: RAND(RANGE 100) and
          // RAND(100) both give one argument, while RAND and RAND() give none.
          if (CheckTokenSymbol("RANGE")) NextToken();
          AppendArgument(n, ParseExpression5(ao));
        }
        ErrorIfNotSkipToken(')');
      }
      return node;
    case TSyntax::Case:
      return ParseCase(std::move(node), ao);
    default:
      break;
  }

  ErrorIfNotSkipToken('(');
  switch (f.Syntax) {
    case TSyntax::Aggregate:
      if (f.Operator == eoCOUNT && CheckToken('*')) {
        // Makes the "*" the saved token, so that the new field node carries the text and position
        // of the star and not those of COUNT.
        MarkSaveToken();
        TExpTokenTreePtr all = GetNewExpToken();
        all->SetTokenType(etFIELD);
        all->SetFieldName("*");
        NextToken();
        AppendArgument(n, std::move(all));
      } else {
        AppendArgument(n, ParseExpression5(ao));
        if (f.Operator == eoLIST && SkipToken(',')) AppendArgument(n, ParseExpression5(ao));
      }
      break;
    case TSyntax::One:
    case TSyntax::AutoInc:
      // AutoInc takes a primary only. An operator after it is left unread and then fails the check
      // for ")" at the end.
      AppendArgument(n, f.Syntax == TSyntax::AutoInc ? ParseExpression8(ao) : ParseExpression5(ao));
      break;
    case TSyntax::ForPair:
    case TSyntax::WithPair:
    case TSyntax::InPair:
    case TSyntax::PowerTo:
    case TSyntax::TextSearch: {
      // Level 5 stops below comparisons and predicates. That leaves the IN of POS(a IN b) unread
      // as the separator instead of starting an IN predicate.
      AppendArgument(n, ParseExpression5(ao));
      const char* keyword = f.Syntax == TSyntax::ForPair    ? "FOR"
                            : f.Syntax == TSyntax::WithPair ? "WITH"
                            : f.Syntax == TSyntax::PowerTo  ? "TO"
                                                            : "IN";
      const std::string phrase = std::string(keyword) + " or ,";
      ExpectKeywordOrComma(keyword, phrase.c_str());
      AppendArgument(n, f.Syntax == TSyntax::TextSearch ? ParseExpression8(ao) : ParseExpression5(ao));
      break;
    }
    case TSyntax::Substring:
      AppendArgument(n, ParseExpression5(ao));
      ExpectKeywordOrComma("FROM", "FROM or ,");
      AppendArgument(n, ParseExpression5(ao));
      // Without a third part the node keeps two arguments; no default length is filled in.
      if (CheckTokenSymbol("FOR") || CheckToken(',')) {
        NextToken();
        AppendArgument(n, ParseExpression5(ao));
      }
      break;
    case TSyntax::Replace:
      AppendArgument(n, ParseExpression5(ao));
      ExpectKeywordOrComma("WITH", "WITH or ,");
      AppendArgument(n, ParseExpression5(ao));
      ExpectKeywordOrComma("IN", "IN or ,");
      AppendArgument(n, ParseExpression5(ao));
      break;
    case TSyntax::Cast:
      // The value is a complete expression and becomes the first argument. The type is written
      // onto the CAST node itself, and its length or precision follows the value: CAST(x AS
      // VARCHAR(20)) holds x and then 20.
      AppendArgument(n, ParseExpression1(ao));
      ExpectKeywordOrComma("AS", "AS or ,");
      ParseDataTypeExpression(&n, ao, false);
      break;
    case TSyntax::Trim: {
      // The word is mandatory and decides the operator, so TRIM(x) raises an error here. The trim
      // character is appended before the text, although the text is what the function works on.
      if (CheckTokenSymbol("LEADING")) {
        n.SetTokenOperator(eoTRIMLEADING);
      } else if (CheckTokenSymbol("TRAILING")) {
        n.SetTokenOperator(eoTRIMTRAILING);
      } else if (CheckTokenSymbol("BOTH")) {
        n.SetTokenOperator(eoTRIMBOTH);
      } else {
        ExpectedExpressionError("LEADING, TRAILING, or BOTH", false);
      }
      NextToken();
      AppendArgument(n, ParseExpression8(ao));
      ExpectKeywordOrComma("FROM", "FROM or ,");
      AppendArgument(n, ParseExpression5(ao));
      break;
    }
    case TSyntax::TrimBlanks: {
      // Supplies the trim character that the call does not write, so LTRIM(x) has the same
      // operator and arguments as TRIM(LEADING ' ' FROM x). No source token stands behind this
      // constant; its literal is set by hand and it borrows the line and column of the function
      // name for messages.
      TExpTokenTreePtr blank(new TExpToken);
      blank->SetTokenType(etCONST);
      blank->SetTokenLiteral(" ");
      blank->SetDataType(dtString);
      blank->SetStringValue(" ");
      blank->SetLine(n.Line());
      blank->SetColumn(n.Column());
      blank->SetSourceObject(FObjectContext);
      AppendArgument(n, std::move(blank));
      AppendArgument(n, ParseExpression5(ao));
      break;
    }
    case TSyntax::Extract: {
      // The order must match the eoEXTRACT operators, which are reached by adding the index to
      // eoEXTRACTYEAR: MONTH has index 1 and gives eoEXTRACTYEAR + 1. A new part has to be added
      // at the same place in both, and the loop bound of 10 raised with it.
      static const char* const kParts[] = {"YEAR", "MONTH", "WEEK", "DAY", "DAYOFWEEK",
                                           "DAYOFYEAR", "HOUR", "MINUTE", "SECOND", "MSECOND"};
      int part = -1;
      // The whole identifier is compared, so DAY does not match DAYOFWEEK although it stands
      // earlier in the list.
      for (int i = 0; i < 10 && part < 0; ++i)
        if (CheckTokenSymbol(kParts[i])) part = i;
      if (part < 0)
        ExpectedExpressionError(
            "YEAR, MONTH, WEEK, DAY, DAYOFWEEK, DAYOFYEAR, HOUR, MINUTE, SECOND, or MSECOND", false);
      n.SetTokenOperator(TExpOperator(eoEXTRACTYEAR + part));
      NextToken();
      ExpectKeywordOrComma("FROM", "FROM or ,");
      AppendArgument(n, ParseExpression5(ao));
      break;
    }
    case TSyntax::RoundTo:
      AppendArgument(n, ParseExpression5(ao));
      // ROUND(x) is complete without a second part and then has one argument. The second part,
      // when given, is a primary.
      if (CheckTokenSymbol("TO") || CheckToken(',')) {
        NextToken();
        AppendArgument(n, ParseExpression8(ao));
      }
      break;
    case TSyntax::CommaPair:
      AppendArgument(n, ParseExpression5(ao));
      // MOD and ATAN2 have no keyword form; only a comma separates their arguments.
      ErrorIfNotSkipToken(',');
      AppendArgument(n, ParseExpression5(ao));
      break;
    case TSyntax::If:
    case TSyntax::IfNull: {
      // IF and IFNULL share one grammar, but only IF passes pmAllowExtPredicates, and it does so
      // for its results as well as its condition.
      const TParseOptions io = f.Syntax == TSyntax::If ? ao.With(pmAllowExtPredicates) : ao;
      AppendArgument(n, ParseExpression1(io));
      ExpectKeywordOrComma("THEN", "THEN or ,");
      AppendArgument(n, ParseExpression1(io));
      ExpectKeywordOrComma("ELSE", "ELSE or ,");
      AppendArgument(n, ParseExpression1(io));
      break;
    }
    case TSyntax::NullIf:
      AppendArgument(n, ParseExpression1(ao));
      if (!CheckToken(',')) ExpectedExpressionError(",", false);
      NextToken();
      AppendArgument(n, ParseExpression1(ao));
      break;
    case TSyntax::Coalesce:
      // One argument is enough; each comma adds another, with no upper limit set here.
      AppendArgument(n, ParseExpression1(ao));
      while (SkipToken(',')) AppendArgument(n, ParseExpression1(ao));
      break;
    default:
      break;
  }
  // Closes every shape of the second switch. Surplus arguments also end here: ROUND(x, 2, 3)
  // raises at its second comma.
  ErrorIfNotSkipToken(')');
  return node;
}

// Builds a CASE as two parallel lists under node: conditions first, results second. Condition i
// belongs to result i, and one extra result at the end is the ELSE value. CASE x WHEN 1 THEN 'a'
// WHEN 2 THEN 'b' ELSE 'c' END gives the conditions x=1, x=2 and the results 'a', 'b', 'c'. The
// word CASE has already been skipped on entry.
TExpTokenTreePtr TExpressionParser::ParseCase(TExpTokenTreePtr node, TParseOptions o) {
  TExpTokenTreePtr conditions = GetNewExpToken();
  conditions->SetTokenType(etFUNC);
  conditions->SetTokenOperator(eoCASEOPTION);
  // The reference is taken before the move and stays usable, since ownership moves and the node
  // does not. Attaching both lists at once also lets an error further down free them with the
  // tree.
  TExpToken& options = *conditions;
  AppendArgument(*node, std::move(conditions));
  TExpTokenTreePtr results_node = GetNewExpToken();
  results_node->SetTokenType(etFUNC);
  results_node->SetTokenOperator(eoCASERESULT);
  TExpToken& results = *results_node;
  AppendArgument(*node, std::move(results_node));

  TExpTokenTreePtr selector;
  // Anything before the first WHEN is a selector to be compared with each WHEN value. Without it
  // each WHEN holds a condition of its own.
  if (!CheckTokenSymbol("WHEN")) selector = ParseExpression1(o);
  if (!CheckTokenSymbol("WHEN")) ExpectedExpressionError("WHEN", false);
  while (CheckTokenSymbol("WHEN")) {
    // Gives the comparison built below the position of its WHEN. It has to be built before the
    // operand is parsed, because that parse can move the saved token.
    MarkSaveToken();
    TExpTokenTreePtr condition;
    if (selector) {
      condition = GetNewExpToken();
      condition->SetTokenLiteral("=");
      condition->SetTokenType(etBINARY);
      condition->SetTokenOperator(eoEQ);
      condition->SetDataType(dtBoolean);
      condition->SetDataSize(2);
      // Every comparison needs its own copy, because a node has one owner and a shared selector
      // would be freed more than once. The original never enters the tree and is freed on return.
      condition->SetLeftExpToken(CopyExpTokenTree(selector.get()));
    }
    NextToken();
    TExpTokenTreePtr when = ParseExpression1(o);
    if (condition) {
      condition->SetRightExpToken(when.release());
    } else {
      condition = std::move(when);
    }
    AppendArgument(options, std::move(condition));
    ErrorIfNotSymbol("THEN");
    NextToken();
    AppendArgument(results, ParseExpression1(o));
  }
  if (CheckTokenSymbol("ELSE")) {
    NextToken();
    AppendArgument(results, ParseExpression1(o));
  } else {
    // A missing ELSE is stored as a NULL constant, so the results always number one more than the
    // conditions and the last one is always the fallback. Its position is that of the current
    // token, where ELSE could have stood.
    TExpTokenTreePtr null_result(new TExpToken);
    null_result->SetTokenType(etCONST);
    null_result->SetTokenLiteral("NULL");
    null_result->SetIsNull(true);
    null_result->SetLine(FCurLine);
    null_result->SetColumn(CurColumn());
    null_result->SetSourceObject(FObjectContext);
    AppendArgument(results, std::move(null_result));
  }
  ErrorIfNotSymbol("END");
  NextToken();
  return node;
}

// Looks up the current word as a type name and reads what belongs to it, leaving the token after
// the type current. When it returns false, no token has been consumed and FieldToken is unchanged,
// so the caller can try the same word as something else.
bool TExpressionParser::ParseDataTypeExpression(TExpToken* FieldToken, TParseOptions ParseOptions,
                                                bool IgnoreMissing) {
  // None leaves a following "(" unread for the caller, Optional reads a size if "(" is there, and
  // Required raises without one.
  enum class TSize : uint8_t { None, Optional, Required };
  struct TTypeName {
    const char* Name;
    uint8_t Type;
    uint8_t SubType;
    TSize Size;
  };
  static const TTypeName kTypes[] = {
      {"SMALLINT", dtSmallInt, 0, TSize::None},      {"WORD", dtWord, 0, TSize::None},
      {"INTEGER", dtInteger, 0, TSize::None},        {"INT", dtInteger, 0, TSize::None},
      {"LARGEINT", dtLargeInt, 0, TSize::None},      {"AUTOINC", dtInteger, stAutoInc, TSize::None},
      {"DECIMAL", dtBCD, 0, TSize::Optional},        {"NUMERIC", dtBCD, 0, TSize::Optional},
      {"FLOAT", dtFloat, 0, TSize::Optional},        {"MONEY", dtFloat, stMoney, TSize::None},
      {"CHARACTER", dtString, stFixedChar, TSize::Required},
      {"CHAR", dtString, stFixedChar, TSize::Required},
      {"VARCHAR", dtString, 0, TSize::Required},     {"WIDECHAR", dtString, stWideChar, TSize::Required},
      {"GUID", dtString, stGUID, TSize::None},     {"BYTES", dtBytes, 0, TSize::Required},
      {"BINARY", dtBytes, 0, TSize::Required},       {"VARBYTES", dtVarBytes, 0, TSize::Required},
      {"VARBINARY", dtVarBytes, 0, TSize::Required}, {"DATE", dtDate, 0, TSize::None},
      {"TIME", dtTime, 0, TSize::None},              {"TIMESTAMP", dtTimeStamp, 0, TSize::None},
      {"BOOLEAN", dtBoolean, 0, TSize::None},        {"BOOL", dtBoolean, 0, TSize::None},
      {"BIT", dtBoolean, 0, TSize::None},            {"BLOB", dtBlob, 0, TSize::None},
      {"LONGVARBINARY", dtBlob, 0, TSize::None},     {"LONGVARCHAR", dtBlob, stMemo, TSize::None},
      {"MEMO", dtBlob, stMemo, TSize::None},       {"GRAPHIC", dtBlob, stGraphic, TSize::None},
  };
  const TTypeName* type = nullptr;
  for (const TTypeName& t : kTypes)
    if (CheckTokenSymbol(t.Name)) type = &t;
  if (!type) {
    if (IgnoreMissing) return false;
    ExpectedExpressionError("SQL data type", false);
  }
  FieldToken->SetDataType(type->Type);
  FieldToken->SetSubType(type->SubType);
  NextToken();
  // INTEGER IDENTITY gives the same type and subtype as AUTOINC. The subtype test keeps AUTOINC
  // itself from taking IDENTITY, which then stays unread.
  if (type->Type == dtInteger && type->SubType == 0 && CheckTokenSymbol("IDENTITY")) {
    FieldToken->SetSubType(stAutoInc);
    NextToken();
  }
  const TParseOptions so = ParseOptions.Without(pmAllowAllFields);
  // The slots are made before a size is parsed, so storing one cannot fail.
  if (type->Size == TSize::Required) {
    ErrorIfNotSkipToken('(');
    FieldToken->SetArgumentExpToken(1, nullptr);
    // release() gives up ownership before the call, so a failure while making room would leak the
    // parsed size.
    FieldToken->SetArgumentExpToken(1, ParseExpression8(so).release());
    ErrorIfNotSkipToken(')');
  } else if (type->Size == TSize::Optional && SkipToken('(')) {
    // Making the higher slot first provides for both numbers.
    FieldToken->SetArgumentExpToken(2, nullptr);
    FieldToken->SetArgumentExpToken(1, ParseExpression8(so).release());
    // Once "(" is read both numbers are needed: DECIMAL(10,2) stores 10 and 2, DECIMAL alone
    // stores neither, and DECIMAL(10) raises at the ")".
    ErrorIfNotSkipToken(',');
    FieldToken->SetArgumentExpToken(2, ParseExpression8(so).release());
    ErrorIfNotSkipToken(')');
  }
  return true;
}

}  // namespace corvane
