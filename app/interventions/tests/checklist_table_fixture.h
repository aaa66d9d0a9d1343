// A check-list table in memory, with the layout of the dossier's check
// lists, and its rows for the check-list page tests.
#pragma once

#include "engine/dataset/tests/memory_dataset.h"

namespace arv {

struct ChecklistRow {
  int Id, Padre, Tipo;
  const char* Etichetta;
  const char* TipoCampo = "";
  const char* Risposta = nullptr;  // nullptr: Null
  int IdFormula = 0;
  const char* Formula = "";
};

inline void OpenChecklistTable(corvane::TMemoryDataSet& T) {
  for (const char* f : {"IDUNICO", "PADRE", "ORDINE", "TIPO", "IDFORMULA"}) T.AddColumn(f, corvane::ftInteger);
  for (const char* f : {"ETICHETTA", "TIPOCAMPO", "DOMANDACHECK1", "DOMANDACHECK2", "RISPOSTACHECK"})
    T.AddColumn(f, corvane::ftString, 60);
  T.AddColumn("RISPOSTA", corvane::ftMemo);
  T.AddColumn("FORMULA", corvane::ftMemo);
  T.Open();
}

// Appends R with ORDINE = IDUNICO and the boxes "SI" and "NO".
inline void AddChecklistRow(corvane::TMemoryDataSet& T, const ChecklistRow& R) {
  T.Append();
  T.FieldByName("IDUNICO")->SetAsInteger(R.Id);
  T.FieldByName("PADRE")->SetAsInteger(R.Padre);
  T.FieldByName("ORDINE")->SetAsInteger(R.Id);
  T.FieldByName("TIPO")->SetAsInteger(R.Tipo);
  T.FieldByName("ETICHETTA")->SetAsString(R.Etichetta);
  T.FieldByName("TIPOCAMPO")->SetAsString(R.TipoCampo);
  T.FieldByName("IDFORMULA")->SetAsInteger(R.IdFormula);
  T.FieldByName("FORMULA")->SetAsString(R.Formula);
  T.FieldByName("DOMANDACHECK1")->SetAsString("SI");
  T.FieldByName("DOMANDACHECK2")->SetAsString("NO");
  if (R.Risposta != nullptr) T.FieldByName(R.Tipo == 3 ? "RISPOSTACHECK" : "RISPOSTA")->SetAsString(R.Risposta);
  T.Post();
}

}  // namespace arv
