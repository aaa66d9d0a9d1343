/*
 * Splits the amounts of one stage among the beneficiaries of each unit and rebuilds two tables
 * from scratch: one with a row per subject and unit, one with a row per subject and work code,
 * merged across units. All beneficiary lists are parsed before the two targets are emptied, so a
 * malformed id ends the run with the old rows still in place. The units are then walked once, each
 * beneficiary taking a percentage of the unit's own amounts and of its DETTAGLIOUNITA rows. Total
 * rows come last, because they are summed from the rows just written. The stage selects only the
 * UNITA columns; the detail rows are read as they stand, under names without a stage prefix.
 */
#include <QStringList>
#include <array>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "app/store/dossier_tables.h"
#include "app/store/field_display_texts.h"
#include "app/store/italian_texts.h"
#include "app/store/pratica_document.h"
#include "app/store/record_helpers.h"
#include "app/store/stage_totals.h"
#include "app/store/unit_allocation.h"
#include "app/store/unit_texts.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

using corvane::TBookmark;
using corvane::TCorvaneTable;
using corvane::TDataSet;
using corvane::TField;
using corvane::TVariant;

namespace {

// The seven amounts of both target tables and of their sources.
constexpr const char* kAmounts[] = {"IMPONIBILE",     "IVA",               "IVADETRAIBILE",    "IMPORTOTOTALE",
                                    "IMPORTOAMMESSO", "IMPORTONONAMMESSO", "DETRAZIONEAMMESSA"};
constexpr size_t kAmountCount = std::size(kAmounts);
constexpr int64_t kTotalUnit = 99999;
// In plain character order this follows the keys that begin with B, C or ZALTRO, so a total sorts
// after them.
constexpr const char* kTotalCode = "ZZZZZ";
constexpr size_t kCampoSize = 20;

using Amounts = std::array<TField*, kAmountCount>;
// The result keeps the order of kAmounts, so one index means the same amount in a source and in a
// target. The fields belong to the dataset and follow its current row, so one lookup serves a
// whole loop.
Amounts AmountFields(TDataSet& T, const std::string& Prefix) {
  Amounts fields;
  for (size_t i = 0; i < kAmountCount; ++i) fields[i] = T.FieldByName(Prefix + kAmounts[i]);
  return fields;
}

// Quota is a percentage, hence the division by 100 wherever an amount is shared. The quotas of a
// list are not scaled to add up to 100.
struct Beneficiary {
  int64_t Id = 0;
  double Quota = 0;
};

// The entries of a beneficiary list in their order, with their quotas.
// Raises EConvertError naming an id that is not a whole number.
std::vector<Beneficiary> ParseBeneficiaries(const QString& List) {
  QStringList entries = List.split(u';', Qt::SkipEmptyParts);
  // A single quota switches the whole list to explicit quotas. "12;15" gives 50 to each, while
  // "12<60>;15" gives 60 to the first and leaves the second at 0.
  bool anyQuota = false;
  for (const QString& e : entries) anyQuota = anyQuota || e.contains(u'<');
  std::vector<Beneficiary> result;
  for (const QString& e : entries) {
    const qsizetype open = e.indexOf(u'<');
    Beneficiary b;
    b.Id = TVariant((open < 0 ? e : e.left(open)).toStdString()).AsInteger();
    if (!anyQuota) {
      b.Quota = 100.0 / entries.size();
    } else if (open >= 0) {
      // Without a closing bracket the rest of the entry is the quota, so "12<60" still reads 60.
      const qsizetype close = e.indexOf(u'>', open);
      b.Quota = LenientTextToFloat(e.mid(open + 1, close < 0 ? -1 : close - open - 1).toStdString());
    }
    result.push_back(b);
  }
  return result;
}

// One run of CalcolaRipartizioneSoggetti.
class SubjectAllocationRun {
 public:
  SubjectAllocationRun(PraticaDocument& Window, int nTipo) : window_(Window), p_(StagePrefix(nTipo)) {}

  void Run() {
    unita_ = OpenOwn("UNITA", "", false);
    dettaglio_ = OpenOwn("DETTAGLIOUNITA", "", false);
    // The run looks up each beneficiary id through this index, and Totals later walks the subjects
    // in its order.
    soggetti_ = OpenOwn("SOGGETTI", "CodIndex", false);
    perUnit_ = OpenOwn("DETTAGLIOSOGGETTI", "", true);
    perCode_ = OpenOwn("DETTAGLIOINTERVENTISOGGETTI", "", true);
    const std::vector<std::vector<Beneficiary>> lists = ReadLists();
    perUnit_->EmptyTable();
    perCode_->EmptyTable();
    size_t unit = 0;
    // The counter pairs each unit with its parsed list, which holds only while UNITA keeps the
    // order and rows ReadLists saw. A beneficiary id without a subject is skipped, and its share
    // goes to nobody.
    for (unita_->First(); !unita_->Eof(); unita_->Next(), ++unit)
      for (const Beneficiary& b : lists[unit])
        if (soggetti_->FindKey({TVariant(b.Id)})) UnitShare(b);
    Totals();
  }

 private:
  std::unique_ptr<TCorvaneTable> OpenOwn(const std::string& Name, const std::string& IndexName, bool Exclusive) {
    return OpenRunTable(window_, Name, IndexName, Exclusive);
  }

  // Every unit's beneficiaries, in UNITA's order, before anything is written.
  std::vector<std::vector<Beneficiary>> ReadLists() {
    std::vector<std::vector<Beneficiary>> lists;
    TField* list = unita_->FieldByName("IDSOGGETTIBENEFICIARI");
    for (unita_->First(); !unita_->Eof(); unita_->Next())
      lists.push_back(ParseBeneficiaries(QString::fromStdString(list->AsString())));
    return lists;
  }

  // The current unit's share for beneficiary B, the current subject.
  void UnitShare(const Beneficiary& B) {
    const int64_t unitId = unita_->FieldByName("IDUNICO")->AsLargeInt();
    const Amounts source = AmountFields(*unita_, p_);
    perUnit_->Append();
    perUnit_->FieldByName("IDSOGGETTO")->SetAsLargeInt(B.Id);
    perUnit_->FieldByName("IDUNITA")->SetAsLargeInt(unitId);
    perUnit_->FieldByName("DESCRIZIONE")
        ->SetAsString((DescribeUnit(*unita_, 0, true, true) + QStringLiteral(" (quota ") +
                       QString::fromStdString(FormatItalianNumber(B.Quota, 2)) + QStringLiteral("%)"))
                          .toStdString());
    const Amounts target = AmountFields(*perUnit_, "");
    // Each share is computed on its own, with no remainder moved between beneficiaries: 1,000 at a
    // quota of 60 writes 600.
    for (size_t i = 0; i < kAmountCount; ++i) target[i]->SetAsFloat(source[i]->AsFloat() * B.Quota / 100);
    perUnit_->Post();

    dettaglio_->SetRange({TVariant(unitId)}, {TVariant(unitId)});
    TField* campo = dettaglio_->FieldByName("CAMPO");
    const Amounts rows = AmountFields(*dettaglio_, "");
    const Amounts code = AmountFields(*perCode_, "");
    for (dettaglio_->First(); !dettaglio_->Eof(); dettaglio_->Next()) {
      const std::string c = campo->AsString();
      // A row without a code gets no per-code share. The unit row above is unaffected, since its
      // amounts come from UNITA.
      if (c.empty()) continue;
      const std::string description = dettaglio_->FieldByName("DESCRIZIONE")->AsString();
      // All other bonuses carry the code ALTRO, so the description joins the key to keep different
      // ones apart.
      const std::string key = SortKeyOfRow(c == "ALTRO" ? c + description : c);
      const auto [found, added] = codeRows_.try_emplace({B.Id, key});
      if (added) {
        perCode_->Append();
        perCode_->FieldByName("IDSOGGETTO")->SetAsLargeInt(B.Id);
        perCode_->FieldByName("CAMPO")->SetAsString(key);
        perCode_->FieldByName("DESCRIZIONE")->SetAsString(description);
      } else {
        perCode_->GotoBookmark(found->second);
        perCode_->Edit();
      }
      // On a fresh row the amounts are still Null and read as 0, so the same addition serves a new
      // row and an existing one.
      for (size_t i = 0; i < kAmountCount; ++i)
        code[i]->SetAsFloat(code[i]->AsFloat() + rows[i]->AsFloat() * B.Quota / 100);
      perCode_->Post();
      // The bookmark is taken after Post, once the new row has a place in the table to return to.
      if (added) found->second = perCode_->Bookmark();
    }
    dettaglio_->CancelRange();
  }

  // The stored key of a code: its sort key, an other-bonus one cut to the
  // width of CAMPO, so that rows of one stored key merge.
  static std::string SortKeyOfRow(const std::string& Key) {
    QString key = QString::fromStdString(SubjectCodeSortKey(Key));
    // For an other bonus, "ZALTRO" takes 6 of the 20 characters, so descriptions that agree in
    // their first 14 characters share one row.
    return key.left(kCampoSize).toStdString();
  }

  // The subject's name for its total rows.
  QString SubjectName() const {
    const auto text = [&](const char* f) { return QString::fromStdString(soggetti_->FieldByName(f)->AsString()); };
    QString name = (text("COGNOME-RAGSOC") + u' ' + text("NOME")).trimmed();
    const QString fiscal = text("CODFIS");
    if (!fiscal.isEmpty()) name += QStringLiteral(" (") + fiscal + u')';
    return UpperCaseAccents(name);
  }

  // A total row per subject in each table that holds rows of it.
  void Totals() {
    TField* id = soggetti_->FieldByName("IDUNICO");
    for (soggetti_->First(); !soggetti_->Eof(); soggetti_->Next()) {
      const TVariant subject(id->AsLargeInt());
      const std::string description = ("TOTALE " + SubjectName()).toStdString();
      TotalRow(*perUnit_, subject, "IDUNITA", TVariant(kTotalUnit), description);
      TotalRow(*perCode_, subject, "CAMPO", TVariant(std::string(kTotalCode)), description);
    }
    perCode_->First();
  }

  // Sums first and appends afterwards, so the new total never enters its own sum. A second call
  // for the same subject would count the earlier total as well. Key goes into the column that
  // holds a unit id or a code in ordinary rows.
  static void TotalRow(TCorvaneTable& Table, const TVariant& Subject, const char* KeyField, const TVariant& Key,
                       const std::string& Description) {
    Table.SetRange({Subject}, {Subject});
    double sums[kAmountCount] = {};
    bool any = false;
    const Amounts fields = AmountFields(Table, "");
    for (Table.First(); !Table.Eof(); Table.Next()) {
      any = true;
      for (size_t i = 0; i < kAmountCount; ++i) sums[i] += fields[i]->AsFloat();
    }
    Table.CancelRange();
    // Tests for rows, not for amounts: a subject whose rows are all zero still gets a total.
    if (!any) return;
    Table.Append();
    Table.FieldByName("IDSOGGETTO")->SetAsVariant(Subject);
    Table.FieldByName(KeyField)->SetAsVariant(Key);
    Table.FieldByName("DESCRIZIONE")->SetAsString(Description);
    for (size_t i = 0; i < kAmountCount; ++i) fields[i]->SetAsFloat(sums[i]);
    Table.Post();
  }

  PraticaDocument& window_;
  const std::string p_;
  std::unique_ptr<TCorvaneTable> unita_, dettaglio_, soggetti_, perUnit_, perCode_;
  // Finds the row of a subject and stored key again when a later detail row or unit adds to it. It
  // starts empty like the table it points into, so each run needs a new object.
  std::map<std::pair<int64_t, std::string>, TBookmark> codeRows_;
};

}  // namespace

// Pads a one-digit number so that 2 sorts before 10, and puts a group letter in front, judging by
// length alone. "TRAINATICOMUNI1" becomes "BTRAINATICOMUNI01" and "ECOBONUS1" becomes
// "CECOBONUS01"; the two-digit forms only gain the letter.
std::string SubjectCodeSortKey(const std::string& Key) {
  // Comes before the length cases because an other-bonus key includes free text and could have any
  // of those lengths.
  if (Key.compare(0, 5, "ALTRO") == 0) return "Z" + Key;
  switch (Key.size()) {
    case 9: return "C" + Key.substr(0, 8) + "0" + Key.substr(8);
    case 10: return "C" + Key;
    case 15: return "B" + Key.substr(0, 14) + "0" + Key.substr(14);
    case 16: return "B" + Key;
    default: return Key;
  }
}

void PraticaDocument::CalcolaRipartizioneSoggetti(int nTipo) { SubjectAllocationRun(*this, nTipo).Run(); }

}  // namespace arv
