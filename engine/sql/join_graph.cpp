// The join tree itself: table sets of conditions, the cartesian links, the
// JOIN ... ON clauses, re-rooting, link pruning, sorting and the plan's
// description of the tree.
#include "engine/sql/join_graph.h"

#include <algorithm>
#include <vector>

#include "engine/cursor/data_cursor.h"
#include "engine/sql/expression/exp_evaluator.h"
#include "engine/sql/expression/exp_tree_utils.h"
#include "engine/sql/prepared_query.h"
#include "engine/sql/query_statement.h"
#include "engine/storage/table_names.h"

namespace corvane {

namespace {

// Brings a ";" separated set into a form that can be compared: upper case, sorted, without
// duplicates or empty names. "b;A;;b" becomes {"A", "B"}, and an empty string gives an empty list.
// The callers depend on the order, since std::includes needs sorted ranges and SameSet compares
// element by element.
std::vector<std::string> SplitSet(const std::string& Set) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= Set.size()) {
    const size_t end = Set.find(';', start);
    const std::string name = Set.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!name.empty()) names.push_back(UpperName(name));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// Inverse of SplitSet; an empty list gives an empty string, which stands for no table.
std::string JoinSet(const std::vector<std::string>& Names) {
  std::string set;
  for (const auto& n : Names) set += (set.empty() ? "" : ";") + n;
  return set;
}

// Merges two table sets; Spans is set when the merge spans tables.
std::string MergeSets(const std::string& A, const std::string& B, bool& Spans) {
  // An empty side reads no table, so the other is returned unchanged. Spans is never cleared in
  // here, which lets callers pass the same flag through several merges.
  if (A.empty()) return B;
  if (B.empty()) return A;
  const bool a_many = A.find(';') != std::string::npos, b_many = B.find(';') != std::string::npos;
  // The common case of two single names avoids splitting. Equal names keep A's spelling; different
  // ones are joined as they stand, neither sorted nor in upper case, so sets must be compared with
  // SameSet and not as strings.
  if (!a_many && !b_many) {
    if (SameNameIgnoringCase(A, B)) return A;
    Spans = true;
    return A + ";" + B;
  }
  std::vector<std::string> a = SplitSet(A), b = SplitSet(B);
  const std::vector<std::string>& larger = a.size() >= b.size() ? a : b;
  const std::vector<std::string>& smaller = a.size() >= b.size() ? b : a;
  // When one side already contains the other, the merge adds no table and Spans stays as it was:
  // "a;b" with "B" gives "A;B". Merging "a;b" with "c" passes this line and sets Spans.
  if (std::includes(larger.begin(), larger.end(), smaller.begin(), smaller.end())) return JoinSet(larger);
  Spans = true;
  std::vector<std::string> all = a;
  all.insert(all.end(), b.begin(), b.end());
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  return JoinSet(all);
}

// Ignores order, case and repeated names. Two empty sets count as equal.
bool SameSet(const std::string& A, const std::string& B) { return SplitSet(A) == SplitSet(B); }

// Does not test for null; TableSet and JoinsTables call it after their own check.
bool IsSubSelectPredicate(const TExpToken* t) {
  const TExpOperator op = t->TokenOperator();
  return op == eoSUBIN || op == eoNOTSUBIN || op == eoSUBEXISTS || op == eoNOTSUBEXISTS;
}

}  // namespace

// The range test relies on the comparison operators standing together in TExpOperator, from eoEQ
// to eoLE. An operator inserted between them would be taken for a comparison.
bool IsComparisonToken(const TExpToken* Token) {
  if (!Token || (Token->TokenType() != etBINARY && Token->TokenType() != etCOMPARE)) return false;
  const TExpOperator op = Token->TokenOperator();
  return op >= eoEQ && op <= eoLE;
}

bool IsAndOrToken(const TExpToken* Token) {
  return Token && Token->TokenType() == etBINARY &&
         (Token->TokenOperator() == eoAND || Token->TokenOperator() == eoOR);
}

bool IsNotToken(const TExpToken* Token) {
  return Token && Token->TokenType() == etUNARY && Token->TokenOperator() == eoNOT;
}

// Mirrors the comparisons that have columns on both sides, going down through AND, OR and NOT
// only. Reroot needs this when source and target of a join change places. A comparison with a
// constant, such as a.x = 1, keeps its sides because it relates no two tables.
void FlipJoinTokens(TExpToken* Tree) {
  if (!Tree) return;
  if (IsAndOrToken(Tree)) {
    FlipJoinTokens(Tree->LeftExpToken());
    FlipJoinTokens(Tree->RightExpToken());
  } else if (IsNotToken(Tree)) {
    FlipJoinTokens(Tree->LeftExpToken());
  } else if (IsComparisonToken(Tree) && ExpTokenReferencesFields(Tree->LeftExpToken()) &&
             ExpTokenReferencesFields(Tree->RightExpToken())) {
    MirrorComparisonToken(Tree);
  }
}

// Any level other than full and partial reads as not optimized.
const char* OptimizeLevelText(TOptimizeLevel Level) {
  switch (Level) {
    case olFull:
      return "OPTIMIZED";
    case olPartial:
      return "PARTIALLY-OPTIMIZED";
    default:
      return "UN-OPTIMIZED";
  }
}

// The two notes are independent, so a condition can get both. Each is closed with a blank line to
// set it off from what the caller writes next.
void WriteConditionNotes(TQueryPlan& Plan, const TExpToken* Condition) {
  if (ExpTokenContainsTextSearch(Condition)) {
    Plan.AddLine("NOTE: Optimized TEXTSEARCH() conditions do not use statistics and will show zero (0) for any "
                 "I/O costs");
    Plan.AddBlank();
  }
  if (ExpTokenContainsNot(Condition)) {
    Plan.AddLine("NOTE: Using a NOT operator will force an optimized condition to be partially-optimized due to "
                 "the need for an additional record scan to remove deleted records");
    Plan.AddBlank();
  }
}

TJoinGraph::TJoinGraph(TPreparedQuery& Query) : FQuery(Query) {}

TJoinGraph::~TJoinGraph() = default;

// Returns a small writer by value; it gets a null target when the statement does not generate a
// plan, so the decision is made here and not at each place that writes.
TQueryPlan TJoinGraph::Plan() const {
  TQueryStatement& statement = FQuery.Statement();
  return TQueryPlan(statement.GeneratePlan() ? &statement.Plan() : nullptr);
}

TDataQuery& TJoinGraph::Data() const { return FQuery.Query(); }

// A token's data source is an untyped pointer, so it is only compared with the addresses of this
// query's own tables and never dereferenced as found. A column bound to anything else gives null,
// as do nodes that are not fields.
TSourceTable* TJoinGraph::TableOf(const TExpToken* Token) const {
  if (!Token || Token->TokenType() != etFIELD || !Token->DataSource()) return nullptr;
  for (const auto& t : Data().FSourceTables)
    if (t.get() == Token->DataSource()) return t.get();
  return nullptr;
}

TSourceTable* TJoinGraph::TableByAlias(const std::string& Alias) const {
  for (const auto& t : Data().FSourceTables)
    if (SameNameIgnoringCase(t->AliasName(), Alias)) return t.get();
  return nullptr;
}

// For callers that cannot go on without an open source. ExecuteError must not return, since the
// reference below would otherwise come from a null pointer.
TPreparedSource& TJoinGraph::SourceOf(const TSourceTable* Table) const {
  TPreparedSource* source = FQuery.Source(Table);
  if (!source || !source->DataCursor) FQuery.Statement().ExecuteError("Internal error: join optimization error");
  return *source;
}

TDataCursor& TJoinGraph::CursorOf(const TSourceTable* Table) const { return *SourceOf(Table).DataCursor; }

// --- Table sets ----------------------------------------------------------------

bool TJoinGraph::TableSet(const TExpToken* Tree, std::string& Set) const {
  // Set receives the tables the tree reads; the return value tells whether it ties tables together
  // in a way that cannot be treated as a join. a.x + b.y = 1 yields "a;b" and true, a.x = b.y
  // yields "a;b" and false.
  Set.clear();
  if (!Tree) return false;
  switch (Tree->TokenType()) {
    case etFIELD: {
      if (const TSourceTable* table = TableOf(Tree)) Set = table->AliasName();
      return false;
    }
    case etCONST:
      // A constant can carry the alias of a table and then counts as reading it; otherwise the set
      // is empty.
      Set = Tree->SourceAlias();
      return false;
    case etUNARY:
      return TableSet(Tree->LeftExpToken(), Set);
    case etBINARY:
    case etCOMPARE: {
      std::string left, right;
      const bool left_spans = TableSet(Tree->LeftExpToken(), left);
      const bool right_spans = TableSet(Tree->RightExpToken(), right);
      bool merge_spans = false;
      Set = MergeSets(left, right, merge_spans);
      // A comparison with columns on both sides is how two tables are joined, so the merge of its
      // two sides is not counted as spanning. Only a spanning that arose inside one of the sides
      // is passed on.
      if (IsComparisonToken(Tree) && ExpTokenReferencesFields(Tree->LeftExpToken()) &&
          ExpTokenReferencesFields(Tree->RightExpToken()))
        return left_spans || right_spans;
      return left_spans || right_spans || merge_spans;
    }
    // Functions and extended operators keep operands as children or as arguments, so both are
    // gathered. A sub-select predicate spans from the start, whatever its operands read.
    default: {
      bool spans = IsSubSelectPredicate(Tree);
      std::vector<const TExpToken*> parts = {Tree->LeftExpToken(), Tree->RightExpToken()};
      for (const TExpToken* a : Tree->ArgumentExpTokens()) parts.push_back(a);
      for (const TExpToken* part : parts) {
        if (!part) continue;
        std::string one;
        if (TableSet(part, one)) spans = true;
        Set = MergeSets(Set, one, spans);
      }
      return spans;
    }
  }
}

// True if some condition under AND or OR relates two different table sets. a.x = b.y does, a.x =
// a.y does not, and a.x + b.y = b.z does, because {A, B} differs from {B}. A NOT ends the search
// with false.
bool TJoinGraph::JoinsTables(const TExpToken* Tree) const {
  if (!Tree) return false;
  if (IsAndOrToken(Tree)) return JoinsTables(Tree->LeftExpToken()) || JoinsTables(Tree->RightExpToken());
  std::string a, b;
  if (IsComparisonToken(Tree)) {
    if (!ExpTokenReferencesFields(Tree->LeftExpToken()) || !ExpTokenReferencesFields(Tree->RightExpToken()))
      return false;
    TableSet(Tree->LeftExpToken(), a);
    TableSet(Tree->RightExpToken(), b);
    return !SameSet(a, b);
  }
  // From here on only extended operators count, judged by their first two arguments. A sub-select
  // predicate is never a join between the query's own tables.
  if (Tree->TokenType() != etEXTBINARY || IsSubSelectPredicate(Tree) || Tree->ArgumentCount() < 2) return false;
  const TExpToken* first = Tree->GetArgumentExpToken(0);
  const TExpToken* second = Tree->GetArgumentExpToken(1);
  const TExpOperator op = Tree->TokenOperator();
  // LIKE needs columns on both sides; for the other operators a column in the first argument is
  // enough to go on.
  if (op == eoLIKE || op == eoNOTLIKE) {
    if (!ExpTokenReferencesFields(first) || !ExpTokenReferencesFields(second)) return false;
  } else if (!ExpTokenReferencesFields(first)) {
    return false;
  }
  TableSet(first, a);
  TableSet(second, b);
  // A constant (an empty set) joins nothing: a IN (1, 2) and a BETWEEN 1 AND 9
  // stay conditions on a's table.
  return !b.empty() && !SameSet(a, b);
}

// --- Tree queries --------------------------------------------------------------

size_t TJoinGraph::Position(const TSourceTable* Table) const {
  // A table that is not in the list gives the list's size, which callers must treat as "not found"
  // before using it as an index.
  const auto& list = Data().FSourceTables;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == Table) return i;
  return list.size();
}

// A typed link wins over a cartesian one, wherever they stand in the lists, because a cartesian
// link is only the default made by LinkTables. Null means that no link leads to the table, so it
// is a root.
TJoin* TJoinGraph::ParentJoin(const TSourceTable* Table) const {
  TJoin* link = nullptr;
  for (const auto& s : Data().FSourceTables)
    for (const auto& j : s->FJoins) {
      if (j->FTargetTable != Table) continue;
      if (j->FJoinType != jtNone) return j.get();
      if (!link) link = j.get();
    }
  return link;
}

// Climbs through inner joins until a left outer one is met. A cartesian or right outer link ends
// the climb with false, and the guard ends it if the links run in a circle.
bool TJoinGraph::BelowOuterJoin(const TSourceTable* Table) const {
  for (size_t guard = 0; Table && guard <= Data().FSourceTables.size(); ++guard) {
    const TJoin* parent = ParentJoin(Table);
    if (!parent) return false;
    if (parent->FJoinType == jtLeftOuter) return true;
    if (parent->FJoinType != jtInner) return false;
    Table = parent->FSourceTable;
  }
  return false;
}

bool TJoinGraph::HasJoinOfType(const TSourceTable* Source, const TSourceTable* Target, TJoinType Type) const {
  for (const auto& j : Source->FJoins)
    if (j->FTargetTable == Target && j->FJoinType == Type) return true;
  return false;
}

bool TJoinGraph::IsInnerTarget(const TSourceTable* Table) const {
  for (const auto& s : Data().FSourceTables)
    if (HasJoinOfType(s.get(), Table, jtInner)) return true;
  return false;
}

// Follows typed links only, at any depth. There is no guard against circles here, so the typed
// links must form a tree.
bool TJoinGraph::Reaches(const TSourceTable* From, const TSourceTable* To) const {
  for (const auto& j : From->FJoins) {
    if (j->FJoinType == jtNone) continue;
    if (j->FTargetTable == To || Reaches(j->FTargetTable, To)) return true;
  }
  return false;
}

// True if the tree reads a column of a table below Table; Table's own columns do not count. Unlike
// Reaches it follows cartesian links too.
bool TJoinGraph::ReadsBelow(const TSourceTable* Table, const TExpToken* Tree) const {
  if (!Tree) return false;
  if (Tree->TokenType() == etFIELD) {
    const TSourceTable* read = TableOf(Tree);
    if (!read || read == Table) return false;
    std::vector<const TSourceTable*> stack = {Table};
    // The bound of four times the number of tables ends the walk even when links lead back to a
    // table already visited.
    for (size_t guard = 0; !stack.empty() && guard <= Data().FSourceTables.size() * 4; ++guard) {
      const TSourceTable* t = stack.back();
      stack.pop_back();
      for (const auto& j : t->FJoins) {
        if (j->FTargetTable == read) return true;
        stack.push_back(j->FTargetTable);
      }
    }
    return false;
  }
  if (ReadsBelow(Table, Tree->LeftExpToken()) || ReadsBelow(Table, Tree->RightExpToken())) return true;
  for (const TExpToken* a : Tree->ArgumentExpTokens())
    if (ReadsBelow(Table, a)) return true;
  return false;
}

// Orders start at 1, and PruneLinks relies on it to recognise the first table.
void TJoinGraph::RenumberByPosition() {
  uint16_t order = 0;
  for (auto& t : Data().FSourceTables) t->FJoinOrder = ++order;
}

// Restores the rule that a join's target comes after its source. With a source at 3, a target at 2
// moves to 4 and its own target at 4 then moves to 5. Two tables may end up with the same number;
// SortTables resolves that.
void TJoinGraph::BumpJoinOrders(TSourceTable* Table) {
  for (auto& j : Table->FJoins) {
    if (j->FJoinType == jtNone) continue;
    if (j->FTargetTable->FJoinOrder <= Table->FJoinOrder) {
      j->FTargetTable->FJoinOrder = uint16_t(Table->FJoinOrder + 1);
      BumpJoinOrders(j->FTargetTable);
    }
  }
}

// True if the join's condition reads a table besides the two it links. Such a join can only be
// evaluated once that third table is positioned.
bool TJoinGraph::JoinReadsOtherTables(const TJoin& Join) const {
  bool other = false;
  std::vector<const TExpToken*> stack = {Join.FJoinTokens.get()};
  while (!stack.empty() && !other) {
    const TExpToken* t = stack.back();
    stack.pop_back();
    if (!t) continue;
    if (t->TokenType() == etFIELD) {
      const TSourceTable* table = TableOf(t);
      if (table && table != Join.FSourceTable && table != Join.FTargetTable) other = true;
      continue;
    }
    stack.push_back(t->LeftExpToken());
    stack.push_back(t->RightExpToken());
    for (const TExpToken* a : t->ArgumentExpTokens()) stack.push_back(a);
  }
  return other;
}

// --- Linking and JOIN clauses ---------------------------------------------------

void TJoinGraph::LinkTables() {
  // Chains the tables in the order listed, so a, b, c get a to b and b to c as cartesian links,
  // which AddJoin later upgrades. Writing i + 1 < size keeps an empty list from wrapping around.
  auto& list = Data().FSourceTables;
  for (size_t i = 0; i + 1 < list.size(); ++i)
    list[i]->FJoins.push_back(std::make_unique<TJoin>(list[i].get(), list[i + 1].get(), nullptr, jtNone));
}

void TJoinGraph::AddJoin(TSourceTable* Source, TJoinType Type, TExpToken* Condition, TSourceTable* Target) {
  // Ownership is taken at once, so the condition is freed even if something below throws.
  TExpTokenTreePtr owned(Condition);
  for (auto& j : Source->FJoins) {
    if (j->FTargetTable != Target) continue;
    // A bare cartesian link is a placeholder: it is given the type and the condition in place, so
    // no second link to the same target appears.
    if (j->FJoinType == jtNone && !j->FJoinTokens) {
      j->FJoinType = Type;
      j->FJoinTokens = std::move(owned);
      return;
    }
    if (j->FJoinType == Type) {
      // A further condition for an existing join is added with AND. The old tree is released for
      // the time of the append, because its root can change, and is then handed back to the link.
      TExpToken* tree = j->FJoinTokens.release();
      AppendAndCondition(tree, owned.release());
      j->FJoinTokens.reset(tree);
      return;
    }
  }
  Source->FJoins.push_back(std::make_unique<TJoin>(Source, Target, std::move(owned), Type));
}

// Returns the table to join Target to, or null if the condition reads no other table. It also
// modifies the condition by turning comparisons round, so that a later step finds the target's
// column on the right.
TSourceTable* TJoinGraph::FindJoinSource(TExpToken* Condition, TSourceTable* Target) {
  if (!Condition) return nullptr;
  // The target's column goes to the right of a comparison between two tables.
  std::vector<TExpToken*> stack = {Condition};
  while (!stack.empty()) {
    TExpToken* t = stack.back();
    stack.pop_back();
    if (IsAndOrToken(t)) {
      stack.push_back(t->LeftExpToken());
      stack.push_back(t->RightExpToken());
    } else if (IsComparisonToken(t) && ExpTokenReferencesFields(t->LeftExpToken()) &&
               ExpTokenReferencesFields(t->RightExpToken())) {
      TSourceTable* left = TableOf(FirstFieldToken(t->LeftExpToken()));
      TSourceTable* right = TableOf(FirstFieldToken(t->RightExpToken()));
      // Only the first column of each side decides. For target c, c.x = a.x is turned round, while
      // c.x = c.y and a.x = c.x stay as they are.
      if (left == Target && right && right != Target) MirrorComparisonToken(t);
    }
  }
  // The source is the latest other table the condition reads: every other
  // table it reads is then positioned before the target is.
  TSourceTable* source = nullptr;
  // With orders a 1, b 2 and target c 3, the condition a.x = c.x AND b.y = c.y gives b. Tables
  // placed after the target are not filtered out here; AttachJoinClauses rejects them.
  stack = {Condition};
  while (!stack.empty()) {
    TExpToken* t = stack.back();
    stack.pop_back();
    if (!t) continue;
    if (t->TokenType() == etFIELD) {
      TSourceTable* table = TableOf(t);
      if (table && table != Target && (!source || table->FJoinOrder > source->FJoinOrder)) source = table;
      continue;
    }
    stack.push_back(t->LeftExpToken());
    stack.push_back(t->RightExpToken());
    for (TExpToken* a : t->ArgumentExpTokens()) stack.push_back(a);
  }
  return source;
}

// Holds when each column read belongs to the target or to a table positioned before it. Columns
// that belong to none of this query's tables have no order and pass.
bool TJoinGraph::CheckJoinColumns(const TExpToken* Tree, const TSourceTable* Target) const {
  if (!Tree) return true;
  if (Tree->TokenType() == etFIELD) {
    const TSourceTable* table = TableOf(Tree);
    return !table || table->FJoinOrder <= Target->FJoinOrder;
  }
  if (!CheckJoinColumns(Tree->LeftExpToken(), Target) || !CheckJoinColumns(Tree->RightExpToken(), Target))
    return false;
  for (const TExpToken* a : Tree->ArgumentExpTokens())
    if (!CheckJoinColumns(a, Target)) return false;
  return true;
}

// The same rule for the whole graph; a change of table order is valid only while this returns
// true.
bool TJoinGraph::JoinConditionsOrdered() const {
  for (const auto& s : Data().FSourceTables)
    for (const auto& j : s->FJoins)
      if (j->FJoinTokens && !CheckJoinColumns(j->FJoinTokens.get(), j->FTargetTable)) return false;
  return true;
}

void TJoinGraph::AttachJoinClauses() {
  TExpressionVerifier& verifier = FQuery.Statement().ExpressionVerifier();
  for (auto& clause : Data().FJoinExpressions) {
    TExpToken* condition = clause->FJoinTokens.get();
    TSourceTable* target = clause->FTargetTable;
    if (!condition || !target) continue;
    // Binding must come before FindJoinSource, which recognises tables by the data source that
    // binding puts on the column tokens.
    FQuery.Verify(condition, TPreparedQuery::TBinder::bdSource, true, true);
    condition = clause->FJoinTokens.get();
    TSourceTable* source = FindJoinSource(condition, target);
    // GeneralError has to leave the function, since source is dereferenced right after this.
    if (!source) verifier.GeneralError("JOIN clause expression for table " + target->AliasName() + " is invalid", condition);
    // An ON clause may read only tables named up to its own target. With a, b, c in that order,
    // joining b ON b.id = c.id finds c as source, and 3 >= 2 is refused.
    if (source->FJoinOrder >= target->FJoinOrder || !CheckJoinColumns(condition, target))
      verifier.GeneralError("Table correlation name " + source->AliasName() + " in JOIN clause " + "expression is invalid",
                            condition);
    // The clause gives up its tree to the graph, so clearing the list afterwards does not free it.
    AddJoin(source, clause->FJoinType, clause->FJoinTokens.release(), target);
  }
  Data().FJoinExpressions.clear();
}

// --- Re-rooting -----------------------------------------------------------------

void TJoinGraph::MoveInFront(TSourceTable* Table, TSourceTable* Before) {
  auto& list = Data().FSourceTables;
  const size_t from = Position(Table);
  if (from >= list.size() || Table == Before) return;
  std::unique_ptr<TSourceTable> held = std::move(list[from]);
  list.erase(list.begin() + std::ptrdiff_t(from));
  // Looked up after the erase, because indexes behind the gap have shifted: moving a before c in
  // a, b, c leaves b, c, where c is at 1, and gives b, a, c.
  const size_t to = Position(Before);
  list.insert(list.begin() + std::ptrdiff_t(std::min(to, list.size())), std::move(held));
}

// Makes C the root of its tree by reversing every link on the way up. From A to B to C, with a
// right outer join into C, the call for B first reverses the upper link and gives B, A, C. B then
// still has its link to A, so C moves in front of B and the list ends as C, B, A.
void TJoinGraph::Reroot(TSourceTable* C, TJoinType Wanted) {
  auto find_parent = [&](TJoinType type) -> TJoin* {
    for (const auto& s : Data().FSourceTables)
      for (const auto& j : s->FJoins)
        if (j->FTargetTable == C && j->FJoinType == type) return j.get();
    return nullptr;
  };
  TJoin* parent = find_parent(Wanted);
  // A request for a right outer link also accepts an inner one, and in the end any request accepts
  // a cartesian one. No parent at all means C is already the root, which ends the recursion.
  if (!parent && Wanted == jtRightOuter) parent = find_parent(jtInner);
  if (!parent) parent = find_parent(jtNone);
  if (!parent) return;
  TSourceTable* D = parent->FSourceTable;
  // The parent has to become a root first; otherwise D would have both its old parent and C above
  // it after the reversal.
  Reroot(D, jtRightOuter);

  // The recursion has changed D's list of joins, so the link is searched for again by address; its
  // object has not moved, only the owning pointers may have.
  auto it = std::find_if(D->FJoins.begin(), D->FJoins.end(), [&](const auto& j) { return j.get() == parent; });
  if (it == D->FJoins.end()) FQuery.Statement().ExecuteError("Internal error: join optimization error");
  // Counted before the link is removed, so more than 1 means that D keeps other targets.
  const size_t d_joins = D->FJoins.size();
  std::unique_ptr<TJoin> join = std::move(*it);
  D->FJoins.erase(it);
  join->FSourceTable = C;
  join->FTargetTable = D;
  FlipJoinTokens(join->FJoinTokens.get());
  // Keeping all rows of the target, seen from the other end, is keeping all rows of the source, so
  // the reversed link becomes a left outer join. Inner and cartesian links keep their type.
  if (join->FJoinType == jtRightOuter) join->FJoinType = jtLeftOuter;
  // After the joins whose targets its condition reads.
  const size_t at = C->GetJoinPosition(*join);
  C->FJoins.insert(C->FJoins.begin() + std::ptrdiff_t(at), std::move(join));

  auto& list = Data().FSourceTables;
  // If D keeps other targets, C goes directly before it, together with those targets of C that
  // stood behind D. If D has none left, it is enough for the two to change places.
  if (d_joins > 1) {
    MoveInFront(C, D);
    for (const auto& j : C->FJoins)
      if (j->FTargetTable != D && Position(j->FTargetTable) > Position(D)) MoveInFront(j->FTargetTable, D);
  } else {
    std::swap(list[Position(C)], list[Position(D)]);
  }
}

void TJoinGraph::RerootRightOuterJoins() {
  // Each round handles the first right outer link found. The limit only ends the loop should the
  // rounds make no progress, and the internal error at the end reports that.
  const size_t limit = Data().FSourceTables.size() * Data().FSourceTables.size() + 1;
  for (size_t round = 0; round < limit; ++round) {
    TSourceTable* target = nullptr;
    for (const auto& s : Data().FSourceTables)
      for (const auto& j : s->FJoins)
        if (!target && j->FJoinType == jtRightOuter) target = j->FTargetTable;
    if (!target) return;
    // In a statement other than SELECT the master table has to stay the root. If the target hangs
    // below it, re-rooting would put the target on top, so the statement is refused at the
    // target's position.
    if (Data().FQueryType != qtSelect) {
      const TSourceTable* root = target;
      for (size_t guard = 0; guard <= Data().FSourceTables.size(); ++guard) {
        const TJoin* up = ParentJoin(root);
        if (!up) break;
        root = up->FSourceTable;
      }
      if (root == Data().MasterSourceTable())
        FQuery.Statement().ExpressionVerifier().GeneralError(
            target->TableName() + " table cannot be the " + "target of a RIGHT OUTER JOIN", target->FLine,
            target->FColumn);
    }
    Reroot(target, jtRightOuter);
    // The next round and later checks compare join orders, which must match the new list.
    RenumberByPosition();
  }
  FQuery.Statement().ExecuteError("Internal error: join optimization error");
}

// --- Pruning and sorting ----------------------------------------------------------

void TJoinGraph::PruneLinks() {
  auto& list = Data().FSourceTables;
  // Both loops run backwards, so that erasing a link does not shift those still to be visited.
  for (size_t t = list.size(); t-- > 0;) {
    TSourceTable* table = list[t].get();
    for (size_t n = table->FJoins.size(); n-- > 0;) {
      TJoin& join = *table->FJoins[n];
      // Tells whether a different table has a typed link to the same target; links of this table
      // itself are skipped.
      bool other_typed = false;
      for (const auto& s : list) {
        if (s.get() == table) continue;
        if (HasJoinOfType(s.get(), join.FTargetTable, jtInner) || HasJoinOfType(s.get(), join.FTargetTable, jtLeftOuter) ||
            HasJoinOfType(s.get(), join.FTargetTable, jtRightOuter))
          other_typed = true;
      }
      if (join.FJoinType == jtNone) {
        // A cartesian link is superfluous when another table joins the target properly, or when
        // the target is the first table and so needs no parent. With a to b and b to c cartesian
        // and an inner join from a to c, the link from b to c goes.
        if (other_typed || join.FTargetTable->FJoinOrder == 1)
          table->FJoins.erase(table->FJoins.begin() + std::ptrdiff_t(n));
      } else if (other_typed) {
        // Two typed parents cannot be represented in a tree, so the statement is rejected.
        FQuery.Statement().ExpressionVerifier().GeneralError(
            "Table correlation name " + join.FTargetTable->AliasName() + " is the target of multiple " +
                "join conditions in the WHERE or JOIN clause",
            join.FTargetTable->FLine, join.FTargetTable->FColumn);
      }
    }
  }
  LinkComponents();
}

void TJoinGraph::SortTables() {
  auto& list = Data().FSourceTables;
  // Stable, because BumpJoinOrders can leave equal numbers and such tables should keep their
  // present sequence. Renumbering then makes the orders distinct again.
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a->FJoinOrder < b->FJoinOrder; });
  RenumberByPosition();
}

// --- Description ----------------------------------------------------------------

std::string TJoinGraph::JoinDescription() const {
  // The driver is the master table; without one there is nothing to describe and the text is
  // empty.
  const TSourceTable* driver = Data().MasterSourceTable();
  if (!driver) return std::string();
  auto name = [](const TSourceTable* t) { return t->TableName() + " table (" + t->AliasName() + ")"; };
  std::string text = "The driver table is the " + name(driver);
  for (const auto& s : Data().FSourceTables) {
    for (const auto& j : s->FJoins) {
      text += "\r\n\r\n";
      const TSourceTable* target = j->FTargetTable;
      const std::string head = "The " + name(s.get()) + " is joined to the " + name(target) + " with ";
      if (j->FJoinType == jtNone && !j->FJoinTokens) {
        text += head + "a " + "CARTESIAN JOIN";
        continue;
      }
      // Every link that is not left outer is called an inner join, including a cartesian one that
      // has a condition. Right outer joins must therefore have been re-rooted before.
      const std::string kind = j->FJoinType == jtLeftOuter ? "LEFT OUTER JOIN" : "INNER JOIN";
      const bool scan = target->FJoinScanTokens != nullptr;
      // The heading is written even when there is neither a join condition nor a scan condition to
      // follow it.
      if (!j->FJoinTokens && !scan) {
        text += head + "the " + kind + " expression:" + "\r\n\r\n";
        continue;
      }
      text += head + "the " + kind + " expression:" + "\r\n\r\n";
      if (j->FJoinTokens) {
        text += ExpTokenToText(j->FJoinTokens.get());
        // The target's scan condition is applied along with the join, so the text shows both as
        // one expression linked by AND.
        if (scan) text += std::string(" ") + "AND" + " " + ExpTokenToText(target->FJoinScanTokens.get());
      } else {
        text += ExpTokenToText(target->FJoinScanTokens.get());
      }
    }
  }
  return text;
}

}  // namespace corvane
