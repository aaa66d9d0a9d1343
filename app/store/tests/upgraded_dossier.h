// A new dossier that InizializzaDocumento finds nothing to upgrade in: a
// copy of one made by CreateDossierDatabase and upgraded once per run.
#pragma once

#include <filesystem>
#include <string>

#include "app/store/dossier_creation.h"
#include "app/store/schema_upgrade.h"
#include "engine/dataset/corvane_session.h"
#include "engine/storage/tests/test_folder.h"

namespace arv {

// Copies the upgraded dossier into Folder (which must not exist), made from
// System's seed with Temp as private folder on first use.
inline void CopyUpgradedDossier(const std::string& Folder, const std::string& System, const std::string& Temp) {
  namespace fs = std::filesystem;
  static corvane::TTestFolder made;
  if (fs::is_empty(made.Path())) {
    CreateDossierDatabase(made.Path(), System, Temp);
    corvane::TCorvaneSession session(nullptr);
    session.SetSessionName("Session_Template");
    session.SetPrivateDir(Temp);
    session.Open();
    UpgradeDossierTables(made.Path(), &session, System);
  }
  fs::copy(made.Path(), Folder, fs::copy_options::recursive);
}

}  // namespace arv
