/*
 * Turns records into property-grid rows and writes an edited grid back to its records. The two Add
 * functions pick a category, an editor or no row by TIPO, build the row's name from a prefix and
 * IDUNICO, and seek the parent under a name made the same way. That name is the one link between
 * grid row and record: WriteGridRows parses the id back out of it, locates the record and posts
 * what has to be stored. Stored text becomes an editor value through AnswerValue, which needs the
 * editor's final Kind.
 */
#include "app/ui/model_grid_rows.h"

#include "app/store/italian_format.h"
#include "app/store/record_helpers.h"

namespace arv {

QString ModelRowText(corvane::TDataSet& Table, const char* Field) {
  corvane::TField* f = Table.FindField(Field);
  return f != nullptr && !f->IsNull() ? QString::fromStdString(f->AsString()) : QString();
}

// The 0 for a Null or missing field has a meaning to the callers: as PADRE it stands for no
// parent, as TIPO it matches no kind of row, so nothing is added.
int64_t ModelRowInteger(corvane::TDataSet& Table, const char* Field) {
  corvane::TField* f = Table.FindField(Field);
  return f != nullptr && !f->IsNull() ? f->AsLargeInt() : 0;
}

namespace {

// The field's text as a value, Null when the field is Null.
QVariant TextValue(corvane::TDataSet& Table, const char* Field) {
  // Keeps Null apart from empty text, which ModelRowText does not: Null gives an invalid variant,
  // "" a valid empty string. A missing field counts as Null.
  corvane::TField* f = Table.FindField(Field);
  if (f == nullptr || f->IsNull()) return {};
  return QString::fromStdString(f->AsString());
}

// A stored answer as the value of an editor of Kind.
QVariant AnswerValue(const QVariant& Text, GridEditorKind Kind) {
  if (!Text.isValid()) return Text;
  const QString text = Text.toString().trimmed();
  // Blank text, spaces included, becomes an invalid variant and so counts as no answer instead of
  // as a number.
  if (Kind == GridEditorKind::Float) return text.isEmpty() ? QVariant() : QVariant(LenientTextToFloat(text.toStdString()));
  if (Kind == GridEditorKind::Date) {
    if (text.isEmpty()) return {};
    const QDate date = QDate::fromString(text, ItalianFormat::ShortDateFormat());
    // Text that does not parse as a date stays as it was stored, untrimmed, so the answer is still
    // there to see.
    return date.isValid() ? QVariant(date) : Text;
  }
  return Text;
}

// "D" has no branch here and gets the default Kind; AddCilasGridRow sets Date itself, while a
// check-list entry keeps the default. TextLength matters for "C" alone.
GridRowEditor ValueEditor(const QString& Kind, int TextLength) {
  GridRowEditor e;
  if (Kind == u"M") {
    e.Kind = GridEditorKind::Memo;
  } else if (Kind == u"C") {
    e.Kind = GridEditorKind::Text;
    e.MaxLength = TextLength;
    e.UpperCase = true;
  } else if (Kind == u"N") {
    e.Kind = GridEditorKind::Float;
  }
  return e;
}

GridRowEditor CheckGroup(QStringList Captions) {
  GridRowEditor e;
  e.Kind = GridEditorKind::CheckGroup;
  e.CheckCaptions = std::move(Captions);
  return e;
}

}  // namespace

QVariant GridAnswerValue(const QVariant& Text, GridEditorKind Kind) { return AnswerValue(Text, Kind); }

QString CategoryRowName(const GridRowPrefixes& Prefixes, int64_t Id) {
  return QLatin1String(Prefixes.Category) + QString::number(Id);
}

QString EditorRowName(const GridRowPrefixes& Prefixes, int64_t Id) {
  return QLatin1String(Prefixes.Editor) + QString::number(Id);
}

int64_t GridRowId(const GridRowPrefixes& Prefixes, const QString& Name) {
  // Neither prefix of a pair begins with the other, so at most one matches:
  // "cxVerticalGridCILASEditorRow42" leaves "42" to be read.
  for (const char* prefix : {Prefixes.Category, Prefixes.Editor})
    if (Name.startsWith(QLatin1String(prefix)))
      return int64_t(LenientTextToFloat(Name.mid(qsizetype(qstrlen(prefix))).toStdString()));
  return 0;
}

int CilasFieldTag(const QString& FieldName) {
  const qsizetype at = FieldName.indexOf(u'_');
  if (at < 0) return 0;
  return int(LenientTextToFloat(FieldName.mid(at + 1).toStdString()));
}

QString AddCilasGridRow(PropertyGridModel& Grid, corvane::TDataSet& Table) {
  const int64_t id = ModelRowInteger(Table, "IDUNICO"), padre = ModelRowInteger(Table, "PADRE");
  const int64_t tipo = ModelRowInteger(Table, "TIPO");
  const QString caption = ModelRowText(Table, "DESCRIZIONE");
  if (tipo == 1) {
    const QString name = CategoryRowName(kCilasRows, id);
    // A section hangs under another section or at the top; a field's row is not considered as its
    // parent.
    const QString parent = padre != 0 && Grid.HasRow(CategoryRowName(kCilasRows, padre)) ? CategoryRowName(kCilasRows, padre)
                                                                                          : QString();
    return Grid.AddCategoryRow(name, caption, parent) ? name : QString();
  }
  if (tipo != 2 && tipo != 3) return {};
  QString parent = CategoryRowName(kCilasRows, padre);
  // The section's name is tried before the field's. A parent not yet in the grid is found under
  // neither, and the row then goes to the top.
  if (!Grid.HasRow(parent)) parent = EditorRowName(kCilasRows, padre);
  if (!Grid.HasRow(parent)) parent.clear();
  GridRowEditor editor = tipo == 3 ? CheckGroup({QStringLiteral("SI"), QStringLiteral("NO")})
                                   : ValueEditor(ModelRowText(Table, "TIPOCAMPO"), int(ModelRowInteger(Table, "DIMMAX")));
  // Must come before AnswerValue below, which parses RISPOSTA by this Kind. The test on tipo keeps
  // a yes/no question a check group whatever its TIPOCAMPO holds.
  if (tipo == 2 && ModelRowText(Table, "TIPOCAMPO") == u"D") editor.Kind = GridEditorKind::Date;
  editor.Tag = CilasFieldTag(ModelRowText(Table, "NOMECAMPO"));
  const QString name = EditorRowName(kCilasRows, id);
  return Grid.AddEditorRow(name, caption, AnswerValue(TextValue(Table, "RISPOSTA"), editor.Kind), editor, parent)
             ? name
             : QString();
}

QString AddChecklistGridRow(PropertyGridModel& Grid, corvane::TDataSet& Table) {
  const int64_t id = ModelRowInteger(Table, "IDUNICO"), padre = ModelRowInteger(Table, "PADRE");
  const int64_t tipo = ModelRowInteger(Table, "TIPO");
  const QString caption = ModelRowText(Table, "ETICHETTA");
  QString parent = CategoryRowName(kChecklistRows, padre);
  // Only category rows serve as parents here, so a PADRE that is an entry puts the row at the top.
  if (padre == 0 || !Grid.HasRow(parent)) parent.clear();
  if (tipo == 1) {
    const QString name = CategoryRowName(kChecklistRows, id);
    return Grid.AddCategoryRow(name, caption, parent) ? name : QString();
  }
  GridRowEditor editor;
  QVariant value;
  if (tipo == 2) {
    editor = ValueEditor(ModelRowText(Table, "TIPOCAMPO"), 16);
    // A formula locks numeric entries only; a memo or text entry with a FORMULA stays editable.
    if (editor.Kind == GridEditorKind::Float && !ModelRowText(Table, "FORMULA").isEmpty())
      editor.ReadOnly = editor.ReadOnlyStyle = true;
    value = AnswerValue(TextValue(Table, "RISPOSTA"), editor.Kind);
  } else if (tipo == 3) {
    editor = CheckGroup({ModelRowText(Table, "DOMANDACHECK1"), ModelRowText(Table, "DOMANDACHECK2")});
    value = TextValue(Table, "RISPOSTACHECK");
  } else {
    return {};
  }
  const QString name = EditorRowName(kChecklistRows, id);
  return Grid.AddEditorRow(name, caption, value, editor, parent) ? name : QString();
}

void WriteGridRows(const PropertyGridModel& Grid, corvane::TDataSet& Table, const GridRowPrefixes& Rows,
                   const char* LabelField, const std::function<const char*(const QString& Row)>& AnswerField) {
  for (const QString& name : Grid.RowNames()) {
    const int64_t id = GridRowId(Rows, name);
    // The search moves Table's cursor, and it is not put back afterwards. Names with neither
    // prefix give id 0 and are passed over.
    if (id == 0 || !LocateInteger(Table, "IDUNICO", id)) continue;
    const QString caption = Grid.Caption(name);
    const bool relabel = caption != ModelRowText(Table, LabelField);
    const QVariant value = Grid.Value(name);
    // Answers are not compared with the stored text, so each row holding a value is posted even if
    // unchanged. AnswerField is called for such rows alone and need not handle categories.
    const bool answer = !Grid.IsCategoryRow(name) && value.isValid() && !value.isNull();
    if (!relabel && !answer) continue;
    Table.Edit();
    if (relabel) Table.FieldByName(LabelField)->SetAsString(caption.toStdString());
    if (answer) Table.FieldByName(AnswerField(name))->SetAsString(Grid.ValueText(name).toStdString());
    Table.Post();
  }
}

QString ExclusiveCheckStates(const QString& Now, const QString& Before) {
  QString states = Now;
  if (states.count(u'1') <= 1) return states;
  // Clears the older tick so that the new one wins: Before "10" and Now "11" give "01". With no
  // common tick, as in "00" then "11", nothing is cleared. The size test covers a Before that is
  // empty because the row had no value.
  for (qsizetype i = 0; i < states.size(); ++i)
    if (states[i] == u'1' && i < Before.size() && Before[i] == u'1') {
      states[i] = u'0';
      break;
    }
  return states;
}

QString YesNoGroupChange(const PropertyGridModel& Grid, const QString& Name, const QString& Now) {
  // Call this before the grid stores Now, since the grid's current value serves as the earlier
  // state.
  return ExclusiveCheckStates(Now, Grid.Value(Name).toString());
}

}  // namespace arv
