// ProgramDossierImporters: the importers of this layer as a dossier window
// reaches them (IDossierImporters): the cadastral survey import, the text and
// clipboard import wizard, the fee program's subject list, the succession
// documents (".VUDA", ".VUDAX"), and the imports from sibling documents
// (KQ1, KQ6, KQ3), another dossier (KQ7), condominium tables (QT3), bills
// of quantities (PF5) and energy certificates (PGX).
//
// MakeProgramDossierImporters is the maker the program installs
// (SetDossierImportersMaker).
//
// Threads: the user-interface thread.
#pragma once

#include <memory>

#include "app/ui/dossier_importers.h"

namespace arv {

class ProgramDossierImporters : public IDossierImporters {
 public:
  // Parent: the window the wizard belongs to. REQUIRES: the arguments
  // outlive the importers.
  ProgramDossierImporters(AppContext& Context, IAppServices& Services, QWidget* Parent)
      : context_(Context), services_(Services), parent_(Parent) {}

  bool Has(DossierImporter Which) const override {
    return Which == DossierImporter::CadastralSurvey || Which == DossierImporter::TextWizard ||
           Which == DossierImporter::SubjectList || Which == DossierImporter::OtherDossier ||
           Which == DossierImporter::KQ1Document || Which == DossierImporter::KQ3Document ||
           Which == DossierImporter::QTEDocument || Which == DossierImporter::PF5Document ||
           Which == DossierImporter::PGXDocument || Which == DossierImporter::VudaFile;
  }
  // Reads the survey and shows TImportaVisureForm modally over it.
  bool ImportCadastralSurvey(const QString& FileName, corvane::TDataSet* Units, corvane::TDataSet* Subjects, bool lXLS,
                             int nTipologia, bool lSilent) override;
  // Reads the succession document and shows TImportaVudaForm modally over it.
  void ImportVudaFile(corvane::TDataSet& Subjects, corvane::TDataSet& Units, const QString& FileName,
                      int nTipologia) override;
  // Shows TImportaTXTForm modally over Source.
  void ImportTextWizard(const QString& Source, corvane::TDataSet& Destination,
                        const QString& DestinationTable) override;
  // The dialogs of the sibling documents and of another dossier, modally.
  bool ImportFromOtherDossier(IDossierWindow& Window, const QString& FileName) override;
  bool ImportKQ1Document(IDossierWindow& Window, const QString& FileName, const QString& Caption) override;
  bool ImportKQ3Document(IDossierWindow& Window, const QString& FileName) override;
  bool ImportQTEDocument(IDossierWindow& Window, const QString& FileName) override;
  // Shows TImportPF5FORM modally over the chosen bill.
  void ImportPF5Document(IDossierWindow& Window, int nTipo) override;
  // Reads the chosen energy certificate into the dossier.
  void ImportPGXDocument(IDossierWindow& Window) override;
  // Shows TElencoSoggettiForm modally over DataFolder's clients.
  void ShowSubjectList(corvane::TDataSet& Subjects, const QString& DataFolder) override;

 private:
  AppContext& context_;
  IAppServices& services_;
  QWidget* parent_;
};

std::unique_ptr<IDossierImporters> MakeProgramDossierImporters(AppContext& Context, IAppServices& Services,
                                                               QWidget* Parent);

}  // namespace arv
