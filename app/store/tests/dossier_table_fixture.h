// A memory dataset shaped like a dossier table: IDUNICO (auto-increment,
// assigned on post as the engine does), ORDINE, PADRE, DESCRIZIONE, NOTE
// (memo) and IMPORTO (BCD, two decimals).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/dataset/tests/memory_dataset.h"

namespace arv {

class DossierTableTest : public testing::Test {
 protected:
  void SetUp() override {
    T.AddColumn("IDUNICO", corvane::ftAutoInc);
    T.AddColumn("ORDINE", corvane::ftInteger);
    T.AddColumn("PADRE", corvane::ftInteger);
    T.AddColumn("DESCRIZIONE", corvane::ftString, 40);
    T.AddColumn("NOTE", corvane::ftMemo);
    T.AddColumn("IMPORTO", corvane::ftBCD, 2);
    T.BeforePost = [this](corvane::TDataSet* d) {
      corvane::TField* id = d->FieldByName("IDUNICO");
      if (id->IsNull()) id->SetAsInteger(++LastId);
    };
    T.AfterPost = [this](corvane::TDataSet* d) { ++Posts[d->FieldByName("IDUNICO")->AsInteger()]; };
    T.Open();
  }

  // Appends a row; returns its IDUNICO.
  int Add(int Ordine, int Padre, const std::string& Descrizione = "") {
    T.Append();
    T.FieldByName("ORDINE")->SetAsInteger(Ordine);
    T.FieldByName("PADRE")->SetAsInteger(Padre);
    if (!Descrizione.empty()) T.FieldByName("DESCRIZIONE")->SetAsString(Descrizione);
    T.Post();
    return T.FieldByName("IDUNICO")->AsInteger();
  }

  std::vector<int> Column(const std::string& Field) {
    std::vector<int> out;
    const corvane::TBookmark here = T.Bookmark();
    for (T.First(); !T.Eof(); T.Next()) out.push_back(T.FieldByName(Field)->AsInteger());
    if (!here.empty()) T.GotoBookmark(here);
    return out;
  }

  int Id() { return T.FieldByName("IDUNICO")->AsInteger(); }

  corvane::TMemoryDataSet T;
  int LastId = 0;
  std::map<int, int> Posts;  // posts per IDUNICO
};

}  // namespace arv
