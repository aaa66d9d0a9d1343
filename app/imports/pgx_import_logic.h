// PgxImportLogic: the import of an energy certificate (a zip holding the
// engine tables VARIABILISUPERBONUS, named values, and RISPARMIOSUPERBONUS,
// savings per intervention) into the energy data of a dossier: the
// building's values and savings into DATI, the units' into UNITA by their
// subaltern, according to the building type.
//
// The tables are read where the archive was unpacked, under TempPath; the
// folder goes with the object, on every path. Every value is converted and
// checked before anything is written: a value that does not convert raises
// EConvertError naming the variable and the field, and DATI and UNITA stay
// as they were. A unit's values are those whose SUB equals the unit's.
//
// Threads: the user-interface thread (the dossier window's tables).
#pragma once

#include <QString>
#include <vector>

namespace arv {

class AppContext;
class IAppServices;
class IDossierWindow;
class PraticaDocument;

inline constexpr const char* kPgxCaption = "Importazione dati energetici da Pelagon Certificazione Energetica";
inline constexpr const char* kPgxProductKey = "PelagonCertificazione";

// A variable name of the certificate and the field it goes to.
struct PgxVariable {
  const char* Name;
  const char* Field;
};
// The building's values (into DATI) and the private parts' values (into
// DATI of a single-unit building, or into each unit without "TRAINATI").
const std::vector<PgxVariable>& PgxBuildingVariables();
const std::vector<PgxVariable>& PgxPrivateVariables();

// Where a saving of type Type (TIPOINTERVENTO) and element Element
// (TIPOELEMENTO) goes: a field of DATI, or with OnUnit of the unit with the
// saving's SUB; Field empty for none. HasSub: the saving carries a SUB.
struct PgxSavingTarget {
  QString Field;
  bool OnUnit = false;
  bool operator==(const PgxSavingTarget&) const = default;
};
PgxSavingTarget PgxSavingTargetOf(const QString& Type, int Element, bool MultiUnit, bool HasSub);

class PgxImportLogic {
 public:
  // REQUIRES: Doc's tables are open and posted; the arguments outlive the
  // logic.
  PgxImportLogic(AppContext& Context, IAppServices& Services, PraticaDocument& Doc);
  ~PgxImportLogic();
  PgxImportLogic(const PgxImportLogic&) = delete;
  PgxImportLogic& operator=(const PgxImportLogic&) = delete;

  // The open dialog (in the certificate program's data folder, or with the
  // last certificate chosen), the unpack and the reading of both tables.
  // False when nothing is to be done: a cancelled dialog or a missing file
  // silently, a certificate without verified data with its message.
  bool Load();
  bool LoadFile(const QString& FileName);
  // Converts every value, then writes them and the chosen path.
  void Apply();

  const QString& Folder() const { return folder_; }

 private:
  struct Value {
    QString Name, Text, Sub;
  };
  struct Saving {
    QString Type, Sub;
    int Element = 0;
    double Amount = 0;
  };

  AppContext& context_;
  IAppServices& services_;
  PraticaDocument& doc_;
  QString folder_, file_;
  std::vector<Value> values_;
  std::vector<Saving> savings_;
};

// Loads a certificate into Window's dossier and, when that succeeds,
// applies it; the unpacked archive goes afterwards. Errors pass on.
void ImportPGXDocument(AppContext& Context, IAppServices& Services, IDossierWindow& Window);

}  // namespace arv
