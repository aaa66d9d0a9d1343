// FieldButtonsLogic: what the buttons inside the dossier window's fields and
// the units grid's double click do. Each opens its editor through Dialogs,
// which the window fills with the real dialogs and tests with scripted
// answers, and stores the answer in the record of the field's table:
//   LongText            a long text (title = the control's hint); a changed
//                       text is stored and posted, an unchanged one leaves
//                       the record as it was
//   Graffati            UNITA.GRAFFATI and its sentence GRAFFATITESTO
//   PolicyUses          PROFESSIONISTA.ASSICURAZIONESB* (text, amount, used)
//   Supplier            DOCCONTABILE.FORNITORE and FORNITORE_PIVA
//   AccountingSubjects  DOCCONTABILE.IDSOGGETTI and SOGGETTITESTO (left in
//                       edit: the user's save posts them)
//   IdentityDocument    the identity-document editor: the subject's
//                       fiscal-code card or the professional's document,
//                       with the field's sentence detached meanwhile
//   OrgChartMember      the organisation-chart member's editor
//   UnitsDoubleClick    the beneficiaries picker, on "Soggetti beneficiari"
//   AllocationMode      the expense imputation of the stage on show, the
//                       stage recomputed, and the caption of the mode
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace corvane {
class TDataSet;
}

namespace arv {

class PraticaDocument;

inline constexpr const char* kNoteDaStampare = "Note da stampare";
inline constexpr const char* kSelezioneSoggetti = "Selezione soggetti";
inline constexpr const char* kBeneficiariesColumn = "SOGGETTIBENEFICIARITESTO";

struct FieldButtonDialogs {
  // The edited text (Text itself when cancelled).
  std::function<QString(const QString& Title, const QString& Text, bool Editable)> LongText;
  // Edits the merged-parcels list; true when confirmed.
  std::function<bool(QString& Graffati)> Graffati;
  // Edits the insurance uses; true when confirmed (Utilizzo and Importo set).
  std::function<bool(QString& Utilizzo, double& Importo)> PolicyUses;
  // The suppliers table in choose mode: "name\tVAT number", or "".
  std::function<QString()> Suppliers;
  // "key=text" lines replaced by the chosen keys; true when confirmed.
  std::function<bool(QStringList& Values, const QString& Caption)> MultiChoice;
  std::function<void()> Beneficiaries;
  // The identity-document editor over Table (document or card mode).
  std::function<void(corvane::TDataSet& Table, bool DocumentMode)> IdentityDocument;
  std::function<void(corvane::TDataSet& Members)> OrgChartMember;
  // The expense-imputation dialog of a stage (1 project ... 4 final).
  std::function<void(int Stage)> ExpenseImputation;
};

class FieldButtonsLogic {
 public:
  // REQUIRES: Doc outlives the logic.
  explicit FieldButtonsLogic(PraticaDocument& Doc) : doc_(Doc) {}

  FieldButtonDialogs Dialogs;

  // REQUIRES: Table is open on a record.
  void LongText(corvane::TDataSet& Table, const char* Field, const QString& Title);
  void Notes() { LongText(Subjects(), "NOTE", QString::fromUtf8(kNoteDaStampare)); }
  void Graffati();
  void PolicyUses();
  void Supplier();
  void AccountingSubjects();
  // Card: the subject's fiscal-code card (TIPODOCCCF), else the
  // professional's document (TIPODOC).
  void IdentityDocument(bool Card);
  void OrgChartMember();
  // The beneficiaries field's button.
  void BeneficiariesButton();
  // Column: the key of the units grid's focused column. True when the
  // picker opened.
  bool UnitsDoubleClick(const QString& Column);
  // TaxableField: the field bound to the economic grid's taxable column.
  // Answers the caption of the mode, empty when it stays as it was.
  QString AllocationMode(const QString& TaxableField);

 private:
  corvane::TDataSet& Subjects();

  PraticaDocument& doc_;
};

}  // namespace arv
