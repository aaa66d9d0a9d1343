/*
 * Builds a table's field and index definitions and checks them on the way in. Each Add runs its
 * checks before the new definition reaches the collection, then sets the members inside an update
 * bracket. The field size check sits in the constructor's initializer, so construction without Add
 * passes through it too. Update refreshes through the dataset's own field definitions.
 */
#include "engine/dataset/corvane_defs.h"

#include <memory>

#include "engine/dataset/corvane_table.h"
#include "engine/dataset/dataset.h"
#include "engine/dataset/dataset_errors.h"
#include "engine/dataset/dataset_messages.h"

namespace corvane {
namespace {

// Narrows a size for CheckFieldSize. Sizes outside 0 to 65535 become 0xFFFF instead of wrapping: a
// plain cast would turn 65536 into 0.
uint16_t SizeWord(int Size) { return uint16_t(Size < 0 || Size > 0xFFFF ? 0xFFFF : Size); }

// Owner, once DataType and Size passed the engine's check: a refused
// definition never joins the collection.
TDefCollection* CheckedOwner(TDefCollection* Owner, TFieldType DataType, int Size) {
  CheckFieldSize(DataType, SizeWord(Size));
  return Owner;
}

}  // namespace

TCorvaneFieldDef::TCorvaneFieldDef(TDefCollection* Owner, const std::string& Name, TFieldType DataType, int Size,
                                   bool Required, const std::string& DefaultValue, const std::string& MinValue,
                                   const std::string& MaxValue, const std::string& Description,
                                   TFieldCharCase CharCase, uint8_t Compression, int FieldNo)
    : TFieldDef(CheckedOwner(Owner, DataType, Size)) {
  SetName(Name);
  // Type and size are written past SetSize, because CheckedOwner has already passed the pair;
  // FSize keeps the full int.
  FDataType = DataType;
  FSize = Size;
  SetFieldNo(FieldNo);
  SetRequired(Required);
  this->DefaultValue = DefaultValue;
  this->MinValue = MinValue;
  this->MaxValue = MaxValue;
  this->Description = Description;
  this->CharCase = CharCase;
  this->Compression = Compression;
}

void TCorvaneFieldDef::SetSize(int Value) {
  TFieldDef::SetSize(Value);
  // A size can thus be set while the type is still unknown.
  if (FDataType != ftUnknown && Value != 0) CheckFieldSize(FDataType, SizeWord(Value));
}

void TCorvaneFieldDef::Assign(const TFieldDef& Source) {
  TUpdateBracket bracket(Collection());
  TFieldDef::Assign(Source);
  // Must follow the base Assign, so that whatever it copied for these two is overwritten.
  SetPrecision(0);
  SetInternalCalcField(false);
  // A plain TFieldDef source has none of these values, so the ones held here stay as they are.
  if (const auto* engine = dynamic_cast<const TCorvaneFieldDef*>(&Source)) {
    DefaultValue = engine->DefaultValue;
    MinValue = engine->MinValue;
    MaxValue = engine->MaxValue;
    Description = engine->Description;
    CharCase = engine->CharCase;
    Compression = engine->Compression;
  }
}

TCorvaneFieldDef* TCorvaneFieldDefs::Add(const std::string& Name, TFieldType DataType, int Size, bool Required,
                                         const std::string& DefaultValue, const std::string& MinValue,
                                         const std::string& MaxValue, const std::string& Description,
                                         TFieldCharCase CharCase, uint8_t Compression, int FieldNo) {
  CheckName(Name);
  TUpdateBracket bracket(this);
  return new TCorvaneFieldDef(this, Name, DataType, Size, Required, DefaultValue, MinValue, MaxValue, Description,
                              CharCase, Compression, FieldNo);
}

void TCorvaneFieldDefs::Update() {
  TDataSet* dataset = DataSet();
  if (dataset == nullptr) return;
  TFieldDefs& defs = dataset->FieldDefs();
  // Hands this collection's flag over first, so that a refresh due here is also due there; the
  // resulting flag is copied back afterwards.
  defs.SetUpdated(Updated());
  defs.Update();
  SetUpdated(defs.Updated());
}

namespace {

TDataSet* CheckedTable(TDataSet* DataSet) {
  if (DataSet != nullptr && dynamic_cast<TCorvaneTable*>(DataSet) == nullptr) throw EInvalidCast();
  return DataSet;
}

}  // namespace

TCorvaneIndexDefs::TCorvaneIndexDefs(TDataSet* ADataSet) : TIndexDefs(CheckedTable(ADataSet)) {}

TCorvaneIndexDef* TCorvaneIndexDefs::Add(const std::string& Name, const std::string& Fields,
                                         const TIndexOptions& Options, const std::string& DescFields,
                                         TIndexCompression Compression, bool NoKeyStatistics) {
  if (IndexOf(Name) >= 0) DatabaseError(ComponentMessage(DataSet(), FormatMessage(SDuplicateIndexName, Name)));
  TUpdateBracket bracket(this);
  auto* def = new TCorvaneIndexDef(this);
  def->SetName(Name);
  def->SetFields(Fields);
  def->SetDescFields(DescFields);
  TIndexOptions options = Options;
  // SetOptions below is given a whole set, so an ixDescending present after SetDescFields is
  // merged in first: empty Options then become just ixDescending.
  if (def->Options().Contains(ixDescending)) options.Include(ixDescending);
  def->SetOptions(options);
  def->Compression = Compression;
  def->NoKeyStatistics = NoKeyStatistics;
  return def;
}

}  // namespace corvane
