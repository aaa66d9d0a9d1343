/*
 * Reads the named values and savings of an unpacked certificate into memory, then writes them to
 * the building record and the units of a dossier. LoadFile fills values_, savings_ and file_;
 * Apply turns them into a list of planned writes and carries it out only when the whole list is
 * built. Apply therefore needs a load that returned true. Values pass through Convert, while
 * savings are numbers already and only get a check that they are finite. The unpacked folder stays
 * on disk until the object is destroyed.
 */
#include "app/imports/pgx_import_logic.h"

#include <cmath>
#include <map>

#include "app/imports/import_document_dialog.h"
#include "app/store/app_context.h"
#include "app/store/dossier_tables.h"
#include "app/store/file_utils.h"
#include "app/store/italian_format.h"
#include "app/store/message_boxes.h"
#include "app/store/number_texts.h"
#include "app/store/pratica_document.h"
#include "app/store/record_helpers.h"
#include "app/ui/dossier_window.h"
#include "engine/dataset/corvane_table.h"
#include "engine/dataset/dataset_errors.h"

namespace arv {

using corvane::TCorvaneTable;
using corvane::TField;

namespace {

// A null Field stands for a column the table does not have and reads as empty text, which lets
// LoadFile treat SUB as optional.
QString Text(const TField* Field) { return Field == nullptr ? QString() : QString::fromStdString(Field->AsString()); }

const QString kNoVerifiedData = QStringLiteral(
    "La pratica non contiene dati energetici relativi ad interventi \"post operam\" verificati. La sezione "
    "\"Detrazioni fiscali | Interventi e risparmio energetico | Verifiche\" di Pelagon Certificazione Energetica "
    "deve presentare unicamente requisiti validati.\r\n\r\nImpossibile proseguire.");

// These three type checks steer Convert: number and integer fields are parsed, text fields are
// checked for length, and any other type, such as a memo, takes the text without a length check.
bool IsNumberField(corvane::TFieldType Type) {
  return Type == corvane::ftBCD || Type == corvane::ftFloat || Type == corvane::ftCurrency;
}
bool IsIntegerField(corvane::TFieldType Type) {
  return Type == corvane::ftInteger || Type == corvane::ftSmallint || Type == corvane::ftLargeint ||
         Type == corvane::ftWord;
}
bool IsTextField(corvane::TFieldType Type) {
  return Type == corvane::ftString || Type == corvane::ftWideString || Type == corvane::ftFixedChar;
}

// One write planned: a field of DATI (Unit 0) or of a unit, set to a text
// or a number, or emptied.
struct Planned {
  int64_t Unit = 0;
  std::string Field;
  // Empty is the default, so a plan holding only a unit and a field name clears that field.
  enum { Text, Number, Empty } Kind = Empty;
  QString TextValue;
  double NumberValue = 0;
};

// Never returns, so Convert can go on after a call as if the value were good.
[[noreturn]] void RaiseUnconvertible(const QString& Value, const QString& Variable, const std::string& Field) {
  throw corvane::EConvertError((QStringLiteral("Il valore \"") + Value + QStringLiteral("\" della variabile ") +
                                Variable + QStringLiteral(" non è valido per il campo ") +
                                QString::fromStdString(Field))
                                   .toStdString());
}

// TESTO converted for Field: numbers without the thousands points, texts
// that fit. Raises for a value that does not convert.
Planned Convert(const TField& Field, int64_t Unit, const QString& Variable, const QString& Value) {
  // Until Kind is set the plan means "clear the field"; the early returns below for empty input
  // rely on that.
  Planned plan{Unit, Field.FieldName()};
  const corvane::TFieldType type = Field.DataType();
  if (IsNumberField(type) || IsIntegerField(type)) {
    QString text = Value.trimmed();
    // Points count as thousands separators only: "1.234,5" is parsed as "1234,5".
    text.remove(u'.');
    // A blank value, or one made of points alone, clears the field instead of writing 0.
    if (text.isEmpty()) return plan;
    double number = 0;
    if (!ItalianFormat::TryParseFloat(text, number) || !std::isfinite(number))
      RaiseUnconvertible(Value, Variable, Field.FieldName());
    if (IsIntegerField(type)) {
      // Integer fields refuse fractions, so "2,5" raises instead of being cut to 2. The bound also
      // keeps the later cast to int64_t in range.
      if (number != std::trunc(number) || std::fabs(number) > 2147483647.0)
        RaiseUnconvertible(Value, Variable, Field.FieldName());
    }
    plan.Kind = Planned::Number;
    plan.NumberValue = number;
    return plan;
  }
  // The length is counted in UTF-8 bytes, so an accented letter takes two. A text that is too long
  // raises and is not truncated.
  if (IsTextField(type) && Value.toStdString().size() > static_cast<size_t>(Field.Size()))
    RaiseUnconvertible(Value, Variable, Field.FieldName());
  if (Value.isEmpty()) return plan;
  plan.Kind = Planned::Text;
  plan.TextValue = Value;
  return plan;
}

// For values that came through Convert the integer cast loses nothing, since integer fields got
// whole numbers only.
void Write(TField& Field, const Planned& Plan) {
  switch (Plan.Kind) {
    case Planned::Text: Field.SetAsString(Plan.TextValue.toStdString()); break;
    case Planned::Number:
      if (IsIntegerField(Field.DataType()))
        Field.SetAsLargeInt(static_cast<int64_t>(Plan.NumberValue));
      else
        Field.SetAsFloat(Plan.NumberValue);
      break;
    case Planned::Empty: Field.Clear(); break;
  }
}

// A data set already in edit or insert state is left as it is, so its pending changes stay in the
// same record edit.
void EditIfBrowsing(corvane::TDataSet& DataSet) {
  if (DataSet.State() != corvane::dsEdit && DataSet.State() != corvane::dsInsert) DataSet.Edit();
}

}  // namespace

// Apply looks up both sides of a pair and passes over it when either the variable or the field is
// absent, so an entry for a field that DATI does not have does no harm. The list is built on the
// first call and the reference stays valid.
const std::vector<PgxVariable>& PgxBuildingVariables() {
  static const std::vector<PgxVariable> list{
      {"$SUPLORDA-COMPLESSIVA$", "SUPLORDADISPERDENTE"},
      {"$GRADIGIORNO$", "GRADIGIORNO"},
      {"$ZONACLIMATICA$", "ZONACLIMATICA"},
      {"$CLASSE-ENERGETICA-ANTE$", "CLASSEANTE"},
      {"$CLASSE-ENERGETICA-POST$", "CLASSEPOST"},
      {"$TRAINANTI-PARETIVERTICALI$", "ECOBONUS1PARETIVERTICALI"},
      {"$TRAINANTI-COPERTURE$", "ECOBONUS1COPERTURE"},
      {"$TRAINANTI-PAVIMENTI$", "ECOBONUS1PAVIMENTI"},
      {"$TRAINANTI-POTENZACOMPLESIVA$", "ECOBONUS2POTENZA"},
      {"$TRAINANTI-NUMGENERATORI$", "ECOBONUS2NUMGENERATORI"},
      {"$TRAINANTI-CALDAIECONDENSAZIONE$", "ECOBONUS2CALDAIECONDENSAZIONE"},
      {"$TRAINANTI-POMPEDICALORE-ELETTRICHE$", "ECOBONUS2PDCELETTRICHE"},
      {"$TRAINANTI-POMPEDICALORE-GAS$", "ECOBONUS2PDCGAS"},
      {"$TRAINANTI-SISTEMIIBRIDI$", "ECOBONUS2SISTEMIIBRIDI"},
      {"$TRAINANTI-MICROGENERAZIONE$", "ECOBONUS2MICROGENERAZIONE"},
      {"$TRAINANTI-COLLETTORISOLARI$", "ECOBONUS2COLLETTORISOLARI"},
      {"$TRAINANTI-TELERISCALDAMENTO$", "ECOBONUS2TELERISCALDAMENTO"},
      {"$TRAINANTI-BIOMASSE$", "ECOBONUS2BIOMASSE"},
      {"$TRAINATI-PC-PARETIVERTICALI$", "TRAINATICOMUNIPARETIVERTICALI"},
      {"$TRAINATI-PC-COPERTURE$", "TRAINATICOMUNICOPERTURE"},
      {"$TRAINATI-PC-PAVIMENTI$", "TRAINATICOMUNIPAVIMENTI"},
      {"$TRAINATI-PC-INFISSI$", "TRAINATICOMUNIINFISSI"},
      {"$TRAINATI-PC-SCHERMATURE$", "TRAINATICOMUNISCHERMATURE"},
      {"$TRAINATI-PC-POTENZACOMPLESSIVA$", "TRAINATICOMUNIPOTENZA"},
      {"$TRAINATI-PC-GENERATORIARIACALDA$", "TRAINATICOMUNIGENERATORIARIACALDA"},
      {"$TRAINATI-PC-BIOMASSE$", "TRAINATICOMUNIBIOMASSE"},
      {"$TRAINATI-PC-SCALDAACQUA$", "TRAINATICOMUNISCALDAACQUA"},
  };
  return list;
}

// Each field here must begin with "TRAINATI": for multi-unit buildings Apply cuts that prefix off
// to get the unit's field, so TRAINATIINFISSI becomes INFISSI.
const std::vector<PgxVariable>& PgxPrivateVariables() {
  static const std::vector<PgxVariable> list{
      {"$TRAINATI-PP-PARETIVERTICALI$", "TRAINATIPARETIVERTICALI"},
      {"$TRAINATI-PP-COPERTURE$", "TRAINATICOPERTURE"},
      {"$TRAINATI-PP-PAVIMENTI$", "TRAINATIPAVIMENTI"},
      {"$TRAINATI-PP-INFISSI$", "TRAINATIINFISSI"},
      {"$TRAINATI-PP-SCHERMATURE$", "TRAINATISCHERMATURE"},
      {"$TRAINATI-CALDAIECONDENSAZIONE$", "TRAINATICALDAIECONDENSAZIONE"},
      {"$TRAINATI-GENERATORIARIACALDA$", "TRAINATIGENERATORIARIACALDA"},
      {"$TRAINATI-POMPEDICALORE-ELETTRICHE$", "TRAINATIPDCELETTRICHE"},
      {"$TRAINATI-POMPEDICALORE-GAS$", "TRAINATIPDCGAS"},
      {"$TRAINATI-SISTEMIIBRIDI$", "TRAINATISISTEMIIBRIDI"},
      {"$TRAINATI-SCALDAACQUA$", "TRAINATISCALDAACQUA"},
      {"$TRAINATI-MICROGENERAZIONE$", "TRAINATIMICROGENERAZIONE"},
      {"$TRAINATI-BIOMASSE$", "TRAINATIBIOMASSE"},
      {"$TRAINATI-COLLETTORISOLARI$", "TRAINATICOLLETTORISOLARI"},
      {"$TRAINATI-POTENZACOMPLESSIVA-ANTE$", "TRAINATIPOTENZAANTE"},
  };
  return list;
}

// The ECOBONUS types go to the building whatever the SUB. For the TRAINATI types a field stem is
// chosen first, then the place: in a multi-unit building TRAINATI3 with a SUB gives
// RISPARMIOIMPIANTI on the unit, without one TRAINATICOMUNIRISPARMIOIMPIANTI; in a single-unit
// building it gives TRAINATIRISPARMIOIMPIANTI.
PgxSavingTarget PgxSavingTargetOf(const QString& Type, int Element, bool MultiUnit, bool HasSub) {
  if (Type == QStringLiteral("ECOBONUS1")) return {QStringLiteral("ECOBONUS1RISPARMIO"), false};
  if (Type == QStringLiteral("ECOBONUS2.1")) return {QStringLiteral("ECOBONUS2RISPARMIOIMPIANTI"), false};
  if (Type == QStringLiteral("ECOBONUS2.2")) return {QStringLiteral("ECOBONUS2RISPARMIOCOLLETTORI"), false};
  QString field;
  if (Type == QStringLiteral("TRAINATI1")) {
    // Any other element leaves the stem empty, and the saving then has no target.
    if (Element == 1) field = QStringLiteral("RISPARMIOOPACHE");
    if (Element == 2) field = QStringLiteral("RISPARMIOINFISSI");
  } else if (Type == QStringLiteral("TRAINATI6")) {
    field = QStringLiteral("RISPARMIOSCHERMATURE");
  } else if (Type == QStringLiteral("TRAINATI3")) {
    field = QStringLiteral("RISPARMIOIMPIANTI");
  } else if (Type == QStringLiteral("TRAINATI2")) {
    field = QStringLiteral("RISPARMIOCOLLETTORI");
  }
  if (field.isEmpty()) return {};
  // In a single-unit building a SUB is ignored and the saving goes to DATI.
  if (HasSub && MultiUnit) return {field, true};
  // The building's collectors saving has no common-parts field.
  if (MultiUnit && Type == QStringLiteral("TRAINATI2")) return {};
  return {(MultiUnit ? QStringLiteral("TRAINATICOMUNI") : QStringLiteral("TRAINATI")) + field, false};
}

PgxImportLogic::PgxImportLogic(AppContext& Context, IAppServices& Services, PraticaDocument& Doc)
    : context_(Context), services_(Services), doc_(Doc) {}

PgxImportLogic::~PgxImportLogic() {
  // Runs after a failed or refused load too. An empty folder_ means that there is nothing to
  // delete.
  if (!folder_.isEmpty()) DeleteFolderTree(context_.TempPath, folder_);
}

bool PgxImportLogic::Load() {
  FileDialogRequest request;
  request.Caption = QString::fromUtf8(kPgxCaption);
  request.Filter = QStringLiteral("Documenti Pelagon Certificazione (*.pgx *.PGX)");
  request.DefaultSuffix = QStringLiteral("PGX");
  const QString chosen = ChooseImportDocument(context_, services_, request, QString::fromLatin1(kPgxProductKey),
                                              *doc_.CorvaneTableDATI, "PERCORSOPGX");
  if (chosen.isEmpty()) return false;
  return LoadFile(chosen);
}

bool PgxImportLogic::LoadFile(const QString& FileName) {
  // folder_ is filled by this call and kept even when the load is refused below, so that the
  // destructor can remove it.
  UnpackImportDocument(context_, services_, FileName, folder_);
  TCorvaneTable variables(nullptr);
  variables.SetDatabaseName(folder_.toStdString());
  variables.SetTableName("VARIABILISUPERBONUS");
  // The order matters: without a folder there is no place to look for the table.
  if (folder_.isEmpty() || !variables.Exists()) {
    ShowInfo(services_, kNoVerifiedData);
    return false;
  }
  variables.SetReadOnly(true);
  variables.Open();
  {
    // The inner block closes this table before the savings are opened. The field pointers are used
    // only while it is open, and the texts are copied out.
    TableClosedAtEnd closed{variables};
    const TField* name = variables.FieldByName("NOMEVARIABILE");
    const TField* text = variables.FieldByName("TESTO");
    // Found with FindField because the column may be absent. Its text is trimmed, as the units'
    // SUB is in Apply, so that the two compare equal despite stray blanks.
    const TField* sub = variables.FindField("SUB");
    for (variables.First(); !variables.Eof(); variables.Next())
      values_.push_back({Text(name), Text(text), Text(sub).trimmed()});
  }
  TCorvaneTable savings(nullptr);
  savings.SetDatabaseName(folder_.toStdString());
  savings.SetTableName("RISPARMIOSUPERBONUS");
  // The savings are optional: without this table the load still succeeds with the values alone.
  if (savings.Exists()) {
    savings.SetReadOnly(true);
    savings.Open();
    TableClosedAtEnd closed{savings};
    const TField* type = savings.FieldByName("TIPOINTERVENTO");
    const TField* element = savings.FindField("TIPOELEMENTO");
    const TField* sub = savings.FindField("SUB");
    const TField* amount = savings.FieldByName("RISPARMIO");
    for (savings.First(); !savings.Eof(); savings.Next())
      savings_.push_back({Text(type).trimmed(), Text(sub).trimmed(),
                          element == nullptr || element->IsNull() ? 0 : static_cast<int>(element->AsLargeInt()),
                          amount->IsNull() ? 0.0 : amount->AsFloat()});
  }
  // Set only once both tables are read; Apply stores it as the path of the last import.
  file_ = FileName;
  return true;
}

void PgxImportLogic::Apply() {
  corvane::TDataSet& dati = *doc_.CorvaneTableDATI;
  // Posts what the user was editing first, so that the Cancel after a failure drops only the
  // import's own changes.
  PostIfEditing(&dati);
  const int type = static_cast<int>(VariantToIntSafe(dati.FieldByName("TIPOLOGIA")->AsVariant()));
  const bool multi = type == 1 || type == 4;
  // Finds the first value with this name, so of repeated rows the first one counts. A null Sub
  // accepts any SUB; otherwise it must match exactly. The result points into values_, which must
  // not change while it is used.
  auto first = [this](const char* Name, const QString* Sub) -> const Value* {
    for (const Value& value : values_)
      if (value.Name == QLatin1String(Name) && (Sub == nullptr || value.Sub == *Sub)) return &value;
    return nullptr;
  };

  // Everything is converted first; nothing is written when a value fails.
  std::vector<Planned> plan;
  for (const PgxVariable& pair : PgxBuildingVariables()) {
    const Value* value = first(pair.Name, nullptr);
    const TField* field = dati.FindField(pair.Field);
    // A variable missing from the certificate plans nothing, so its field keeps what it holds.
    if (value != nullptr && field != nullptr) plan.push_back(Convert(*field, 0, value->Name, value->Text));
  }

  TCorvaneTable units(nullptr);
  OpenDossierTable(units, doc_.CorvaneSessionPRATICA, doc_.cArchivioPath.toStdString(), "UNITA", "", false);
  // Declared outside the try block, so the table is still open when the catch block cancels its
  // edit.
  TableClosedAtEnd unitsClosed{units};
  // The ids and SUBs are copied out so that units can be matched below without moving the table's
  // cursor.
  std::vector<std::pair<int64_t, QString>> unitSubs;
  for (units.First(); !units.Eof(); units.Next())
    unitSubs.emplace_back(units.FieldByName("IDUNICO")->AsLargeInt(), Text(units.FieldByName("SUB")).trimmed());

  if (!multi) {
    for (const PgxVariable& pair : PgxPrivateVariables()) {
      const TField* field = dati.FindField(pair.Field);
      // Only variables present in the certificate have any effect on the fields here.
      if (first(pair.Name, nullptr) == nullptr || field == nullptr) continue;
      if (field->DataType() == corvane::ftMemo || field->DataType() == corvane::ftFmtMemo) {
        plan.push_back(Convert(*field, 0, QString::fromLatin1(pair.Name), first(pair.Name, nullptr)->Text));
      } else if (!field->IsNull() && RoundDecimals(2, field->AsFloat()) == 0) {
        // Fields other than memos do not take the certificate's value; they are only emptied when
        // they hold zero to two decimals. A stored 0.004 is cleared, 0.01 stays, and null needs
        // nothing.
        plan.push_back(Planned{0, field->FieldName()});
      }
    }
  } else {
    for (const auto& [id, sub] : unitSubs) {
      for (const PgxVariable& pair : PgxPrivateVariables()) {
        const std::string name = std::string(pair.Field).substr(std::string("TRAINATI").size());
        // The power before the works is read for single-unit buildings only.
        if (name == "POTENZAANTE") continue;
        // A unit with an empty SUB matches the values that carry no SUB.
        const Value* value = first(pair.Name, &sub);
        const TField* field = units.FindField(name);
        if (value != nullptr && field != nullptr) plan.push_back(Convert(*field, id, value->Name, value->Text));
      }
    }
  }

  for (const Saving& saving : savings_) {
    const PgxSavingTarget target = PgxSavingTargetOf(saving.Type, saving.Element, multi, !saving.Sub.isEmpty());
    if (target.Field.isEmpty()) continue;
    // Savings do not pass through Convert, so infinities and NaN are stopped here, before anything
    // is written.
    if (!std::isfinite(saving.Amount))
      RaiseUnconvertible(QStringLiteral("NAN"), saving.Type, target.Field.toStdString());
    int64_t unit = 0;
    if (target.OnUnit) {
      for (const auto& [id, sub] : unitSubs)
        if (sub == saving.Sub) {
          unit = id;
          break;
        }
      // Unit 0 means DATI in the plan, so a saving whose SUB matches no unit must be dropped here
      // or it would be taken for a building write.
      if (unit == 0) continue;
      if (units.FindField(target.Field.toStdString()) == nullptr) continue;
    } else if (dati.FindField(target.Field.toStdString()) == nullptr) {
      continue;
    }
    // Two savings for the same field are not added up: writes run in plan order and the last one
    // stays.
    Planned write{unit, target.Field.toStdString(), Planned::Number};
    write.NumberValue = saving.Amount;
    plan.push_back(write);
  }

  // The writes: DATI in one edit, each unit in its own.
  EditIfBrowsing(dati);
  try {
    for (const Planned& write : plan)
      if (write.Unit == 0) Write(*dati.FieldByName(write.Field), write);
    // The same field name is handed to ChooseImportDocument in Load. A dossier without it is
    // imported all the same.
    if (TField* last = dati.FindField("PERCORSOPGX")) last->SetAsString(file_.toStdString());
    // Grouping gives each unit one locate, edit and post. The pointers refer to elements of plan,
    // so plan must not grow from here on.
    std::map<int64_t, std::vector<const Planned*>> byUnit;
    for (const Planned& write : plan)
      if (write.Unit != 0) byUnit[write.Unit].push_back(&write);
    for (const auto& [id, writes] : byUnit) {
      // A unit that can no longer be found is skipped without an error.
      if (!units.Locate("IDUNICO", corvane::TVariant(int32_t(id)), corvane::TLocateOptions())) continue;
      units.Edit();
      for (const Planned* write : writes) Write(*units.FieldByName(write->Field), *write);
      units.Post();
    }
    // DATI is posted last, so that when a unit's write fails its edit is still open and can be
    // cancelled.
    dati.Post();
  } catch (...) {
    // Only a table still in edit state is cancelled; the exception then goes on to the caller.
    if (units.State() == corvane::dsEdit) units.Cancel();
    if (dati.State() == corvane::dsEdit) dati.Cancel();
    throw;
  }
  // The units were written through a separate table object, so the dossier's own open views must
  // reload to show them.
  for (corvane::TCorvaneTable* view : {doc_.CorvaneTableUNITA, doc_.CorvaneTableUNITAFORLOOKUP})
    if (view != nullptr && view->Active()) view->Refresh();
}

// The unpacked folder goes when logic leaves scope, after Apply and also when Load or Apply
// raises.
void ImportPGXDocument(AppContext& Context, IAppServices& Services, IDossierWindow& Window) {
  PgxImportLogic logic(Context, Services, Window.Document());
  if (logic.Load()) logic.Apply();
}

}  // namespace arv
