// SubjectListLogic: the subject list ("Elenco soggetti", TElencoSoggettiForm)
// without its widgets. It reads the clients that the fee program keeps in
// its own data folder (its table SOGGETTI through the index "ClientiIndex",
// restricted to the records whose first index field is "SI") and copies the
// chosen ones into a dossier's SOGGETTI: every same-named field, the
// registered office as residence for a company, the telephone with the
// mobile number, the e-mail and the legal representatives.
//
// The other program's table is outside input: it is opened read-only and
// its errors pass on as the engine raises them.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "app/store/app_services.h"
#include "engine/dataset/dataset.h"

namespace corvane {
class TCorvaneTable;
}

namespace arv {

inline constexpr const char* kSubjectListCaption = "Elenco soggetti";
inline constexpr const char* kSubjectSearchLabel = " Ricerca veloce (su cognome o ragione sociale):";

class SubjectListLogic {
 public:
  // Subjects: the dossier's SOGGETTI; DataFolder: the fee program's data
  // folder. REQUIRES: the arguments outlive the logic.
  SubjectListLogic(IAppServices& Services, corvane::TDataSet& Subjects, QString DataFolder);
  ~SubjectListLogic();
  SubjectListLogic(const SubjectListLogic&) = delete;
  SubjectListLogic& operator=(const SubjectListLogic&) = delete;

  // Opens the clients (busy cursor); the engine's errors pass on.
  void FormShow();
  corvane::TCorvaneTable& Clients() { return *clients_; }

  // The quick search: the text typed on the grid. Each change locates the
  // first client whose COGNOME-RAGSOC begins with the text, ignoring case
  // (an empty text goes to the first client); true when one was found.
  const QString& SearchText() const { return search_; }
  bool SetSearchText(const QString& Text);
  // A printable character (code 32 or above) is added; others do nothing.
  bool TypeCharacter(QChar Character);
  bool Backspace();

  // OK: appends one subject per chosen client, in the order given (a
  // client chosen twice is appended twice). Answers the subjects appended.
  int CopyClients(const std::vector<corvane::TBookmark>& Chosen);
  // Appends the current client as a subject and posts it.
  void CopyCurrentClient();

 private:
  IAppServices& services_;
  corvane::TDataSet& subjects_;
  QString dataFolder_;
  std::unique_ptr<corvane::TCorvaneTable> clients_;
  QString search_;
};

}  // namespace arv
