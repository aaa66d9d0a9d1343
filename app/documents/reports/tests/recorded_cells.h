// The cells a composition recorded through the toolkit's cell record
// (ProgramExcelCells), by table, row and column.
#pragma once

#include <QString>
#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

#include "app/documents/ter_toolkit.h"

namespace arv {

// The cells one composition recorded, by table, row and column.
class Cells {
 public:
  explicit Cells(const std::vector<TCelle4Excel>& All) {
    for (const TCelle4Excel& c : All) cells_[{c.nIdTabella, c.nRiga, c.nColonna}] = c;
  }
  QString Text(int Table, int Row, int Column) const {
    const auto found = cells_.find({Table, Row, Column});
    return found == cells_.end() ? QString() : found->second.cValore;
  }
  int Width(int Table, int Row, int Column) const {
    const auto found = cells_.find({Table, Row, Column});
    return found == cells_.end() ? -1 : found->second.nCellWidth;
  }
  int Align(int Table, int Row, int Column) const {
    const auto found = cells_.find({Table, Row, Column});
    return found == cells_.end() ? -1 : found->second.nAlign;
  }
  std::vector<int> Tables() const {
    std::vector<int> ids;
    for (const auto& [key, cell] : cells_)
      if (ids.empty() || ids.back() != std::get<0>(key)) ids.push_back(std::get<0>(key));
    return ids;
  }
  int Rows(int Table) const {
    int rows = 0;
    for (const auto& [key, cell] : cells_)
      if (std::get<0>(key) == Table) rows = std::max(rows, std::get<1>(key) + 1);
    return rows;
  }
  std::vector<QString> Row(int Table, int Row, int Columns) const {
    std::vector<QString> texts;
    for (int c = 0; c < Columns; ++c) texts.push_back(Text(Table, Row, c));
    return texts;
  }
  // The table whose first cell reads Caption; 0 when none.
  int Captioned(const QString& Caption) const {
    for (int id : Tables())
      if (Text(id, 0, 0) == Caption) return id;
    return 0;
  }
  // The first table whose cell (Row, 0) reads Label; 0 when none.
  int WithLabel(int Row, const QString& Label) const {
    for (int id : Tables())
      if (Text(id, Row, 0) == Label) return id;
    return 0;
  }

 private:
  std::map<std::tuple<int, int, int>, TCelle4Excel> cells_;
};

}  // namespace arv
