/*
 * Supplies the fallback behaviour of the dossier importers and holds the one maker that builds
 * them. An implementation overrides the methods it supports; each one it leaves alone throws
 * EImporterMissing, so a command that skipped the Has() check gets an error instead of a silent
 * no-op. SetDossierImportersMaker stores the maker and MakeDossierImporters calls it on each
 * request, so a change of maker affects only importers made afterwards.
 */
#include "app/ui/dossier_importers.h"

#include <string>
#include <utility>

namespace arv {

namespace {

// No default label, so a compiler that checks switches over enumerations can report a new importer
// left out here. The final return covers a value cast from outside the enumeration.
const char* ImporterName(DossierImporter Which) {
  switch (Which) {
    case DossierImporter::CadastralSurvey: return "ImportCadastralSurvey";
    case DossierImporter::VudaFile: return "ImportVudaFile";
    case DossierImporter::OtherDossier: return "ImportFromOtherDossier";
    case DossierImporter::KQ1Document: return "ImportKQ1Document";
    case DossierImporter::KQ3Document: return "ImportKQ3Document";
    case DossierImporter::QTEDocument: return "ImportQTEDocument";
    case DossierImporter::PGXDocument: return "ImportPGXDocument";
    case DossierImporter::PF5Document: return "ImportPF5Document";
    case DossierImporter::TextWizard: return "ImportTextWizard";
    case DossierImporter::SubjectList: return "ShowSubjectList";
  }
  return "?";
}

// The static is built on first use, so a maker set during another file's static initialisation
// still finds it constructed. It starts out empty.
DossierImportersMaker& Maker() {
  static DossierImportersMaker maker;
  return maker;
}

}  // namespace

EImporterMissing::EImporterMissing(DossierImporter Which)
    : std::logic_error(std::string("Importazione non disponibile: ") + ImporterName(Which)), which_(Which) {}

bool IDossierImporters::ImportCadastralSurvey(const QString&, corvane::TDataSet*, corvane::TDataSet*, bool, int, bool) {
  throw EImporterMissing(DossierImporter::CadastralSurvey);
}
void IDossierImporters::ImportVudaFile(corvane::TDataSet&, corvane::TDataSet&, const QString&, int) {
  throw EImporterMissing(DossierImporter::VudaFile);
}
bool IDossierImporters::ImportFromOtherDossier(IDossierWindow&, const QString&) {
  throw EImporterMissing(DossierImporter::OtherDossier);
}
bool IDossierImporters::ImportKQ1Document(IDossierWindow&, const QString&, const QString&) {
  throw EImporterMissing(DossierImporter::KQ1Document);
}
bool IDossierImporters::ImportKQ3Document(IDossierWindow&, const QString&) {
  throw EImporterMissing(DossierImporter::KQ3Document);
}
bool IDossierImporters::ImportQTEDocument(IDossierWindow&, const QString&) {
  throw EImporterMissing(DossierImporter::QTEDocument);
}
void IDossierImporters::ImportPGXDocument(IDossierWindow&) { throw EImporterMissing(DossierImporter::PGXDocument); }
void IDossierImporters::ImportPF5Document(IDossierWindow&, int) { throw EImporterMissing(DossierImporter::PF5Document); }
void IDossierImporters::ImportTextWizard(const QString&, corvane::TDataSet&, const QString&) {
  throw EImporterMissing(DossierImporter::TextWizard);
}
void IDossierImporters::ShowSubjectList(corvane::TDataSet&, const QString&) {
  throw EImporterMissing(DossierImporter::SubjectList);
}

void SetDossierImportersMaker(DossierImportersMaker Maker_) { Maker() = std::move(Maker_); }

bool DossierImportersMakerSet() { return static_cast<bool>(Maker()); }

std::unique_ptr<IDossierImporters> MakeDossierImporters(AppContext& Context, IAppServices& Services, QWidget* Parent) {
  // Calling an empty std::function would throw std::bad_function_call, so the absence of a maker
  // is answered with null instead.
  if (!Maker()) return nullptr;
  return Maker()(Context, Services, Parent);
}

}  // namespace arv
