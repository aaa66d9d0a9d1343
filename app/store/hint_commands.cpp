/*
 * Carries out commands written in hint texts: a word followed by field names separated by
 * semicolons. The names select fields of the table's current record, whose values are looked up in
 * the municipalities or passed to the fiscal-code calculator. The filling functions call Edit only
 * once the result is at hand, so a town that is not found leaves the record as it was.
 */
#include "app/store/hint_commands.h"

#include "app/store/fiscal_code.h"
#include "app/store/italian_texts.h"
#include "app/store/record_helpers.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

namespace {

QString TextOf(corvane::TDataSet& Table, const QString& FieldName) {
  return QString::fromStdString(Table.FieldByName(FieldName.toStdString())->AsString());
}

// Parameters: town field; target field. Sets the target to Column of the
// town's COMUNI record.
void FillFromTown(AppContext& Context, const QString& Parameters, corvane::TDataSet& Table, bool UpperTown,
                  const char* Column) {
  if (!Table.CanModify()) return;
  const QStringList names = SplitHintParameters(Parameters);
  if (names.size() < 2) return;
  corvane::TDataSet* comuni = Context.CorvaneTableCOMUNI;
  if (comuni == nullptr) return;
  QString town = TextOf(Table, names[0]);
  if (UpperTown) town = UpperCaseAZ(town);
  // Holds the result beyond the block, so that the guard on the municipalities ends before Table
  // is edited.
  std::string value;
  {
    ControlsDisabled disabled(*comuni);
    if (!FindComuneByKey(comuni, town)) return;
    value = comuni->FieldByName(Column)->AsString();
  }
  Table.Edit();
  Table.FieldByName(names[1].toStdString())->SetAsString(value);
}

}  // namespace

bool HintHasCommand(const QString& Hint, const char* Word) { return Hint.startsWith(QLatin1String(Word)); }

QString HintParameters(const QString& Hint, const char* Word) {
  // Assumes Hint starts with Word, which HintHasCommand tests; takes at most 999 characters.
  return Hint.mid(int(qstrlen(Word)), 999);
}

QStringList SplitHintParameters(const QString& Parameters) {
  // Empty parts are dropped, not kept as places: "A;;B" gives A and B, so later names move up.
  return Parameters.split(u';', Qt::SkipEmptyParts);
}

bool FindComuneByKey(corvane::TDataSet* Comuni, const QString& Town) {
  // A null Comuni also casts to null and returns false.
  auto* table = dynamic_cast<corvane::TCorvaneTable*>(Comuni);
  if (table == nullptr || !table->Active()) return false;
  return table->FindKey({corvane::TVariant(Town.toStdString())});
}

void FillFiscalCode(AppContext& Context, IAppServices& Services, const QString& Parameters, corvane::TDataSet& Table) {
  if (!Table.CanModify()) return;
  const QStringList names = SplitHintParameters(Parameters);
  if (names.size() < 6) return;
  // An optional seventh name is a boolean field that has to be true for the code to be computed.
  if (names.size() > 6 && !Table.FieldByName(names[6].toStdString())->AsBoolean()) return;

  TCodiceFiscale calculator(Services);
  calculator.DataSetCOMUNI = Context.CorvaneTableCOMUNI;
  calculator.Cognome = UpperCaseAZ(TextOf(Table, names[0]));
  calculator.Nome = UpperCaseAZ(TextOf(Table, names[1]));
  calculator.LuogodiNascita = UpperCaseAZ(TextOf(Table, names[2]));
  calculator.Sesso = UpperCaseAZ(TextOf(Table, names[3]));
  calculator.SetDatadiNascita(UpperCaseAZ(TextOf(Table, names[4])));
  QString code;
  if (Context.CorvaneTableCOMUNI != nullptr) {
    ControlsDisabled disabled(*Context.CorvaneTableCOMUNI);
    code = calculator.Calcola().trimmed();
  } else {
    code = calculator.Calcola().trimmed();
  }
  // An incomplete code ends in a blank instead of its control character, so trimming leaves it
  // shorter than 16 and the field keeps its value.
  if (code.size() != 16) return;
  Table.Edit();
  Table.FieldByName(names[5].toStdString())->SetAsString(code.toStdString());
}

void FillProvinceFromTown(AppContext& Context, const QString& Parameters, corvane::TDataSet& Table) {
  FillFromTown(Context, Parameters, Table, false, "PROVINCIA");
}

void FillPostalCodeFromTown(AppContext& Context, const QString& Parameters, corvane::TDataSet& Table) {
  FillFromTown(Context, Parameters, Table, true, "CAP");
}

bool PostalCodeOfTown(AppContext& Context, const QString& Town, QString& Cap) {
  corvane::TDataSet* comuni = Context.CorvaneTableCOMUNI;
  if (comuni == nullptr) return false;
  ControlsDisabled disabled(*comuni);
  if (!FindComuneByKey(comuni, Town)) return false;
  Cap = QString::fromStdString(comuni->FieldByName("CAP")->AsString());
  return true;
}

}  // namespace arv
