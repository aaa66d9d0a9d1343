// The item dialog TGetTipoVoceForm, through which the check-list and CILAS
// editors ask the label of a new category, the label, kind and box
// captions of a new entry, or a new label for a row. GetTipoVoceLogic holds
// the form's fields and rules (QtCore only); TGetTipoVoceForm is its thin
// widget. IItemDialogs is the factory the editors call, so that tests
// replace the modal form with scripted answers; FormItemDialogs shows the
// real form.
//
// Threads: the user-interface thread.
#pragma once

#include <QDialog>
#include <QString>

#include "app/store/app_services.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class QWidget;

namespace arv {

class IItemDialogs {
 public:
  virtual ~IItemDialogs() = default;
  // "Nuova categoria": true on OK, with the label.
  virtual bool AskNewCategory(QString& Label) = 0;
  // "Nuova voce": label, kind (TIPOCAMPO "M", "C", "N", or "3" for a check
  // entry) and the captions of the two boxes; true on OK.
  virtual bool AskNewItem(QString& Label, QString& Kind, QString& Question1, QString& Question2) = 0;
  // "Rinomina", prefilled with Label; true on OK, with the new label.
  virtual bool AskRenameItem(QString& Label) = 0;
  // "Nuova voce" with the type chooser: Type "1" category or "2" entry
  // (then Kind and the captions as for AskNewItem); SubLevel is true only
  // when OfferSubLevel showed the one-level-down button and it was down.
  virtual bool AskNewTypedItem(bool OfferSubLevel, QString& Label, QString& Kind, QString& Question1,
                               QString& Question2, bool& SubLevel, QString& Type) = 0;
};

class GetTipoVoceLogic {
 public:
  enum class Mode { NewCategory, NewItem, Rename, NewTypedItem };
  // The items of "Tipo voce:" and "Tipo:", text and value.
  struct Choice {
    const char* Text;
    const char* Value;
  };
  static constexpr Choice kKinds[] = {{"Campo descrittivo", "M"},
                                      {"Campo codice fiscale", "C"},
                                      {"Campo numerico", "N"},
                                      {"Campo check (SI/NO)", "3"}};
  static constexpr Choice kTypes[] = {{"Categoria", "1"}, {"Voce", "2"}};

  // REQUIRES: Services outlives the logic. Label: the prefill of Rename.
  GetTipoVoceLogic(IAppServices& Services, Mode Mode, const QString& Label = {}, bool OfferSubLevel = false);

  QString Caption() const { return caption_; }
  Mode FormMode() const { return mode_; }
  bool KindVisible() const { return mode_ == Mode::NewItem || mode_ == Mode::NewTypedItem; }
  bool TypeVisible() const { return mode_ == Mode::NewTypedItem; }
  bool SubLevelVisible() const { return mode_ == Mode::NewTypedItem && offerSubLevel_; }
  // The two question edits show only for the check kind; the question
  // group is enabled only for the type "Voce" where the type is asked.
  bool QuestionsVisible() const { return KindVisible() && kind_ == 3; }
  bool QuestionsEnabled() const { return !TypeVisible() || type_ == 1; }

  // The controls' contents.
  QString Description;
  QString Domanda1 = QStringLiteral("SI"), Domanda2 = QStringLiteral("NO");
  bool SottoDown = false;
  int KindIndex() const { return kind_; }
  void SetKindIndex(int Index);
  int TypeIndex() const { return type_; }
  void SetTypeIndex(int Index);

  // OK: an empty description shows "Indicare la descrizione della voce" and
  // answers false (the form stays open); else fills the results, true.
  bool Ok();

  // Results.
  bool lResult = false, lSottoVoce = false;
  QString cEtichetta, cTipoCampo, cDomanda1, cDomanda2, cTipo;

 private:
  IAppServices& services_;
  Mode mode_;
  bool offerSubLevel_;
  QString caption_;
  int kind_ = 3, type_ = 0;
};

class TGetTipoVoceForm : public QDialog {
  Q_OBJECT

 public:
  TGetTipoVoceForm(GetTipoVoceLogic& Logic, QWidget* Parent = nullptr);

 private:
  void Refresh();

  GetTipoVoceLogic& logic_;
  QPlainTextEdit* cxMemoNOME;
  QComboBox *cxImageComboBoxTIPOCAMPO, *cxImageComboBoxTIPO;
  QLineEdit *cxTextEditDOMANDA1, *cxTextEditDOMANDA2;
  QToolButton* cxButtonSOTTO;
  QWidget *kindRow_, *typeRow_, *questions_;
};

// IItemDialogs over the modal TGetTipoVoceForm.
class FormItemDialogs : public IItemDialogs {
 public:
  explicit FormItemDialogs(IAppServices& Services, QWidget* Parent = nullptr) : services_(Services), parent_(Parent) {}
  bool AskNewCategory(QString& Label) override;
  bool AskNewItem(QString& Label, QString& Kind, QString& Question1, QString& Question2) override;
  bool AskRenameItem(QString& Label) override;
  bool AskNewTypedItem(bool OfferSubLevel, QString& Label, QString& Kind, QString& Question1, QString& Question2,
                       bool& SubLevel, QString& Type) override;

 private:
  bool Run(GetTipoVoceLogic& Logic);
  IAppServices& services_;
  QWidget* parent_;
};

}  // namespace arv
