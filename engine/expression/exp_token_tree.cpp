#include "engine/expression/exp_token_tree.h"

namespace corvane {

void FreeExpTokenTree(TExpToken*& Tree) {
  if (!Tree) return;
  TExpToken* left = Tree->LeftExpToken();
  TExpToken* right = Tree->RightExpToken();
  Tree->SetLeftExpToken(nullptr);
  Tree->SetRightExpToken(nullptr);
  FreeExpTokenTree(left);
  FreeExpTokenTree(right);
  for (TExpToken*& argument : Tree->ArgumentExpTokens()) FreeExpTokenTree(argument);
  delete Tree;
  Tree = nullptr;
}

TExpToken* CopyExpTokenTree(const TExpToken* Tree) {
  if (!Tree) return nullptr;
  TExpTokenTreePtr copy(new TExpToken);
  copy->Copy(*Tree);
  // Positions are kept so that an error found in a copy points at the text.
  copy->SetLine(Tree->Line());
  copy->SetColumn(Tree->Column());
  // The shallow copy shares the source's children; replace them one by one
  // so that a failure part-way frees only nodes of the copy.
  copy->SetLeftExpToken(nullptr);
  copy->SetRightExpToken(nullptr);
  for (TExpToken*& argument : copy->ArgumentExpTokens()) argument = nullptr;
  copy->SetLeftExpToken(CopyExpTokenTree(Tree->LeftExpToken()));
  copy->SetRightExpToken(CopyExpTokenTree(Tree->RightExpToken()));
  for (int32_t i = 0; i < Tree->ArgumentCount(); ++i)
    copy->SetArgumentExpToken(i, CopyExpTokenTree(Tree->GetArgumentExpToken(i)));
  return copy.release();
}

}  // namespace corvane
