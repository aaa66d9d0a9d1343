/*
 * Holds the logic of the statement items that goes beyond plain storage. One part turns names as
 * written into directory, table and default alias; the other works out which tables a join
 * condition reads, so that GetJoinPosition can place a join behind those it depends upon. The join
 * functions look at the data sources of column tokens, so the conditions must be bound to their
 * tables first.
 */
#include "engine/sql/sql_statement_model.h"

#include <strings.h>

#include <algorithm>

namespace corvane {

void TResultField::SetFieldName(const std::string& Name) {
  FFieldName = Name;
  // A result name that is already set survives later calls.
  if (FResultName.empty() && Name != "*") FResultName = Name;
}

std::string StripDataFileExtension(const std::string& Name, const std::string& DataFileExtension) {
  const size_t n = DataFileExtension.size();
  if (n == 0 || Name.size() < n) return Name;
  const size_t delimiter = Name.find_last_of('\\');
  const size_t at = Name.size() - n;
  // An extension match may not reach back into the directory part of the name.
  if (delimiter != std::string::npos && at <= delimiter) return Name;
  if (strcasecmp(Name.c_str() + at, DataFileExtension.c_str()) != 0) return Name;
  return Name.substr(0, at);
}

void TSourceTable::SetTableName(const std::string& Name, const std::string& StatementDirectory,
                                const std::string& DataFileExtension) {
  std::string name = Name;
  // With the extension ".dat", "c:/data/orders.dat" becomes directory "c:\data" and table
  // "orders".
  std::replace(name.begin(), name.end(), '/', '\\');
  const size_t delimiter = name.find_last_of('\\');
  if (name.find(':') != std::string::npos || delimiter != std::string::npos) {
    // A drive without a backslash ("c:t") keeps the drive as its directory.
    const size_t split = delimiter != std::string::npos ? delimiter : name.find(':');
    FTableName = StripDataFileExtension(name.substr(split + 1), DataFileExtension);
    std::string directory = name.substr(0, split + 1);
    while (!directory.empty() && directory.back() == '\\') directory.pop_back();
    // Leading backslashes are dropped for the comparison only: "\memory\t" gives the directory
    // "Memory", while any other directory keeps them.
    std::string bare = directory;
    while (!bare.empty() && bare.front() == '\\') bare.erase(0, 1);
    FDirectoryName = strcasecmp(bare.c_str(), "Memory") == 0 ? std::string("Memory") : directory;
  } else {
    FTableName = StripDataFileExtension(name, DataFileExtension);
    FDirectoryName = StatementDirectory;
  }
  // An alias set earlier stays, also when the table name is set again.
  if (FAliasName.empty()) FAliasName = FTableName;
}

namespace {

// The first column token of a tree (left, right, then the arguments).
const TExpToken* FirstFieldToken(const TExpToken* Tree) {
  if (!Tree) return nullptr;
  if (Tree->TokenType() == etFIELD) return Tree;
  if (const TExpToken* t = FirstFieldToken(Tree->LeftExpToken())) return t;
  if (const TExpToken* t = FirstFieldToken(Tree->RightExpToken())) return t;
  for (const TExpToken* argument : Tree->ArgumentExpTokens())
    if (const TExpToken* t = FirstFieldToken(argument)) return t;
  return nullptr;
}

bool ConditionReads(const TExpToken* Tree, const TSourceTable* Parent) {
  if (!Tree) return false;
  const TExpOperator op = Tree->TokenOperator();
  if (Tree->TokenType() == etUNARY && op == eoNOT) return ConditionReads(Tree->LeftExpToken(), Parent);
  if (Tree->TokenType() != etBINARY && Tree->TokenType() != etCOMPARE) return false;
  if (Tree->TokenType() == etBINARY && (op == eoAND || op == eoOR))
    return ConditionReads(Tree->LeftExpToken(), Parent) || ConditionReads(Tree->RightExpToken(), Parent);
  // Relies on the comparison operators lying together in the enum from eoEQ to eoLE.
  if (op < eoEQ || op > eoLE) return false;
  for (const TExpToken* side : {Tree->LeftExpToken(), Tree->RightExpToken()}) {
    // Only the first column of a side counts: in a.x + b.y = c.z, the condition reads a and c but
    // not b.
    const TExpToken* field = FirstFieldToken(side);
    if (field && field->DataSource() == Parent) return true;
  }
  return false;
}

}  // namespace

bool TJoin::DependsUpon(const TSourceTable* Parent) const {
  if (ConditionReads(FJoinTokens.get(), Parent)) return true;
  if (!FTargetTable) return false;
  // Follows the target's joins downwards, so a dependency deeper in the tree counts too. This ends
  // only if the joins form no cycle.
  for (const auto& join : FTargetTable->FJoins)
    if (join.get() != this && join->DependsUpon(Parent)) return true;
  return false;
}

size_t TSourceTable::GetJoinPosition(const TJoin& Join) const {
  size_t position = 0;
  // The loop runs to the end so that the last match wins: if Join depends on the targets at
  // indexes 0 and 2 of four joins, the position is 3. Joins without a target are passed over, and
  // FJoins itself is not changed.
  for (size_t i = 0; i < FJoins.size(); ++i)
    if (FJoins[i]->FTargetTable && Join.DependsUpon(FJoins[i]->FTargetTable)) position = i + 1;
  return position;
}

}  // namespace corvane
