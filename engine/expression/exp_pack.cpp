/*
 * Flattens an expression tree into consecutive node records and rebuilds it, and converts token
 * types between two numberings. Packing reserves room for a node, packs its subtrees behind it
 * while noting where each starts, and writes the node's own record last. Unpacking follows the
 * same order with one running position, and each stored offset must agree with that position.
 * Older type numbers are converted in the raw bytes before a record is parsed, whereas trees in
 * memory are renumbered node by node.
 */
#include "engine/expression/exp_pack.h"

#include <cstring>

#include "engine/expression/exp_token_tree.h"
#include "engine/storage/engine_error.h"

namespace corvane {
namespace {

// Current and older token-type numbers, by current value.
constexpr uint8_t kOlderTokenType[] = {0, 1, 2, 3, 12, 4, 5, 6, 10};

// Inverts the table by search: older 12 is found at index 4 and becomes 4, while older 7 is absent
// and gives 0xFF.
uint8_t UpgradedType(uint8_t older) {
  for (uint8_t current = 0; current < sizeof kOlderTokenType; ++current)
    if (kOlderTokenType[current] == older) return current;
  return 0xFF;  // no such type
}

[[noreturn]] void DamagedTree() { RaiseError(CORVANE_REMOTEINVREQUEST); }

int32_t PackNode(TExpToken* t, std::vector<uint8_t>& buffer, int32_t p) {
  // Children start right behind this record, so GetTotalPackSize must equal what CopyToBuffer
  // later writes; otherwise records would overlap or leave gaps.
  int32_t q = p + t->GetTotalPackSize();
  t->SetPackPos(p);
  t->SetLeftPackOffset(0);
  t->SetRightPackOffset(0);
  t->SetArgumentsPackOffset(0);
  if (TExpToken* left = t->LeftExpToken()) {
    t->SetLeftPackOffset(q);
    q = PackNode(left, buffer, q);
  }
  if (TExpToken* right = t->RightExpToken()) {
    t->SetRightPackOffset(q);
    q = PackNode(right, buffer, q);
  }
  if (t->ArgumentCount() > 0) {
    t->SetArgumentsPackOffset(q);
    for (TExpToken*& argument : t->ArgumentExpTokens()) {
      // An empty argument slot travels as an empty node.
      if (!argument) argument = new TExpToken;
      // Arguments lie back to back, so only the position of the first is stored.
      q = PackNode(argument, buffer, q);
    }
  }
  // Written last because the offsets inside the record are known only once the subtrees have been
  // placed.
  t->CopyToBuffer(buffer, p);
  return q;
}

struct TUnpacker {
  std::vector<uint8_t> Bytes;  // a private copy: older type numbers are rewritten in it
  bool Older;

  // Position of the type item's byte in the record at Pos.
  bool TypeBytePos(int32_t pos, size_t& at) const {
    const size_t n = Bytes.size();
    if (pos < 0 || size_t(pos) + 4 > n) return false;
    uint32_t literal = 0;
    std::memcpy(&literal, Bytes.data() + pos, 4);
    // Skips the literal item, then the length prefix of the type item: a 3-byte literal at
    // position 0 puts the type item at 7 and its byte at 11.
    const size_t type_item = size_t(pos) + 4 + literal;
    if (literal > n || type_item + 5 > n) return false;
    at = type_item + 4;
    return true;
  }

  TExpToken* Read(int32_t& pos, int depth) {
    if (depth > kMaxUnpackDepth) DamagedTree();
    if (Older) {
      size_t at = 0;
      if (!TypeBytePos(pos, at)) DamagedTree();
      // Must happen before CopyFromBuffer, which checks the type against the current numbering.
      const uint8_t type = UpgradedType(Bytes[at]);
      if (type == 0xFF) DamagedTree();
      Bytes[at] = type;
    }
    TExpTokenTreePtr node(new TExpToken);
    const int32_t next = node->CopyFromBuffer(Bytes.data(), int32_t(Bytes.size()), pos);
    if (next < 0) DamagedTree();
    node->SetUnpackPos(pos);
    pos = next;
    if (node->LeftPackOffset() != 0) {
      // Requiring the child to start exactly here rules out shared, overlapping or backward
      // references, so the result is a tree and cannot loop.
      if (node->LeftPackOffset() != pos) DamagedTree();
      node->SetLeftExpToken(Read(pos, depth + 1));
    }
    if (node->RightPackOffset() != 0) {
      if (node->RightPackOffset() != pos) DamagedTree();
      node->SetRightExpToken(Read(pos, depth + 1));
    }
    if (node->ArgumentsPackOffset() != 0 && node->ArgumentCount() > 0) {
      if (node->ArgumentsPackOffset() != pos) DamagedTree();
      // CopyFromBuffer has already created the argument slots; they are filled here in order.
      for (int32_t i = 0; i < node->ArgumentCount(); ++i) node->SetArgumentExpToken(i, Read(pos, depth + 1));
    }
    return node.release();
  }
};

template <bool Upgrade>
void Renumber(TExpToken* t) {
  if (!t) return;
  Renumber<Upgrade>(t->LeftExpToken());
  Renumber<Upgrade>(t->RightExpToken());
  for (TExpToken* a : t->ArgumentExpTokens()) Renumber<Upgrade>(a);
  const uint8_t type = t->TokenType();
  if (Upgrade) {
    const uint8_t current = UpgradedType(type);
    // A number without a counterpart is kept as it is, unlike in unpacking, where it raises.
    if (current != 0xFF) t->SetTokenType(TExpTokenType(current));
  } else if (type < sizeof kOlderTokenType) {
    t->SetTokenType(TExpTokenType(kOlderTokenType[type]));
  }
}

}  // namespace

int32_t PackExpTokenTree(TExpToken* Tree, std::vector<uint8_t>& Buffer) {
  if (!Tree) return 0;
  // Buffer only grows, so a reused one may be longer than the returned size.
  return PackNode(Tree, Buffer, 0);
}

int32_t UnpackExpTokenTree(const uint8_t* Buffer, int32_t BufferSize, TExpToken*& Tree, bool OlderTokenTypes) {
  Tree = nullptr;
  if (!Buffer || BufferSize <= 0) return 0;
  TUnpacker unpacker{std::vector<uint8_t>(Buffer, Buffer + BufferSize), OlderTokenTypes};
  int32_t pos = 0;
  // Tree stays null if reading raises, because it is assigned only after the whole tree has been
  // read.
  Tree = unpacker.Read(pos, 0);
  return pos;
}

void DowngradeExpTokenTypes(TExpToken* Tree) { Renumber<false>(Tree); }
void UpgradeExpTokenTypes(TExpToken* Tree) { Renumber<true>(Tree); }

}  // namespace corvane
