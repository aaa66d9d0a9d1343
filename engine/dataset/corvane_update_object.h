// TCorvaneDataSetUpdateObject: the base of an object that applies a
// dataset's changes for it. It knows the dataset it serves through
// GetDataSet and SetDataSet, which a concrete kind answers; the dataset's
// UpdateObject writer keeps the two sides matching (corvane_dataset.h).
//
// Threads: the dataset's thread.
#pragma once

#include "engine/dataset/component.h"
#include "engine/dataset/provider_support.h"

namespace corvane {

class TCorvaneDataSet;

class TCorvaneDataSetUpdateObject : public TComponent {
 public:
  explicit TCorvaneDataSetUpdateObject(TComponent* AOwner) : TComponent(AOwner) {}

  TCorvaneDataSet* DataSet() { return GetDataSet(); }
  void SetDataSetLink(TCorvaneDataSet* ADataSet) { SetDataSet(ADataSet); }

  // The dataset served; nullptr when none.
  virtual TCorvaneDataSet* GetDataSet() = 0;
  virtual void SetDataSet(TCorvaneDataSet* ADataSet) = 0;
  // Applies the change of UpdateKind in the served dataset's current record.
  virtual void Apply(TUpdateKind UpdateKind) = 0;
};

}  // namespace corvane
