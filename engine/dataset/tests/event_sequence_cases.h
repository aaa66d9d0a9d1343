// The layer's event order: what each operation fires, in order, on a
// dataset of at least three records with NOME a string field, standing on
// its second record. Run on the memory dataset and on engine tables.
#pragma once

#include <string>
#include <vector>

#include "engine/dataset/dataset.h"

namespace corvane {

struct SequenceCase {
  const char* Name;
  void (*Run)(TDataSet& DS);
  std::vector<std::string> Expected;
};

inline std::vector<SequenceCase> EventSequenceCases() {
  return {
      SequenceCase{"Open", [](TDataSet& d) { d.Close(); d.Open(); },
                   {"BeforeClose", "AfterClose", "BeforeOpen", "AfterOpen", "AfterScroll"}},
      SequenceCase{"Append", [](TDataSet& d) { d.Append(); },
                   {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}},
      SequenceCase{"Post", [](TDataSet& d) { d.Edit(); d.FieldByName("NOME")->SetAsString("x"); d.Post(); },
                   {"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost"}},
      SequenceCase{"Delete", [](TDataSet& d) { d.Delete(); },
                   {"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}},
      SequenceCase{"Edit", [](TDataSet& d) { d.Edit(); }, {"BeforeEdit", "AfterEdit"}},
      SequenceCase{"Cancel", [](TDataSet& d) { d.Edit(); d.Cancel(); },
                   {"BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel"}},
      SequenceCase{"Close", [](TDataSet& d) { d.Close(); }, {"BeforeClose", "AfterClose"}},
      // An unmodified edit is cancelled by the next scroll.
      SequenceCase{"Scroll in edit", [](TDataSet& d) { d.Edit(); d.Next(); },
                   {"BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel", "BeforeScroll", "AfterScroll"}}};
}

inline std::string SequenceCaseName(const SequenceCase& c) {
  std::string name = c.Name;
  for (char& ch : name)
    if (ch == ' ') ch = '_';
  return name;
}

// Records every before/after event and the record events of DS in Log.
inline void RecordEvents(TDataSet& DS, std::vector<std::string>& Log) {
  auto add = [&Log](TDataSet::TDataSetNotifyEvent& e, const char* name) {
    e = [&Log, name](TDataSet*) { Log.push_back(name); };
  };
  add(DS.BeforeOpen, "BeforeOpen");
  add(DS.AfterOpen, "AfterOpen");
  add(DS.BeforeClose, "BeforeClose");
  add(DS.AfterClose, "AfterClose");
  add(DS.BeforeInsert, "BeforeInsert");
  add(DS.AfterInsert, "AfterInsert");
  add(DS.BeforeEdit, "BeforeEdit");
  add(DS.AfterEdit, "AfterEdit");
  add(DS.BeforePost, "BeforePost");
  add(DS.AfterPost, "AfterPost");
  add(DS.BeforeCancel, "BeforeCancel");
  add(DS.AfterCancel, "AfterCancel");
  add(DS.BeforeDelete, "BeforeDelete");
  add(DS.AfterDelete, "AfterDelete");
  add(DS.BeforeScroll, "BeforeScroll");
  add(DS.AfterScroll, "AfterScroll");
  add(DS.OnNewRecord, "OnNewRecord");
}

}  // namespace corvane
