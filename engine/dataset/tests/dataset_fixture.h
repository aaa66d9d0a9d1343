// A memory dataset with ID (integer), NOME (string 20), ATTIVO (Boolean)
// and NOTE (memo), filled with records 1..n, and an event recorder.
#pragma once

#include <gtest/gtest.h>

#include "raised_message.h"

#include <string>
#include <vector>

#include "event_sequence_cases.h"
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
  void Record() { RecordEvents(DS, Log); }

  int Id() { return DS.FieldByName("ID")->AsInteger(); }

  template <class TRun>
  static std::string RaisedMessage(TRun run) {
    return testing_support::RaisedMessage(run);
  }

  std::vector<std::string> Log;  // outlives DS, whose destructor closes it
  TMemoryDataSet DS;
};

}  // namespace corvane
