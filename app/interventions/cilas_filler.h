// CilasFiller: the CILAS answers filled from the dossier's data. The full
// fill (FillTables) recreates the dossier's answer tables CILASMODELLO and
// CILASSOGGETTI from the models of SystemPath/CILAS and writes every answer
// it derives from DATI, SOGGETTI, UNITA, INTERVENTI and ORGANIGRAMMA; the
// context-menu commands (MenuItemPROGARCHClick) copy one subject or one
// member of the organisation chart into the answers on show.
//
// The dossier's tables are read through private table components of the
// dossier's session; the answer tables are written through the table
// component given (the dossier window's CorvaneTableCILAS), which every
// full fill leaves closed.
//
// Threads: the thread of the dossier's session. Engine errors reach the
// caller; a full fill opens both models before it replaces anything.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

#include "app/interventions/cilas_blocks.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

class IAppServices;

// What a fill reads: the dossier's session and working folder, the system
// folder of the models, DATI on its record, and the dossier's components
// whose pending edits are posted first.
struct CilasDossier {
  corvane::TCorvaneSession* Session = nullptr;
  std::string Folder;
  std::string SystemPath;
  corvane::TDataSet* Dati = nullptr;
  std::vector<corvane::TDataSet*> Pending;
};

// The single-choice list picker: the chosen index of Lines, -1 for none.
using CilasListPicker = std::function<int(const QStringList& Lines, const QString& Title)>;

class CilasFiller {
 public:
  // REQUIRES: Dossier.Dati stays open while the filler is used.
  explicit CilasFiller(CilasDossier Dossier);

  // Without Force and with CILASMODELLO in the working folder: nothing,
  // false. Otherwise both answer tables are rebuilt from their models and
  // filled; true. Cilas is closed at the end on every path.
  bool FillTables(corvane::TCorvaneTable& Cilas, bool Force);

  // The context-menu command of menu item Sender (MenuItemPRELEVATITOLARE,
  // MenuItemAMMINISTRATORE, MenuItemPROGARCH, MenuItemDIRARCH,
  // MenuItemPROGSTRU, MenuItemDIRSTRU, MenuItemALTRITECNICI,
  // MenuItemIMPRESA) for the tab Tab on show (0 the main form): its
  // answers go to Answers; a missing subject or member is told through
  // Services; several are offered through Pick. The holder and the
  // administrator go only to the main form, the professionals and
  // companies only to an annex copy.
  void MenuItemPROGARCHClick(const QString& Sender, int Tab, ICilasAnswers& Answers, IAppServices& Services,
                             const CilasListPicker& Pick);

 private:
  CilasDossier dossier_;
};

// Whether the working folder Folder holds the table CILASMODELLO (its
// file found whatever the case of its name).
bool CilasAnswersExist(const std::string& Folder);

// The subject keys of a unit's beneficiaries text ("5<50>;x;9": 5 and 9):
// each ";" entry up to "<", kept when it is a whole number.
std::vector<int64_t> CilasBeneficiaryKeys(const QString& Beneficiaries);

}  // namespace arv
