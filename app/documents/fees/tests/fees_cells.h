// The cells a composition recorded (ProgramExcelCells), by table, row and
// column, for the fees documents' tests.
#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "app/documents/ter_toolkit.h"

namespace arv {

class RecordedCells {
 public:
  explicit RecordedCells(const std::vector<TCelle4Excel>& All) {
    // Of two cells recorded for the same place the later one wins.
    for (const TCelle4Excel& c : All) cells_[{c.nIdTabella, c.nRiga, c.nColonna}] = c;
  }
  QString Text(int Table, int Row, int Column) const {
    const auto found = cells_.find({Table, Row, Column});
    return found == cells_.end() ? QStringLiteral("<none>") : found->second.cValore;
  }
  // Null when there is no such cell; the pointer is good only as long as this object lives.
  const TCelle4Excel* Find(int Table, int Row, int Column) const {
    const auto found = cells_.find({Table, Row, Column});
    return found == cells_.end() ? nullptr : &found->second;
  }
  QStringList Row(int Table, int Row, int Columns) const {
    QStringList texts;
    for (int c = 0; c < Columns; ++c) texts << Text(Table, Row, c);
    return texts;
  }
  // The set drops repeated ids and puts them in ascending order.
  std::vector<int> Tables() const {
    std::set<int> ids;
    for (const auto& [key, cell] : cells_) ids.insert(std::get<0>(key));
    return {ids.begin(), ids.end()};
  }
  // The highest row index plus one, so rows without cells in between count too; 0 for an unknown
  // table.
  int Rows(int Table) const {
    int rows = 0;
    for (const auto& [key, cell] : cells_)
      if (std::get<0>(key) == Table) rows = std::max(rows, std::get<1>(key) + 1);
    return rows;
  }

 private:
  std::map<std::tuple<int, int, int>, TCelle4Excel> cells_;
};

}  // namespace arv
