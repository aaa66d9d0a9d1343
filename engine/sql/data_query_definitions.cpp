// TDataQuery: the definition clauses of CREATE TABLE, CREATE INDEX and
// ALTER TABLE (columns and their options, keys, index columns, table
// options) and the options of IMPORT and EXPORT.
#include "engine/sql/data_query.h"
#include "engine/sql/sql_statement_parser.h"
#include "engine/storage/field_definition.h"

namespace corvane {
namespace {

// A copy of a column token without its type arguments.
TExpTokenTreePtr CopyColumnToken(const TExpToken& Column) {
  TExpTokenTreePtr copy(CopyExpTokenTree(&Column));
  // The argument list holds plain pointers, so clearing it alone would leak the trees. The list
  // must then be cleared, or the copy would keep pointers to freed tokens.
  for (TExpToken*& argument : copy->ArgumentExpTokens()) FreeExpTokenTree(argument);
  copy->ArgumentExpTokens().clear();
  return copy;
}

}  // namespace

// Reads a column name and its type. With Redefine, a new name and a second type may follow. The
// returned reference stays valid when FCreateFields grows, because each field is a separate heap
// object.
TCreateField& TDataQuery::ParseColumnDefinition(bool TypeRequired, bool Redefine) {
  TExpressionParser& p = Parser();
  FCreateFields.push_back(std::make_unique<TCreateField>(this));
  TCreateField& field = *FCreateFields.back();
  p.MarkExpression();
  field.FExpressionTokens = p.ParseExpression8({});
  field.FExpressionLiteral = p.ExpressionAsString();
  Verifier().CheckFieldTokenType(field.FExpressionTokens.get());
  field.FFieldName = field.FExpressionTokens->FieldName();
  // The type is parsed into the column token itself, so the token carries both name and type from
  // here on.
  ParseColumnType(field, *field.FExpressionTokens, TypeRequired);
  if (!Redefine) return field;

  // Words that can follow the column type as an option or a later clause. After Qty INTEGER, the
  // word NOT is left for the option parser, while Amount is taken as the new name. A new option
  // keyword has to be added here too, or it would be read as a name.
  static const char* const kNotANewName[] = {
      "AT",      "DESCRIPTION", "NOT",     "NULLABLE", "DEFAULT", "MIN",   "MINIMUM", "MAX",
      "MAXIMUM", "CHARCASE",    "COMPRESS", "TEXT",    "STOP",    "SPACE", "INCLUDE", "INDEX",
      "BLOB",    "LOCALE",      "ENCRYPTED", "USER",   "LAST",    "NOBACKUP"};
  if (p.Token() == TExpressionParser::kEndOfText || p.CheckToken(';') || p.CheckToken(',')) return field;
  for (const char* word : kNotANewName)
    if (IsSymbol(word)) return field;
  p.MarkExpression();
  field.FNewExpressionTokens = p.ParseExpression8({});
  field.FNewExpressionLiteral = p.ExpressionAsString();
  Verifier().CheckFieldTokenType(field.FNewExpressionTokens.get());
  field.FNewFieldName = field.FNewExpressionTokens->FieldName();
  // The second type is optional. If it is given it overwrites the first one in the field,
  // otherwise the first one stands.
  ParseColumnType(field, *field.FNewExpressionTokens, false);
  return field;
}

void TDataQuery::ParseColumnType(TCreateField& Field, TExpToken& TypeToken, bool Required) {
  // The last argument tells the parser that the type may be missing. In that case the method
  // returns early and the field keeps what it had.
  if (!Parser().ParseDataTypeExpression(&TypeToken, {}, !Required)) return;
  Verifier().VerifyDataTypeToken(&TypeToken);
  Field.FDataType = TypeToken.DataType();
  Field.FSubType = TypeToken.SubType();
  const int32_t size = TypeToken.DataSize();
  if (Field.FDataType == dtString) {
    // The size of a string type counts one byte more than its length, so a size of 21 gives length
    // 20. A size of 0 stays 0 instead of wrapping to 65535.
    Field.FLength = uint16_t(size > 0 ? size - 1 : 0);
  } else if (Field.FDataType == dtBytes || Field.FDataType == dtVarBytes) {
    Field.FLength = uint16_t(size);
  }
  // Other types leave FDecimals alone.
  if (Field.FDataType == dtBCD) Field.FDecimals = TypeToken.DataDecimals();
}

// Called with the parser on the option keyword, which the first NextToken skips. The value is
// returned as text and is not evaluated here. Phrase names the expected item in error messages.
std::string TDataQuery::ParseBoundValue(const char* Phrase) {
  static const char* const kWords[] = {"CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP",
                                       "CURRENT_GUID", "TRUE",         "FALSE"};
  TExpressionParser& p = Parser();
  p.NextToken();
  for (const char* word : kWords) {
    if (!IsSymbol(word)) continue;
    p.NextToken();
    // Returns the spelling from kWords and not the token's own text.
    return word;
  }
  std::string sign;
  // A sign is a token of its own, so it is saved and put in front of the next one: - and 5 become
  // -5.
  if (p.CheckToken('+') || p.CheckToken('-')) {
    sign = p.TokenLiteralString();
    p.NextToken();
    if (p.Token() == TExpressionParser::kEndOfText) p.ExpectedExpressionError(Phrase, false);
  } else if (p.Token() != TExpressionParser::kStringLiteral && p.Token() != TExpressionParser::kIntegerNumber &&
             p.Token() != TExpressionParser::kDecimalNumber) {
    p.ExpectedExpressionError(Phrase, false);
  }
  std::string value = sign + p.TokenAsString();
  p.NextToken();
  return value;
}

// Options are tried in this fixed order and each may be left out. The flags ending in Set record
// that an option was written, which the value alone cannot show: NULLABLE stores false in
// FRequired but still sets FRequiredSet.
void TDataQuery::ParseColumnOptions(TCreateField& Field) {
  TExpressionParser& p = Parser();
  if (IsSymbol("DESCRIPTION")) {
    p.NextToken();
    Field.FDescription = p.TokenAsString();
    Field.FDescriptionSet = true;
    p.NextToken();
  }
  if (IsSymbol("NOT")) {
    p.NextToken();
    RequireSymbol("NULL");
    Field.FRequired = true;
    Field.FRequiredSet = true;
  } else if (IsSymbol("NULLABLE")) {
    p.NextToken();
    Field.FRequired = false;
    Field.FRequiredSet = true;
  }
  if (IsSymbol("PRIMARY") || IsSymbol("UNIQUE")) {
    // The index is created before the keyword is consumed, so its recorded position is that of
    // PRIMARY or UNIQUE.
    TCreateIndex& index = NewIndex();
    if (IsSymbol("PRIMARY")) {
      p.NextToken();
      RequireSymbol("KEY");
    } else {
      p.NextToken();
      index.FUnique = true;
      // A UNIQUE column gives its own name to the index. The PRIMARY branch assigns no name.
      index.FIndexName = Field.FFieldName;
    }
    auto column = std::make_unique<TCreateIndexField>(this);
    column->FFieldName = Field.FFieldName;
    column->FExpressionLiteral = Field.FExpressionLiteral;
    // The index column needs a token tree of its own, since the field keeps owning the original.
    // The type arguments are dropped because an index column is only a name.
    column->FExpressionTokens = CopyColumnToken(*Field.FExpressionTokens);
    index.FFieldsList.push_back(std::move(column));
  }
  if (IsSymbol("DEFAULT")) {
    Field.FDefaultValue = ParseBoundValue("default expression");
    Field.FDefaultValueSet = true;
  }
  if (IsSymbol("MIN") || IsSymbol("MINIMUM")) {
    Field.FMinimumValue = ParseBoundValue("minimum expression");
    Field.FMinimumValueSet = true;
  }
  if (IsSymbol("MAX") || IsSymbol("MAXIMUM")) {
    Field.FMaximumValue = ParseBoundValue("maximum expression");
    Field.FMaximumValueSet = true;
  }
  if (IsSymbol("CHARCASE")) {
    p.NextToken();
    if (IsSymbol("UPPER")) {
      // The stored codes are 0 for NOCHANGE, 1 for LOWER and 2 for UPPER.
      Field.FCharCase = 2;
    } else if (IsSymbol("LOWER")) {
      Field.FCharCase = 1;
    } else if (IsSymbol("NOCHANGE")) {
      Field.FCharCase = 0;
    } else {
      p.ExpectedExpressionError("UPPER, LOWER, or NOCHANGE", false);
    }
    p.NextToken();
    Field.FCharCaseSet = true;
  }
  if (IsSymbol("COMPRESS")) {
    p.NextToken();
    // The bounds passed here make the narrowing cast lossless.
    Field.FCompression = uint8_t(ParseIntegerToken(0, UINT8_MAX));
    Field.FCompressionSet = true;
  }
}

// Call this while the parser is on the first token of the key clause, as it records the current
// position. The reference stays valid when more indexes are added, because each one is a separate
// heap object.
TCreateIndex& TDataQuery::NewIndex() {
  FCreateIndexes.push_back(std::make_unique<TCreateIndex>(this));
  TCreateIndex& index = *FCreateIndexes.back();
  index.FLine = Parser().CurLine();
  index.FColumn = Parser().CurColumn();
  return index;
}

// Expects an optional CONSTRAINT with a name, then UNIQUE, NOCASE, PRIMARY KEY, the column list
// and the index options, in that order. The constraint name is skipped and not stored in the
// index.
void TDataQuery::ParsePrimaryKey(TCreateIndex& Index) {
  TExpressionParser& p = Parser();
  if (IsSymbol("CONSTRAINT")) {
    p.NextToken();
    p.NextToken();  // the constraint name
  }
  if (IsSymbol("UNIQUE")) {
    p.NextToken();
    Index.FUnique = true;
  }
  if (IsSymbol("NOCASE")) {
    p.NextToken();
    Index.FCaseInsensitive = true;
  }
  RequireSymbol("PRIMARY");
  RequireSymbol("KEY");
  // A primary key needs at least one column, so an empty list is refused.
  ParseIndexColumns(Index, false);
  ParseIndexOptions(Index);
}

void TDataQuery::ParseIndexColumns(TCreateIndex& Index, bool AllowEmpty) {
  TExpressionParser& p = Parser();
  p.ErrorIfNotSkipToken('(');
  // With AllowEmpty, () is valid and leaves FFieldsList empty. Otherwise the loop below insists on
  // a first column.
  if (AllowEmpty && p.SkipToken(')')) return;
  do {
    auto column = std::make_unique<TCreateIndexField>(this);
    p.MarkExpression();
    column->FExpressionTokens = p.ParseExpression8({});
    column->FExpressionLiteral = p.ExpressionAsString();
    Verifier().CheckFieldTokenType(column->FExpressionTokens.get());
    column->FFieldName = column->FExpressionTokens->FieldName();
    if (IsSymbol("ASC") || IsSymbol("ASCENDING")) {
      p.NextToken();
    } else if (IsSymbol("DESC") || IsSymbol("DESCENDING")) {
      p.NextToken();
      column->FDescending = true;
    }
    Index.FFieldsList.push_back(std::move(column));
  } while (p.SkipToken(','));
  p.ErrorIfNotSkipToken(')');
}

void TDataQuery::ParseIndexOptions(TCreateIndex& Index) {
  TExpressionParser& p = Parser();
  if (IsSymbol("COMPRESS")) {
    p.NextToken();
    static const char* const kLevels[] = {"NONE", "DUPBYTE", "TRAILBYTE", "FULL"};
    int level = -1;
    // The position in kLevels is the stored level, so TRAILBYTE gives 2. Changing the order of the
    // array would change the meaning of the stored number.
    for (int i = 0; i < 4 && level < 0; ++i)
      if (IsSymbol(kLevels[i])) level = i;
    if (level < 0) p.ExpectedExpressionError("FULL, DUPBYTE, TRAILBYTE, or NONE", false);
    p.NextToken();
    Index.FCompressionLevel = uint8_t(level);
  }
  if (IsSymbol("NOKEYSTATS")) {
    p.NextToken();
    Index.FNoKeyStats = true;
  }
}

// The expression is evaluated during parsing. The token tree is released on return and only the
// resulting text is kept.
std::string TDataQuery::ParseConstantText() {
  TExpTokenTreePtr text = Parser().ParseExpression5({});
  return FQueryStatement->EvaluateConstantText(*text);
}

// Entered with the parser on TEXT, so the position is recorded before that word is consumed. The
// stop words, space characters and include characters follow the column list in this order, and
// each part is optional.
void TDataQuery::ParseTextIndex() {
  TExpressionParser& p = Parser();
  FCreateTextIndex = std::make_unique<TCreateIndex>(this);
  FCreateTextIndex->FTextIndex = true;
  FCreateTextIndex->FLine = p.CurLine();
  FCreateTextIndex->FColumn = p.CurColumn();
  p.NextToken();
  RequireSymbol("INDEX");
  ParseIndexColumns(*FCreateTextIndex, true);
  if (IsSymbol("STOP")) {
    p.NextToken();
    RequireSymbol("WORDS");
    // A written list replaces the previous one. If the text holds no words, the list ends up empty
    // but still counts as set.
    FStopWords.clear();
    std::string word;
    // The added space ends the last word, so it is stored by the same branch as the others. Runs
    // of separators are skipped because an empty word is never stored: a text of a, two spaces and
    // the gives a and the.
    for (char c : ParseConstantText() + ' ') {
      // Space and all control characters separate words. Without the cast, bytes above 127 would
      // be negative where char is signed and would count as separators.
      if (static_cast<unsigned char>(c) > ' ') {
        word += c;
      } else if (!word.empty()) {
        FStopWords.push_back(word);
        word.clear();
      }
    }
    FStopWordsSet = true;
  }
  auto parse_chars = [&](const char* Keyword, TCharSet& Chars, bool& Set) {
    if (!IsSymbol(Keyword)) return;
    p.NextToken();
    RequireSymbol("CHARS");
    Chars.reset();
    // The byte value is the index into the set, so the cast keeps bytes above 127 from becoming a
    // negative index.
    for (char c : ParseConstantText()) Chars.set(static_cast<unsigned char>(c));
    Set = true;
  };
  parse_chars("SPACE", FSpaceChars, FSpaceCharsSet);
  parse_chars("INCLUDE", FIncludeChars, FIncludeCharsSet);
}

// Options are read once each in this order, and one that appears out of turn stays unread for the
// caller. AlterTable affects only NOBACKUP.
void TDataQuery::ParseTableOptions(bool AlterTable) {
  TExpressionParser& p = Parser();
  if (IsSymbol("TEXT")) ParseTextIndex();
  if (IsSymbol("DESCRIPTION")) {
    p.NextToken();
    FDescription = p.TokenAsString();
    FDescriptionSet = true;
    p.NextToken();
  }
  if (IsSymbol("INDEX")) {
    p.NextToken();
    RequireSymbol("PAGE");
    RequireSymbol("SIZE");
    FIndexPageSize = ParseIntegerToken();
    FIndexPageSizeSet = true;
  }
  if (IsSymbol("BLOB")) {
    p.NextToken();
    RequireSymbol("BLOCK");
    RequireSymbol("SIZE");
    FBlobBlockSize = ParseIntegerToken();
    FBlobBlockSizeSet = true;
  }
  ParseLocale();
  ParseEncryptedWith();
  // Up to two USER clauses are read, so MAJOR and MINOR can come in either order. If the same one
  // is written twice, the later value wins.
  for (int i = 0; i < 2 && IsSymbol("USER"); ++i) {
    p.NextToken();
    const bool major = IsSymbol("MAJOR");
    if (!major && !IsSymbol("MINOR")) p.ExpectedExpressionError("MAJOR or MINOR", false);
    p.NextToken();
    RequireSymbol("VERSION");
    // The upper bound of 65535 guarantees that the cast to uint16_t loses nothing.
    const uint16_t version = uint16_t(ParseIntegerToken(0, UINT16_MAX));
    if (major) {
      FUserMajorVersion = version;
      FUserMajorVersionSet = true;
    } else {
      FUserMinorVersion = version;
      FUserMinorVersionSet = true;
    }
  }
  if (IsSymbol("LAST")) {
    p.NextToken();
    RequireSymbol("AUTOINC");
    FLastAutoInc = ParseIntegerToken();
    // This option has no flag of its own and marks the structure as altered instead.
    FStructureAltered = true;
  }
  if (AlterTable && IsSymbol("NOBACKUP")) {
    p.NextToken();
    FNoBackups = true;
  }
}

// Returns the first character of a constant string and ignores any others, so a value of ;x gives
// ;. The checks limit the expression to plain string constants before its value is read.
char TDataQuery::ParsePlainStringCharacter() {
  TExpTokenTreePtr t = Parser().ParseExpression8({});
  Verifier().CheckTypes(t.get(), TDataTypeSet{dtString}, TSubTypeSet{0}, false);
  Verifier().CheckConstantTokenType(t.get());
  const std::string value = t->IsNull() ? std::string() : t->StringValue();
  // NULL was turned into an empty string above, so both cases are rejected here. The call must not
  // return, because front() needs at least one character. The error goes through the token, as the
  // parser has already moved past it.
  if (value.empty()) Verifier().ExpectedExpressionError(t.get(), "String");
  return value.front();
}

// The order is DELIMITER, WITH HEADERS, COLUMNS, DATE, TIME and DECIMAL, and each can be omitted.
// An option without its keyword leaves its member unchanged.
void TDataQuery::ParseImportExportOptions() {
  TExpressionParser& p = Parser();
  if (IsSymbol("DELIMITER")) {
    p.NextToken();
    FDelimiter = ParsePlainStringCharacter();
  }
  if (IsSymbol("WITH")) {
    p.NextToken();
    RequireSymbol("HEADERS");
    FHeaders = true;
  }
  if (IsSymbol("COLUMNS")) {
    p.NextToken();
    p.ErrorIfNotSkipToken('(');
    // The list is created only when COLUMNS is written, so an absent list differs from a given
    // one. At least one name is required, since the loop reads a name before it looks for a comma.
    if (!FFields) FFields.emplace();
    do {
      if (!p.TokenIsSymbol()) p.ExpectedExpressionError("column name", false);
      FFields->push_back(p.TokenAsString());
      p.NextToken();
    } while (p.SkipToken(','));
    p.ErrorIfNotSkipToken(')');
  }
  if (IsSymbol("DATE")) {
    p.NextToken();
    if (!p.TokenIsString()) p.ExpectedExpressionError("date format string", false);
    FDateFormat = p.TokenAsString();
    p.NextToken();
  }
  if (IsSymbol("TIME")) {
    p.NextToken();
    if (!p.TokenIsString()) p.ExpectedExpressionError("time format string", false);
    FTimeFormat = p.TokenAsString();
    p.NextToken();
  }
  if (IsSymbol("DECIMAL")) {
    p.NextToken();
    FDecSeparator = ParsePlainStringCharacter();
  }
}

}  // namespace corvane
