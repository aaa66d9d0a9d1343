// TResultRowBuilder: turns the current candidate row of a prepared SELECT
// into a record image of its result table, and combines such images into
// group rows.
//
// BuildRow reads every plain and aggregate column from its source table's
// current record (TPreparedSource::CurRecordBuffer), widens aggregate
// values for accumulation (SUM, RUNSUM and AVG of SMALLINT and WORD to
// INTEGER, of INTEGER to LARGEINT; STDDEV to FLOAT; COUNT as 1), fills the
// hidden count and sum columns, and evaluates the computed columns.
// Accumulate adds a new row into a group row, FinishGroup turns the sums
// into averages and standard deviations and evaluates the expressions over
// aggregates, AddRunningSums carries RUNSUM totals from row to row.
//
// BLOB values of a row under construction live in BLOB buffers of the
// result cursor that are opened on the row image; the append writes them,
// DiscardRow frees them for a row that is not appended.
//
// The two field readers are the evaluation callbacks of this layer: the
// source reader binds column tokens whose DataSource is a TSourceTable
// (ClientData: the TPreparedQuery), the result reader column tokens that
// stand for a result column (ClientData: the result TDataCursor, FieldNumber
// the result column number).
//
// Threads: one thread at a time, the statement's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/expression/exp_evaluator.h"

namespace corvane {

class TDataCursor;
class TPreparedQuery;
class TResultField;

class TResultRowBuilder {
 public:
  // REQUIRES: the query's result table is open.
  explicit TResultRowBuilder(TPreparedQuery& Query);

  TDataCursor& Result() const { return FResult; }
  uint16_t RecordSize() const;

  // Row: a buffer of RecordSize bytes; it is cleared first.
  void BuildRow(uint8_t* Row);
  // The identity-only row: column 1 is Value.
  void BuildIdentityRow(uint8_t* Row, int32_t Value);
  // Frees the BLOB buffers opened on Row (a row that is not appended).
  void DiscardRow(uint8_t* Row);
  // Group := Group combined with Row, column by column. The BLOB buffers
  // of Row are freed; those of Group hold the new LIST texts.
  void Accumulate(uint8_t* Group, uint8_t* Row);
  // Averages, standard deviations and expressions over aggregates.
  void FinishGroup(uint8_t* Group);
  // Every RUNSUM column of Row adds the value of Previous.
  void AddRunningSums(uint8_t* Row, const uint8_t* Previous);
  // The single row of an aggregate query that read nothing: COUNT 0.
  void SetEmptyCounts(uint8_t* Row);
  // True when the HAVING condition holds on the result row.
  bool HavingPasses(const uint8_t* Row);
  // The query has columns that FinishGroup has work for.
  bool NeedsFinish() const;

  // BLOB text of a result column of Row ("" when blank).
  std::string ResultBlobText(uint8_t* Row, uint16_t ColumnNum);

  static bool ReadSourceField(void* ClientData, const uint8_t* RecordData, TExpToken* FieldToken);
  static bool ReadResultField(void* ClientData, const uint8_t* RecordData, TExpToken* FieldToken);

 private:
  // One cell of a record image: its NULL state and its value bytes.
  struct TCell {
    bool Blank = true;
    std::vector<uint8_t> Data;
  };

  void StorePlain(uint8_t* Row, const TResultField& Column);
  void StoreAggregate(uint8_t* Row, const TResultField& Column, const TExpToken* Value);
  void StoreComputed(uint8_t* Row, const TResultField& Column);
  void StoreTokenValue(uint8_t* Row, uint16_t ColumnNum, TExpToken& Token);
  void WriteBlobText(uint8_t* Row, uint16_t ColumnNum, const std::string& Text);
  void ReadCell(const uint8_t* Row, uint16_t ColumnNum, TCell& Cell);
  void WriteCell(uint8_t* Row, uint16_t ColumnNum, const TCell& Cell);
  void PutInteger(uint8_t* Row, uint16_t ColumnNum, int32_t Value);
  void PutLargeInt(uint8_t* Row, uint16_t ColumnNum, int64_t Value);
  void PutFloat(uint8_t* Row, uint16_t ColumnNum, double Value);
  // Target := Target + Value in the column's type.
  void AddValues(uint8_t DataType, uint8_t Scale, TCell& Target, const TCell& Value) const;
  // <0, 0, >0: A against B in the column's type.
  int CompareValues(uint8_t DataType, const TCell& A, const TCell& B) const;
  void FinishAverage(uint8_t* Row, const TResultField& Column);
  void FinishStdDev(uint8_t* Row, const TResultField& Column);
  TEvaluateContext SourceContext() const;
  TEvaluateContext ResultContext(const uint8_t* Row) const;

  // Size zeroed bytes of a buffer kept for the next value (no allocation
  // per cell); valid until the next call.
  uint8_t* Scratch(size_t Size);

  TPreparedQuery& FQuery;
  TDataCursor& FResult;
  std::vector<uint8_t> FScratch;
  std::vector<std::string> FListSeparators;  // by result column number - 1
  // The result columns of BLOB type, which DiscardRow frees.
  std::vector<uint16_t> FBlobColumns;
};

}  // namespace corvane
