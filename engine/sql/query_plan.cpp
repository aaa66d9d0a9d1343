/*
 * Text is cut greedily into pieces that end after a space, comma or hyphen, and a piece joins the
 * current line while its visible part still fits. TQueryPlan stores each wrapped text as one
 * entry, so an entry can hold several lines; both rules take the same path as ordinary text.
 */
#include "engine/sql/query_plan.h"

namespace corvane {

namespace {

bool IsBreakAfter(char c) { return c == ' ' || c == ',' || c == '-'; }

}  // namespace

std::string WrapPlanText(const std::string& Text, size_t Width) {
  std::vector<std::string> lines(1);
  size_t i = 0;
  while (i < Text.size()) {
    char c = Text[i];
    if (c == '\r' || c == '\n') {
      // An existing line break ends the line; CR LF counts once.
      if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
      ++i;
      lines.emplace_back();
      continue;
    }
    // The next piece runs up to and including a break character.
    size_t end = i;
    while (end < Text.size() && Text[end] != '\r' && Text[end] != '\n' && !IsBreakAfter(Text[end])) ++end;
    if (end < Text.size() && IsBreakAfter(Text[end])) ++end;
    std::string piece = Text.substr(i, end - i);
    i = end;
    std::string& line = lines.back();
    // Trailing spaces do not count towards the width: at Width 5, "ab " followed by "cd " measures
    // 3 + 2 and stays on one line.
    size_t visible = piece.size();
    while (visible > 0 && piece[visible - 1] == ' ') --visible;
    if (!line.empty() && line.size() + visible > Width) {
      while (!line.empty() && line.back() == ' ') line.pop_back();
      lines.emplace_back();
    }
    lines.back() += piece;
  }
  std::string out;
  for (size_t n = 0; n < lines.size(); ++n) {
    if (n) out += "\r\n";
    out += lines[n];
  }
  return out;
}

void TQueryPlan::AddLine(const std::string& Text) {
  if (FLines) FLines->push_back(WrapPlanText(Text));
}

void TQueryPlan::AddBlank() {
  if (FLines) FLines->emplace_back();
}

void TQueryPlan::AddEqualsRule() { AddLine(std::string(kPlanLineWidth, '=')); }

void TQueryPlan::AddDashRule() { AddLine(std::string(kPlanLineWidth, '-')); }

}  // namespace corvane
