// IDocumentServices: what the dossier store and windows use of the document
// subsystem: the base-text editor, the fee summary print, the picture
// viewer and the emission of a S.A.L. (the print form in its emission
// kinds). DocumentServicesStandIn is the plain implementation the program
// starts with: it records every call, and for an emission leaves what the
// callers rely on (the stage's PDF in the working folder and the emission
// date in DATI). The document subsystem replaces it.
//
// Threads: the user-interface thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace arv {

class IAppServices;
class PraticaDocument;

// The S.A.L. stages a print form emits, by their stage numbers.
enum class SalEmission { Sal1 = 1, Sal2 = 2, SalFinale = 3 };

// The file an emission writes into the working folder: "_SAL1.PDF",
// "_SAL2.PDF" or "_SALFINALE.PDF"; and the DATI field of its date.
QString SalEmissionFileName(SalEmission Kind);
const char* SalEmissionDateField(SalEmission Kind);

class IDocumentServices {
 public:
  virtual ~IDocumentServices() = default;
  // Opens the base-text editor on FileName (an ".RTF" base text).
  virtual void EditBaseText(const QString& FileName) = 0;
  // Builds and shows the PDF summary of the fee calculation from COMPENSI
  // and COMPENSIRIGHE of Window's dossier (null: of the system folder);
  // FileName receives the produced file's path.
  virtual void PrintFeesReport(PraticaDocument* Window, bool Ecobonus, bool Sismabonus, QString& FileName,
                               int Units) = 0;
  // Shows Picture (the encoded picture bytes) in the picture viewer.
  virtual void ShowPicture(const QByteArray& Picture) = 0;
  // The emission of stage Kind: writes SalEmissionFileName(Kind) into the
  // working folder and today's date into DATI's SalEmissionDateField(Kind).
  // REQUIRES: Window's DATI is open on the dossier's record.
  virtual void ShowPrintForm(PraticaDocument& Window, SalEmission Kind) = 0;
  // The print form of document kind nIDStampa over Window's dossier, shown
  // modally; the path of the file it wrote, empty when none. The plain
  // implementation: kinds 25 to 27 are the emissions above, other kinds
  // write nothing.
  virtual QString ShowPrintForm(PraticaDocument& Window, int nIDStampa);
  // Fills Sismabonus form Type (1 to 4) without showing the print form; the
  // path written, empty when none (the plain implementation: none).
  virtual QString PrintSismabonusForm(PraticaDocument& Window, int Type);
  // Composes the base text BaseText (a full path) into a document of
  // Window's dossier; the plain implementation does nothing.
  virtual void ComposeBaseText(PraticaDocument& Window, const QString& BaseText);
};

class DocumentServicesStandIn : public IDocumentServices {
 public:
  // REQUIRES: Services (the clock of the emission date) outlives this.
  explicit DocumentServicesStandIn(IAppServices& Services) : services_(Services) {}

  // Records the file.
  void EditBaseText(const QString& FileName) override;
  // Records the call; produces no file, so FileName becomes empty.
  void PrintFeesReport(PraticaDocument* Window, bool Ecobonus, bool Sismabonus, QString& FileName,
                       int Units) override;
  // Records the picture.
  void ShowPicture(const QByteArray& Picture) override;
  // Records the call, writes a one-page blank PDF under the stage's name
  // (replacing one there) and posts the date into DATI. Engine and file
  // errors reach the caller; a failed write leaves DATI unchanged.
  void ShowPrintForm(PraticaDocument& Window, SalEmission Kind) override;
  using IDocumentServices::ShowPrintForm;

  struct FeesReportCall {
    PraticaDocument* Window;
    bool Ecobonus, Sismabonus;
    int Units;
  };
  std::vector<QString> EditedBaseTexts;
  std::vector<FeesReportCall> FeesReports;
  std::vector<QByteArray> ShownPictures;
  std::vector<SalEmission> Emissions;

 private:
  IAppServices& services_;
};

}  // namespace arv
