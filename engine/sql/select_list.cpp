// The select list of a prepared SELECT: hidden aggregate columns, "*"
// expansion, typing, classification and naming of the result columns, the
// rewriting of HAVING onto them and the checks of ORDER BY, GROUP BY,
// DISTINCT and set-operation branches.
#include <algorithm>
#include <functional>

#include "engine/cursor/data_cursor.h"
#include "engine/sql/expression/exp_token_tree.h"
#include "engine/sql/expression/exp_tree_utils.h"
#include "engine/sql/prepared_query.h"
#include "engine/sql/query_statement.h"
#include "engine/storage/field_definition.h"
#include "engine/storage/table_names.h"

namespace corvane {

namespace {

// Operators that are not aggregates give rcNone, which the rest of this code reads as "not an
// aggregate column".
TResultCalculation CalculationOf(TExpOperator Operator) {
  switch (Operator) {
    case eoSUM: return rcSum;
    case eoRUNSUM: return rcRunSum;
    case eoCOUNT: return rcCount;
    case eoMIN: return rcMin;
    case eoMAX: return rcMax;
    case eoAVG: return rcAvg;
    case eoSTDDEV: return rcStdDev;
    case eoLIST: return rcList;
    default: return rcNone;
  }
}

bool IsAggregateCall(const TExpToken* t) {
  return t && t->TokenType() == etFUNC && IsAggregateOperator(t->TokenOperator());
}

// Every node of a tree, parents before children.
void ForEachNode(TExpToken* t, const std::function<bool(TExpToken*)>& Visit) {
  // A false return from Visit prunes only the subtree below that node; its siblings are still
  // visited. Visitors use this to stop at an aggregate call without looking at its arguments.
  if (!t || !Visit(t)) return;
  ForEachNode(t->LeftExpToken(), Visit);
  ForEachNode(t->RightExpToken(), Visit);
  for (TExpToken* argument : t->ArgumentExpTokens()) ForEachNode(argument, Visit);
}

// The call node becomes a column node reading a result column.
void MakeColumnReference(TExpToken& Call, const TResultField& Column) {
  // The node is changed in place, so its parent's pointer stays valid. The argument list holds raw
  // pointers, hence each tree is freed before the clear. Name, number and type are copied from
  // Column and must be final by the time of the call.
  for (TExpToken*& argument : Call.ArgumentExpTokens()) FreeExpTokenTree(argument);
  Call.ArgumentExpTokens().clear();
  Call.SetTokenType(etFIELD);
  Call.SetTokenOperator(eoFIELD);
  Call.SetFieldName(Column.FResultName);
  Call.SetSourceAlias(std::string());
  Call.SetFieldNumber(Column.FResultNum);
  // With no source table the token is no longer one for the source reader; the result number set
  // above says which value it stands for.
  Call.SetDataSource(nullptr);
  Call.SetSourceObject(const_cast<TResultField*>(&Column));
  Call.SetDataType(Column.FResultDataType);
  Call.SetSubType(Column.FResultSubType);
  Call.SetDataSize(Column.FResultDataSize);
  Call.SetDataDecimals(Column.FResultDataDecimals);
}

bool IsBlobType(uint8_t DataType) { return DataType == dtBlob; }

}  // namespace

// The order of the steps matters. Hidden columns are appended first, "*" is expanded next because
// it shifts positions, and only then are columns typed, numbered and named. ReplaceAggregateCalls
// copies those types, numbers and names into the expressions, so it has to follow.
void TPreparedQuery::ResolveSelectList() {
  MakeHiddenColumns();
  ExpandAllColumns();
  TExpressionVerifier& verifier = FStatement.ExpressionVerifier();
  if (FQuery.FResultFields.size() > kMaxResultColumns)
    verifier.GeneralError("Maximum number of columns (" + std::to_string(kMaxResultColumns) + ") exceeded",
                          FQuery.FResultFields[kMaxResultColumns]->FExpressionTokens.get());
  TypeColumns();
  ClassifyAndNameColumns();
  if (FQuery.FHasAggregateCalcs) ReplaceAggregateCalls();
  // SELECT A, SUM(B) without GROUP BY sets both flags and ends here, with the error placed at the
  // first aggregate column. SELECT SUM(B) alone sets only the first flag and passes.
  if (FContainsCalcFields && FContainsNonCalcFields && FQuery.FGroupByFields.empty()) {
    for (const auto& column : FQuery.FResultFields)
      if (column->FCalculationType != rcNone)
        verifier.GeneralError("Invalid use of aggregate function(s), the necessary GROUP BY clause is missing",
                              column->FExpressionTokens.get());
  }
  // Hidden columns sit at the end of the list, so with more than one visible column index 1 is the
  // second visible one.
  if (FQuery.FSubSelectType == TSubSelectType::stSubSelect && VisibleColumnCount() > 1)
    verifier.GeneralError("The number of columns in an IN sub-query cannot be more than 1",
                          FQuery.FResultFields[1]->FExpressionTokens.get());
  CheckMergeQueries();
}

// A column that is itself an aggregate call is only checked and noted. A column that is an
// expression around aggregates gets one hidden column per call: SUM(A) / COUNT(*) adds two, and
// repeating the same call adds another, since equal calls are not merged.
void TPreparedQuery::MakeHiddenColumns() {
  TExpressionVerifier& verifier = FStatement.ExpressionVerifier();
  auto check_nesting = [&](TExpToken* call) {
    TExpToken* argument = call->GetArgumentExpToken(0);
    if (argument && ExpTokenContainsAggregates(argument))
      verifier.GeneralError("Invalid nesting of aggregate functions", argument);
  };
  auto note_kind = [&](TResultCalculation kind) {
    if (kind == rcRunSum) FHasRunSums = true;
    if (kind == rcAvg) FHasAvgs = true;
    if (kind == rcStdDev) FHasStdDevs = true;
  };
  // New columns are collected apart, because appending to FResultFields inside the loop over it
  // would invalidate the iteration.
  std::vector<std::unique_ptr<TResultField>> hidden;
  for (auto& column : FQuery.FResultFields) {
    TExpToken* tree = column->FExpressionTokens.get();
    if (column->FCalculationType != rcNone) {
      check_nesting(tree);
      note_kind(column->FCalculationType);
      const TExpToken* argument = tree->GetArgumentExpToken(0);
      if (column->FCalculationType == rcCount && argument && argument->TokenType() == etFIELD &&
          argument->FieldName() == "*")
        column->FCountAll = true;
      if (column->FCalculationType == rcList) column->FListSeparator = ",";
      continue;
    }
    if (!column->FIsAggregateExpression) continue;
    ForEachNode(tree, [&](TExpToken* t) {
      if (IsAggregateCall(t)) {
        check_nesting(t);
        auto field = std::make_unique<TResultField>(&FQuery);
        field->FIsHidden = true;
        field->FCalculationType = CalculationOf(t->TokenOperator());
        note_kind(field->FCalculationType);
        // The hidden column works on its own copy of the call. The original stays in the
        // expression until ReplaceAggregateCalls turns it into a reference to that column.
        field->FExpressionTokens.reset(CopyExpTokenTree(t));
        field->FExpressionLiteral = ExpTokenToText(t);
        const TExpToken* argument = t->GetArgumentExpToken(0);
        if (argument && argument->TokenType() == etFIELD) {
          field->FAliasName = argument->SourceAlias();
          field->FFieldName = argument->FieldName();
          field->FCountAll = field->FCalculationType == rcCount && argument->FieldName() == "*";
        } else {
          field->FIsExpression = true;
        }
        if (field->FCalculationType == rcList) field->FListSeparator = ",";
        // Links the call to its hidden column; ReplaceAggregateCalls finds the pair by this
        // pointer. Moving the unique_ptr later does not move the object, so the address stays
        // good.
        t->SetSourceObject(field.get());
        hidden.push_back(std::move(field));
        // Fields inside the call are not visited, so the check below meets only those outside
        // aggregates: SUM(A) + B passes A and raises the error at B.
        return false;
      }
      if (t->TokenType() == etFIELD)
        verifier.GeneralError("Invalid use of non-aggregated column in expression", t);
      return true;
    });
    FQuery.FHasExpressions = true;
    FQuery.FHasAggregateCalcs = true;
  }
  for (auto& field : hidden) {
    // FResultFields owns the column and the hidden list only points to it, so the pointer is taken
    // before the move empties field.
    FQuery.FHiddenResultFields.push_back(field.get());
    FQuery.FResultFields.push_back(std::move(field));
  }
}

// Builds a new list in which each "*" is replaced, at its own place, by the visible columns of its
// tables. The other columns move over unchanged and keep their order, so the hidden aggregates
// remain last.
void TPreparedQuery::ExpandAllColumns() {
  TExpressionVerifier& verifier = FStatement.ExpressionVerifier();
  std::vector<std::unique_ptr<TResultField>> expanded;
  for (auto& column : FQuery.FResultFields) {
    // COUNT(*) can also carry "*" as its field name, but it is a calculation and is kept as one
    // column.
    if (column->FFieldName != "*" || column->FCalculationType != rcNone) {
      expanded.push_back(std::move(column));
      continue;
    }
    const TExpToken* star = column->FExpressionTokens.get();
    // One name cannot serve the several columns a "*" stands for, so SELECT * AS X is refused.
    if (!column->FAutoResultName)
      verifier.GeneralError("Invalid use of column correlation name " + column->FResultName,
                            column->FResultExpressionTokens ? column->FResultExpressionTokens.get() : star);
    std::vector<TPreparedSource*> tables;
    if (!column->FAliasName.empty()) {
      for (auto& s : FSources)
        if (SameNameIgnoringCase(s->Table->AliasName(), column->FAliasName)) tables.push_back(s.get());
      if (tables.empty()) verifier.ExpectedTokenTypesError(star, {etFIELD});
    } else {
      for (auto& s : FSources) tables.push_back(s.get());
      // The sort works on a local list, so the order of FSources stays as it is while the columns
      // come out by FOutputOrder. Tables of equal order keep their relative places.
      std::stable_sort(tables.begin(), tables.end(), [](const TPreparedSource* a, const TPreparedSource* b) {
        return a->Table->FOutputOrder < b->Table->FOutputOrder;
      });
    }
    for (TPreparedSource* s : tables) {
      TDataCursor& cursor = *s->DataCursor;
      // pos counts hidden fields as well, so FFieldNum remains a true position in the table even
      // when some fields are skipped.
      for (uint16_t pos = 1; pos <= cursor.FieldCount(); ++pos) {
        const TFieldDefinition& definition = *cursor.GetFieldDefinitionByPos(pos);
        if (definition.Hidden) continue;
        auto field = std::make_unique<TResultField>(&FQuery);
        auto token = std::make_unique<TExpToken>();
        token->SetTokenType(etFIELD);
        token->SetTokenOperator(eoFIELD);
        // The generated tokens take the position of the "*", so an error about one of these
        // columns points to text that the statement really contains.
        token->SetLine(star->Line());
        token->SetColumn(star->Column());
        BindFieldToken(*token, *s->Table, pos);
        field->FExpressionTokens.reset(token.release());
        // With table and position set here, TypeColumns needs no search by name, and two joined
        // tables that share a column name do not get mixed up.
        field->FSourceTable = s->Table;
        field->FAliasName = s->Table->AliasName();
        field->SetFieldName(definition.FieldName);
        field->FExpressionLiteral = definition.FieldName;
        field->FFieldNum = pos;
        expanded.push_back(std::move(field));
      }
    }
  }
  // The star columns were not moved, so their tokens stay readable through the loop and are
  // released only by this assignment.
  FQuery.FResultFields = std::move(expanded);
}

// Fills two sets of type data: FDataType and its companions describe the input value, the FResult
// ones what the result column holds. For a plain column both are those of the source field.
void TPreparedQuery::TypeColumns() {
  TExpressionVerifier& verifier = FStatement.ExpressionVerifier();
  for (auto& column : FQuery.FResultFields) {
    TExpToken* tree = column->FExpressionTokens.get();
    if (!column->FIsExpression && column->FCalculationType == rcNone) {
      // A plain column.
      uint16_t pos = column->FFieldNum;
      // A column from "*" already has its table. Any other is searched by alias and name, and a
      // position of 0 counts as not found.
      TSourceTable* table = column->FSourceTable;
      if (!table) table = FindSourceColumn(column->FAliasName, column->FFieldName, pos);
      if (!table || pos == 0) verifier.ExpectedTokenTypesError(tree, {etFIELD});
      BindFieldToken(*tree, *table, pos);
      const TFieldDefinition& field = SourceField(*table, pos);
      column->FSourceTable = table;
      column->FFieldNum = pos;
      // The names as written give way to those of the table definition; FindResultColumn later
      // compares ORDER BY and GROUP BY names with these.
      column->FFieldName = field.FieldName;
      column->FAliasName = table->AliasName();
      column->FDataType = column->FResultDataType = field.DataType;
      column->FSubType = column->FResultSubType = field.SubType;
      column->FDataSize = column->FResultDataSize = field.DataSize;
      column->FDataDecimals = column->FResultDataDecimals = field.DataDecimals;
      if (IsBlobType(field.DataType)) FHasBlobFields = true;
      continue;
    }
    // Verify has to come first, because the types read from the tree below are its result.
    Verify(tree, TBinder::bdSource, false, true);
    const TExpToken* source = tree;
    // For SUM(A) the input type is that of A, while the result type is that of the whole call.
    if (column->FCalculationType != rcNone && tree->GetArgumentExpToken(0)) source = tree->GetArgumentExpToken(0);
    column->FDataType = source->DataType();
    column->FSubType = source->SubType();
    // The limit is applied before narrowing to 16 bits; a size of 70000 would otherwise turn into
    // 4464.
    column->FDataSize = uint16_t(std::min<int32_t>(source->DataSize(), kMaxResultValueSize + 1));
    column->FDataDecimals = source->DataDecimals();
    column->FResultDataType = tree->DataType();
    column->FResultSubType = tree->SubType();
    column->FResultDataSize = uint16_t(std::min<int32_t>(tree->DataSize(), kMaxResultValueSize + 1));
    column->FResultDataDecimals = tree->DataDecimals();
    if (IsBlobType(column->FResultDataType)) {
      FHasBlobFields = true;
      if (column->FIsExpression) FHasBlobExpressions = true;
    }
    const uint8_t type = column->FResultDataType;
    if (type == dtString) {
      // A size of 0 or 1 leaves no room for a character, since one byte is not part of the length.
      // Such a string gets the widest column instead.
      if (column->FResultDataSize <= 1) column->FResultDataSize = kMaxResultValueSize + 1;
    } else if (type == dtBytes || type == dtVarBytes) {
      // An overlong byte value raises an error, whereas an overlong string has merely been limited
      // to the maximum above.
      if (tree->DataSize() > kMaxResultValueSize)
        verifier.GeneralError("Maximum field size (" + std::to_string(kMaxResultValueSize) +
                                  ") exceeded for column expression " + column->FExpressionLiteral,
                              tree);
      if (column->FResultDataSize == 0) column->FResultDataSize = kMaxResultValueSize;
    } else if ((tree->TokenType() == etCONST || tree->TokenType() == etNULL) && tree->IsNull()) {
      verifier.GeneralError("Invalid column expression", tree);
    }
  }
}

// Works from left to right, since each name is tested against the columns already named. It relies
// on TypeColumns having bound the aggregates' arguments, whose table, position and names are read
// here.
void TPreparedQuery::ClassifyAndNameColumns() {
  TSourceTable* first = FSources.empty() ? nullptr : FSources.front()->Table;
  auto aliased_or_first = [&](const std::string& alias) -> TSourceTable* {
    if (!alias.empty())
      for (auto& s : FSources)
        if (SameNameIgnoringCase(s->Table->AliasName(), alias)) return s->Table;
    return first;
  };
  for (size_t i = 0; i < FQuery.FResultFields.size(); ++i) {
    TResultField& column = *FQuery.FResultFields[i];
    column.FResultNum = uint16_t(i + 1);
    // An automatic name is dropped and generated anew, now that the kind of column and the field's
    // own spelling are known.
    const std::string requested = column.FAutoResultName ? std::string() : column.FResultName;
    if (column.FCalculationType != rcNone) {
      FContainsCalcFields = true;
      const TExpToken* argument = column.FExpressionTokens->GetArgumentExpToken(0);
      if (column.FCountAll) {
        column.FSourceTable = aliased_or_first(column.FAliasName);
        // COUNT(*) names no field, so position 1 of the aliased or first table stands in. The star
        // goes into the generated name, which becomes "Count Of *".
        column.FFieldNum = 1;
        const std::string star = "*";
        column.FResultName = ResultColumnName(&star, requested, column.FCalculationType, i);
      } else if (!column.FIsExpression && argument) {
        column.FSourceTable = static_cast<TSourceTable*>(argument->DataSource());
        column.FFieldNum = argument->FieldNumber();
        column.FFieldName = argument->FieldName();
        column.FAliasName = argument->SourceAlias();
        column.FResultName = ResultColumnName(&column.FFieldName, requested, column.FCalculationType, i);
      } else {
        column.FSourceTable = aliased_or_first(column.FAliasName);
        column.FResultName = ResultColumnName(nullptr, requested, column.FCalculationType, i);
      }
      continue;
    }
    if (column.FIsExpression) {
      // Only fields outside aggregate calls make an expression non-aggregated. A constant
      // expression beside SUM(A) therefore asks for no GROUP BY.
      if (ExpTokenReferencesOutsideAggregates(column.FExpressionTokens.get())) FContainsNonCalcFields = true;
      column.FSourceTable = aliased_or_first(column.FAliasName);
      column.FResultName = ResultColumnName(nullptr, requested, rcNone, i);
    } else {
      FContainsNonCalcFields = true;
      column.FResultName = ResultColumnName(&column.FFieldName, requested, rcNone, i);
    }
  }
}

// A requested name wins over a generated one. Wherever a name is too long its end is kept and the
// front is cut off.
std::string TPreparedQuery::ResultColumnName(const std::string* ColumnName, const std::string& Requested,
                                             TResultCalculation Kind, size_t Position) const {
  std::string base = Requested.size() > kMaxResultNameLength
                         ? Requested.substr(Requested.size() - kMaxResultNameLength)
                         : Requested;
  if (base.empty()) {
    // Both tables are indexed by the value of Kind, so their entries must follow the order of
    // TResultCalculation; a new kind needs an entry at the matching place in each.
    static const char* const kPrefixes[] = {"",         "Sum Of ",    "Running Sum Of ", "Min Of ", "Max Of ",
                                            "Average Of ", "StdDev Of ", "",              "Count Of ", "List Of "};
    if (ColumnName) {
      base = Kind == rcNone ? *ColumnName : kPrefixes[Kind] + *ColumnName;
    } else {
      static const char* const kExpressions[] = {"Expression",      "Sum Of Expr",     "Running Sum Of Expr",
                                                 "Min Of Expr",     "Max Of Expr",     "Average Of Expr",
                                                 "StdDev Of Expr",  "Expression",      "Count Of Expr",
                                                 "List of Expr"};
      base = kExpressions[Kind];
    }
    if (base.size() > kMaxResultNameLength) base = base.substr(base.size() - kMaxResultNameLength);
  }
  // RecordID and RecordHash are reserved whatever their case. Of the other columns only those
  // before Position count, as later ones have no final name yet.
  auto clashes = [&](const std::string& name) {
    if (SameNameIgnoringCase(name, "RecordID") || SameNameIgnoringCase(name, "RecordHash")) return true;
    for (size_t i = 0; i < Position; ++i)
      if (SameNameIgnoringCase(FQuery.FResultFields[i]->FResultName, name)) return true;
    return false;
  };
  std::string name = base;
  // The suffix is always put on the base, not on the last attempt: three columns called A become
  // A, A_1 and A_2.
  for (uint32_t counter = 1; clashes(name); ++counter) {
    const std::string suffix = "_" + std::to_string(counter);
    std::string stem = base;
    // Shortens the front of the stem so that stem and suffix together fill the limit exactly. A
    // suffix like _12 costs three characters.
    if (stem.size() + suffix.size() > kMaxResultNameLength)
      stem = stem.substr(stem.size() - (kMaxResultNameLength - suffix.size()));
    name = stem + suffix;
  }
  return name;
}

// After this step an expression around aggregates reads only result columns, so it can be
// evaluated on a finished result row. The hidden columns' own trees were copied before the link
// was set and keep their calls.
void TPreparedQuery::ReplaceAggregateCalls() {
  for (auto& column : FQuery.FResultFields) {
    if (!column->FIsAggregateExpression) continue;
    ForEachNode(column->FExpressionTokens.get(), [&](TExpToken* t) {
      if (!IsAggregateCall(t)) return true;
      for (const TResultField* hidden : FQuery.FHiddenResultFields)
        if (t->SourceObject() == hidden) MakeColumnReference(*t, *hidden);
      return false;
    });
  }
}

// Compares this query with each of its set-operation branches: the number of visible columns, the
// ban on BLOBs without ALL, then the types pair by pair.
void TPreparedQuery::CheckMergeQueries() {
  TExpressionVerifier& verifier = FStatement.ExpressionVerifier();
  const size_t mine = VisibleColumnCount();
  for (const auto& merge : FMergeQueries) {
    TDataQuery& other = merge->FQuery;
    const size_t theirs = merge->VisibleColumnCount();
    if (theirs != mine) {
      // Picks the column to report. With 2 columns here and 3 there it is index 2, the first
      // surplus one; with 3 here and 2 there it is index 1, the last one present.
      const size_t at = theirs > mine ? mine : (theirs == 0 ? 0 : theirs - 1);
      const TExpToken* token = other.FResultFields.empty() ? nullptr : other.FResultFields[at]->FExpressionTokens.get();
      verifier.GeneralError(
          "The number of columns in queries involved in a UNION, INTERSECT, or EXCEPT operation must match", token);
    }
    const bool without_all = other.FMergeType == mtUnion || other.FMergeType == mtIntersect ||
                             other.FMergeType == mtExcept;
    // FHasBlobFields can also come from a hidden column, so the loop looks for a visible BLOB
    // before raising the error.
    if (FHasBlobFields && without_all) {
      for (const auto& column : FQuery.FResultFields)
        if (!column->FIsHidden && IsBlobType(column->FResultDataType))
          verifier.GeneralError(
              "You cannot perform a UNION, INTERSECT, or EXCEPT operation without the ALL clause on queries "
              "containing BLOB columns",
              column->FExpressionTokens.get());
    }
    // Each member column must be assignable to this query's column in the
    // same position; a BLOB on either side asks for a BLOB on both.
    size_t position = 0;
    // Hidden columns are skipped on both sides, so the pairs are formed by visible position alone.
    for (const auto& theirs_column : other.FResultFields) {
      if (theirs_column->FIsHidden) continue;
      while (position < FQuery.FResultFields.size() && FQuery.FResultFields[position]->FIsHidden) ++position;
      if (position >= FQuery.FResultFields.size()) break;
      const TResultField& mine_column = *FQuery.FResultFields[position++];
      // The check runs on two temporary tokens that carry only type, text and position, so the
      // columns' own trees are left out of it.
      TExpToken wanted, given;
      auto shape = [](TExpToken& Probe, const TResultField& Column) {
        Probe.SetTokenType(etFIELD);
        Probe.SetTokenOperator(eoFIELD);
        Probe.SetDataType(Column.FResultDataType);
        Probe.SetSubType(Column.FResultSubType);
        Probe.SetDataSize(Column.FResultDataSize);
        Probe.SetDataDecimals(Column.FResultDataDecimals);
        const TExpToken* at = Column.FExpressionTokens.get();
        // Text for an error message: the expression as written, else the token's literal, else the
        // result name.
        Probe.SetTokenLiteral(!Column.FExpressionLiteral.empty() ? Column.FExpressionLiteral
                              : at                               ? at->TokenLiteral()
                                                                 : Column.FResultName);
        if (at) {
          Probe.SetLine(at->Line());
          Probe.SetColumn(at->Column());
        }
      };
      shape(wanted, mine_column);
      shape(given, *theirs_column);
      if (IsBlobType(wanted.DataType()) || IsBlobType(given.DataType())) {
        verifier.CheckBlobTypes(&wanted, true);
        verifier.CheckBlobTypes(&given, true);
      } else {
        verifier.CheckArgumentTypes(&wanted, &given, true);
      }
    }
  }
}

// The first match from the left wins. With an alias only the source names are compared; without
// one the result name counts too. In SELECT A AS B, B the name B finds the first column, through
// its result name.
TResultField* TPreparedQuery::FindResultColumn(const std::string& Alias, const std::string& Name,
                                               bool PlainOnly) const {
  for (const auto& column : FQuery.FResultFields) {
    if (column->FIsHidden) continue;
    const bool plain = column->FCalculationType == rcNone && !column->FIsExpression;
    if (!Alias.empty()) {
      if ((plain || !PlainOnly) && SameNameIgnoringCase(column->FAliasName, Alias) && SameNameIgnoringCase(column->FFieldName, Name))
        return column.get();
      continue;
    }
    if ((plain || !PlainOnly) && !column->FIsExpression && SameNameIgnoringCase(column->FFieldName, Name)) return column.get();
    // This test ignores PlainOnly, so SELECT SUM(A) AS Total can still be ordered by Total.
    if (SameNameIgnoringCase(column->FResultName, Name)) return column.get();
  }
  return nullptr;
}

// Turns an ORDER BY or GROUP BY item, given as a column number or a name, into a result column
// number. Columns must have been numbered before.
void TPreparedQuery::ResolveItem(TGroupByField& Item, const char* Clause) {
  TExpressionVerifier& verifier = FStatement.ExpressionVerifier();
  const TExpToken* token = Item.FExpressionTokens.get();
  const TResultField* column = nullptr;
  if (token->TokenType() != etFIELD) {
    // The range is tested before the number is used as an index. Counting visible columns alone is
    // enough to keep hidden ones out of reach, because they come last.
    if (Item.FFieldNum < 1 || Item.FFieldNum > VisibleColumnCount())
      verifier.ExpectedExpressionError(token, "column number");
    column = FQuery.FResultFields[Item.FFieldNum - 1].get();
    if (IsBlobType(column->FResultDataType))
      verifier.GeneralError(std::string("Invalid ") + Clause + " BLOB column number", token);
  } else {
    column = FindResultColumn(Item.FAliasName, Item.FFieldName, true);
    if (!column) verifier.ExpectedExpressionError(token, "column name");
    if (IsBlobType(column->FResultDataType))
      verifier.GeneralError(std::string("Invalid ") + Clause + " BLOB column name", token);
  }
  // From here on FFieldNum is a result column number in either case, and TResultTable puts it into
  // the index keys as it is.
  Item.FFieldNum = column->FResultNum;
}

void TPreparedQuery::CheckOrderBy() {
  if (FQuery.FOrderByFields.size() > kMaxResultColumns)
    FStatement.ExpressionVerifier().GeneralError(
        "Maximum number of ORDER BY columns (" + std::to_string(kMaxResultColumns) + ") exceeded",
        FQuery.FOrderByFields[kMaxResultColumns]->FExpressionTokens.get());
  for (auto& item : FQuery.FOrderByFields) ResolveItem(*item, "ORDER BY");
}

void TPreparedQuery::CheckGroupBy() {
  if (FQuery.FGroupByFields.size() > kMaxResultColumns)
    FStatement.ExpressionVerifier().GeneralError(
        "Maximum number of GROUP BY columns (" + std::to_string(kMaxResultColumns) + ") exceeded",
        FQuery.FGroupByFields[kMaxResultColumns]->FExpressionTokens.get());
  for (auto& item : FQuery.FGroupByFields) ResolveItem(*item, "GROUP BY");
}

// Hidden columns take part in both tests, the count as well as the search for BLOBs.
void TPreparedQuery::CheckDistinct() {
  TExpressionVerifier& verifier = FStatement.ExpressionVerifier();
  if (FQuery.FResultFields.size() > kMaxResultColumns)
    verifier.GeneralError("Maximum number of DISTINCT columns (" + std::to_string(kMaxResultColumns) + ") exceeded",
                          FQuery.FResultFields[kMaxResultColumns]->FExpressionTokens.get());
  for (const auto& column : FQuery.FResultFields)
    if (IsBlobType(column->FResultDataType))
      verifier.GeneralError("Invalid DISTINCT BLOB column", column->FExpressionTokens.get());
}

// Rewrites HAVING so that it reads the result row. Each aggregate call must equal one of the
// result columns: HAVING SUM(A) > 10 after SELECT B, SUM(A) becomes a reference to column 2. A
// call found only inside a selected expression matches its hidden column.
void TPreparedQuery::PrepareHaving() {
  TExpToken* having = FQuery.FHavingExpressionTokens.get();
  // This first pass binds the aggregates' arguments to the sources, as was done for the columns'
  // trees, so that the two can be compared below. The names outside aggregates are left for the
  // second pass, which binds to the result.
  Verify(having, TBinder::bdAggregateArgument, false, true);
  ForEachNode(having, [&](TExpToken* t) {
    if (!IsAggregateCall(t)) return true;
    for (const auto& column : FQuery.FResultFields) {
      if (column->FCalculationType != rcNone && SameExpTokenTrees(column->FExpressionTokens.get(), t)) {
        MakeColumnReference(*t, *column);
        return false;
      }
    }
    FStatement.ExpressionVerifier().GeneralError("Expression in HAVING clause not found in source columns", t);
  });
  // As WHERE: an untyped NULL (HAVING x IS NULL) is allowed.
  Verify(having, TBinder::bdResult, true, true);
}

}  // namespace corvane
