// TSQLLines: the lines of an SQL text (UTF-8) as a query component keeps
// them. Every change runs OnChange once; changes made between BeginUpdate
// and EndUpdate run it once at the last EndUpdate.
//
// Threads: a list belongs to its owner's thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace corvane {

class TSQLLines {
 public:
  int Count() const { return int(FLines.size()); }
  // REQUIRES: 0 <= Index < Count().
  const std::string& operator[](int Index) const { return FLines.at(size_t(Index)); }
  void Add(const std::string& Line) {
    FLines.push_back(Line);
    Changed();
  }
  void Clear() {
    if (FLines.empty()) return;
    FLines.clear();
    Changed();
  }
  // Every line followed by a line break.
  std::string Text() const {
    std::string text;
    for (const std::string& line : FLines) text += line + "\n";
    return text;
  }
  // Split at CR LF, CR or LF; a final line break adds no line.
  void SetText(const std::string& Value) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < Value.size(); ++i) {
      const char c = Value[i];
      if (c != '\r' && c != '\n') {
        line += c;
        continue;
      }
      if (c == '\r' && i + 1 < Value.size() && Value[i + 1] == '\n') ++i;
      lines.push_back(std::move(line));
      line.clear();
    }
    if (!line.empty()) lines.push_back(std::move(line));
    FLines = std::move(lines);
    Changed();
  }
  void Assign(const TSQLLines& Source) {
    FLines = Source.FLines;
    Changed();
  }
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate() {
    if (--FUpdateCount == 0 && FPending) Changed();
  }

  std::function<void()> OnChange;

 private:
  void Changed() {
    FPending = FUpdateCount > 0;
    if (!FPending && OnChange) OnChange();
  }
  std::vector<std::string> FLines;
  int FUpdateCount = 0;
  bool FPending = false;
};

}  // namespace corvane
