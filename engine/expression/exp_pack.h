// Packing expression trees into bytes for a remote peer and back.
//
// A packed tree is one record per node (TExpToken::CopyToBuffer) in
// pre-order: a node, its left subtree, its right subtree, then each
// argument subtree; each record holds the absolute positions where its
// left, right and argument parts start (0 = absent; position 0 is the root).
// Peers of engine version 40500 and below number the token types
// differently; trees exchanged with them are renumbered.
//
// Unpacking reads outside bytes: every record is bounds-checked, children
// must start where the record says, and nesting is limited, so a damaged
// buffer raises 11308 and never crashes or allocates without bound.
// One thread per tree.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/expression/exp_token.h"

namespace corvane {

// Deepest nesting an unpacked tree may have.
inline constexpr int kMaxUnpackDepth = 1024;

// Packs Tree from position 0 of Buffer (grown as needed); returns the
// packed size, 0 for an absent tree. Sets the nodes' pack offsets.
int32_t PackExpTokenTree(TExpToken* Tree, std::vector<uint8_t>& Buffer);

// Rebuilds a tree from Buffer into Tree; returns the position after the
// last record (0 and no tree for an absent or empty buffer). With
// OlderTokenTypes the records carry the older numbering and the tree is
// renumbered to the current one.
int32_t UnpackExpTokenTree(const uint8_t* Buffer, int32_t BufferSize, TExpToken*& Tree,
                           bool OlderTokenTypes = false);

// Renumber the token types of every node in place between the current and
// the older numbering.
void DowngradeExpTokenTypes(TExpToken* Tree);
void UpgradeExpTokenTypes(TExpToken* Tree);

}  // namespace corvane
