/*
 * Carries values both ways between one editor widget and one dataset field. Dataset notifications
 * arrive through the link and end in Refresh, which fills the editor; editor signals arrive in
 * UserChanged or CommitNow, which put the dataset into edit, and Commit later has Write store the
 * value. Two flags steer this: showing_ is set while the binding itself touches the editor or the
 * record, so that the signals this causes are ignored, and modified_ marks a user change that has
 * not reached the field yet. The binder's methods prepare the widget first and create the binding
 * last, because its constructor connects the signals and shows the first value.
 */
#include "app/ui/field_binder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "app/store/italian_format.h"
#include "engine/dataset/dataset.h"
#include "engine/dataset/dataset_errors.h"

namespace arv {

namespace {

// The date a QDateEdit shows for "no date".
const QDate kNoDate(100, 1, 1);

// The field types whose text goes through the Italian number form in Write and FieldText. Other
// types, integers included, exchange their text as it stands.
bool IsNumberField(const corvane::TField* Field) {
  switch (Field->DataType()) {
    case corvane::ftFloat:
    case corvane::ftCurrency:
    case corvane::ftBCD: return true;
    default: return false;
  }
}

QString FromEngine(const std::string& Text) { return QString::fromStdString(Text); }

// Sets a flag for its lifetime, also when an exception ends it.
class FlagScope {
 public:
  // The flag is cleared at the end, not put back to its former value, so two scopes on the same
  // flag must not be nested.
  explicit FlagScope(bool& Flag) : flag_(Flag) { flag_ = true; }
  ~FlagScope() { flag_ = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
};

// A day number that cannot be decoded becomes kNoDate, so the editor shows it like a Null field.
QDate DateOf(double Days) {
  int y = 0, m = 0, d = 0;
  return ItalianFormat::TryDecodeDate(Days, y, m, d) ? QDate(y, m, d) : kNoDate;
}

}  // namespace

class FieldBinding::Link : public corvane::TDataLink {
 public:
  explicit Link(FieldBinding& Binding) : binding_(Binding) {}

 protected:
  void ActiveChanged() override { binding_.Refresh(); }
  void RecordChanged(corvane::TField* Field) override {
    // A notice without a field may concern this one too. A notice about another field is passed
    // over, because Refresh would drop a change still pending here.
    if (Field == nullptr || Field == binding_.Field()) binding_.Refresh();
  }
  void UpdateData() override { binding_.Commit(); }

 private:
  FieldBinding& binding_;
};

FieldBinding::FieldBinding(QWidget* Editor, EditorKind Kind, corvane::TDataSource* Source,
                           const std::string& FieldName, EditorErrorSink Sink)
    : QObject(Editor),
      editor_(Editor),
      kind_(Kind),
      fieldName_(FieldName),
      link_(std::make_unique<Link>(*this)),
      sink_(std::move(Sink)) {
  // Of finds the binding by this name.
  setObjectName(QStringLiteral("arvFieldBinding"));
  editor_->installEventFilter(this);
  switch (kind_) {
    case EditorKind::Text:
      // textEdited comes from the user's typing only. The signals of the other kinds also fire
      // when code sets the value, which is why UserChanged tests showing_.
      connect(static_cast<QLineEdit*>(editor_), &QLineEdit::textEdited, this, &FieldBinding::UserChanged);
      break;
    case EditorKind::LookupCombo: {
      auto* combo = static_cast<QComboBox*>(editor_);
      connect(combo, &QComboBox::currentTextChanged, this, &FieldBinding::UserChanged);
      break;
    }
    case EditorKind::Date:
      connect(static_cast<QDateEdit*>(editor_), &QDateEdit::dateChanged, this, &FieldBinding::UserChanged);
      break;
    case EditorKind::Number:
      connect(static_cast<QDoubleSpinBox*>(editor_), &QDoubleSpinBox::valueChanged, this, &FieldBinding::UserChanged);
      break;
    case EditorKind::Check:
      connect(static_cast<QCheckBox*>(editor_), &QCheckBox::toggled, this, &FieldBinding::CommitNow);
      break;
    case EditorKind::ListCombo:
      connect(static_cast<QComboBox*>(editor_), &QComboBox::currentIndexChanged, this, &FieldBinding::CommitNow);
      break;
    case EditorKind::Memo:
      connect(static_cast<QPlainTextEdit*>(editor_), &QPlainTextEdit::textChanged, this, &FieldBinding::UserChanged);
      break;
  }
  link_->SetDataSource(Source);
  // Gives the editor its first value whether or not attaching the source raised a notification.
  Refresh();
}

FieldBinding::~FieldBinding() {
  // The editor is being destroyed: leaving the source must not touch it.
  showing_ = true;
  link_->SetDataSource(nullptr);
}

FieldBinding* FieldBinding::Of(const QWidget* Editor) {
  if (Editor == nullptr) return nullptr;
  // Direct children only, so that a container does not answer with the binding of an editor inside
  // it.
  return Editor->findChild<FieldBinding*>(QStringLiteral("arvFieldBinding"), Qt::FindDirectChildrenOnly);
}

corvane::TDataSet* FieldBinding::DataSet() const { return link_->DataSet(); }

// Looked up by name at each call, so no field pointer is kept while the dataset is closed and
// opened again.
corvane::TField* FieldBinding::Field() const {
  corvane::TDataSet* ds = DataSet();
  return ds != nullptr && ds->Active() ? ds->FindField(fieldName_) : nullptr;
}

void FieldBinding::UserChanged() {
  if (showing_ || Field() == nullptr) return;
  if (!modified_) {
    // Entering edit refreshes the record; keep what the user gave.
    bool editing = false;
    {
      // While the flag is set, the notifications of Edit cannot make Refresh overwrite the user's
      // input. The inner block ends the scope before the Refresh below, which would otherwise
      // return without doing anything. An exception counts as a refused edit.
      const FlagScope showing(showing_);
      try {
        editing = link_->Edit();
      } catch (const std::exception&) {
      }
    }
    // A dataset that cannot be edited keeps its value, and so does the editor.
    if (!editing) {
      Refresh();
      return;
    }
  }
  modified_ = true;
}

// A change made by Refresh ends here without a write: UserChanged returns under showing_ and
// modified_ is still false.
void FieldBinding::CommitNow() {
  UserChanged();
  if (!modified_) return;
  try {
    // An exception is caught here because the call comes from a Qt signal, and it must not travel
    // through the event loop.
    Commit();
  } catch (const std::exception& error) {
    // The field keeps what it took; the editor shows it again.
    modified_ = false;
    Refresh();
    if (sink_)
      sink_(error);
    else
      qWarning("%s", error.what());
  }
}

// modified_ is cleared only after Write has returned, so a failed conversion leaves the change
// pending and the next Commit tries it again.
void FieldBinding::Commit() {
  if (!modified_ || Field() == nullptr) return;
  link_->Edit();
  Write();
  modified_ = false;
}

void FieldBinding::SetFieldName(const std::string& FieldName) {
  if (FieldName == fieldName_) return;
  // Must run while fieldName_ still names the old field; if it throws, nothing below happens.
  Commit();
  // Commit leaves the change pending when the old field cannot be reached, and that value must not
  // end up in the new field.
  modified_ = false;
  fieldName_ = FieldName;
  Refresh();
}

void FieldBinding::Write() {
  corvane::TField* field = Field();
  // Setting the field notifies the link; without the flag, Refresh would rewrite the editor in the
  // middle of the write.
  const FlagScope showing(showing_);
  switch (kind_) {
    case EditorKind::Text:
    case EditorKind::LookupCombo:
    case EditorKind::Memo: {
      QString text = kind_ == EditorKind::Text       ? static_cast<QLineEdit*>(editor_)->text()
                     : kind_ == EditorKind::Memo     ? static_cast<QPlainTextEdit*>(editor_)->toPlainText()
                                                     : static_cast<QComboBox*>(editor_)->currentText();
      if (!IsNumberField(field)) {
        field->SetAsString(text.toStdString());
        return;
      }
      // With "." as thousand separator, "1.234,5" becomes "1234,5" and is stored as 1234.5. Blank
      // text makes the field Null, and text that does not parse throws before the field is
      // touched.
      text = text.trimmed().remove(ItalianFormat::ThousandSeparator);
      double value = 0;
      if (text.isEmpty()) {
        field->Clear();
      } else if (ItalianFormat::TryParseFloat(text, value)) {
        field->SetAsFloat(value);
      } else {
        throw corvane::EConvertError("'" + text.toStdString() + "' is not a valid floating point value");
      }
      return;
    }
    case EditorKind::Date: {
      const QDate date = static_cast<QDateEdit*>(editor_)->date();
      TDateTime days = 0;
      // kNoDate stands for an empty date, so it makes the field Null, the reverse of what Refresh
      // does. A date that cannot be encoded is treated the same way.
      if (date == kNoDate || !ItalianFormat::TryEncodeDate(date.year(), date.month(), date.day(), days)) field->Clear();
      else field->SetAsDateTime(days);
      return;
    }
    // A spin box has no empty state: Refresh shows Null as 0, and what is written back is always a
    // number.
    case EditorKind::Number: field->SetAsFloat(static_cast<QDoubleSpinBox*>(editor_)->value()); return;
    case EditorKind::Check: field->SetAsBoolean(static_cast<QCheckBox*>(editor_)->isChecked()); return;
    case EditorKind::ListCombo: {
      const QVariant value = static_cast<QComboBox*>(editor_)->currentData();
      // With no item chosen the data is invalid and the field becomes Null. The variant's type
      // picks the setter, and Refresh compares by the same split.
      if (!value.isValid() || value.isNull())
        field->Clear();
      else if (value.typeId() == QMetaType::Int)
        field->SetAsInteger(value.toInt());
      else
        field->SetAsString(value.toString().toStdString());
      return;
    }
  }
}

// Outside the editor the field's display text is returned; for editing, a number comes in a plain
// form that Write can parse back, 1234.5 as "1234,5". Null gives an empty text, which Write turns
// into Null again for number fields.
QString FieldBinding::FieldText(bool Editing) const {
  const corvane::TField* field = Field();
  if (field == nullptr || field->IsNull()) return {};
  if (!Editing) return FromEngine(field->DisplayText());
  if (IsNumberField(field)) return ItalianFormat::FormatFloat(field->AsFloat(), FloatFormat::General, 15, 0);
  return FromEngine(field->Text());
}

void FieldBinding::Refresh() {
  if (showing_) return;
  const FlagScope showing(showing_);
  modified_ = false;
  const corvane::TField* field = Field();
  // A text editor that has the focus keeps the editing form when the record changes under it; the
  // look-up combo and the memo use that form at all times.
  const bool focused = editor_->hasFocus();
  switch (kind_) {
    case EditorKind::Text: static_cast<QLineEdit*>(editor_)->setText(FieldText(focused)); break;
    case EditorKind::LookupCombo: static_cast<QComboBox*>(editor_)->setEditText(FieldText(true)); break;
    case EditorKind::Memo: static_cast<QPlainTextEdit*>(editor_)->setPlainText(FieldText(true)); break;
    case EditorKind::Date:
      static_cast<QDateEdit*>(editor_)->setDate(field && !field->IsNull() ? DateOf(field->AsDateTime()) : kNoDate);
      break;
    case EditorKind::Number:
      static_cast<QDoubleSpinBox*>(editor_)->setValue(field && !field->IsNull() ? field->AsFloat() : 0.0);
      break;
    case EditorKind::Check:
      static_cast<QCheckBox*>(editor_)->setChecked(field && !field->IsNull() && field->AsBoolean());
      break;
    case EditorKind::ListCombo: {
      auto* combo = static_cast<QComboBox*>(editor_);
      int index = -1;
      // A missing or Null field ends the loop at once and leaves -1, which shows no item. Among
      // items with equal values the first one wins.
      for (int i = 0; field != nullptr && !field->IsNull() && i < combo->count() && index < 0; ++i) {
        const QVariant value = combo->itemData(i);
        if (value.typeId() == QMetaType::Int ? value.toInt() == field->AsInteger()
                                             : value.toString() == FromEngine(field->AsString()))
          index = i;
      }
      combo->setCurrentIndex(index);
      break;
    }
  }
}

bool FieldBinding::eventFilter(QObject* Watched, QEvent* Event) {
  // A focused editor being destroyed loses its focus inside ~QWidget, when
  // it is no longer of its own class: nothing of it may be read then.
  if (Watched == editor_ && !EditorIntact()) return false;
  // The filter runs before the editor handles the event, so the select-all of a Tab entry already
  // covers the new text. With a change pending, the user's own text stays.
  if (Watched == editor_ && kind_ == EditorKind::Text) {
    // The display text outside the editor, the field's own text inside.
    if (Event->type() == QEvent::FocusIn && !modified_) {
      const FlagScope showing(showing_);
      static_cast<QLineEdit*>(editor_)->setText(FieldText(true));
    }
  }
  if (Watched == editor_ && Event->type() == QEvent::FocusOut) {
    const auto reason = static_cast<QFocusEvent*>(Event)->reason();
    // A context menu or a switch to another window takes the focus only for a while, so the value
    // stays pending until the user really leaves the editor.
    if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
      try {
        Commit();
      } catch (const std::exception&) {
        // The host that runs the editor's exit reports the error.
      }
      // After a failed Commit modified_ is still set and the text stays for correction. Otherwise
      // the focus has already moved on, so Refresh puts the display text back.
      if (!modified_ && kind_ == EditorKind::Text) Refresh();
    }
  }
  return QObject::eventFilter(Watched, Event);
}

// Once the destructor of the editor's own class has run, its meta-object is that of a base class
// and the cast yields null, although editor_ still points at the object.
bool FieldBinding::EditorIntact() const {
  switch (kind_) {
    case EditorKind::Text: return qobject_cast<const QLineEdit*>(editor_) != nullptr;
    case EditorKind::LookupCombo: return qobject_cast<const QComboBox*>(editor_) != nullptr;
    case EditorKind::Date: return qobject_cast<const QDateEdit*>(editor_) != nullptr;
    case EditorKind::Number: return qobject_cast<const QDoubleSpinBox*>(editor_) != nullptr;
    case EditorKind::Check: return qobject_cast<const QCheckBox*>(editor_) != nullptr;
    case EditorKind::Memo: return qobject_cast<const QPlainTextEdit*>(editor_) != nullptr;
    case EditorKind::ListCombo: return qobject_cast<const QComboBox*>(editor_) != nullptr;
  }
  return false;
}

FieldBinding* FieldBinder::BindText(QLineEdit* Editor, const std::string& FieldName) {
  return new FieldBinding(Editor, EditorKind::Text, &source_, FieldName);
}

FieldBinding* FieldBinder::BindLookupCombo(QComboBox* Editor, const std::string& FieldName, corvane::TDataSet& List,
                                           const std::string& ListField) {
  Editor->setEditable(true);
  Editor->clear();
  if (List.Active()) {
    const corvane::TBookmark here = List.Bookmark();
    // Keeps controls attached to List from following the loop through its records.
    List.DisableControls();
    QStringList items;
    for (List.First(); !List.Eof(); List.Next()) items << FromEngine(List.FieldByName(ListField)->AsString());
    // An empty or invalid bookmark is skipped, and List then stays at its end.
    if (!here.empty() && List.BookmarkValid(here)) List.GotoBookmark(here);
    List.EnableControls();
    Editor->addItems(items);
  }
  // Filling the combo selects its first item; the Refresh in the constructor replaces that text
  // with the field's.
  return new FieldBinding(Editor, EditorKind::LookupCombo, &source_, FieldName);
}

FieldBinding* FieldBinder::BindDate(QDateEdit* Editor, const std::string& FieldName) {
  Editor->setDisplayFormat(ItalianFormat::ShortDateFormat());
  // A date editor shows its special text when the date equals the minimum, so kNoDate appears
  // blank. The text is a space because an empty one turns the feature off.
  Editor->setMinimumDate(kNoDate);
  Editor->setSpecialValueText(QStringLiteral(" "));
  return new FieldBinding(Editor, EditorKind::Date, &source_, FieldName);
}

FieldBinding* FieldBinder::BindNumber(QDoubleSpinBox* Editor, const std::string& FieldName) {
  Editor->setLocale(QLocale(QLocale::Italian, QLocale::Italy));
  // The default range of a spin box ends at 99.99 and would clamp larger field values.
  Editor->setRange(-1e15, 1e15);
  // The decimals must be set before the binding exists, because the spin box rounds each value it
  // is given to them. Without a dataset on the source the default of two remains.
  if (corvane::TDataSet* ds = source_.DataSet())
    if (corvane::TField* f = ds->FindField(FieldName); f && f->DataType() == corvane::ftBCD)
      Editor->setDecimals(f->Size());
  return new FieldBinding(Editor, EditorKind::Number, &source_, FieldName);
}

FieldBinding* FieldBinder::BindCheck(QCheckBox* Editor, const std::string& FieldName) {
  return new FieldBinding(Editor, EditorKind::Check, &source_, FieldName, sink_);
}

FieldBinding* FieldBinder::BindListCombo(QComboBox* Editor, const std::string& FieldName,
                                         const std::vector<ListComboItem>& Items) {
  Editor->setEditable(false);
  Editor->clear();
  // The value travels as item data, where Write and Refresh read it. Filling comes before binding;
  // otherwise the selection of the first item would reach CommitNow and be written to the field.
  for (const ListComboItem& item : Items) Editor->addItem(item.Text, item.Value);
  return new FieldBinding(Editor, EditorKind::ListCombo, &source_, FieldName, sink_);
}

FieldBinding* FieldBinder::BindMemo(QPlainTextEdit* Editor, const std::string& FieldName) {
  return new FieldBinding(Editor, EditorKind::Memo, &source_, FieldName);
}

void FieldBinder::SetHintCommand(QWidget* Editor, const QString& Command) {
  // An invalid variant removes the dynamic property, and HintCommand then returns an empty text.
  Editor->setProperty(kHintProperty, Command.isEmpty() ? QVariant() : QVariant(Command));
}

QString FieldBinder::HintCommand(const QWidget* Editor) { return Editor->property(kHintProperty).toString(); }

}  // namespace arv
