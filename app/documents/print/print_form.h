// TStampaForm: the print form's window, thin over PrintFormLogic: two tabs
// ("Opzioni di stampa" and "Immagine del frontespizio"), the editors bound
// to the kind's GESTIONESTAMPE row and to the form's DATI, and the buttons
// "Stampa" and "Annulla". ShowPrintForm shows it modally for one request;
// PrintFormDocumentServices gives the dossier windows the print form
// through IDocumentServices.
//
// Threads: the user-interface thread.
#pragma once

#include <QDialog>
#include <QString>
#include <memory>

#include "app/documents/print/print_form_logic.h"
#include "app/store/document_services.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFontComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace arv {

class AppContext;
class FieldBinder;

class TStampaForm : public QDialog {
  Q_OBJECT
 public:
  // Runs the logic's FormShow; engine errors pass on. With a Context the
  // shared editing procedures are hooked on every control. REQUIRES: Logic
  // and Context outlive the form; Documents (may be null) shows the picture.
  TStampaForm(PrintFormLogic& Logic, IAppServices& Services, IDocumentServices* Documents, QWidget* Parent = nullptr,
              AppContext* Context = nullptr);
  ~TStampaForm() override;

  PrintFormLogic& Logic() { return logic_; }
  QTabWidget* PageControl() const { return tabs_; }
  QPushButton* StampaButton() const { return stampa_; }
  QComboBox* OutputKindCombo() const { return tipoStampa_; }
  QLabel* SalDateLabel() const { return salDateLabel_; }

  // "Stampa": the logic's Print; the form closes when it succeeded, else
  // stays open with the button disabled.
  void cxButtonSTAMPAClick();

 protected:
  void done(int Result) override;

 private:
  void BuildOptionsTab();
  void BuildPictureTab();
  void ShowPicture();

  PrintFormLogic& logic_;
  IAppServices& services_;
  IDocumentServices* documents_;
  std::unique_ptr<FieldBinder> rowBinder_, datiBinder_;
  QTabWidget* tabs_ = nullptr;
  QComboBox* tipoStampa_ = nullptr;
  QFontComboBox* font_ = nullptr;
  QLabel* salDateLabel_ = nullptr;
  QLabel* picture_ = nullptr;
  QPushButton* stampa_ = nullptr;
  bool closed_ = false;
};

// Shows the print form of nIDStampa over Window's dossier modally; the path
// of the file written, empty when nothing was.
QString ShowPrintForm(AppContext& Context, IAppServices& Services, PraticaDocument& Window, int nIDStampa,
                      IDocumentServices* Documents = nullptr, QWidget* Parent = nullptr);

// Runs the Sismabonus form routine of Type (1 to 4) on a print form that is
// not shown; the path it wrote, empty for another type, a type without a
// routine or a failure (shown).
QString PrintSismabonusForm(AppContext& Context, IAppServices& Services, PraticaDocument& Window, int Type);

// The document services with the real print form; the other services stay
// those of the stand-in. REQUIRES: Context and Services outlive it.
class PrintFormDocumentServices : public DocumentServicesStandIn {
 public:
  PrintFormDocumentServices(AppContext& Context, IAppServices& Services, QWidget* Parent = nullptr)
      : DocumentServicesStandIn(Services), context_(Context), services_(Services), parent_(Parent) {}
  QString ShowPrintForm(PraticaDocument& Window, int nIDStampa) override;
  void ShowPrintForm(PraticaDocument& Window, SalEmission Kind) override;
  QString PrintSismabonusForm(PraticaDocument& Window, int Type) override;

 private:
  AppContext& context_;
  IAppServices& services_;
  QWidget* parent_;
};

}  // namespace arv
