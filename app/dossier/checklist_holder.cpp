/*
 * Derives three answers from the building row or the first subject and stores them in a check-list
 * table under keys 2 to 4. The document overload picks the tables and calls the general one, which
 * collects the answers before it opens the list and lets SetChecklistAnswer write each. The table
 * on screen is another cursor, so it is refreshed last, once the rows are posted.
 */
#include "app/dossier/checklist_holder.h"

#include <cstdint>
#include <string>

#include "app/store/dossier_tables.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

void FillChecklistHolder(PraticaDocument& Doc, const QString& Table) {
  corvane::TCorvaneTable own(nullptr);
  FillChecklistHolder(*Doc.CorvaneTableDATI,
                      Doc.CorvaneTableSOGGETTIFORLOOKUP != nullptr ? *Doc.CorvaneTableSOGGETTIFORLOOKUP : own,
                      Doc.CorvaneSessionPRATICA, Doc.cArchivioPath.toStdString(), Table, Doc.CorvaneTableCHECKLIST);
}

void FillChecklistHolder(corvane::TDataSet& Dati, corvane::TCorvaneTable& SubjectsLookup,
                         corvane::TCorvaneSession* Session, const std::string& Folder, const QString& Table,
                         corvane::TDataSet* Shown) {
  const std::string& folder = Folder;
  corvane::TDataSet& dati = Dati;
  const corvane::TField* type = dati.FieldByName("TIPOLOGIA");
  // A null TIPOLOGIA takes the subjects branch, like any building that is not of type 1.
  const bool condominium = !type->IsNull() && type->AsInteger() == 1;

  // Indexed by key minus 2, so key 4 takes answers[2]. Entries left empty, as answers[1] for a
  // condominium or all three when there are no subjects, clear what the row held before.
  std::string answers[3];
  if (condominium) {
    answers[0] = dati.FieldByName("CONDOMINIODENOMINAZIONE")->AsString();
    answers[2] = dati.FieldByName("CONDOMINIOCODFIS")->AsString();
  } else {
    corvane::TCorvaneTable& subjects = SubjectsLookup;
    if (subjects.Active())
      subjects.Refresh();
    else
      OpenDossierTable(subjects, Session, folder, "SOGGETTI", "", false);
    // A lookup that was already open may stand on a later row.
    subjects.First();
    if (!subjects.Eof()) {
      answers[0] = subjects.FieldByName("COGNOME-RAGSOC")->AsString();
      answers[1] = subjects.FieldByName("NOME")->AsString();
      answers[2] = subjects.FieldByName("CODFIS")->AsString();
    }
  }

  {
    corvane::TCorvaneTable list(nullptr);
    OpenDossierTable(list, Session, folder, Table.toStdString(), "CodIndex", false);
    for (int key = 2; key <= 4; ++key) SetChecklistAnswer(list, key, answers[key - 2]);
  }
  if (Shown != nullptr && Shown->Active()) Shown->Refresh();
}

void SetChecklistAnswer(corvane::TCorvaneTable& List, int Key, const std::string& Answer) {
  if (!List.FindKey({corvane::TVariant(int64_t{Key})})) return;
  List.Edit();
  corvane::TField* answer = List.FieldByName("RISPOSTA");
  if (Answer.empty())
    answer->Clear();
  else
    answer->SetAsString(Answer);
  List.Post();
}

}  // namespace arv
