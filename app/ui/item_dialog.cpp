/*
 * Asks for the label of a category or entry, and for an entry's kind and captions, in one modal
 * dialog whose mode decides which parts show. The logic object holds the state: the widget copies
 * each edit into it at once, Refresh reads visibility back from it, and Ok turns the inputs into
 * results. FormItemDialogs builds a fresh logic per question, runs the form over it and copies the
 * results to the caller's variables after a confirmed dialog, so a cancelled one leaves them as
 * they were.
 */
#include "app/ui/item_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/store/message_boxes.h"

namespace arv {

GetTipoVoceLogic::GetTipoVoceLogic(IAppServices& Services, Mode Mode, const QString& Label, bool OfferSubLevel)
    : services_(Services), mode_(Mode), offerSubLevel_(OfferSubLevel) {
  switch (Mode) {
    case Mode::NewCategory:
      caption_ = Description = QStringLiteral("Nuova categoria");
      type_ = 0;
      break;
    case Mode::NewItem:
    case Mode::NewTypedItem:
      caption_ = Description = QStringLiteral("Nuova voce");
      // type_ is an index into kTypes: 1 is Voce, fixed for NewItem because its chooser is hidden,
      // while NewTypedItem starts at 0, Categoria.
      type_ = Mode == Mode::NewItem ? 1 : 0;
      break;
    case Mode::Rename:
      caption_ = QStringLiteral("Rinomina");
      Description = Label;
      // Ok gives no kind or captions for type 0, so a rename leaves those results empty.
      type_ = 0;
      break;
  }
}

void GetTipoVoceLogic::SetKindIndex(int Index) {
  // A combo box reports -1 when nothing is selected; such an index leaves the last valid kind in
  // place.
  if (Index >= 0 && Index < int(std::size(kKinds))) kind_ = Index;
}

void GetTipoVoceLogic::SetTypeIndex(int Index) {
  if (Index >= 0 && Index < int(std::size(kTypes))) type_ = Index;
}

bool GetTipoVoceLogic::Ok() {
  // Trimming serves this test alone; the label is stored with its spaces as typed.
  if (Description.trimmed().isEmpty()) {
    ShowInfo(services_, QStringLiteral("Indicare la descrizione della voce"));
    return false;
  }
  cEtichetta = Description;
  cTipo = QLatin1String(kTypes[type_].Value);
  // Type index 1 gives "2", an entry. The captions are copied for every kind, so "M" also returns
  // the default SI and NO; a category clears values chosen before the type was switched.
  if (cTipo == u"2") {
    cTipoCampo = QLatin1String(kKinds[kind_].Value);
    cDomanda1 = Domanda1;
    cDomanda2 = Domanda2;
  } else {
    cTipoCampo.clear();
    cDomanda1.clear();
    cDomanda2.clear();
  }
  lSottoVoce = SubLevelVisible() && SottoDown;
  // Set here alone; Run reads this flag instead of the dialog's result code.
  lResult = true;
  return true;
}

TGetTipoVoceForm::TGetTipoVoceForm(GetTipoVoceLogic& Logic, QWidget* Parent) : QDialog(Parent), logic_(Logic) {
  setObjectName(QStringLiteral("GetTipoVoceForm"));
  setWindowTitle(Logic.Caption());
  auto* form = new QFormLayout();
  cxMemoNOME = new QPlainTextEdit(Logic.Description, this);
  cxMemoNOME->setObjectName(QStringLiteral("cxMemoNOME"));
  cxMemoNOME->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  cxMemoNOME->setFixedHeight(70);
  // The description is one paragraph: Enter does not break the line.
  connect(cxMemoNOME, &QPlainTextEdit::textChanged, this, [this] {
    QString text = cxMemoNOME->toPlainText();
    if (text.contains(u'\n')) {
      text.remove(u'\n');
      // setPlainText emits textChanged again; the inner call finds no line break and ends there.
      // It also puts the cursor at the start, hence the move to the end.
      cxMemoNOME->setPlainText(text);
      cxMemoNOME->moveCursor(QTextCursor::End);
    }
    logic_.Description = text;
  });
  form->addRow(QStringLiteral("Descrizione:"), cxMemoNOME);

  cxImageComboBoxTIPO = new QComboBox(this);
  cxImageComboBoxTIPO->setObjectName(QStringLiteral("cxImageComboBoxTIPO"));
  // Items follow the order of kTypes, so the combo box index can go to SetTypeIndex unchanged.
  for (const auto& c : GetTipoVoceLogic::kTypes) cxImageComboBoxTIPO->addItem(QString::fromUtf8(c.Text));
  cxImageComboBoxTIPO->setCurrentIndex(Logic.TypeIndex());
  cxButtonSOTTO = new QToolButton(this);
  cxButtonSOTTO->setObjectName(QStringLiteral("cxButtonSOTTO"));
  cxButtonSOTTO->setCheckable(true);
  cxButtonSOTTO->setText(QStringLiteral("↘"));
  cxButtonSOTTO->setToolTip(QStringLiteral("Inserisce il record al livello inferiore"));
  cxButtonSOTTO->setVisible(Logic.SubLevelVisible());
  typeRow_ = new QWidget(this);
  auto* typeLine = new QHBoxLayout(typeRow_);
  typeLine->setContentsMargins(0, 0, 0, 0);
  typeLine->addWidget(cxImageComboBoxTIPO, 1);
  typeLine->addWidget(cxButtonSOTTO);
  form->addRow(QStringLiteral("Tipo:"), typeRow_);

  questions_ = new QWidget(this);
  auto* questionForm = new QFormLayout(questions_);
  questionForm->setContentsMargins(0, 0, 0, 0);
  cxImageComboBoxTIPOCAMPO = new QComboBox(questions_);
  cxImageComboBoxTIPOCAMPO->setObjectName(QStringLiteral("cxImageComboBoxTIPOCAMPO"));
  for (const auto& c : GetTipoVoceLogic::kKinds) cxImageComboBoxTIPOCAMPO->addItem(QString::fromUtf8(c.Text));
  cxImageComboBoxTIPOCAMPO->setCurrentIndex(Logic.KindIndex());
  questionForm->addRow(QStringLiteral("Tipo voce:"), cxImageComboBoxTIPOCAMPO);
  cxTextEditDOMANDA1 = new QLineEdit(Logic.Domanda1, questions_);
  cxTextEditDOMANDA1->setObjectName(QStringLiteral("cxTextEditDOMANDA1"));
  cxTextEditDOMANDA2 = new QLineEdit(Logic.Domanda2, questions_);
  cxTextEditDOMANDA2->setObjectName(QStringLiteral("cxTextEditDOMANDA2"));
  questionForm->addRow(QStringLiteral("Domanda 1:"), cxTextEditDOMANDA1);
  questionForm->addRow(QStringLiteral("Domanda 2:"), cxTextEditDOMANDA2);
  form->addRow(questions_);
  kindRow_ = questions_;

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("cxButtonOK"));
  ok->setDefault(true);
  auto* annulla = new QPushButton(QStringLiteral("Annulla"), this);
  annulla->setObjectName(QStringLiteral("cxButtonANNULLA"));
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(annulla);
  auto* layout = new QVBoxLayout(this);
  // Refresh looks up the form as item 0 of this layout, so it has to be added first.
  layout->addLayout(form);
  layout->addLayout(buttons);

  // Connected after the controls were filled, so the prefill triggers no handler.
  connect(cxImageComboBoxTIPOCAMPO, &QComboBox::currentIndexChanged, this, [this](int I) {
    logic_.SetKindIndex(I);
    Refresh();
  });
  connect(cxImageComboBoxTIPO, &QComboBox::currentIndexChanged, this, [this](int I) {
    logic_.SetTypeIndex(I);
    Refresh();
  });
  connect(cxTextEditDOMANDA1, &QLineEdit::textChanged, this, [this](const QString& T) { logic_.Domanda1 = T; });
  connect(cxTextEditDOMANDA2, &QLineEdit::textChanged, this, [this](const QString& T) { logic_.Domanda2 = T; });
  connect(cxButtonSOTTO, &QToolButton::toggled, this, [this](bool Down) { logic_.SottoDown = Down; });
  connect(ok, &QPushButton::clicked, this, [this] {
    // A refused Ok keeps the dialog open with its contents.
    if (logic_.Ok()) accept();
  });
  connect(annulla, &QPushButton::clicked, this, &QDialog::reject);
  setMinimumWidth(420);
  Refresh();
}

void TGetTipoVoceForm::Refresh() {
  typeRow_->setVisible(logic_.TypeVisible());
  // Hiding the form row also hides its label, which hiding the field widget alone would leave
  // standing.
  if (auto* form = qobject_cast<QFormLayout*>(static_cast<QVBoxLayout*>(layout())->itemAt(0)->layout()))
    form->setRowVisible(typeRow_, logic_.TypeVisible());
  questions_->setVisible(logic_.KindVisible());
  // For type Categoria the group stays visible but disabled.
  questions_->setEnabled(logic_.QuestionsEnabled());
  cxTextEditDOMANDA1->setVisible(logic_.QuestionsVisible());
  cxTextEditDOMANDA2->setVisible(logic_.QuestionsVisible());
  if (auto* form = qobject_cast<QFormLayout*>(questions_->layout())) {
    form->setRowVisible(cxTextEditDOMANDA1, logic_.QuestionsVisible());
    form->setRowVisible(cxTextEditDOMANDA2, logic_.QuestionsVisible());
  }
  adjustSize();
}

bool FormItemDialogs::Run(GetTipoVoceLogic& Logic) {
  // The form only refers to Logic, which lives in the calling method until the results are read.
  TGetTipoVoceForm form(Logic, parent_);
  form.exec();
  return Logic.lResult;
}

bool FormItemDialogs::AskNewCategory(QString& Label) {
  GetTipoVoceLogic logic(services_, GetTipoVoceLogic::Mode::NewCategory);
  if (!Run(logic)) return false;
  Label = logic.cEtichetta;
  return true;
}

bool FormItemDialogs::AskNewItem(QString& Label, QString& Kind, QString& Question1, QString& Question2) {
  GetTipoVoceLogic logic(services_, GetTipoVoceLogic::Mode::NewItem);
  if (!Run(logic)) return false;
  Label = logic.cEtichetta;
  Kind = logic.cTipoCampo;
  Question1 = logic.cDomanda1;
  Question2 = logic.cDomanda2;
  return true;
}

bool FormItemDialogs::AskNewTypedItem(bool OfferSubLevel, QString& Label, QString& Kind, QString& Question1,
                                      QString& Question2, bool& SubLevel, QString& Type) {
  // The empty label is ignored, as only Rename uses it.
  GetTipoVoceLogic logic(services_, GetTipoVoceLogic::Mode::NewTypedItem, {}, OfferSubLevel);
  if (!Run(logic)) return false;
  Label = logic.cEtichetta;
  Kind = logic.cTipoCampo;
  Question1 = logic.cDomanda1;
  Question2 = logic.cDomanda2;
  SubLevel = logic.lSottoVoce;
  // With Type "1" the kind and both captions come back empty.
  Type = logic.cTipo;
  return true;
}

bool FormItemDialogs::AskRenameItem(QString& Label) {
  // Label is the prefill here and receives the new text on OK.
  GetTipoVoceLogic logic(services_, GetTipoVoceLogic::Mode::Rename, Label);
  if (!Run(logic)) return false;
  Label = logic.cEtichetta;
  return true;
}

}  // namespace arv
