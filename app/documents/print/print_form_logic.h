// PrintFormLogic: the state and rules of the print form (TStampaForm) for
// one request: the document kind nIDStampa and its GESTIONESTAMPE row, the
// form's own copy of the dossier's DATI, the letterhead INTESTAZIONE of the
// system folder, what the form shows for the kind (PrintLayout), and the
// dispatcher BuildDocument that composes the kind into the hidden control
// Toc1 and writes it as PDF, RTF or XLSX into the working folder. It also
// serves the report routines: the frontispiece and the sum of the other
// expenses of a stage.
//
// Dialogs, the shell, the clock and the busy cursor go through the
// IAppServices. Threads: the user-interface thread; the form is modal, so
// the dossier does not change while a document is built.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>

#include "app/documents/ter_control.h"
#include "app/store/app_services.h"

namespace corvane {
class TComponent;
class TCorvaneTable;
class TDataSource;
class TField;
}  // namespace corvane

namespace arv {

class PraticaDocument;

// Captions of the output-kind combo, by item index (stored TIPOSTAMPA - 1).
inline constexpr const char* kOutputKindCaptions[] = {"Stampa in formato PDF", "Stampa in formato WORD",
                                                      "Stampa in formato EXCEL"};
inline constexpr const char* kRtfWriteError = "Errore nella generazione del file RTF";
inline constexpr const char* kXlsxWriteError = "Errore nella generazione del file XLSX";

// What the form shows for a kind.
struct PrintLayout {
  QString Caption = QStringLiteral("Stampa ");
  QString OptionsTabCaption = QStringLiteral("Opzioni di stampa");
  QString TitleGroupCaption = QStringLiteral("Titolo della stampa");
  QString PrintButtonCaption = QStringLiteral("Stampa");
  QString FrontispieceCaption = QStringLiteral("Stampa frontespizio");
  bool PictureTab = true;
  bool TitleGroup = true, LetterheadGroup = true;
  bool OptionsGroupFramed = true;
  bool OutputKindItem = true, FontItem = true;
  bool FrontispieceItem = true, FrontispieceEnabled = true;
  bool AttachmentGroup = false;
  bool PlaceDateGroup = false;
  bool SalDateItem = false;
  QString SalDateField, SalDateCaption;  // DATI's field of the S.A.L. date
  QStringList OutputKinds;               // the combo's captions in order
  QString Place;                         // "Luogo di stampa:"
  QDateTime PrintDate;                   // "Data di stampa:"; invalid: empty
};

// The text of a GESTIONESTAMPE field for the frontispiece: BCD numbers in
// the number form with the field's decimals, empty when 0; strings, memos
// and dates as text; integers as digits, empty when 0; booleans "SI" or
// "NO"; any other type empty.
QString FrontispieceFieldText(const corvane::TField& Field);

// The title as a part of a file name: / \ : * ? " < > | and control
// characters become "_" and leading dots go.
QString SafeFileTitle(const QString& Title);

// The entry Name of Folder, found without regard to case; Folder/Name
// when there is none.
QString EntryNoCase(const QString& Folder, const QString& Name);

class PrintFormLogic {
 public:
  // REQUIRES: Services and Window outlive the logic; Window's session is
  // open and cArchivioPath is its working folder.
  PrintFormLogic(IAppServices& Services, PraticaDocument& Window, const QString& SystemPath,
                 const QString& TempPath, int nIDStampa);
  ~PrintFormLogic();
  PrintFormLogic(const PrintFormLogic&) = delete;
  PrintFormLogic& operator=(const PrintFormLogic&) = delete;

  PraticaDocument& fPraticaForm;
  const int nIDStampa;
  const int nIDStampaFake;
  QString cTitoloStampa;
  QString cPathFileOutput;
  TerControl Toc1;

  // Posts the dossier window's DATI, opens the form's tables, finds the
  // kind's row (the tables stay on it), fills an empty letterhead from
  // INTESTAZIONE and, for an emission, sets an empty S.A.L. date to today
  // and posts it. Engine errors pass on.
  const PrintLayout& FormShow();
  const PrintLayout& Layout() const { return layout_; }
  // The place and date of printing as the form's editors hold them.
  void SetPlace(const QString& Place) { layout_.Place = Place; }
  void SetPrintDate(const QDateTime& Date) { layout_.PrintDate = Date; }
  const QString& SystemPath() const { return systemPath_; }
  const QString& TempPath() const { return tempPath_; }
  bool RowFound() const { return rowFound_; }

  corvane::TCorvaneTable& CorvaneTableGESTIONESTAMPE() { return *gestioneStampe_; }
  corvane::TCorvaneTable& CorvaneTableDATI() { return *dati_; }
  corvane::TCorvaneTable& CorvaneTableINTESTAZIONE() { return *intestazione_; }
  corvane::TDataSource& DataSourceGESTIONESTAMPE() { return *sourceGestioneStampe_; }
  corvane::TDataSource& DataSourceDATI() { return *sourceDati_; }

  // The output-kind combo's item index: stored TIPOSTAMPA - 1 when that item
  // is offered, else -1; and its change.
  int OutputKindIndex() const;
  void SetOutputKindIndex(int Index);

  // "Stampa": posts the form's tables, refreshes the dossier window's DATI
  // and runs the attachments routine (kind 9) or BuildDocument. True when
  // the form may close; a failure is shown and the form stays open.
  bool Print();
  // Closing the form: refreshes the dossier window's DATI.
  void FormClose();

  // The dispatcher; answers cPathFileOutput. A failure to read the
  // frontispiece or an engine error passes on, with nothing written; a file
  // that cannot be written is shown and leaves cPathFileOutput empty.
  QString BuildDocument();
  // Replaces Toc1's document by the filled frontispiece; with SectionBreak
  // the caret then stands at the top of a new section in FONTNAME.
  // Raises std::runtime_error naming the file when it cannot be read.
  void InsertFrontispiece(bool SectionBreak, bool WithPicture);
  // Converts Toc1's document into the PDF file Path with the document
  // information of the settings and cTitoloStampa; false when it could not
  // be written.
  bool WriteToc1Pdf(const QString& Path);
  IAppServices& Services() const { return services_; }
  // The sums of Prefix + "SPESEIMPONIBILE" and Prefix + "SPESEIVA" over the
  // dossier's SPESEPERINTERVENTO rows whose CAMPO begins with "ALTRO".
  void SumOtherExpenses(const QString& Prefix, double& Taxable, double& Vat);

  // The frontispiece picture (DATI.IMMAGINEFSPZ of the form's DATI).
  void AddPicture();
  void DeletePicture();
  bool HasPicture() const;
  QByteArray PictureBytes() const;

 private:
  void AdaptLayout();
  void FillLetterhead();
  void PresetSalDate();
  QString FrontispiecePath() const;
  // Writes the composed document; the path written, or empty.
  QString WriteOutput(int ItemIndex, bool OpenAfter);
  // Placeholder replaced by the picture of Field fitted into Box pixels
  // (the logo's square, else 600 x 450), or removed when there is none.
  void PlacePicture(const QString& Placeholder, corvane::TField* Field, const QString& FileName, int Box);

  IAppServices& services_;
  QString systemPath_, tempPath_;
  std::unique_ptr<corvane::TComponent> owner_;
  corvane::TCorvaneTable *gestioneStampe_, *dati_, *intestazione_;
  corvane::TDataSource *sourceGestioneStampe_, *sourceDati_;
  PrintLayout layout_;
  bool rowFound_ = false;
};

}  // namespace arv
