/*
 * Computes the figures of one stage of a dossier: VAT, expense shares and admitted amounts of the
 * INTERVENTI rows, and the totals in DATI. StageRun does the work on table components of its own,
 * while DATI is written through the window's table and not posted by the code here. The order is
 * fixed: stage expenses and code totals first, then a pass for VAT that yields the stage totals,
 * then a second pass that shares out the expenses and sums the categories. Field names are built
 * from the stage's prefix, so the same code serves the four stages.
 */
#include "app/store/stage_totals.h"

#include <QString>
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/store/dossier_predicates.h"
#include "app/store/dossier_tables.h"
#include "app/store/expense_imputation.h"
#include "app/store/number_texts.h"
#include "app/store/pratica_document.h"
#include "app/store/record_helpers.h"
#include "app/store/sworn_statement.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

using corvane::TCorvaneTable;
using corvane::TDataSet;
using corvane::TField;
using corvane::TVariant;

namespace {

constexpr const char* kAltro = "ALTRO";
// Prefix of the key under which ExpenseShare looks up an ALTRO row's own expenses: the row with
// IDUNICO 57 uses "ALTRO|57".
constexpr const char* kAltroKey = "ALTRO|";

// The categories the stage sums keep apart.
enum class Category { Driving, DrivenCommon, Other, DrivenPrivate };

// The first test wants the whole name, the second finds its text anywhere in the name. A code that
// matches nothing, an empty one included, counts as DrivenPrivate.
Category CategoryOf(const std::string& Campo) {
  if (Campo == "ECOBONUS1" || Campo == "ECOBONUS2" || Campo == "SISMABONUS") return Category::Driving;
  if (Campo.find("TRAINATICOMUNI") != std::string::npos) return Category::DrivenCommon;
  if (Campo == kAltro) return Category::Other;
  return Category::DrivenPrivate;
}

// Called before each batch of writes to DATI, as a call made in between may have ended the edit.
// An edit already open is continued, with its unposted values.
void EnsureEditing(TDataSet& DataSet) {
  if (DataSet.State() != corvane::dsEdit && DataSet.State() != corvane::dsInsert) DataSet.Edit();
}

// Value, or Null when there is none.
void StoreOrClear(TField* Field, bool HasValue, double Value) {
  if (HasValue) Field->SetAsFloat(Value);
  else Field->Clear();
}

TField::TFieldNotifyEvent ImportiChangeHandler(PraticaDocument& Window) {
  return [&Window](TField* Sender) { Window.FieldIMPORTIChange(Sender); };
}

// While alive the nine expense columns of a stage carry no change handler;
// at the end, also after a failure, they have FieldIMPORTIChange.
class ExpenseHandlersDetached {
 public:
  ExpenseHandlersDetached(PraticaDocument& Window, const std::string& Prefix) : window_(Window) {
    // The fields are collected before the first handler is removed: if a lookup throws here the
    // destructor does not run, and the handlers are still in place.
    for (const std::string& name : ExpenseColumnNames(Prefix))
      fields_.push_back(Window.CorvaneTableDATI->FieldByName(name));
    for (TField* field : fields_) field->OnChange = nullptr;
  }
  ~ExpenseHandlersDetached() {
    // Sets the standard handler rather than the one found before, so a column that had none gets
    // one.
    for (TField* field : fields_) field->OnChange = ImportiChangeHandler(window_);
  }
  ExpenseHandlersDetached(const ExpenseHandlersDetached&) = delete;
  ExpenseHandlersDetached& operator=(const ExpenseHandlersDetached&) = delete;

 private:
  PraticaDocument& window_;
  std::vector<TField*> fields_;
};

// Edits rows of a dataset that write Columns: Begin puts the current row
// in edit, Finish posts it when one of Columns holds other bytes than when
// the edit began and otherwise cancels the edit, as there is nothing to
// store.
class ColumnsEdit {
 public:
  ColumnsEdit(TDataSet& DataSet, std::vector<TField*> Columns)
      : dataSet_(DataSet), columns_(std::move(Columns)), before_(columns_.size()) {}

  void Begin() {
    dataSet_.Edit();
    // GetData's result is kept beside the bytes, as the bytes count only when it is true.
    for (size_t i = 0; i < columns_.size(); ++i) before_[i].first = columns_[i]->GetData(before_[i].second);
  }
  void Finish() {
    std::string now;
    for (size_t i = 0; i < columns_.size(); ++i) {
      const bool has = columns_[i]->GetData(now);
      if (has != before_[i].first || (has && now != before_[i].second)) {
        dataSet_.Post();
        return;
      }
    }
    // Cancel drops writes to columns outside the list too, so a caller must name each column it
    // writes.
    dataSet_.Cancel();
  }

 private:
  TDataSet& dataSet_;
  std::vector<TField*> columns_;
  std::vector<std::pair<bool, std::string>> before_;
};

// The units' thousandths and VAT status, and the VAT that falls outside
// the incentive.
class Owners {
 public:
  explicit Owners(TDataSet& Units) {
    TField* id = Units.FieldByName("IDUNICO");
    TField* general = Units.FieldByName("MILLESIMI");
    TField* plant = Units.FieldByName("MILLESIMIIMPIANTI");
    TField* vatSubject = Units.FieldByName("SOGGETTOPASSIVOIVA");
    for (Units.First(); !Units.Eof(); Units.Next()) {
      const bool subject = vatSubject->AsBoolean();
      m_ += general->AsFloat();
      mi_ += plant->AsFloat();
      if (subject) {
        mv_ += general->AsFloat();
        miv_ += plant->AsFloat();
      }
      vatSubject_.emplace(id->AsLargeInt(), subject);
    }
  }

  // The part of Vat to exclude from a row on unit IdUnita (0: the common
  // parts, shared by Table): all of it for a VAT subject's unit, the VAT
  // subjects' share of the thousandths on the common parts; false when
  // nothing is excluded (a unit that is not a VAT subject or does not
  // exist, thousandths that do not add up above 0).
  bool Excluded(int64_t IdUnita, int Table, double Vat, double& Value) const {
    if (IdUnita != 0) {
      const auto unit = vatSubject_.find(IdUnita);
      Value = Vat;
      return unit != vatSubject_.end() && unit->second;
    }
    const double all = Table == 2 ? mi_ : m_;
    if (all <= 0) return false;
    // With 1000 thousandths in all, 250 of them of VAT subjects, a VAT of 800 gives 200. Without
    // VAT subjects the result is true with 0, so the column gets 0, not Null.
    Value = Vat * (Table == 2 ? miv_ : mv_) / all;
    return true;
  }

 private:
  double m_ = 0, mv_ = 0, mi_ = 0, miv_ = 0;
  std::unordered_map<int64_t, bool> vatSubject_;
};

// The columns of INTERVENTI a run reads and writes.
struct InterventionFields : StageWorkColumns {
  // Stage 1 has the prefix PREVENTIVO, so there the stage and project members point to the same
  // columns. PercLavori is looked up for the later stages alone and is null in stage 1.
  InterventionFields(TDataSet& T, const std::string& P, bool Sal)
      : StageWorkColumns(T, P),
        IdUnico(T.FieldByName("IDUNICO")),
        ProjectIvaEsclusa(T.FieldByName("PREVENTIVOIVADAESCLUDERE")),
        ProjectSpeseIvaEsclusa(T.FieldByName("PREVENTIVOSPESEIVADAESCLUDERE")),
        Aliquota(T.FieldByName(P + "ALIQUOTAIVA")),
        IvaEsclusa(T.FieldByName(P + "IVADAESCLUDERE")),
        SpeseIvaEsclusa(T.FieldByName(P + "SPESEIVADAESCLUDERE")),
        PercLavori(Sal ? T.FieldByName(P + "PERCLAVORI") : nullptr),
        Admission{Total, Cap, T.FieldByName(P + "IMPORTOAMMESSO"), T.FieldByName(P + "IMPORTONONAMMESSO"),
                  T.FieldByName(P + "DETRAZIONEAMMESSA")} {}

  TField *IdUnico, *ProjectIvaEsclusa, *ProjectSpeseIvaEsclusa;
  TField *Aliquota, *IvaEsclusa, *SpeseIvaEsclusa, *PercLavori;
  AdmissionFields Admission;
};

// The stage's expenses given to one SPESEPERINTERVENTO code.
struct CodeExpenses {
  double Total = 0, Spese = 0, SpeseIva = 0;
  // Kept beside the numbers so that CopyShare stores the column's own value and not one made from
  // a double.
  TVariant SpeseValue, SpeseIvaValue;
};

// Sums of one category: works, VAT net of the VAT to exclude, expenses.
struct CategorySums {
  double Works = 0, Vat = 0, Expenses = 0;
};

// One run of CalcolaTotaliInterventi.
class StageRun {
 public:
  // StagePrefix throws for a stage outside 1 to 4, here in the constructor, before anything is
  // posted or opened.
  StageRun(PraticaDocument& Window, int nTipo, bool lRegoleENEA)
      : window_(Window), dati_(*Window.CorvaneTableDATI), nTipo_(nTipo), enea_(lRegoleENEA),
        p_(StagePrefix(nTipo)) {}

  void Run(bool lSalvaDatiAsseverazione) {
    // The run reads the tables through components of its own, so edits pending in the window must
    // be stored first.
    for (corvane::TCorvaneTable* table :
         {window_.CorvaneTableUNITA, window_.CorvaneTableINTERVENTI, window_.CorvaneTableINTERVENTIUNITA})
      PostIfEditing(table);
    try {
      Compute(lSalvaDatiAsseverazione);
    } catch (...) {
      // The own tables are closed before the window's are refreshed. An error of that refresh is
      // swallowed so that the rethrow below passes on the first error.
      FreeOwnTables();
      try {
        RefreshWindowTables();
      } catch (...) {
      }
      throw;
    }
    FreeOwnTables();
    RefreshWindowTables();
  }

 private:
  void Compute(bool lSalvaDatiAsseverazione) {
    interventi_ = OpenOwn("INTERVENTI", "");
    unita_ = OpenOwn("UNITA", "CodIndex");
    spese_ = OpenOwn("SPESEPERINTERVENTO", "");
    StageExpenses();
    owners_ = std::make_unique<Owners>(*unita_);
    // Has to come before FirstPass, which rewrites the VAT these totals are made of.
    CodeTotals();
    InterventionFields fields(*interventi_, p_, nTipo_ > 1);
    FirstPass(fields);
    StageTotalsOfDati();
    mode_ = dati_.FieldByName("MODALITARIPARTIZIONESPESE")->AsInteger();
    if (mode_ == 2) {
      // DATI holds the stage totals by now. The refresh makes ReadCodeExpenses see the rows as
      // they are after this call.
      RecalcExpenseImputation(window_, nTipo_);
      spese_->Refresh();
    }
    ReadCodeExpenses();
    SecondPass(fields);
    CategoryTotalsOfDati();
    if (nTipo_ > 1) window_.UpdateSalProgress(SalItem(), enea_);
    if (enea_ || lSalvaDatiAsseverazione) {
      SwornStatementFigures figures;
      // The window's step is used when one is set; otherwise the local figures object does the
      // writing.
      ISwornStatementStep& step = window_.SwornStatementStep != nullptr ? *window_.SwornStatementStep : figures;
      step.WriteSwornStatement(window_, nTipo_, *interventi_);
    }
  }

  void FreeOwnTables() {
    spese_.reset();
    unita_.reset();
    interventi_.reset();
  }

  std::unique_ptr<TCorvaneTable> OpenOwn(const std::string& Name, const std::string& IndexName) {
    // Separate components, so the ranges, index changes and walks of the run do not move the
    // current records of the window's tables.
    auto table = std::make_unique<TCorvaneTable>(nullptr);
    OpenDossierTable(*table, window_.CorvaneSessionPRATICA, window_.cArchivioPath.toStdString(), Name, IndexName,
                     false);
    return table;
  }

  void RefreshWindowTables() {
    for (TCorvaneTable* table : {window_.CorvaneTableINTERVENTI, window_.CorvaneTableINTERVENTIUNITA})
      if (table->Active()) table->Refresh();
  }

  TField* Dati(const std::string& Suffix) { return dati_.FieldByName(p_ + Suffix); }

  bool BelowProject(const InterventionFields& F, const std::string& Campo) const {
    return nTipo_ != 1 && enea_ &&
           IsPrivateTrainatoBelowProject(QString::fromStdString(Campo), F.ProjectImponibile->AsFloat(),
                                         F.Imponibile->AsFloat());
  }

  // The VAT amount and the amount with VAT of each expense group, and the
  // stage's expense bases EI and EV.
  void StageExpenses() {
    // The VAT amounts written below are among the nine columns and would otherwise call
    // FieldIMPORTIChange in the middle of the run.
    ExpenseHandlersDetached detached(window_, p_);
    EnsureEditing(dati_);
    for (const std::string group : kExpenseGroups) {
      TField* amount = Dati(group);
      TField* vat = Dati(group + "IVAIMPORTO");
      const double rate = Dati(group + "IVA")->AsFloat();
      // A rate of 0 or below keeps the VAT amount already in the column. At 22 an amount of 1000
      // gets 220, and 1220 with VAT.
      if (rate > 0) vat->SetAsFloat(amount->AsFloat() * rate / 100);
      Dati(group + "IVATO")->SetAsFloat(amount->AsFloat() + vat->AsFloat());
      ei_ += amount->AsFloat();
      ev_ += vat->AsFloat();
    }
  }

  // [P]TOTALE of every code: its interventions' taxable amount and VAT as
  // stored when the run started.
  void CodeTotals() {
    TField* campo = spese_->FieldByName("CAMPO");
    TField* total = spese_->FieldByName(p_ + "TOTALE");
    // SetRange works on the columns of the active index, so CampoIndex has to be set for the
    // ranges by code.
    interventi_->SetIndexName("CampoIndex");
    TField* imponibile = interventi_->FieldByName(p_ + "IMPONIBILE");
    TField* iva = interventi_->FieldByName(p_ + "IVA");
    ColumnsEdit edit(*spese_, {total});
    for (spese_->First(); !spese_->Eof(); spese_->Next()) {
      const TVariant code(campo->AsString());
      interventi_->SetRange({code}, {code});
      double sum = 0;
      for (interventi_->First(); !interventi_->Eof(); interventi_->Next()) sum += imponibile->AsFloat() + iva->AsFloat();
      edit.Begin();
      total->SetAsFloat(sum);
      edit.Finish();
    }
    // Without this the passes that follow would see the last code's rows alone, in the order of
    // CampoIndex.
    interventi_->CancelRange();
    interventi_->SetIndexName("");
  }

  void ExcludedVat(const InterventionFields& F, double Vat, TField* Target) {
    double value = 0;
    const bool excluded = owners_->Excluded(F.IdUnita->AsLargeInt(), F.Tabella->AsInteger(), Vat, value);
    StoreOrClear(Target, excluded, value);
  }

  // VAT, VAT to exclude, and the taxable and VAT totals TI, TV, AI, AV.
  void FirstPass(const InterventionFields& F) {
    ColumnsEdit edit(*interventi_, {F.Iva, F.IvaEsclusa});
    for (interventi_->First(); !interventi_->Eof(); interventi_->Next()) {
      edit.Begin();
      const double rate = F.Aliquota->AsFloat();
      if (rate > 0) F.Iva->SetAsFloat(F.Imponibile->AsFloat() * rate / 100);
      ExcludedVat(F, F.Iva->AsFloat(), F.IvaEsclusa);
      const std::string campo = F.Campo->AsString();
      const double imponibile = F.Imponibile->AsFloat(), iva = F.Iva->AsFloat();
      if (campo != kAltro) {
        incentive_.Add(imponibile, iva);
        // A row below its project is handed to Remove with the same amounts right after Add. ALTRO
        // rows go to ai_ and av_ instead and stay out of tt_.
        if (BelowProject(F, campo)) incentive_.Remove(imponibile, iva);
      } else {
        ai_ += imponibile;
        av_ += iva;
      }
      edit.Finish();
    }
  }

  void StageTotalsOfDati() {
    EnsureEditing(dati_);
    tt_ = incentive_.Taxable + incentive_.Vat;
    Dati("TOTALEINTERVENTI")->SetAsFloat(incentive_.Taxable);
    Dati("TOTALEINTERVENTIIVAIMPORTO")->SetAsFloat(incentive_.Vat);
    Dati("TOTALEINTERVENTIIVATO")->SetAsFloat(tt_);
    // The total is read back as the column holds it. ALTRO works are not part of TOTALEGENERALE;
    // they have the three columns written last.
    double general = Dati("TOTALEINTERVENTIIVATO")->AsFloat();
    double expenses = 0;
    for (const std::string group : kExpenseGroups) expenses += Dati(group + "IVATO")->AsFloat();
    Dati("TOTALEGENERALE")->SetAsFloat(general + expenses);
    Dati("TOTALEALTRIINTERVENTI")->SetAsFloat(ai_);
    Dati("TOTALEALTRIINTERVENTIIVAIMPORTO")->SetAsFloat(av_);
    Dati("TOTALEALTRIINTERVENTIIVATO")->SetAsFloat(ai_ + av_);
  }

  // The stage's expenses per code, as stored; the first row of a code in
  // the table's order counts, as a Locate finds it.
  void ReadCodeExpenses() {
    TField* campo = spese_->FieldByName("CAMPO");
    TField* total = spese_->FieldByName(p_ + "TOTALE");
    TField* spese = spese_->FieldByName(p_ + "SPESEIMPONIBILE");
    TField* speseIva = spese_->FieldByName(p_ + "SPESEIVA");
    for (spese_->First(); !spese_->Eof(); spese_->Next())
      codes_.try_emplace(campo->AsString(), CodeExpenses{total->AsFloat(), spese->AsFloat(), speseIva->AsFloat(),
                                                        spese->AsVariant(), speseIva->AsVariant()});
  }

  const CodeExpenses* Code(const std::string& Key) const {
    const auto found = codes_.find(Key);
    return found == codes_.end() ? nullptr : &found->second;
  }

  // The row's share of the stage's expenses.
  void ExpenseShare(const InterventionFields& F, const std::string& Campo) {
    const double w = F.Imponibile->AsFloat() + F.Iva->AsFloat();
    if (Campo == kAltro) {
      const CodeExpenses* own = Code(kAltroKey + std::to_string(F.IdUnico->AsLargeInt()));
      CopyShare(F, own);
      return;
    }
    const CodeExpenses* code = Code(Campo);
    // Mode 1 spreads the stage's expenses over the works: a row of 1220 in a tt_ of 6100 gets a
    // fifth, so 100 of an ei_ of 500.
    if (mode_ == 1) {
      StoreOrClear(F.Spese, tt_ > 0, tt_ > 0 ? w * ei_ / tt_ : 0);
      StoreOrClear(F.SpeseIva, tt_ > 0, tt_ > 0 ? w * ev_ / tt_ : 0);
    } else if (F.IdUnita->AsLargeInt() != 0) {
      // In the other modes a row on a unit gets its part of the code's expenses: 1220 out of a
      // Total of 4880 gives a quarter. A missing code or a Total of 0 clears both columns.
      const bool share = code != nullptr && code->Total > 0;
      StoreOrClear(F.Spese, share, share ? w * code->Spese / code->Total : 0);
      StoreOrClear(F.SpeseIva, share, share ? w * code->SpeseIva / code->Total : 0);
    } else {
      // A common-parts row whose code has no row is cleared like the others,
      // so that no share of an earlier run stays behind.
      CopyShare(F, code);
    }
    // Comes after the branches because it overrides them; ALTRO rows have returned before this
    // point.
    if (BelowProject(F, Campo)) {
      F.Spese->Clear();
      F.SpeseIva->Clear();
    }
  }

  static void CopyShare(const InterventionFields& F, const CodeExpenses* Code) {
    if (Code == nullptr) {
      F.Spese->Clear();
      F.SpeseIva->Clear();
      return;
    }
    F.Spese->SetAsVariant(Code->SpeseValue);
    F.SpeseIva->SetAsVariant(Code->SpeseIvaValue);
  }

  // Expense shares, totals, admission and the category sums.
  void SecondPass(const InterventionFields& F) {
    // A column the loop writes, directly or through ApplyAdmissionRule, has to stand in this list,
    // or Finish may cancel its change.
    std::vector<TField*> written = {F.Spese,           F.SpeseIva,           F.SpeseIvaEsclusa,
                                    F.Admission.Total, F.Admission.Cap,      F.Admission.Admitted,
                                    F.Admission.NotAdmitted, F.Admission.Deduction};
    if (F.PercLavori != nullptr) written.push_back(F.PercLavori);
    ColumnsEdit edit(*interventi_, written);
    for (interventi_->First(); !interventi_->Eof(); interventi_->Next()) {
      edit.Begin();
      const std::string campo = F.Campo->AsString();
      ExpenseShare(F, campo);
      // Needs the expense VAT that ExpenseShare has just stored, and the total below needs its
      // result.
      ExcludedVat(F, F.SpeseIva->AsFloat(), F.SpeseIvaEsclusa);
      // For example 1000 + 220 + 100 + 22, less 55 and 5.50 excluded, gives 1281.50.
      F.Admission.Total->SetAsFloat(F.Imponibile->AsFloat() + F.Iva->AsFloat() + F.Spese->AsFloat() +
                                    F.SpeseIva->AsFloat() - F.IvaEsclusa->AsFloat() - F.SpeseIvaEsclusa->AsFloat());
      ApplyAdmissionRule(F.Admission, F.NonAmmessa->AsBoolean(), F.PercDetrazione->AsFloat());
      if (F.PercLavori != nullptr) {
        const double project = F.ProjectImponibile->AsFloat();
        // 250 done of a project of 1000 gives 25; the result passes 100 when more is done than
        // planned.
        StoreOrClear(F.PercLavori, project > 0, project > 0 ? F.Imponibile->AsFloat() / project * 100 : 0);
      }
      edit.Finish();
      // Can run after Finish: a Cancel happens only when the listed columns are unchanged, so the
      // fields read the same after either ending.
      AddToCategory(F, campo);
    }
  }

  void AddToCategory(const InterventionFields& F, const std::string& Campo) {
    const Category category = CategoryOf(Campo);
    if (category == Category::Other) return;
    CategorySums& sums = category == Category::Driving        ? driving_
                         : category == Category::DrivenCommon ? common_
                                                              : private_;
    const double vn = F.Iva->AsFloat() - F.IvaEsclusa->AsFloat() + F.SpeseIva->AsFloat() - F.SpeseIvaEsclusa->AsFloat();
    sums.Works += F.Imponibile->AsFloat();
    sums.Vat += vn;
    sums.Expenses += F.Spese->AsFloat();
    // done_ and projectDone_ cover the same rows, so that the amounts reached can be set against
    // the planned ones: DrivenPrivate rows of stages 2 to 4 that are not below the project.
    if (category != Category::DrivenPrivate || nTipo_ == 1 || BelowProject(F, Campo)) return;
    done_.Works += F.Imponibile->AsFloat();
    done_.Vat += vn;
    done_.Expenses += F.Spese->AsFloat();
    projectDone_.Works += F.ProjectImponibile->AsFloat();
    projectDone_.Vat += F.ProjectIva->AsFloat() - F.ProjectIvaEsclusa->AsFloat() + F.ProjectSpeseIva->AsFloat() -
                        F.ProjectSpeseIvaEsclusa->AsFloat();
    projectDone_.Expenses += F.ProjectSpese->AsFloat();
  }

  void CategoryTotalsOfDati() {
    EnsureEditing(dati_);
    const std::pair<const char*, const CategorySums*> categories[] = {
        {"TRAINANTI", &driving_}, {"TRAINATIPC", &common_}, {"TRAINATIPP", &private_}};
    for (const auto& [name, sums] : categories) {
      Dati(std::string("IMPONIBILELAVORI") + name)->SetAsFloat(sums->Works);
      Dati(std::string("IVA") + name)->SetAsFloat(sums->Vat);
      Dati(std::string("IMPONIBILESPESE") + name)->SetAsFloat(sums->Expenses);
    }
    if (nTipo_ == 1) return;
    Dati("IMPONIBILELAVORITRAINATIPP_DONE")->SetAsFloat(done_.Works);
    Dati("IVATRAINATIPP_DONE")->SetAsFloat(done_.Vat);
    Dati("IMPONIBILESPESETRAINATIPP_DONE")->SetAsFloat(done_.Expenses);
    // Here the stage stands at the end of the name, as in PREVENTIVOIVATRAINATIPP_DONE_SAL1, so
    // Dati cannot build it.
    dati_.FieldByName("PREVENTIVOIMPONIBILELAVORITRAINATIPP_DONE_" + p_)->SetAsFloat(projectDone_.Works);
    dati_.FieldByName("PREVENTIVOIVATRAINATIPP_DONE_" + p_)->SetAsFloat(projectDone_.Vat);
    dati_.FieldByName("PREVENTIVOIMPONIBILESPESETRAINATIPP_DONE_" + p_)->SetAsFloat(projectDone_.Expenses);
  }

  SalNavItem SalItem() const {
    switch (nTipo_) {
      case 2: return SalNavItem::dxNavBar1ItemSAL1;
      case 3: return SalNavItem::dxNavBar1ItemSAL2;
      // Reached with stage 4: SalItem is called for stages above 1, and StagePrefix let none above
      // 4 through.
      default: return SalNavItem::dxNavBar1ItemSALF;
    }
  }

  PraticaDocument& window_;
  TDataSet& dati_;
  const int nTipo_;
  const bool enea_;
  const std::string p_;
  std::unique_ptr<TCorvaneTable> interventi_, unita_, spese_;
  std::unique_ptr<Owners> owners_;
  std::unordered_map<std::string, CodeExpenses> codes_;
  int mode_ = 0;
  IncentiveTotals incentive_;
  // The sums start at 0 and are added to, so a StageRun serves a single Run; a second one would
  // count amounts twice.
  double ei_ = 0, ev_ = 0, ai_ = 0, av_ = 0, tt_ = 0;
  CategorySums driving_, common_, private_, done_, projectDone_;
};

}  // namespace

std::string StagePrefix(int nTipo) {
  switch (nTipo) {
    case 1: return "PREVENTIVO";
    case 2: return "SAL1";
    case 3: return "SAL2";
    case 4: return "SALFINALE";
    default: throw std::out_of_range("stage " + std::to_string(nTipo));
  }
}

int StageOfFieldName(const std::string& FieldName) {
  // The start of the name decides: PREVENTIVOIVATRAINATIPP_DONE_SAL1 gives 1, not 2. No prefix
  // begins another, so the order of the tests does not change the result.
  for (int nTipo = 4; nTipo >= 1; --nTipo)
    if (FieldName.rfind(StagePrefix(nTipo), 0) == 0) return nTipo;
  return 0;
}

std::array<std::string, 9> ExpenseColumnNames(const std::string& Prefix) {
  // Nine places are three columns for three groups; a further group needs a larger array. The
  // IVATO columns are not among them.
  std::array<std::string, 9> names;
  size_t i = 0;
  for (const std::string group : kExpenseGroups)
    for (const char* suffix : {"", "IVA", "IVAIMPORTO"}) names[i++] = Prefix + group + suffix;
  return names;
}

void AttachFieldIMPORTIChange(PraticaDocument& Window, const std::string& Prefix) {
  for (const std::string& name : ExpenseColumnNames(Prefix))
    Window.CorvaneTableDATI->FieldByName(name)->OnChange = ImportiChangeHandler(Window);
}

// With a total of 1200, a cap of 1000 and a Rate of 50, admitted is 1000 and the deduction 500;
// then admitted drops to 500 and not admitted rises from 200 to 700. With a Rate of 110 the
// admitted amount stays 1000 and the deduction is 1100.
void ApplyAdmissionRule(const AdmissionFields& Row, bool NotAdmissible, double Rate) {
  const double total = Row.Total->AsFloat();
  if (NotAdmissible) {
    Row.Admitted->SetAsFloat(0);
    Row.Cap->SetAsFloat(0);
  } else {
    const double cap = Row.Cap->AsFloat();
    // A cap of 0 or below means no cap.
    Row.Admitted->SetAsFloat(cap <= 0 ? total : std::min(cap, total));
  }
  const auto notAdmitted = [&] {
    const double admitted = Row.Admitted->AsFloat();
    StoreOrClear(Row.NotAdmitted, admitted < total, total - admitted);
  };
  notAdmitted();
  // Taken before the reduction below, or the rate would be applied twice.
  Row.Deduction->SetAsFloat(Rate * Row.Admitted->AsFloat() / 100);
  // Rounded to two decimals, so 99.999 counts as 100 and 0.001 as 0, and neither reduces the
  // admitted amount.
  const double rate = RoundDecimals(2, Rate);
  if (rate > RoundDecimals(2, 0) && rate < RoundDecimals(2, 100)) {
    Row.Admitted->SetAsFloat(Rate * Row.Admitted->AsFloat() / 100);
    notAdmitted();
  }
}

StageWorkColumns::StageWorkColumns(TDataSet& T, const std::string& P)
    : Campo(T.FieldByName("CAMPO")),
      IdUnita(T.FieldByName("IDUNITA")),
      Tabella(T.FieldByName("TABELLARIPARTIZIONE")),
      NonAmmessa(T.FieldByName("SPESANONAMMESSA")),
      Cap(T.FieldByName("SPESAAMMISSIBILEMAX")),
      PercDetrazione(T.FieldByName("PERCDETRAZIONE")),
      ProjectImponibile(T.FieldByName("PREVENTIVOIMPONIBILE")),
      ProjectIva(T.FieldByName("PREVENTIVOIVA")),
      ProjectSpese(T.FieldByName("PREVENTIVOSPESEIMPONIBILE")),
      ProjectSpeseIva(T.FieldByName("PREVENTIVOSPESEIVA")),
      Imponibile(T.FieldByName(P + "IMPONIBILE")),
      Iva(T.FieldByName(P + "IVA")),
      Spese(T.FieldByName(P + "SPESEIMPONIBILE")),
      SpeseIva(T.FieldByName(P + "SPESEIVA")),
      Total(T.FieldByName(P + "IMPORTOTOTALE")) {}

double StageWorkColumns::Taxable() const { return Imponibile->AsFloat() + Spese->AsFloat(); }

double StageWorkColumns::Vat() const { return Iva->AsFloat() + SpeseIva->AsFloat(); }

// Nothing is taken off for VAT to exclude, unlike the row total of SecondPass.
double StageWorkColumns::StageAmount() const {
  return Imponibile->AsFloat() + Iva->AsFloat() + Spese->AsFloat() + SpeseIva->AsFloat();
}

double StageWorkColumns::ProjectAmount() const {
  return ProjectImponibile->AsFloat() + ProjectIva->AsFloat() + ProjectSpese->AsFloat() + ProjectSpeseIva->AsFloat();
}

void IncentiveTotals::Add(double Imponibile, double Iva) {
  Taxable += Imponibile;
  // Rounded at each step, so the result can differ from rounding once: two amounts of 10.004 give
  // 20.00, not 20.01. Taxable is not rounded.
  Vat = RoundDecimals(2, Vat + Iva);
}

void PraticaDocument::CalcolaTotaliInterventi(int nTipo, bool lRegoleENEA, bool lSalvaDatiAsseverazione) {
  StageRun(*this, nTipo, lRegoleENEA).Run(lSalvaDatiAsseverazione);
}

}  // namespace arv
