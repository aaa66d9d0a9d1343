// InterventionsBuilder: the rules that turn the measures chosen in a
// dossier's DATI (and, for the driven measures of a building with several
// units, in its UNITA rows) into the rows of its INTERVENTI, each with its
// caps computed from the system catalogue INTERVENTI of SystemPath and the
// building. One rule set serves the interventions wizard (Prepare with its
// visual part, then Build with pruning and the edited other-bonus list at
// "Fine") and the silent rebuild that follows the building (Regenerate).
//
// Every Build and Regenerate runs in one transaction of the dossier's
// database: an engine error in any step rolls INTERVENTI and DATI back,
// puts the window's DATI back in the state it had (a pending edit stays
// pending), refreshes the window's INTERVENTI views and passes on
// unchanged. Inside a transaction the caller started, the caller's
// rollback decides instead.
//
// Threads: the user-interface thread of the dossier window.
#pragma once

#include <QString>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/interventions/interventions_caps.h"

namespace corvane {
class TCorvaneTable;
class TDataSet;
}  // namespace corvane

namespace arv {
class PraticaDocument;
}

namespace arv::interventions {

class OtherBonusList;

// The catalogue's key field (its primary index).
inline constexpr const char* kCatalogueKeyField = "CHIAVE";
inline constexpr const char* kCatalogueTable = "INTERVENTI";

// What the wizard's pages show once Prepare ran.
struct PreparedPages {
  bool MultiUnit = false;
  // Multi-unit building, visual part: the text of the "Unità interessate:"
  // editor of TRAINATI{n} at [n - 1]: the short descriptions of the units
  // that take measure n, joined by "; ", when DATI.TRAINATI{n} is set.
  std::array<QString, 12> UnitsOfMeasure;
};

class InterventionsBuilder {
 public:
  // REQUIRES: Doc's session is open, its DATI is open on the dossier's
  // record, cArchivioPath is the working folder; SystemPath holds the
  // catalogue. Doc outlives the builder.
  InterventionsBuilder(PraticaDocument& Doc, std::string SystemPath);
  ~InterventionsBuilder();
  InterventionsBuilder(const InterventionsBuilder&) = delete;
  InterventionsBuilder& operator=(const InterventionsBuilder&) = delete;

  // The data steps of the wizard's preparation: a single-unit building
  // loses its TRAINATICOMUNI choices (DATI posted), a multi-unit building
  // its NUMALTREUISISMABONUS (DATI left in edit when it changed). Visual
  // also fills the units texts of the driven measures.
  PreparedPages Prepare(bool Visual = false);
  // Rewrites INTERVENTI from the choices: clears the Superbonus choices
  // when only other bonuses are chosen, writes or deletes the row of every
  // measure, prunes (Prune: rows of driven measures and other bonuses the
  // building type no longer has, rows of deleted units), letters the
  // groups without gaps and makes the ALTRO rows those of Lists: a list
  // row goes back into the ALTRO row it was loaded from, a row new in the
  // list is appended, and every other ALTRO row goes (all of them without
  // a list, unless DATI.ALTRIBONUS is set: then they all stay; the units'
  // rows of the list only count in a building of several units). True.
  bool Build(bool Prune, OtherBonusList* Lists);
  // Prepare without the visual part and Build without pruning, keeping
  // every ALTRO row as it is, in one transaction. True.
  bool Regenerate();

  // The catalogue row of Key (the wizard's reference and code links); none
  // for a key the catalogue lacks. Valid while the builder lives.
  const CatalogueEntry* FindCatalogueEntry(const std::string& Key);

 private:
  struct Tables;
  void RunInTransaction(const std::function<void()>& Steps);
  void PrepareSteps(PreparedPages* Pages);
  void BuildSteps(bool Prune, OtherBonusList* Lists, bool KeepOtherBonuses);
  void OpenTables();
  void LoadCatalogue();
  void ClearDrivenChoices();
  // The sizes a measure's NUMCAMPO may name, of its source record.
  struct Sizes {
    double Kw = 0, Storage = 0, Points = 0;
  };
  // Chosen: the choice of DATI and, for a unit's measure, of the unit.
  void WriteInterventionRow(const InterventionChoice& Choice, bool Heated, bool Chosen, int64_t Unit,
                            const Sizes& Source);
  void PruneInterventionRows();
  void NumberInterventionGroups();
  void WriteOtherBonuses(OtherBonusList* Lists);

  PraticaDocument& doc_;
  std::string systemPath_;
  std::unique_ptr<Tables> tables_;
  std::map<std::string, CatalogueEntry> catalogue_;
  bool catalogueLoaded_ = false;
  bool multiUnit_ = false;
  int unitCount_ = 0;
  // DATI's values the rows read, taken once per build.
  int otherUnits_ = 0;
  bool reducedLimit_ = false, seismicZone_ = false;
};

// The rebuild of the dossier window's interventions that its tables ask
// for (IDossierServices::RegenerateInterventions): an InterventionsBuilder
// over Doc and SystemPath, Regenerate.
void RegenerateInterventions(PraticaDocument& Doc, const std::string& SystemPath);

}  // namespace arv::interventions
