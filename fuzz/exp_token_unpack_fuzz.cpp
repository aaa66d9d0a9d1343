// Unpacks fuzzed bytes as a packed expression tree (current numbering, and
// the older one of early peers); a tree that unpacks is printed, packed
// again and must unpack to the same tree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/expression/exp_pack.h"
#include "engine/expression/exp_token_tree.h"
#include "engine/expression/exp_tree_utils.h"
#include "engine/storage/engine_error.h"

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  for (const bool older : {false, true}) {
    TExpToken* raw = nullptr;
    try {
      UnpackExpTokenTree(data, int32_t(size), raw, older);
    } catch (const ECorvaneEngineError&) {
      continue;
    }
    TExpTokenTreePtr tree(raw);
    std::string text;
    ExpTokenToText(tree.get(), text);
    std::vector<uint8_t> packed;
    const int32_t packed_size = PackExpTokenTree(tree.get(), packed);
    TExpToken* again = nullptr;
    UnpackExpTokenTree(packed.data(), packed_size, again);
    TExpTokenTreePtr second(again);
    if (!SameExpTokenTrees(tree.get(), second.get())) std::abort();
  }
  return 0;
}
