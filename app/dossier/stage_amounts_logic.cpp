/*
 * Rewrites the amount columns of one stage, either from another stage by a percentage or by
 * clearing them, and fills four check-list answers from an S.A.L. CopyAmounts and ZeroAmounts
 * choose the stages and build one row writer per table; Run applies the writers in a single
 * transaction, with the window's change handlers off, and then recalculates. CopyToCheckList goes
 * another way: it saves the grid, reads its figures through tables of its own, writes the answers
 * and loads the grid again. Stage columns are named by prefix plus bare name, as SAL1 and IVA give
 * SAL1IVA.
 */
#include "app/dossier/stage_amounts_logic.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/dossier/checklist_holder.h"
#include "app/dossier/print_commands_logic.h"
#include "app/store/dossier_services.h"
#include "app/store/dossier_tables.h"
#include "app/store/italian_format.h"
#include "app/store/message_boxes.h"
#include "app/store/number_texts.h"
#include "app/store/pratica_document.h"
#include "app/store/record_helpers.h"
#include "app/store/stage_totals.h"
#include "engine/dataset/corvane_database.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

using corvane::TCorvaneTable;

namespace {

// The order is part of the contract: TargetStage takes stage n from index n - 1, and index 3 is
// the fallback of every lookup here.
constexpr StageWords kStages[] = {{"PREVENTIVO", "di progetto"},
                                  {"SAL1", "del S.A.L. n. 1"},
                                  {"SAL2", "del S.A.L. n. 2"},
                                  {"SALFINALE", "del S.A.L. finale"}};

// Action name and bar-button mark of each source, in the order the marks
// are compared.
struct SourceSender {
  const char* Action;
  const char* ButtonMark;
  const StageWords& Stage;
};
constexpr SourceSender kSenders[] = {{"ActionCopiaDaProgetto", "OP_PROGETTO", kStages[0]},
                                     {"ActionCopiaDaSAL1", "OP_SAL1", kStages[1]},
                                     {"ActionCopiaDaSAL2", "OP_SAL2", kStages[2]},
                                     {"ActionCopiaDaSALFinale", "OP_SALFINALE", kStages[3]}};

// Amounts are scaled but the VAT rate is not: 1000 at 22 with VAT 220, taken at 50 percent,
// becomes 500 at 22 with VAT 110.
constexpr const char* kInterventiScaled[] = {"IMPONIBILE", "IVA"};
constexpr const char* kInterventiRates[] = {"ALIQUOTAIVA"};
constexpr const char* kDatiScaled[] = {"SPESEPROFESSIONALI",       "SPESEPROFESSIONALIIVAIMPORTO",
                                       "VISTOCONFORMITA",          "VISTOCONFORMITAIVAIMPORTO",
                                       "ALTRESPESE",               "ALTRESPESEIVAIMPORTO",
                                       "SPESEEDILIIMPORTO",        "SPESEEDILIIVA",
                                       "SPESEIMPTERMICOIMPORTO",   "SPESEIMPTERMICOIVA",
                                       "SPESEIMPELETTRICOIMPORTO", "SPESEIMPELETTRICOIVA",
                                       "SPESESTRUTTURALIIMPORTO",  "SPESESTRUTTURALIIVA"};
constexpr const char* kDatiRates[] = {"SPESEPROFESSIONALIIVA", "VISTOCONFORMITAIVA", "ALTRESPESEIVA"};
constexpr const char* kExpenseScaled[] = {"SPESEIMPONIBILE", "SPESEIVA", "TOTALE"};
// Unlike a copy, a zeroing also empties the three rates, and it leaves the SPESEEDILI,
// SPESEIMPTERMICO, SPESEIMPELETTRICO and SPESESTRUTTURALI columns alone.
constexpr const char* kDatiZeroed[] = {"SPESEPROFESSIONALI", "SPESEPROFESSIONALIIVA", "SPESEPROFESSIONALIIVAIMPORTO",
                                       "VISTOCONFORMITA",    "VISTOCONFORMITAIVA",    "VISTOCONFORMITAIVAIMPORTO",
                                       "ALTRESPESE",         "ALTRESPESEIVA",         "ALTRESPESEIVAIMPORTO"};
constexpr StageColumns kCopied[] = {{"INTERVENTI", kInterventiScaled, kInterventiRates},
                                    {"DATI", kDatiScaled, kDatiRates},
                                    {"SPESEPERINTERVENTO", kExpenseScaled, {}}};

// A table name not in kCopied gives an empty span, so CopyRow would write nothing and raise no
// error; the names passed as Kind must match kCopied exactly.
std::span<const char* const> ScaledOf(const char* Table) {
  for (const StageColumns& c : kCopied)
    if (std::string_view(c.Table) == Table) return c.Scaled;
  return {};
}
std::span<const char* const> RatesOf(const char* Table) {
  for (const StageColumns& c : kCopied)
    if (std::string_view(c.Table) == Table) return c.Rates;
  return {};
}

double AmountOf(const corvane::TField* Field) { return Field->IsNull() ? 0.0 : Field->AsFloat(); }

// The print action whose emission question names the S.A.L. of stage nTipo.
const PrintActionSpec* EmissionOfStage(int nTipo) {
  for (const PrintActionSpec& spec : kPrintActionSpecs)
    if (spec.EmissionFile != nullptr && spec.Stage == nTipo) return &spec;
  return nullptr;
}

// 0 stands for "no record to return to": the destructor of AmountHandlersDetached then skips its
// Locate.
int64_t RecordId(TCorvaneTable& Table) {
  if (Table.IsEmpty()) return 0;
  const corvane::TField* id = Table.FieldByName("IDUNICO");
  return id->IsNull() ? 0 : id->AsLargeInt();
}

// While alive the window's amount handlers of the target stage are off,
// both intervention cursors show no changes and their positions are kept.
// At the end, on every path, pending edits are cancelled, the cursors are
// back on their records and every handler is attached again.
class AmountHandlersDetached {
 public:
  // Positions are stored in the order of Cursors() and read back by index, so neither intervention
  // table may be opened or closed while this object lives.
  AmountHandlersDetached(PraticaDocument& Doc, const std::string& Prefix) : doc_(Doc), prefix_(Prefix) {
    for (TCorvaneTable* t : Cursors()) {
      t->DisableControls();
      positions_.push_back(RecordId(*t));
      for (const char* c : {"IMPONIBILE", "ALIQUOTAIVA", "IVA"}) t->FieldByName(prefix_ + c)->OnChange = nullptr;
    }
    for (const std::string& name : ExpenseColumnNames(prefix_)) doc_.CorvaneTableDATI->FieldByName(name)->OnChange = nullptr;
  }
  // Never raises.
  ~AmountHandlersDetached() {
    size_t i = 0;
    for (TCorvaneTable* t : Cursors()) {
      try {
        // The edit is cancelled before Locate, so that the move starts with none open. A failure
        // here is swallowed, and the steps after it still attach the handlers and enable the
        // controls.
        if (t->State() == corvane::dsEdit || t->State() == corvane::dsInsert) t->Cancel();
        if (positions_[i] != 0) t->Locate("IDUNICO", corvane::TVariant(positions_[i]), {});
      } catch (...) {
      }
      // Counted outside the try, so a failure on the first cursor does not give the second one the
      // wrong position.
      ++i;
      // The new handler captures the document and not this object, which is gone by the time a
      // field changes.
      for (const char* c : {"IMPONIBILE", "ALIQUOTAIVA", "IVA"})
        if (corvane::TField* f = t->FindField(prefix_ + c))
          f->OnChange = [&Doc = doc_](corvane::TField* Sender) { Doc.FieldIMPORTIChange(Sender); };
      t->EnableControls();
    }
    try {
      AttachFieldIMPORTIChange(doc_, prefix_);
    } catch (...) {
    }
  }
  AmountHandlersDetached(const AmountHandlersDetached&) = delete;
  AmountHandlersDetached& operator=(const AmountHandlersDetached&) = delete;

 private:
  std::vector<TCorvaneTable*> Cursors() const {
    std::vector<TCorvaneTable*> tables;
    for (TCorvaneTable* t : {doc_.CorvaneTableINTERVENTI, doc_.CorvaneTableINTERVENTIUNITA})
      if (t != nullptr && t->Active()) tables.push_back(t);
    return tables;
  }
  PraticaDocument& doc_;
  std::string prefix_;
  std::vector<int64_t> positions_;
};

// Target columns from the source: scaled ones times Factor, rates as they are.
void CopyRow(corvane::TDataSet& Table, const char* Kind, const std::string& Target, const std::string& Source,
             double Factor) {
  // An empty source amount is written as 0, not as null. Nothing is rounded here: 1000 with a
  // Factor of 0.3 is stored as the product, 300.
  for (const char* c : ScaledOf(Kind)) {
    const corvane::TField* from = Table.FieldByName(Source + c);
    Table.FieldByName(Target + c)->SetAsFloat(from->IsNull() ? 0.0 : from->AsFloat() * Factor);
  }
  for (const char* c : RatesOf(Kind)) Table.FieldByName(Target + c)->SetAsVariant(Table.FieldByName(Source + c)->Value());
}

}  // namespace

std::span<const StageWords> Stages() { return kStages; }

const StageWords& StageOfPrefix(const QString& Prefix) {
  for (const StageWords& s : kStages)
    if (Prefix == QLatin1String(s.Prefix)) return s;
  return kStages[3];
}

// Stage 2 gives index 1, SAL1. Stage 4 needs no case of its own, since it shares the fallback with
// numbers out of range.
const StageWords& TargetStage(int BoundStage) { return BoundStage >= 1 && BoundStage <= 3 ? kStages[BoundStage - 1] : kStages[3]; }

// Full action names are tried first and match by exact case; only then is the name upper-cased and
// searched for a mark, so a button name ending in "Op_Sal2" finds SAL2.
const StageWords& SourceStage(const QString& SenderName) {
  for (const SourceSender& s : kSenders)
    if (SenderName == QLatin1String(s.Action)) return s.Stage;
  const QString upper = SenderName.toUpper();
  for (const SourceSender& s : kSenders)
    if (upper.contains(QLatin1String(s.ButtonMark))) return s.Stage;
  return kStages[3];
}

std::span<const StageColumns> CopiedColumns() { return kCopied; }
std::span<const char* const> ZeroedDatiColumns() { return kDatiZeroed; }

QString PercentageQuestion(const QString& Words) {
  return QStringLiteral("Sovrascrivere gli importi attuali con gli importi") + u' ' + Words + u'?';
}

double ClampPercentage(double Typed) {
  // Every comparison with NaN is false, so without this test the clamp below would turn it into
  // 0.01. The lower bound keeps the result above 0, which CopyAmounts takes as a refusal: 0
  // becomes 0.01, 150 becomes 100.
  if (std::isnan(Typed)) return 100.0;
  return RoundDecimals(2, std::min(100.0, std::max(0.01, Typed)));
}

// With Ecobonus, PC 1000 and PP 2000 give 1000, 2000, 3000 and 2200 + 1100 = 3300; S and D are
// ignored. Otherwise S 5000, PP 2000 and D 5500 give 5000, 2000, 7000 and 5500 + 2200 = 7700. The
// products by 1.1 are rounded before they are added, so the total agrees with the rounded parts.
std::array<QString, 4> CheckListAnswers(bool Ecobonus, double PC, double PP, double S, double D) {
  const double pc110 = RoundDecimals(2, PC * 1.1), pp110 = RoundDecimals(2, PP * 1.1);
  const std::array<double, 4> values = Ecobonus ? std::array<double, 4>{PC, PP, PP + PC, pp110 + pc110}
                                                : std::array<double, 4>{S, PP, S + PP, D + pp110};
  std::array<QString, 4> texts;
  for (size_t i = 0; i < values.size(); ++i) {
    // Rounded before the test for 0, so that 0.004 leaves the answer empty instead of showing "0".
    const double v = RoundDecimals(2, values[i]);
    if (v != 0) texts[i] = ItalianFormat::FormatFloat(v, FloatFormat::General, 15, 0);
  }
  return texts;
}

StageAmountsLogic::StageAmountsLogic(PraticaDocument& Document, IAppServices& Services)
    : document_(Document), services_(Services) {
  CalcolaTotaliInterventi = [&Document](int nTipo) { Document.CalcolaTotaliInterventi(nTipo, false, false); };
}

// DATI must be open, as it supplies the database and is written without a check; an intervention
// table that is null or closed is skipped.
bool StageAmountsLogic::Run(const StageWords& Target, const RowWriter& Intervention, const RowWriter& Dati,
                            const RowWriter& Expense) {
  PraticaDocument& doc = document_;
  // BeforePost runs inside the row's edit, so an exception from it takes the same rollback path as
  // a failed post.
  const auto written = [this](corvane::TDataSet& Table, const char* Kind, const RowWriter& Write) {
    Table.Edit();
    Write(Table);
    if (BeforePost) BeforePost(Kind);
    Table.Post();
  };
  // Edits the user left open are posted ahead of the transaction. A rollback therefore does not
  // undo them, and the guard below does not cancel them.
  for (TCorvaneTable* t : {doc.CorvaneTableDATI, doc.CorvaneTableINTERVENTI, doc.CorvaneTableINTERVENTIUNITA})
    if (t != nullptr && t->Active()) PostIfEditing(t);
  corvane::TCorvaneDatabase& database = *doc.CorvaneTableDATI->Database();
  QString error;
  {
    // The block ends the guard's life before the error box and the recalculation, so both run with
    // the cursors back on their records and the handlers attached. Without the guard, each field
    // written in the loops would fire the window's amount handler.
    const AmountHandlersDetached detached(doc, Target.Prefix);
    database.StartTransaction();
    try {
      for (TCorvaneTable* t : {doc.CorvaneTableINTERVENTI, doc.CorvaneTableINTERVENTIUNITA}) {
        if (t == nullptr || !t->Active()) continue;
        for (t->First(); !t->Eof(); t->Next()) written(*t, "INTERVENTI", Intervention);
      }
      written(*doc.CorvaneTableDATI, "DATI", Dati);
      // Local to the try, so on an exception this table is destroyed before the rollback starts.
      TCorvaneTable expenses(nullptr);
      OpenDossierTable(expenses, doc.CorvaneSessionPRATICA, doc.cArchivioPath.toStdString(), "SPESEPERINTERVENTO", "",
                       false);
      for (expenses.First(); !expenses.Eof(); expenses.Next()) written(expenses, "SPESEPERINTERVENTO", Expense);
      database.Commit();
    } catch (const std::exception& e) {
      error = QString::fromUtf8(e.what());
    } catch (...) {
      error = QStringLiteral("An unknown error occurred");
    }
    if (!error.isEmpty()) {
      try {
        // The transaction may already be over when Commit itself is what failed.
        if (database.InTransaction()) database.Rollback();
      } catch (...) {
      }
      // The window's cursors may still hold values that the rollback took back, so each is read
      // again. One that fails does not keep the others from it.
      for (TCorvaneTable* t : {doc.CorvaneTableDATI, doc.CorvaneTableINTERVENTI, doc.CorvaneTableINTERVENTIUNITA}) {
        if (t == nullptr || !t->Active()) continue;
        try {
          if (t->State() == corvane::dsEdit || t->State() == corvane::dsInsert) t->Cancel();
          t->Refresh();
        } catch (...) {
        }
      }
    }
  }
  if (!error.isEmpty()) ShowError(services_, error);
  // Runs after a failure too, so the totals are worked out from the amounts that are then in the
  // tables.
  CalcolaTotaliInterventi(StageOfFieldName(Target.Prefix));
  return error.isEmpty();
}

bool StageAmountsLogic::CopyAmounts(const QString& SenderName, int BoundStage) {
  const StageWords& target = TargetStage(BoundStage);
  const StageWords& source = SourceStage(SenderName);
  const double percentage = AskPercentage ? AskPercentage(QString::fromLatin1(source.Words)) : 0.0;
  const double factor = percentage / 100.0;
  // Written as a negation so that NaN is refused along with 0 and negative values. With no
  // AskPercentage set the percentage is 0, and nothing is copied.
  if (!(factor > 0)) return false;
  const std::string to = target.Prefix, from = source.Prefix;
  const auto copier = [&](const char* Kind) {
    // Kind is captured by value because it is a parameter of the outer lambda and ends with it;
    // the other captures are locals of CopyAmounts, which outlive Run.
    return [&, Kind](corvane::TDataSet& Table) { CopyRow(Table, Kind, to, from, factor); };
  };
  return Run(target, copier("INTERVENTI"), copier("DATI"), copier("SPESEPERINTERVENTO"));
}

bool StageAmountsLogic::ZeroAmounts(int BoundStage) {
  const StageWords& target = TargetStage(BoundStage);
  if (!AskYesNo(services_, QStringLiteral("Azzerare gli importi ") + QString::fromLatin1(target.Words) + u'?',
                MsgDlgBtn::No))
    return false;
  const std::string to = target.Prefix;
  const auto clearer = [&](std::span<const char* const> Columns) {
    return [&, Columns](corvane::TDataSet& Table) {
      // Cleared to null, not set to 0; CopyRow and AmountOf read both as 0.
      for (const char* c : Columns) Table.FieldByName(to + c)->Clear();
    };
  };
  // Of the intervention columns only the taxable amount is cleared here; VAT and its rate are not
  // written.
  static constexpr const char* kTaxable[] = {"IMPONIBILE"};
  return Run(target, clearer(kTaxable), clearer(kDatiZeroed), clearer(kExpenseScaled));
}

bool StageAmountsLogic::CopyToCheckList(const QString& SenderName) {
  PraticaDocument& doc = document_;
  const StageWords& source = SourceStage(SenderName);
  const int stage = StageOfFieldName(source.Prefix);
  // Stage 1 is the project, which has no S.A.L. to take from.
  if (stage < 2 || doc.cCheckListTableName.isEmpty()) return false;
  // The emission file in the dossier folder is the sign that the S.A.L. was issued; the question
  // comes up only when it is absent.
  if (const PrintActionSpec* emission = EmissionOfStage(stage);
      emission != nullptr &&
      !QFile::exists(QDir(doc.cArchivioPath).filePath(QString::fromLatin1(emission->EmissionFile))) &&
      !AskYesNo(services_, EmissionCheckQuestion(emission->EmissionName), MsgDlgBtn::No))
    return false;
  // Saved only after the questions, so declining changes nothing, and before the answers are
  // written, since the reload at the end would otherwise drop what the user had typed in the grid.
  doc.DossierServices().SalvaCheckList(doc);

  const std::string folder = doc.cArchivioPath.toStdString(), prefix = source.Prefix;
  double pc = 0, pp = 0, s = 0, d = 0;
  {
    TCorvaneTable sworn(nullptr);
    OpenDossierTable(sworn, doc.CorvaneSessionPRATICA, folder, "ASSEVERAZIONI", "", false);
    for (sworn.First(); !sworn.Eof(); sworn.Next()) {
      const corvane::TField* unit = sworn.FieldByName("IDUNITA");
      // Rows tied to a unit are passed over; the first one with IDUNITA null or 0 supplies both
      // shares. If there is none, they stay 0 and count as such in the answers.
      if (!unit->IsNull() && unit->AsLargeInt() != 0) continue;
      pc = AmountOf(sworn.FieldByName("PARTICOMUNI-SAL"));
      pp = AmountOf(sworn.FieldByName("PARTIPRIVATE-SAL"));
      break;
    }
    TCorvaneTable works(nullptr);
    OpenDossierTable(works, doc.CorvaneSessionPRATICA, folder, "INTERVENTI", "", false);
    for (works.First(); !works.Eof(); works.Next()) {
      if (works.FieldByName("CAMPO")->AsString() != "SISMABONUS") continue;
      // For SAL1, 1000 + 220 + 100 + 22 from the four columns gives s = 1342. Only the first
      // SISMABONUS row counts.
      for (const char* c : {"IMPONIBILE", "IVA", "SPESEIMPONIBILE", "SPESEIVA"}) s += AmountOf(works.FieldByName(prefix + c));
      d = AmountOf(works.FieldByName(prefix + "DETRAZIONEAMMESSA"));
      break;
    }
  }
  const bool ecobonus = doc.cCheckListTableName.compare(QLatin1String("ECOBONUS"), Qt::CaseInsensitive) == 0;
  const std::array<QString, 4> answers = CheckListAnswers(ecobonus, pc, pp, s, d);
  {
    TCorvaneTable list(nullptr);
    OpenDossierTable(list, doc.CorvaneSessionPRATICA, folder, doc.cCheckListTableName.toStdString(), "CodIndex", false);
    // Item 6 takes answers[0] and item 9 takes answers[3]; an amount of 0 writes an empty answer
    // over the old one.
    for (int item = 6; item <= 9; ++item) SetChecklistAnswer(list, item, answers[item - 6].toStdString());
  }
  // The answers were written through another table object, so the window's cursor is refreshed
  // before the grid is loaded from the check list.
  if (doc.CorvaneTableCHECKLIST != nullptr && doc.CorvaneTableCHECKLIST->Active()) doc.CorvaneTableCHECKLIST->Refresh();
  doc.DossierServices().CaricaCheckList(doc);
  return true;
}

}  // namespace arv
