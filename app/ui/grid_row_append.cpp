/*
 * Places a new category or entry relative to the focused row and writes it to both table and grid.
 * A sender's name becomes a command, PlaceNewRow turns that into parent, order and grid index, and
 * AppendPlacedRecord stores the record, letting its Fill callback set the remaining fields.
 * PlaceNewRow changes the table when inserting, since it shifts the order of existing rows, so it
 * is to be called only when the new row will follow.
 */
#include "app/ui/grid_row_append.h"

#include "app/store/record_helpers.h"

namespace arv {

namespace {

// NULL reads as 0, the same value that stands for a top-level parent.
int64_t Integer(corvane::TDataSet& Table, const char* Field) {
  corvane::TField* f = Table.FieldByName(Field);
  return f->IsNull() ? 0 : f->AsLargeInt();
}

}  // namespace

RowCommand RowCommandOfSender(const QString& Sender, bool Category) {
  const QString upper = Sender.toUpper();
  const QString kind = Category ? QStringLiteral("CAT") : QStringLiteral("VOCE");
  const struct {
    const char* Stem;
    RowCommand Command;
  } stems[] = {{"APPENDISOTTO", RowCommand::Sotto}, {"INSERISCI", RowCommand::Inserisci}, {"APPENDI", RowCommand::Appendi}};
  for (const auto& stem : stems) {
    const QString item = QLatin1String(stem.Stem) + kind;
    // Stem and kind are matched together, so OP_APPENDISOTTOCAT is not taken for OP_APPENDICAT.
    if (upper == QStringLiteral("MENUITEM") + item || upper.contains(QStringLiteral("OP_") + item)) return stem.Command;
  }
  return RowCommand::Sotto;
}

RowPlacement PlaceNewRow(const PropertyGridModel& Grid, corvane::TDataSet& Table, const QString& Focused,
                         bool Located, RowCommand Which, bool Category) {
  RowPlacement p;
  if (Category) p.Parent = 0;
  if (!Located) return p;
  const bool focusedCategory = Grid.IsCategoryRow(Focused);
  const int64_t id = Integer(Table, "IDUNICO"), padre = Integer(Table, "PADRE");
  if (corvane::TField* model = Table.FindField("IDMODELLO")) p.Model = model->IsNull() ? 0 : model->AsLargeInt();
  switch (Which) {
    case RowCommand::Appendi:
      // An entry on a category with IDUNICO 7 and PADRE 0 gets parent 7; a new category there gets
      // 0, and under PADRE 4 both get 4.
      p.Parent = Category || !focusedCategory || padre != 0 ? padre : id;
      break;
    case RowCommand::Sotto:
      p.Parent = focusedCategory ? id : padre;
      break;
    case RowCommand::Inserisci:
      p.Parent = padre;
      // Order and index are read before the shift: at ORDINE 5 the new row takes 5 and the focused
      // one moves to 6.
      p.Order = Integer(Table, "ORDINE");
      p.GridIndex = Grid.RowIndex(Focused);
      ShiftChecklistOrder(Table, "ORDINE", nullptr, 1);
      break;
  }
  return p;
}

void FillNewCategory(corvane::TDataSet& Table, const char* LabelField, const QString& Label) {
  Table.FieldByName("TIPO")->SetAsInteger(1);
  Table.FieldByName(LabelField)->SetAsString(Label.toStdString());
}

void FillNewEntry(corvane::TDataSet& Table, const char* LabelField, const QString& Label, const QString& Kind,
                  const QString& Question1, const QString& Question2) {
  if (Kind == u"3") {
    Table.FieldByName("TIPO")->SetAsInteger(3);
    Table.FieldByName("DOMANDACHECK1")->SetAsString(Question1.toStdString());
    Table.FieldByName("DOMANDACHECK2")->SetAsString(Question2.toStdString());
  } else {
    Table.FieldByName("TIPO")->SetAsInteger(2);
    Table.FieldByName("TIPOCAMPO")->SetAsString(Kind.toStdString());
  }
  Table.FieldByName(LabelField)->SetAsString(Label.toStdString());
}

QString AppendPlacedRecord(PropertyGridModel& Grid, corvane::TDataSet& Table, const RowPlacement& Where,
                           const std::function<void()>& Fill, const std::function<QString()>& AddRow) {
  Table.Append();
  // Parent is stored as given, so a caller has to stop at -1 before coming here.
  Table.FieldByName("PADRE")->SetAsLargeInt(Where.Parent);
  if (Where.Model) Table.FieldByName("IDMODELLO")->SetAsLargeInt(*Where.Model);
  if (Where.Order > 0) Table.FieldByName("ORDINE")->SetAsLargeInt(Where.Order);
  Fill();
  Table.Post();
  if (Where.Order <= 0) AssignOrderFromId(Table, "IDUNICO", "ORDINE");
  const QString name = AddRow();
  // The new row takes the focused row's place among its siblings.
  if (!name.isEmpty() && Where.GridIndex >= 0) Grid.MoveRow(name, Where.GridIndex);
  return name;
}

}  // namespace arv
