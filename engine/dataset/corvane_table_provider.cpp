// TCorvaneTable's provider support: its name as the command text, its
// indexes, default order and key fields, and parameters as a key range.
#include "engine/dataset/corvane_params.h"
#include "engine/dataset/corvane_table.h"

namespace corvane {
namespace {

// Answers a provider's questions about the table and applies its parameters. The index queries
// refresh FIndexDefs and hand out copies in new lists that the caller owns, so changing them
// leaves the table's list alone. The default order and the key fields consider only indexes whose
// fields are all present in the dataset. Parameters become a key range on the opened table.
bool SharesAnOption(const TIndexOptions& A, const TIndexOptions& B) {
  for (TIndexOption option : {ixPrimary, ixUnique, ixDescending, ixCaseInsensitive, ixExpression, ixNonMaintained})
    if (A.Contains(option) && B.Contains(option)) return true;
  return false;
}

// An expression index has its expression copied in place of a field list; the other properties are
// copied in both cases.
void CopyIndexDef(const TIndexDef& From, TIndexDefs& To) {
  TIndexDef* copy = To.AddIndexDef();
  copy->SetName(From.Name());
  if (From.Options().Contains(ixExpression)) copy->SetExpression(From.Expression());
  else copy->SetFields(From.Fields());
  copy->SetDescFields(From.DescFields());
  copy->SetCaseInsFields(From.CaseInsFields());
  copy->SetOptions(From.Options());
  copy->SetSource(From.Source());
}

// Null means that no index was found and is passed on as null, not as an empty list.
std::unique_ptr<TIndexDefs> ListOf(const TIndexDef* Definition) {
  if (Definition == nullptr) return nullptr;
  auto list = std::make_unique<TIndexDefs>(nullptr);
  CopyIndexDef(*Definition, *list);
  return list;
}

}  // namespace

void TCorvaneTable::PSSetCommandText(const std::string& CommandText) {
  if (!CommandText.empty()) SetTableName(CommandText);
}

std::unique_ptr<TIndexDefs> TCorvaneTable::PSGetIndexDefs(const TIndexOptions& IndexTypes) {
  // Clearing the mark makes Update read the indexes again even if the list was already loaded.
  FIndexDefs->SetUpdated(false);
  FIndexDefs->Update();
  auto list = std::make_unique<TIndexDefs>(nullptr);
  for (int i = 0; i < FIndexDefs->Count(); ++i) {
    const TIndexDef& definition = *(*FIndexDefs)[i];
    // An empty filter takes every index. Otherwise one shared option is enough: a filter of
    // ixPrimary and ixUnique also accepts an index that is only unique.
    if (IndexTypes.Empty() || SharesAnOption(IndexTypes, definition.Options())) CopyIndexDef(definition, *list);
  }
  return list;
}

// GetFieldList is called just for its exception, which it raises for a name missing from Fields();
// the list itself is dropped. An index without field names, such as one on an expression, doesn't
// qualify.
bool TCorvaneTable::HasAllFieldsOf(const TIndexDef* Definition) {
  if (Definition == nullptr || Definition->Fields().empty()) return false;
  try {
    GetFieldList(Fields(), Definition->Fields());
    return true;
  } catch (const EDatabaseError&) {
    return false;
  }
}

// Tries the index selected by name or by fields, then the primary, then a unique one, and returns
// null if none is usable. first_with judges only the first index that has the option and doesn't
// go on to a later one.
std::unique_ptr<TIndexDefs> TCorvaneTable::PSGetDefaultOrder() {
  FIndexDefs->Update();
  auto usable = [this](const TIndexDef* Definition) { return HasAllFieldsOf(Definition) ? Definition : nullptr; };
  auto first_with = [&](TIndexOption Option) -> const TIndexDef* {
    for (int i = 0; i < FIndexDefs->Count(); ++i)
      if ((*FIndexDefs)[i]->Options().Contains(Option)) return usable((*FIndexDefs)[i]);
    return nullptr;
  };
  const TIndexDef* index = nullptr;
  if (!IndexName().empty()) {
    try {
      index = usable(FIndexDefs->Find(IndexName()));
    } catch (const EDatabaseError&) {
      index = nullptr;
    }
  } else if (!IndexFieldNames().empty()) {
    index = usable(FIndexDefs->GetIndexForFields(IndexFieldNames(), false));
  }
  if (index == nullptr) index = first_with(ixPrimary);
  if (index == nullptr) index = first_with(ixUnique);
  return ListOf(index);
}

std::string TCorvaneTable::PSGetKeyFields() {
  std::string keys = TCorvaneDBDataSet::PSGetKeyFields();
  // The inherited answer has priority. The existence test keeps Update from running for a table
  // that isn't there.
  if (!keys.empty() || !Exists()) return keys;
  FIndexDefs->Update();
  for (int i = 0; i < FIndexDefs->Count(); ++i) {
    const TIndexDef* definition = (*FIndexDefs)[i];
    if (definition->Options().Contains(ixUnique) && HasAllFieldsOf(definition)) return definition->Fields();
  }
  return std::string();
}

void TCorvaneTable::PSSetParams(const TCorvaneParams* Params) {
  if (Params != nullptr && Params->Count() > 0) {
    Open();
    // Runs twice, once for each end of the range, so both get the same values: a parameter of 7
    // selects keys from 7 to 7. An unnamed parameter goes to the index field at its own position.
    auto assign = [&] {
      for (int i = 0; i < Params->Count(); ++i) {
        const TCorvaneParam& param = *Params->Items(i);
        TField* field = param.Name().empty() ? IndexFields(i) : FieldByName(param.Name());
        param.AssignToField(*field);
      }
    };
    SetRangeStart();
    assign();
    SetRangeEnd();
    assign();
    ApplyRange();
  } else if (Active()) {
    CancelRange();
  }
  PSReset();
}

}  // namespace corvane
