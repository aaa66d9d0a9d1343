/*
 * Spreads the interventions of one stage over the units of the building and rebuilds
 * DETTAGLIOUNITA with the result. Run posts the window's pending edits, Compute works on table
 * objects of its own, and Finish gives the detail table back to the window for display. An
 * intervention tied to a unit makes one row; one on the common parts makes a row for every unit,
 * shared by thousandths. Posted rows add to their unit's sums in memory, and once the
 * interventions are read those sums become the total rows and the stage columns of UNITA.
 */
#include "app/store/unit_allocation.h"

#include <memory>
#include <vector>

#include "app/store/dossier_predicates.h"
#include "app/store/dossier_tables.h"
#include "app/store/field_display_texts.h"
#include "app/store/number_texts.h"
#include "app/store/pratica_document.h"
#include "app/store/record_helpers.h"
#include "app/store/stage_totals.h"
#include "app/store/unit_texts.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

using corvane::TCorvaneTable;
using corvane::TDataSet;
using corvane::TField;

namespace {

// The nine amounts a unit sums over its rows, in the order of kSums.
constexpr const char* kSums[] = {"IMPONIBILE",     "IVA",          "IVADETRAIBILE",  "IMPORTOTOTALE",
                                 "SPESAAMMISSIBILEMAX", "IMPORTOAMMESSO", "IMPORTONONAMMESSO",
                                 "DETRAZIONEAMMESSA",   "PREVENTIVOIMPORTOTOTALE"};
constexpr size_t kSumCount = std::size(kSums);
// Positions in kSums that the loops rely on. The project total must stay last, because i <
// kProjectSum is how UnitTotals picks the eight amounts that have a stage-prefixed column in
// UNITA.
constexpr size_t kCapSum = 4, kProjectSum = 8;

struct Unit {
  int64_t nId = 0;
  QString cDescrizione;
  double nMillesimi = 0, nMillesimiImpianti = 0;
  bool lSoggettoPassivoIva = false;
  double Sums[kSumCount] = {};
};

// A cleared field keeps "no percentage" apart from a real 0. Value is worked out before the call,
// so a caller that divides must guard the division itself with the same condition.
void StoreOrClear(TField* Field, bool HasValue, double Value) {
  if (HasValue) Field->SetAsFloat(Value);
  else Field->Clear();
}

// The columns of a DETTAGLIOUNITA row.
struct DetailFields {
  explicit DetailFields(TDataSet& T)
      : IdUnita(T.FieldByName("IDUNITA")),
        Campo(T.FieldByName("CAMPO")),
        Descrizione(T.FieldByName("DESCRIZIONE")),
        Imponibile(T.FieldByName("IMPONIBILE")),
        Iva(T.FieldByName("IVA")),
        IvaDetraibile(T.FieldByName("IVADETRAIBILE")),
        Project(T.FieldByName("PREVENTIVOIMPORTOTOTALE")),
        Diff(T.FieldByName("DIFF")),
        PercLavori(T.FieldByName("PERCLAVORI")),
        Admission{T.FieldByName("IMPORTOTOTALE"), T.FieldByName("SPESAAMMISSIBILEMAX"),
                  T.FieldByName("IMPORTOAMMESSO"), T.FieldByName("IMPORTONONAMMESSO"),
                  T.FieldByName("DETRAZIONEAMMESSA")} {
    // These are the same field objects as Imponibile, Iva, Project and the Admission members.
    // UnitTotals relies on it: it fills IMPORTOTOTALE through Sums, and ProgressOfRow then reads
    // it as Admission.Total.
    for (size_t i = 0; i < kSumCount; ++i) Sums[i] = T.FieldByName(kSums[i]);
  }
  TField *IdUnita, *Campo, *Descrizione, *Imponibile, *Iva, *IvaDetraibile, *Project, *Diff, *PercLavori;
  AdmissionFields Admission;
  TField* Sums[kSumCount];
};

// The INTERVENTI columns the allocation reads.
struct WorkFields : StageWorkColumns {
  WorkFields(TDataSet& T, const std::string& P) : StageWorkColumns(T, P), Descrizione(T.FieldByName("DESCRIZIONE")) {}
  TField* Descrizione;
};

// Stored value of a S.A.L. row: DIFF and PERCLAVORI from its project total.
void ProgressOfRow(const DetailFields& D) {
  // Both totals must be in the row before this runs. A project of 1000 with a total of 250 gives
  // DIFF 750 and PERCLAVORI 25; without a project total the percentage stays empty.
  const double project = D.Project->AsFloat();
  const double total = D.Admission.Total->AsFloat();
  D.Diff->SetAsFloat(project - total);
  StoreOrClear(D.PercLavori, project > 0, project > 0 ? total / project * 100 : 0);
}

// One run of CalcolaRipartizioneSpese.
class UnitAllocationRun {
 public:
  UnitAllocationRun(PraticaDocument& Window, int nTipo, bool lRegoleENEA)
      : window_(Window), nTipo_(nTipo), enea_(lRegoleENEA), p_(StagePrefix(nTipo)) {}

  void Run() {
    // The run reads through its own table objects, so edits still pending in the window's tables
    // have to be posted first.
    for (TCorvaneTable* table : {window_.CorvaneTableINTERVENTI, window_.CorvaneTableINTERVENTIUNITA,
                                 window_.CorvaneTableUNITA, window_.CorvaneTableDATI})
      PostIfEditing(table);
    // Compute opens this table exclusively to empty it, which the window's own open table would
    // prevent.
    window_.CorvaneTableDETTAGLIOUNITA->Close();
    try {
      Compute();
    } catch (...) {
      // Even after a failure the window gets its tables back. A second error raised here is
      // dropped so that the caller receives the first one.
      try {
        Finish();
      } catch (...) {
      }
      throw;
    }
    // Outside the try block, so that an error in Finish does not make Finish run twice.
    Finish();
  }

 private:
  std::unique_ptr<TCorvaneTable> OpenOwn(const std::string& Name, const std::string& IndexName, bool Exclusive) {
    return OpenRunTable(window_, Name, IndexName, Exclusive);
  }

  void Compute() {
    interventi_ = OpenOwn("INTERVENTI", "", false);
    unita_ = OpenOwn("UNITA", "CodIndex", false);
    dettaglio_ = OpenOwn("DETTAGLIOUNITA", "", true);
    multi_ = IsMultiUnitBuilding(window_.CorvaneTableDATI->FieldByName("TIPOLOGIA")->AsInteger());
    // Has to come before ReadUnits, which takes the thousandths and the VAT flag from the rows
    // changed here.
    if (!multi_) SingleUnitThousandths();
    dettaglio_->EmptyTable();
    ReadUnits();
    // The field pointers are looked up once and follow the cursors: after each Next, w reads the
    // new intervention, and after each Append, d writes the new detail row.
    DetailFields d(*dettaglio_);
    WorkFields w(*interventi_, p_);
    for (interventi_->First(); !interventi_->Eof(); interventi_->Next()) {
      const int64_t idUnita = w.IdUnita->AsLargeInt();
      if (idUnita != 0) UnitRow(d, w, idUnita);
      else
        for (Unit& unit : units_) CommonRow(d, w, unit);
    }
    for (Unit& unit : units_) UnitTotals(d, unit);
  }

  // Every thousandth on the first unit, no VAT subject; a unit when none.
  void SingleUnitThousandths() {
    TCorvaneTable& u = *unita_;
    if (u.IsEmpty()) {
      u.Append();
      u.FieldByName("DESCRIZIONE")->SetAsString("Edificio monofamiliare o assimilato");
    } else {
      // Old values are cleared on every row first, so thousandths left from a divided building
      // cannot count: 300, 300 and 400 become 1000, empty and empty.
      for (u.First(); !u.Eof(); u.Next()) {
        u.Edit();
        for (const char* name : {"MILLESIMI", "MILLESIMIIMPIANTI", "SOGGETTOPASSIVOIVA"}) u.FieldByName(name)->Clear();
        u.Post();
      }
      u.First();
      u.Edit();
    }
    // Both branches arrive here with a row open for writing, the new one or the first one.
    u.FieldByName("MILLESIMI")->SetAsFloat(1000);
    u.FieldByName("MILLESIMIIMPIANTI")->SetAsFloat(1000);
    u.Post();
  }

  void ReadUnits() {
    TCorvaneTable& u = *unita_;
    for (u.First(); !u.Eof(); u.Next()) {
      Unit unit;
      unit.nId = u.FieldByName("IDUNICO")->AsLargeInt();
      unit.cDescrizione = DescribeUnit(u, 0, true, true);
      unit.nMillesimi = u.FieldByName("MILLESIMI")->AsFloat();
      unit.nMillesimiImpianti = u.FieldByName("MILLESIMIIMPIANTI")->AsFloat();
      unit.lSoggettoPassivoIva = u.FieldByName("SOGGETTOPASSIVOIVA")->AsBoolean();
      // The divisors of the shares are the sums actually entered, not a fixed 1000. Units of 300
      // and 500 give 800, hence shares of 0.375 and 0.625, and the whole amount is still handed
      // out.
      m_ += unit.nMillesimi;
      mi_ += unit.nMillesimiImpianti;
      units_.push_back(unit);
    }
  }

  Unit* FindUnit(int64_t Id) {
    // Searching from the end makes the last unit read win if an IDUNICO occurs twice. The pointer
    // stays valid because units_ no longer grows after ReadUnits.
    for (auto it = units_.rbegin(); it != units_.rend(); ++it)
      if (it->nId == Id) return &*it;
    return nullptr;
  }

  void AppendRow(const DetailFields& D, const WorkFields& W, int64_t IdUnita) {
    dettaglio_->Append();
    D.IdUnita->SetAsLargeInt(IdUnita);
    D.Campo->SetAsString(W.Campo->AsString());
    D.Descrizione->SetAsString(W.Descrizione->AsString());
  }

  // Posts the row and adds its nine amounts, as stored, to Unit's sums.
  void PostAndAdd(const DetailFields& D, Unit* Unit) {
    dettaglio_->Post();
    // A row whose unit does not exist stays in the detail table but enters no total.
    if (Unit == nullptr) return;
    for (size_t i = 0; i < kSumCount; ++i) Unit->Sums[i] += D.Sums[i]->AsFloat();
  }

  // An intervention on one unit. A unit that does not exist counts as one
  // whose owner is not a VAT subject.
  void UnitRow(const DetailFields& D, const WorkFields& W, int64_t IdUnita) {
    Unit* unit = FindUnit(IdUnita);
    const bool vatSubject = unit != nullptr && unit->lSoggettoPassivoIva;
    AppendRow(D, W, IdUnita);
    D.Imponibile->SetAsFloat(W.Taxable());
    SplitVat(D, vatSubject, W.Vat());
    const std::string campo = W.Campo->AsString();
    // In the S.A.L. stages under the ENEA rules these works count for nothing in the stage.
    // IVADETRAIBILE is cleared too, or ShowVatOfSubject would bring the VAT back. The project
    // total is still stored further down.
    if (nTipo_ != 1 && enea_ &&
        (campo == "ALTRO" || IsPrivateTrainatoBelowProject(QString::fromStdString(campo),
                                                           W.ProjectImponibile->AsFloat(), W.Imponibile->AsFloat()))) {
      D.Imponibile->Clear();
      D.Iva->Clear();
      D.IvaDetraibile->Clear();
    }
    D.Admission.Total->SetAsFloat(D.Imponibile->AsFloat() + D.Iva->AsFloat());
    D.Admission.Cap->SetAsVariant(W.Cap->AsVariant());
    // Runs while IMPORTOTOTALE still leaves out a VAT subject's VAT. With 1000 taxable and 220 VAT
    // the rule sees 1000, and only then does ShowVatOfSubject raise the total to 1220.
    ApplyAdmissionRule(D.Admission, W.NonAmmessa->AsBoolean(), W.PercDetrazione->AsFloat());
    if (vatSubject) ShowVatOfSubject(D);
    if (nTipo_ != 1) {
      D.Project->SetAsFloat(W.ProjectAmount());
      ProgressOfRow(D);
    }
    PostAndAdd(D, unit);
  }

  // A VAT subject's VAT goes to IVADETRAIBILE, the others' to IVA.
  static void SplitVat(const DetailFields& D, bool VatSubject, double Vat) {
    if (VatSubject) {
      D.Iva->Clear();
      D.IvaDetraibile->SetAsFloat(Vat);
    } else {
      D.Iva->SetAsFloat(Vat);
      D.IvaDetraibile->Clear();
    }
  }

  // The admitted amounts were worked out net of the deductible VAT; the
  // row shows it in IVA and in the total.
  static void ShowVatOfSubject(const DetailFields& D) {
    D.Iva->SetAsVariant(D.IvaDetraibile->AsVariant());
    D.Admission.Total->SetAsFloat(D.Imponibile->AsFloat() + D.Iva->AsFloat());
  }

  // An intervention on the common parts, Unit's share.
  void CommonRow(const DetailFields& D, const WorkFields& W, Unit& Unit) {
    AppendRow(D, W, Unit.nId);
    // Table 2 shares by the plant thousandths, any other value by the general ones; the divisor
    // and the unit's own figure must come from the same set.
    const bool plant = W.Tabella->AsInteger() == 2;
    const double r = plant ? mi_ : m_;
    // Without thousandths there is no share to work out: the row is posted with its texts alone,
    // which also avoids dividing by zero.
    if (r <= 0) {
      PostAndAdd(D, &Unit);
      return;
    }
    const double s = (plant ? Unit.nMillesimiImpianti : Unit.nMillesimi) / r;
    D.Imponibile->SetAsFloat(multi_ ? W.Taxable() * s : W.Taxable());
    if (Unit.lSoggettoPassivoIva) SplitVat(D, true, W.Vat() * s);
    else SplitVat(D, false, multi_ ? W.Vat() * s : W.Vat());
    D.Admission.Total->SetAsFloat(D.Imponibile->AsFloat() + D.Iva->AsFloat());
    const double workTotal = W.Total->AsFloat();
    if (workTotal <= 0) {
      PostAndAdd(D, &Unit);
      return;
    }
    // The cap is shared by the unit's part of the work's total. With a cap of 4400, a work total
    // of 8800 and a unit total of 2200, the unit gets 4400 * 2200 / 8800 = 1100. For a work that
    // is not admitted the field is left empty.
    if (!W.NonAmmessa->AsBoolean())
      D.Admission.Cap->SetAsFloat(W.Cap->AsFloat() * D.Admission.Total->AsFloat() / workTotal);
    ApplyAdmissionRule(D.Admission, W.NonAmmessa->AsBoolean(), W.PercDetrazione->AsFloat());
    if (Unit.lSoggettoPassivoIva) ShowVatOfSubject(D);
    if (nTipo_ != 1) {
      // Taxable part and VAT are rounded separately, then added. For a third of 100 plus 22 that
      // is 33.33 + 7.33 = 40.66, where rounding the sum once would give 40.67.
      D.Project->SetAsFloat(RoundDecimals(2, (W.ProjectImponibile->AsFloat() + W.ProjectSpese->AsFloat()) * s) +
                            RoundDecimals(2, (W.ProjectIva->AsFloat() + W.ProjectSpeseIva->AsFloat()) * s));
      ProgressOfRow(D);
    }
    PostAndAdd(D, &Unit);
  }

  // The unit's total row, its blank row, and its stage columns in UNITA.
  void UnitTotals(const DetailFields& D, const Unit& Unit) {
    const bool sal = nTipo_ != 1;
    dettaglio_->Append();
    D.IdUnita->SetAsLargeInt(Unit.nId);
    D.Descrizione->SetAsString(("TOTALE " + Unit.cDescrizione).toStdString());
    // The total row leaves the cap empty, although the cap's sum is written to UNITA below.
    for (size_t i = 0; i < kProjectSum; ++i)
      if (i != kCapSum) D.Sums[i]->SetAsFloat(Unit.Sums[i]);
    if (sal) {
      D.Project->SetAsFloat(Unit.Sums[kProjectSum]);
      ProgressOfRow(D);
    }
    dettaglio_->Post();
    dettaglio_->Append();
    D.IdUnita->SetAsLargeInt(Unit.nId);
    dettaglio_->Post();

    // The search by unit number goes through CodIndex, the index Compute opened UNITA on. If the
    // unit is not found, its detail rows remain and no stage columns are written.
    if (!unita_->FindKey({corvane::TVariant(Unit.nId)})) return;
    unita_->Edit();
    for (size_t i = 0; i < kProjectSum; ++i) unita_->FieldByName(p_ + kSums[i])->SetAsFloat(Unit.Sums[i]);
    // In the estimate stage PREVENTIVOIMPORTOTOTALE is the stage total just
    // written; only the S.A.L. stages give a VAT subject's unit its summed
    // project totals.
    TField* project = unita_->FieldByName("PREVENTIVOIMPORTOTOTALE");
    if (sal && Unit.lSoggettoPassivoIva) project->SetAsFloat(Unit.Sums[kProjectSum]);
    if (sal) {
      // Read back from the columns just written, so DIFF and PERCLAVORI agree with what UNITA
      // holds. For a unit that is no VAT subject, the project total is the one already in the row.
      const double total = unita_->FieldByName(p_ + "IMPORTOTOTALE")->AsFloat();
      const double projectTotal = project->AsFloat();
      unita_->FieldByName(p_ + "DIFF")->SetAsFloat(projectTotal - total);
      StoreOrClear(unita_->FieldByName(p_ + "PERCLAVORI"), projectTotal > 0,
                   projectTotal > 0 ? total / projectTotal * 100 : 0);
    }
    unita_->Post();
  }

  // Frees the run's tables, refreshes UNITA and reopens the window's
  // DETTAGLIOUNITA for display on its first row.
  void Finish() {
    // The exclusive table must be freed before the window can open DETTAGLIOUNITA again below.
    dettaglio_.reset();
    unita_.reset();
    interventi_.reset();
    TCorvaneTable* units = window_.CorvaneTableUNITA;
    // The stage columns were written through another table object, so the window's copy has to be
    // read again.
    if (units->Active()) units->Refresh();
    TCorvaneTable& detail = *window_.CorvaneTableDETTAGLIOUNITA;
    OpenDossierTable(detail, window_.CorvaneSessionPRATICA, window_.cArchivioPath.toStdString(), "DETTAGLIOUNITA", "",
                     false);
    window_.Window().ExpandGridGroups(QStringLiteral("cxGridDETTAGLIOUNITADBTableView1"));
    for (TField* field : detail.Fields())
      if (field->DataType() == corvane::ftBCD)
        field->OnGetText = field->FieldName() == "PERCLAVORI" ? PercentGetText : FormatCurrencyGetText;
    detail.First();
  }

  PraticaDocument& window_;
  const int nTipo_;
  const bool enea_;
  const std::string p_;
  bool multi_ = true;
  std::unique_ptr<TCorvaneTable> interventi_, unita_, dettaglio_;
  std::vector<Unit> units_;
  double m_ = 0, mi_ = 0;
};

}  // namespace

std::unique_ptr<TCorvaneTable> OpenRunTable(PraticaDocument& Window, const std::string& Name,
                                            const std::string& IndexName, bool Exclusive) {
  // The table has no owner object, so the returned pointer alone frees it. Its cursor is separate
  // from the window's, and a run can move through the rows without moving the grids.
  auto table = std::make_unique<TCorvaneTable>(nullptr);
  OpenDossierTable(*table, Window.CorvaneSessionPRATICA, Window.cArchivioPath.toStdString(), Name, IndexName,
                   Exclusive);
  return table;
}

void PraticaDocument::CalcolaRipartizioneSpese(int nTipo, bool lRegoleENEA) {
  UnitAllocationRun(*this, nTipo, lRegoleENEA).Run();
}

}  // namespace arv
