// The engine's field and index definitions, as a table component fills
// them before creating or altering a table: the dataset definitions plus
// what the engine stores per field (default, minimum, maximum,
// description, character case, BLOB compression) and per index (key
// compression, no key statistics). Field sizes are checked as the engine
// checks them ("Invalid field size"); index names are unique.
//
// Threads: the definitions belong to their dataset's thread.
#pragma once

#include <string>

#include "engine/dataset/field_defs.h"

namespace corvane {

enum TFieldCharCase : uint8_t { fcNoChange, fcLowerCase, fcUpperCase };
enum TIndexCompression : uint8_t { icNone, icDuplicateByte, icTrailingByte, icFull };

class TCorvaneFieldDef : public TFieldDef {
 public:
  explicit TCorvaneFieldDef(TDefCollection* Owner) : TFieldDef(Owner) {}
  // Raises "Invalid field size" (and adds nothing) unless Size suits DataType.
  TCorvaneFieldDef(TDefCollection* Owner, const std::string& Name, TFieldType DataType, int Size, bool Required,
                   const std::string& DefaultValue, const std::string& MinValue, const std::string& MaxValue,
                   const std::string& Description, TFieldCharCase CharCase, uint8_t Compression, int FieldNo);

  // Stores, then checks the size unless it is 0 or the type is unknown.
  void SetSize(int Value) override;
  // From another engine definition the engine's values come too.
  void Assign(const TFieldDef& Source) override;

  std::string DefaultValue, MinValue, MaxValue, Description;
  TFieldCharCase CharCase = fcNoChange;
  uint8_t Compression = 0;
};

class TCorvaneFieldDefs : public TFieldDefs {
 public:
  using TFieldDefs::TFieldDefs;
  // Raises "Field name missing" or "Invalid field size"; adds nothing then.
  TCorvaneFieldDef* Add(const std::string& Name, TFieldType DataType, int Size = 0, bool Required = false,
                        const std::string& DefaultValue = "", const std::string& MinValue = "",
                        const std::string& MaxValue = "", const std::string& Description = "",
                        TFieldCharCase CharCase = fcNoChange, uint8_t Compression = 0, int FieldNo = 0);
  TCorvaneFieldDef* AddFieldDef() { return new TCorvaneFieldDef(this); }
  TCorvaneFieldDef* Find(const std::string& Name) const {
    return static_cast<TCorvaneFieldDef*>(TFieldDefs::Find(Name));
  }
  TCorvaneFieldDef* operator[](int Index) const { return static_cast<TCorvaneFieldDef*>(Item(Index)); }
  // Refreshes through the dataset's own field definitions, whose update
  // fills this collection (the table's field-definition hook); the two
  // share the up-to-date flag.
  void Update();
};

class TCorvaneIndexDef : public TIndexDef {
 public:
  using TIndexDef::TIndexDef;
  TIndexCompression Compression = icNone;
  bool NoKeyStatistics = false;
};

class TCorvaneIndexDefs : public TIndexDefs {
 public:
  // Raises EInvalidCast when ADataSet is a dataset other than a table.
  explicit TCorvaneIndexDefs(TDataSet* ADataSet);
  // Raises "Duplicate index name '<name>'" (and adds nothing) when an index
  // bears Name; sets Name, Fields, DescFields, Options, Compression and
  // NoKeyStatistics in that order.
  TCorvaneIndexDef* Add(const std::string& Name, const std::string& Fields, const TIndexOptions& Options,
                        const std::string& DescFields = "", TIndexCompression Compression = icNone,
                        bool NoKeyStatistics = false);
  TCorvaneIndexDef* operator[](int Index) const { return static_cast<TCorvaneIndexDef*>(Item(Index)); }
};

}  // namespace corvane
