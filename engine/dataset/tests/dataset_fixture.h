// A memory dataset with ID (integer), NOME (string 20), ATTIVO (Boolean)
// and NOTE (memo), filled with records 1..n, and an event recorder.
#pragma once

#include <gtest/gtest.h>

#include "raised_message.h"

#include <string>
#include <vector>

#include "memory_dataset.h"

namespace corvane {

class DataSetTest : public testing::Test {
 protected:
  void SetUp() override {
    DS.SetName("Elenco");
    DS.AddColumn("ID", ftInteger);
    DS.AddColumn("NOME", ftString, 20);
    DS.AddColumn("ATTIVO", ftBoolean);
    DS.AddColumn("NOTE", ftMemo);
  }

  void Fill(int n) {
    DS.Open();
    for (int i = 1; i <= n; ++i) {
      DS.Append();
      DS.FieldByName("ID")->SetAsInteger(i);
      DS.FieldByName("NOME")->SetAsString("Nome " + std::to_string(i));
      DS.Post();
    }
    DS.First();
  }

  // Records every before/after event and the record events in Log.
  void Record() {
    auto add = [this](TDataSet::TDataSetNotifyEvent& e, const char* name) {
      e = [this, name](TDataSet*) { Log.push_back(name); };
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

  int Id() { return DS.FieldByName("ID")->AsInteger(); }

  template <class TRun>
  static std::string RaisedMessage(TRun run) {
    return testing_support::RaisedMessage(run);
  }

  std::vector<std::string> Log;  // outlives DS, whose destructor closes it
  TMemoryDataSet DS;
};

}  // namespace corvane
