// TResultTable: the table a canned SELECT fills. From the prepared query's
// result columns it builds one field definition per column, the hidden
// aggregate columns (counts and sums of AVG and STDDEV, the intersection
// mark of a merge), index 0 (the ORDER BY columns, or the driving table's
// primary key columns, always ending in RecordID), the "GroupBy" and
// "Distinct" indexes, and creates the table on the query's result cursor,
// which stays open, exclusive, flagged as a result set with triggers
// suppressed, and temporary when the statement has no INTO table.
//
// Create stores the hidden columns' numbers in each result column's
// FCountNum and FSumNum, so that the row builder and the aggregate
// expressions find them.
//
// Threads: one thread at a time, the statement's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/data_table.h"
#include "engine/storage/field_definition.h"

namespace corvane {

class TPreparedQuery;
class TResultField;

inline constexpr const char* kGroupByIndexName = "GroupBy";
inline constexpr const char* kDistinctIndexName = "Distinct";
inline constexpr const char* kIdentityColumnName = "Identity";

// Widest ORDER BY key of index 0 (the RecordID takes the last slot).
inline constexpr size_t kMaxOrderByKeyFields = 127;

class TResultTable {
 public:
  explicit TResultTable(TPreparedQuery& Query) : FQuery(Query) {}

  // Builds the definitions and creates the table (REQUIRES: the query's
  // result cursor exists and is closed). Raises 11950 when the GROUP BY
  // leaves no key slot for the RecordID of index 0, and the cursor's
  // errors when the table cannot be created.
  void Create();

  // The definitions Create uses; filled by BuildDefinitions.
  void BuildDefinitions();
  std::vector<TFieldDefinition>& FieldDefinitions() { return FFields; }
  TIndexDefinitions& IndexDefinitions() { return FIndexes; }
  uint8_t SecondaryIndexCount() const { return FSecondaryIndexes; }

  // True when the running sum of an AVG column of this type needs its own
  // 64-bit hidden column (the column itself is only 32 bits wide).
  static bool AvgNeedsWideSum(uint8_t DataType) { return DataType == dtDate || DataType == dtTime; }

  // The result table's definition of one column (a live result shapes its
  // computed columns the same way).
  TFieldDefinition ColumnDefinition(const TResultField& Column) const;

 private:
  void AddHiddenColumn(const std::string& Prefix, uint8_t DataType);
  void BuildPrimaryIndex();
  int32_t BlobBlockSize() const;

  TPreparedQuery& FQuery;
  std::vector<TFieldDefinition> FFields;
  TIndexDefinitions FIndexes{};
  uint8_t FSecondaryIndexes = 0;
};

}  // namespace corvane
