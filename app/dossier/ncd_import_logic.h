// NcdImport: fills a newly created dossier from the companion program's
// data file (the file named after "/NCD" on the command line), a zip of the
// engine tables CONDOMINIO, SOGGETTI and UNITA. The building's general data
// go to DATI, the subjects and units are appended to the dossier's, and the
// units' beneficiary lists are remapped to the new subject ids.
//
// The archive is unpacked into a working folder of its own inside TempPath
// and read there, read-only, in a private session; the folder is removed on
// every path. The dossier's changes run in one transaction of the window's
// session: on any error it is rolled back, the data file is kept for another
// try and the user is told; the file is deleted only after a success.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <map>

namespace arv {

class AppContext;
class IAppServices;
class PraticaDocument;

// The beneficiary list List ("9<40>;4;15<60>") with every entry's subject
// id replaced by NewIds' value and its quota between "<" and ">" kept
// ("2<40>;1;3<60>"). An entry whose id is not a whole number, or is not a
// key of NewIds, is dropped with its quota; empty entries are dropped.
QString RemapBeneficiaries(const QString& List, const std::map<int64_t, int64_t>& NewIds);

class NcdImport {
 public:
  // REQUIRES: the arguments outlive the import; Document's session and its
  // DATI, SOGGETTI and UNITA components are open (InizializzaDocumento ran).
  NcdImport(AppContext& Context, IAppServices& Services, PraticaDocument& Document);

  // The whole import with its busy cursor, the controls of SOGGETTI and
  // UNITA disabled meanwhile, the clean-up and, on failure, the message
  // "Impossibile importare i dati dal file " + cFileNCD + CR LF + the error.
  // True when the dossier was filled and the data file deleted.
  bool CaricaDatiFromNCD(const QString& cFileNCD);

  // Tests inject a failure with it: called with 1, 2, ... after each unit
  // is appended and before it is posted.
  std::function<void(int Unit)> UnitAppended;

 private:
  // Reads the tables of Folder and fills the dossier in one transaction.
  void Import(const QString& Folder);

  AppContext& context_;
  IAppServices& services_;
  PraticaDocument& document_;
};

}  // namespace arv
