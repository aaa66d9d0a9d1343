// IDossierImporters: the importers that the dossier window's import commands
// call, which live in a layer beside the window's (app/imports). Each method
// takes the arguments and gives the result its importer is defined with; an
// importer reports its own errors (a message, or an exception the command
// shows). Has() tells which importers exist: the command of a missing one
// stays disabled, and calling a missing one raises EImporterMissing.
//
// MakeDossierImporters: the program sets the maker once at start-up; each
// dossier window makes its own importers. Until a maker is set there are
// none and every import command that needs one is disabled.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

class QWidget;

namespace corvane {
class TDataSet;
}

namespace arv {

// The source of ImportTextWizard that reads the clipboard's text.
inline constexpr const char* kClipboardSource = "#CLIPBOARD";

class AppContext;
class IAppServices;
class IDossierWindow;

enum class DossierImporter {
  CadastralSurvey,  // ImportCadastralSurvey
  VudaFile,         // ImportVudaFile
  OtherDossier,     // ImportFromOtherDossier
  KQ1Document,      // ImportKQ1Document (also for KQ6 documents)
  KQ3Document,      // ImportKQ3Document
  QTEDocument,      // ImportQTEDocument
  PGXDocument,      // ImportPGXDocument
  PF5Document,      // ImportPF5Document
  TextWizard,       // ImportTextWizard
  SubjectList,      // ShowSubjectList
};

// Raised when an importer that Has() denies is called.
class EImporterMissing : public std::logic_error {
 public:
  explicit EImporterMissing(DossierImporter Which);
  DossierImporter Which() const { return which_; }

 private:
  DossierImporter which_;
};

class IDossierImporters {
 public:
  virtual ~IDossierImporters() = default;

  // Whether the importer exists; the defaults of the methods below raise
  // EImporterMissing.
  virtual bool Has(DossierImporter Which) const = 0;

  // A survey file into the units and subjects tables (either may be null);
  // true when the reader found something, whatever the user chose then.
  virtual bool ImportCadastralSurvey(const QString& FileName, corvane::TDataSet* Units, corvane::TDataSet* Subjects,
                                     bool lXLS, int nTipologia, bool lSilent);
  virtual void ImportVudaFile(corvane::TDataSet& Subjects, corvane::TDataSet& Units, const QString& FileName,
                              int nTipologia);
  // The dossier importers answer whether they imported (lResult).
  virtual bool ImportFromOtherDossier(IDossierWindow& Window, const QString& FileName);
  virtual bool ImportKQ1Document(IDossierWindow& Window, const QString& FileName, const QString& Caption);
  virtual bool ImportKQ3Document(IDossierWindow& Window, const QString& FileName);
  virtual bool ImportQTEDocument(IDossierWindow& Window, const QString& FileName);
  virtual void ImportPGXDocument(IDossierWindow& Window);
  // nTipo: the stage, 1 PREVENTIVO to 4 SALFINALE.
  virtual void ImportPF5Document(IDossierWindow& Window, int nTipo);
  // Source: a text file's path, or "#CLIPBOARD" for the clipboard's text.
  // DestinationTable: "UNITA" or "SOGGETTI", the name of Destination.
  virtual void ImportTextWizard(const QString& Source, corvane::TDataSet& Destination,
                                const QString& DestinationTable);
  // The subject list of another program's data folder DataFolder; the
  // chosen subjects are appended to Subjects.
  virtual void ShowSubjectList(corvane::TDataSet& Subjects, const QString& DataFolder);
};

// Parent: the window the importers' dialogs belong to.
using DossierImportersMaker =
    std::function<std::unique_ptr<IDossierImporters>(AppContext& Context, IAppServices& Services, QWidget* Parent)>;

// An empty maker leaves the windows without importers again.
void SetDossierImportersMaker(DossierImportersMaker Maker);
bool DossierImportersMakerSet();
// Nullptr when no maker is set. REQUIRES: Context and Services outlive
// what is made.
std::unique_ptr<IDossierImporters> MakeDossierImporters(AppContext& Context, IAppServices& Services, QWidget* Parent);

}  // namespace arv
