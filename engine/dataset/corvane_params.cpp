/*
 * Stores the values bound to an SQL statement's parameters and cuts scripts into single statements
 * with "?" placeholders. Value access on an item first goes through Target, so items of equal name
 * share one type, value, null state and bound flag. The typed writers, SetValue and SetText all
 * end in Store, which keeps those four fields in step. ParseSQL drives a small scanner over the
 * text and, when asked, fills the collection through CreateParam in placeholder order. A caller
 * steps through a script by passing the same position variables back in.
 */
#include "engine/dataset/corvane_params.h"

#include "engine/dataset/dataset_messages.h"

namespace corvane {
namespace {

// The field type a value brings when the parameter has none.
TFieldType TypeOfValue(const TVariant& Value) {
  // Several kinds share a type: a byte becomes ftWord, and currency becomes ftBCD although
  // SetAsCurrency stores ftCurrency. A kind with no case leaves the parameter ftUnknown, so a
  // later value can still set its type.
  switch (Value.VarType()) {
    case varShortInt:
    case varSmallint: return ftSmallint;
    case varInteger:
    case varLongWord: return ftInteger;
    case varDouble: return ftFloat;
    case varCurrency:
    case varBCD: return ftBCD;
    case varDate: return ftDateTime;
    case varString: return ftString;
    case varBoolean: return ftBoolean;
    case varByte: return ftWord;
    case varInt64: return ftLargeint;
    default: return ftUnknown;
  }
}

bool IsNameChar(unsigned char c) {
  // The parameter is unsigned so that bytes from 128 up compare as such; callers must cast a plain
  // char. In ":id)" the name ends before the parenthesis.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '!' ||
         c == '$' || c == '@' || (c >= 128 && c <= 254);
}

}  // namespace

// ---- TCorvaneParam

TCorvaneParam::TCorvaneParam(TCorvaneParams* AParams) : TNamedItem(AParams) {}

// Nothing is cached: the first item of the name is searched for on each call. An unnamed item, or
// one outside a collection, is its own target. The const_cast lets readers and writers share this
// lookup.
TCorvaneParam& TCorvaneParam::Target() const {
  auto* params = static_cast<TCorvaneParams*>(Collection());
  TCorvaneParam* first = params != nullptr && !Name().empty() ? params->FindParam(Name()) : nullptr;
  return first != nullptr ? *first : const_cast<TCorvaneParam&>(*this);
}

TFieldType TCorvaneParam::DataType() const { return Target().FDataType; }

// The value is dropped even when the type stays the same, but the bound flag is left alone.
void TCorvaneParam::SetDataType(TFieldType Value) {
  TCorvaneParam& t = Target();
  t.FDataType = Value;
  t.Clear();
}

bool TCorvaneParam::Bound() const { return Target().FBound; }
void TCorvaneParam::SetBound(bool Value) { Target().FBound = Value; }

bool TCorvaneParam::IsNull() const {
  const TCorvaneParam& t = Target();
  return t.FNull || t.FData.IsEmptyOrNull();
}

TVariant TCorvaneParam::Value() const { return Target().FData; }

void TCorvaneParam::SetValue(const TVariant& Value) { Store(ftUnknown, Value); }

void TCorvaneParam::Store(TFieldType Type, const TVariant& Value) {
  TCorvaneParam& t = Target();
  // An explicit type wins over the stored one; the value's kind is consulted only if the type is
  // still unknown. An integer 5 set on an untyped parameter makes it ftInteger, and a text set
  // afterwards through SetValue leaves that type in place.
  if (Type != ftUnknown) t.FDataType = Type;
  t.FBound = !Value.IsEmpty();
  t.FNull = Value.IsEmptyOrNull();
  if (t.FDataType == ftUnknown) t.FDataType = TypeOfValue(Value);
  t.FData = Value;
}

// Type and bound flag survive, so a parameter can be both bound and null.
void TCorvaneParam::Clear() {
  TCorvaneParam& t = Target();
  t.FNull = true;
  t.FData = TVariant();
}

int32_t TCorvaneParam::AsInteger() const { return IsNull() ? 0 : Value().AsInteger(); }
int64_t TCorvaneParam::AsLargeInt() const { return IsNull() ? 0 : Value().AsInt64(); }
double TCorvaneParam::AsFloat() const { return IsNull() ? 0 : Value().AsDouble(); }
TCurrency TCorvaneParam::AsCurrency() const { return IsNull() ? TCurrency{} : Value().AsCurrency(); }
bool TCorvaneParam::AsBoolean() const { return !IsNull() && Value().AsBoolean(); }
double TCorvaneParam::AsDateTime() const { return IsNull() ? 0 : Value().AsDateTime(); }
std::string TCorvaneParam::AsString() const {
  if (IsNull()) return "";
  // The choice follows the declared type, not the kind of the stored value.
  if (DataType() == ftBoolean) return Value().AsBoolean() ? "True" : "False";
  return Value().AsString();
}

void TCorvaneParam::SetAsInteger(int32_t Value) { Store(ftInteger, TVariant(Value)); }
void TCorvaneParam::SetAsSmallInt(int16_t Value) { Store(ftSmallint, TVariant(Value)); }
void TCorvaneParam::SetAsWord(uint16_t Value) { Store(ftWord, TVariant(Value)); }
void TCorvaneParam::SetAsLargeInt(int64_t Value) { Store(ftLargeint, TVariant(Value)); }
void TCorvaneParam::SetAsFloat(double Value) { Store(ftFloat, TVariant(Value)); }
// This and SetAsBCD store the same value; only the type tells them apart. The same holds for the
// string, memo and BLOB writers, and for the date, time and date-time writers.
void TCorvaneParam::SetAsCurrency(TCurrency Value) { Store(ftCurrency, TVariant(Value)); }
void TCorvaneParam::SetAsBCD(TCurrency Value) { Store(ftBCD, TVariant(Value)); }
void TCorvaneParam::SetAsBoolean(bool Value) { Store(ftBoolean, TVariant(Value)); }
void TCorvaneParam::SetAsString(const std::string& Value) { Store(ftString, TVariant(Value)); }
void TCorvaneParam::SetAsMemo(const std::string& Value) { Store(ftMemo, TVariant(Value)); }
void TCorvaneParam::SetAsBlob(const std::string& Value) { Store(ftBlob, TVariant(Value)); }
void TCorvaneParam::SetAsDate(double Value) { Store(ftDate, TVariant::FromDateTime(Value)); }
void TCorvaneParam::SetAsTime(double Value) { Store(ftTime, TVariant::FromDateTime(Value)); }
void TCorvaneParam::SetAsDateTime(double Value) { Store(ftDateTime, TVariant::FromDateTime(Value)); }

void TCorvaneParam::SetText(const std::string& Value) {
  TCorvaneParam& t = Target();
  // An untyped parameter becomes ftString here; any other type is kept while the text is stored as
  // it is.
  const TFieldType type = t.FDataType;
  Store(type == ftUnknown ? ftString : type, TVariant(Value));
}

void TCorvaneParam::Assign(const TCorvaneParam& Source) {
  // The order matters. Setting the type clears the value, so it comes first; Store derives the
  // bound flag from the value, so the source's flag is copied after it. The name comes last
  // because renaming can change which item Target finds.
  SetDataType(Source.DataType());
  if (Source.IsNull()) Clear();
  else Store(ftUnknown, Source.Value());
  SetBound(Source.Bound());
  SetName(Source.Name());
}

// ---- TCorvaneParams

TCorvaneParam* TCorvaneParams::CreateParam(TFieldType FldType, const std::string& ParamName) {
  if (Count() >= kMaxParams)
    DatabaseError(ComponentMessage(FOwner, FormatMessage(STooManyParams, std::to_string(kMaxParams))));
  auto* param = new TCorvaneParam(this);
  param->SetName(ParamName);
  // The type goes straight into the new item. SetDataType would go to the first item of that name
  // and clear the value it holds.
  param->FDataType = FldType;
  return param;
}

TCorvaneParam* TCorvaneParams::FindParam(const std::string& Value) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(Items(i)->Name(), Value)) return Items(i);
  return nullptr;
}

TCorvaneParam* TCorvaneParams::ParamByName(const std::string& Value) const {
  TCorvaneParam* param = FindParam(Value);
  if (param == nullptr) DatabaseError(ComponentMessage(FOwner, FormatMessage(SParameterNotFound, Value)));
  return param;
}

namespace {

// Splits at each semicolon without trimming: "A;B" gives "A" and "B", "A;" gives "A" and an empty
// name. An empty input gives one empty name.
std::vector<std::string> NameList(const std::string& Names) {
  std::vector<std::string> names;
  size_t start = 0;
  for (;;) {
    const size_t end = Names.find(';', start);
    names.push_back(Names.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return names;
    start = end + 1;
  }
}

}  // namespace

TVariant TCorvaneParams::ParamValues(const std::string& ParamName) const {
  if (ParamName.find(';') == std::string::npos) return ParamByName(ParamName)->Value();
  std::vector<TVariant> values;
  for (const std::string& name : NameList(ParamName)) values.push_back(ParamByName(name)->Value());
  return TVariant(std::move(values));
}

void TCorvaneParams::SetParamValues(const std::string& ParamName, const TVariant& Value) {
  if (ParamName.find(';') == std::string::npos) {
    ParamByName(ParamName)->SetValue(Value);
    return;
  }
  const std::vector<std::string> names = NameList(ParamName);
  // Items are written one by one, so when a name is not found, those before it already hold their
  // new values. Elements beyond the last name are not read.
  for (size_t i = 0; i < names.size(); ++i) ParamByName(names[i])->SetValue(Value.AsArray().at(i));
}

void TCorvaneParams::AssignValues(const TCorvaneParams& Value) {
  for (int i = 0; i < Value.Count(); ++i)
    if (TCorvaneParam* param = FindParam(Value.Items(i)->Name())) param->Assign(*Value.Items(i));
}

bool TCorvaneParams::IsEqual(const TCorvaneParams& Value) const {
  if (Count() != Value.Count()) return false;
  for (int i = 0; i < Count(); ++i) {
    const TCorvaneParam& a = *Items(i);
    const TCorvaneParam& b = *Value.Items(i);
    // Kinds are compared before values, so an integer 1 and a float 1 differ. Values are read
    // through the alias target, and names must match in case here, unlike in FindParam.
    if (a.Value().VarType() != b.Value().VarType() || (!a.Value().IsEmpty() && !(a.Value() == b.Value())) ||
        a.Name() != b.Name() || a.DataType() != b.DataType() || a.IsNull() != b.IsNull() || a.Bound() != b.Bound())
      return false;
  }
  return true;
}

void TCorvaneParams::Assign(const TCorvaneParams& Source) {
  TUpdateBracket bracket(this);
  Clear();
  for (int i = 0; i < Source.Count(); ++i) {
    TCorvaneParam* param = CreateParam(ftUnknown, "");
    const TCorvaneParam& from = *Source.Items(i);
    param->SetName(from.Name());
    // The fields are copied from the item itself instead of through the accessors, which would
    // read and write the first item of the name. Later items of a repeated name thus keep their
    // own fields.
    param->FDataType = from.FDataType;
    param->FData = from.FData;
    param->FNull = from.FNull;
    param->FBound = from.FBound;
  }
}

// ---- the statement cutter

namespace {

// Walks the script keeping the line and column of the next character.
class TScriptScanner {
 public:
  TScriptScanner(const std::string& Text, size_t Pos, int Line, int Column)
      : FText(Text), FPos(Pos), FLine(Line), FColumn(Column) {}
  bool AtEnd() const { return FPos >= FText.size(); }
  // Past the end this gives a zero character, which a text may also contain, so only AtEnd tells
  // the two apart.
  char Peek(size_t Ahead = 0) const { return FPos + Ahead < FText.size() ? FText[FPos + Ahead] : '\0'; }
  // The next character, line breaks (CR LF, CR, LF) counted once.
  char Take() {
    // The caller must have checked AtEnd, since nothing is tested here.
    const char c = FText[FPos++];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && Peek() == '\n') {
        ++FPos;
        ++FLine;
        FColumn = 1;
        return '\n';
      }
      ++FLine;
      FColumn = 1;
    } else {
      // Columns count bytes: a tab adds one, a two-byte UTF-8 character two.
      ++FColumn;
    }
    return c;
  }
  // Copies characters into Out up to and including Close (or the end).
  void CopyThrough(const std::string& Close, std::string& Out) {
    while (!AtEnd()) {
      if (FText.compare(FPos, Close.size(), Close) == 0) {
        for (size_t i = 0; i < Close.size(); ++i) Out += Take();
        return;
      }
      CopyOne(Out);
    }
  }
  void CopyOne(std::string& Out) {
    const size_t from = FPos;
    Take();
    // The bytes are copied from the text instead of using Take's result, which would shorten a CR
    // LF pair to LF.
    Out.append(FText, from, FPos - from);
  }
  // Blanks and comments copied into Out; false when none was there.
  bool CopyBlanksAndComments(std::string& Out) {
    const size_t start = FPos;
    for (;;) {
      // Without the AtEnd test the zero that Peek gives past the end would count as a blank, and
      // the loop would run on beyond the text.
      if (!AtEnd() && static_cast<unsigned char>(Peek()) < 33) {
        CopyOne(Out);
      } else if (Peek() == '-' && Peek(1) == '-') {
        while (!AtEnd() && Peek() != '\r' && Peek() != '\n') CopyOne(Out);
      } else if (Peek() == '/' && Peek(1) == '*') {
        CopyOne(Out);
        CopyOne(Out);
        CopyThrough("*/", Out);
      } else {
        return FPos != start;
      }
    }
  }
  size_t Pos() const { return FPos; }
  int Line() const { return FLine; }
  int Column() const { return FColumn; }

 private:
  // Held by reference, so the text must outlive the scanner.
  const std::string& FText;
  size_t FPos;
  int FLine, FColumn;
};

// A quoted literal, its closing quote included; a doubled quote stays inside.
void CopyLiteral(TScriptScanner& Scan, std::string& Out) {
  const char quote = Scan.Peek();
  Scan.CopyOne(Out);
  while (!Scan.AtEnd()) {
    if (Scan.Peek() == quote) {
      // A quote closes the literal unless another follows. In 'it''s' the third quote is copied
      // here, the fourth by the line below, and the scan goes on.
      Scan.CopyOne(Out);
      if (Scan.Peek() != quote) return;
    }
    Scan.CopyOne(Out);
  }
}

// The name after a ":" (which has been taken).
std::string ParamName(TScriptScanner& Scan) {
  std::string name;
  if (Scan.Peek() == '"') {
    Scan.Take();
    while (!Scan.AtEnd()) {
      const char c = Scan.Take();
      if (c == '"') {
        // A doubled quote stands for one: :"a""b" names a"b. The bracketed form below has no such
        // escape and ends at the first closing bracket.
        if (Scan.Peek() != '"') break;
        Scan.Take();
      }
      name += c;
    }
  } else if (Scan.Peek() == '[') {
    Scan.Take();
    while (!Scan.AtEnd()) {
      const char c = Scan.Take();
      if (c == ']') break;
      name += c;
    }
  } else {
    while (!Scan.AtEnd() && IsNameChar(static_cast<unsigned char>(Scan.Peek()))) name += Scan.Take();
  }
  return name;
}

}  // namespace

bool IsBlankStatement(const std::string& Statement) {
  TScriptScanner scan(Statement, 0, 1, 1);
  std::string skipped;
  scan.CopyBlanksAndComments(skipped);
  // An empty statement counts as blank, while a lone ";" does not.
  return scan.AtEnd();
}

void TCorvaneParams::ParseSQL(const std::string& SQL, int& TextPos, int& TextLine, int& TextColumn, int& LastTextLine,
                              int& LastTextColumn, bool DoCreate, std::string& Statement) {
  if (DoCreate) Clear();
  LastTextLine = TextLine;
  LastTextColumn = TextColumn;
  // Statement is emptied before SQL is read, so the two must not be the same string.
  Statement.clear();
  TScriptScanner scan(SQL, size_t(TextPos > 0 ? TextPos - 1 : 0), TextLine, TextColumn);
  while (!scan.AtEnd()) {
    // Comments are copied before any other test, so a quote, colon or semicolon inside one has no
    // effect.
    if (scan.CopyBlanksAndComments(Statement)) continue;
    const char c = scan.Peek();
    if (c == ';') {
      scan.Take();
      scan.CopyBlanksAndComments(Statement);
      break;
    }
    if (c == '\'' || c == '"') {
      CopyLiteral(scan, Statement);
    } else if (c == '[') {
      scan.CopyThrough("]", Statement);
    } else if (c == ':') {
      scan.Take();
      const std::string name = ParamName(scan);
      // A colon with no name after it still becomes "?", but adds no item. "SELECT :a, :a" becomes
      // "SELECT ?, ?" with two items, the second reading the first one's value.
      Statement += '?';
      if (DoCreate && !name.empty()) CreateParam(ftUnknown, name);
    } else {
      scan.CopyOne(Statement);
    }
  }
  // The scanner counts from 0, TextPos from 1. For "A; B" starting at 1 the statement is "A " and
  // TextPos ends at 4, on the "B"; at the end of the script it is one past the length.
  TextPos = int(scan.Pos()) + 1;
  TextLine = scan.Line();
  TextColumn = scan.Column();
}

}  // namespace corvane
