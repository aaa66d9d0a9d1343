#include "app/dossier/ricerca_immobile_logic.h"

#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <vector>

#include "app/store/message_boxes.h"
#include "app/store/record_helpers.h"
#include "engine/dataset/corvane_dataset.h"

namespace arv {

bool RicercaImmobileLogic::Ok() {
  if (!OkEnabled()) return false;
  // Compared here rather than by the engine's search, which treats
  // trailing blanks as insignificant.
  std::vector<std::pair<corvane::TField*, std::string>> wanted;
  const std::pair<const char*, const QString*> boxes[] = {{"FOGLIO", &Foglio}, {"MAPPALE", &Numero}, {"SUB", &Sub}};
  for (const auto& [field, text] : boxes)
    if (!text->isEmpty()) wanted.emplace_back(units_.FieldByName(field), text->toStdString());
  PostIfEditing(&units_);
  const corvane::TBookmark start = units_.Bookmark();
  for (units_.First(); !units_.Eof(); units_.Next()) {
    bool same = true;
    for (const auto& [field, text] : wanted) same = same && field->AsString() == text;
    if (same) {
      lResult = true;
      return true;
    }
  }
  if (!start.empty()) units_.GotoBookmark(start);
  ShowInfo(services_, QStringLiteral("Immobile non trovato"));
  return false;
}

bool FindUnit(IAppServices& Services, corvane::TCorvaneDataSet& Units, QWidget* Parent) {
  RicercaImmobileLogic logic(Services, Units);
  QDialog form(Parent);
  form.setObjectName(QStringLiteral("RicercaImmobileForm"));
  form.setWindowTitle(QStringLiteral("Ricerca immobile"));
  auto* layout = new QFormLayout(&form);
  const auto box = [&](const char* Name, const char* Caption) {
    auto* edit = new QLineEdit(&form);
    edit->setObjectName(QLatin1String(Name));
    layout->addRow(QString::fromUtf8(Caption), edit);
    return edit;
  };
  QLineEdit* foglio = box("cxTextEditFOGLIO", "Foglio:");
  QLineEdit* numero = box("cxTextEditNUMERO", "Numero:");
  QLineEdit* sub = box("cxTextEditSUB", "Sub:");
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  auto* ok = new QPushButton(QStringLiteral("OK"), &form);
  ok->setObjectName(QStringLiteral("cxButtonOK"));
  ok->setEnabled(false);
  auto* cancel = new QPushButton(QStringLiteral("Annulla"), &form);
  cancel->setObjectName(QStringLiteral("cxButtonANNULLA"));
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addRow(buttons);
  const auto update = [&] {
    logic.Foglio = foglio->text();
    logic.Numero = numero->text();
    logic.Sub = sub->text();
    ok->setEnabled(logic.OkEnabled());
  };
  for (QLineEdit* edit : {foglio, numero, sub}) QObject::connect(edit, &QLineEdit::textChanged, &form, update);
  QObject::connect(ok, &QPushButton::clicked, &form, [&] {
    if (logic.Ok()) form.accept();
  });
  QObject::connect(cancel, &QPushButton::clicked, &form, &QDialog::reject);
  form.exec();
  return logic.lResult;
}

}  // namespace arv
