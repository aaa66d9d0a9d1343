// The wording of the forms the maker draws: for each Sismabonus form its
// sections and the labels of its fields "CAMPOn" in order, and the labels of
// the floor-plans delegation by position identifier. The project's own
// wording, laid out after the sections of the public models.
#pragma once

#include <vector>

namespace formsmaker {

// A heading (Field 0) or a labelled field.
struct Line {
  int Field;
  const char* Label;
};

struct FormText {
  const char* Subtitle;
  const char* Opening;
  std::vector<Line> Lines;
};

// Types 1 to 4 at index 0 to 3.
const std::vector<FormText>& SismabonusFormTexts();

struct PositionLabel {
  const char* Position;  // CAMPO of the positions table
  const char* Label;     // drawn before the box; may be empty
};
const std::vector<PositionLabel>& DelegationLabels();

}  // namespace formsmaker
