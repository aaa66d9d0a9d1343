// TQueryPlan: the one writer of a statement's plan lines. Every text is
// wrapped at 80 columns (breaking after spaces, commas and hyphens, and at
// carriage returns and line feeds, with CR LF inserted) and appended to the
// statement's plan list as one entry. A writer made without a list writes
// nothing, so callers need not test whether plan generation is on.
//
// Threads: one thread at a time, the statement's.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace corvane {

inline constexpr size_t kPlanLineWidth = 80;

// Text broken into lines of at most Width characters joined by CR LF.
// A word longer than Width stays whole on its own line.
std::string WrapPlanText(const std::string& Text, size_t Width = kPlanLineWidth);

class TQueryPlan {
 public:
  // Lines: the statement's plan list, or nullptr when no plan is wanted.
  explicit TQueryPlan(std::vector<std::string>* Lines = nullptr) : FLines(Lines) {}

  bool Enabled() const { return FLines != nullptr; }
  void AddLine(const std::string& Text);
  void AddBlank();
  // 80 "=" / 80 "-".
  void AddEqualsRule();
  void AddDashRule();

 private:
  std::vector<std::string>* FLines;
};

}  // namespace corvane
