// Ownership of whole expression trees: the holder of a root frees every node
// reachable through left, right and argument links (never through the
// parent, parameter or data-source links). TExpTokenTreePtr is the RAII form
// used while a tree is being built, so that an error frees what was built.
// A tree is used by one thread at a time.
#pragma once

#include <memory>

#include "engine/expression/exp_token.h"

namespace corvane {

// Frees the tree and clears the reference; nothing happens for nullptr.
void FreeExpTokenTree(TExpToken*& Tree);

// Deep copy through left, right and arguments (an absent argument stays
// absent); nullptr for nullptr.
TExpToken* CopyExpTokenTree(const TExpToken* Tree);

struct TExpTokenTreeDeleter {
  void operator()(TExpToken* Tree) const { FreeExpTokenTree(Tree); }
};
using TExpTokenTreePtr = std::unique_ptr<TExpToken, TExpTokenTreeDeleter>;

}  // namespace corvane
