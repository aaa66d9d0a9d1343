// TCorvaneStringList: the component layer's locale-sorted word list (the
// full-text word lists); the engine's TLocaleStringList under its own name.
// Texts are the engine's 8-bit text.
//
// Not synchronised: one thread at a time.
#pragma once

#include "engine/storage/locale_string_list.h"

namespace corvane {

class TCorvaneStringList : public TLocaleStringList {
 public:
  using TLocaleStringList::TLocaleStringList;
};

}  // namespace corvane
