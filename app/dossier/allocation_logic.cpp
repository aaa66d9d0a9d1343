/*
 * Turns an allocation text into editable rows and the rows back into text. The constructor first
 * reads the text into shares by id, then walks the filtered catalogue once and appends one work
 * row per record, so an id the filter leaves out is lost from the text at the next successful OK.
 * Ok() walks the same rows and changes the public results only after the sum check has passed.
 */
#include "app/dossier/allocation_logic.h"

#include <QStringList>
#include <map>

#include "app/store/category_shares.h"
#include "app/store/italian_format.h"
#include "app/store/number_texts.h"
#include "app/store/record_helpers.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

namespace {

// Up to 15 significant digits without padding, so 33.5 is written "33,5" and 20 is written "20".
QString PlainNumber(double Value) { return ItalianFormat::FormatFloat(Value, FloatFormat::General, 15, 0); }

}  // namespace

AllocationLogic::AllocationLogic(IAppServices& Services, const QString& SystemPath, const QString& Text,
                                 const QString& Filter)
    : cRipartizione(Text), services_(Services), table_("RIPARTIZIONEINTERVENTI") {
  corvane::TCorvaneTable& t = *table_;
  t.FieldDefs().Add("ORDINE", corvane::ftInteger);
  t.FieldDefs().Add("IDUNICO", corvane::ftInteger);
  t.FieldDefs().Add("SIGLA", corvane::ftString, 50);
  t.FieldDefs().Add("DESCRIZIONE", corvane::ftString, 250);
  t.FieldDefs().Add("PERCENTUALE", corvane::ftBCD, 2);
  t.IndexDefs().Add("PrimaryIndex", "ORDINE", corvane::TIndexOptions{corvane::ixPrimary, corvane::ixUnique});
  table_.Create();

  // Keyed by id, so the last line wins when an id is repeated: "30 - 7" followed by "20 - 7"
  // leaves 20.
  std::map<int64_t, double> given;
  for (const QString& line : Text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
    const qsizetype dash = line.indexOf(QStringLiteral(" - "));
    if (dash < 0) continue;
    bool ok = false;
    const qlonglong id = line.mid(dash + 3).trimmed().toLongLong(&ok);
    if (ok && id > 0) given[id] = LenientNumber(line.left(dash));
  }

  corvane::TCorvaneTable catalogue(nullptr);
  catalogue.SetDatabaseName(SystemPath.toStdString());
  catalogue.SetTableName("CATDETFIS");
  catalogue.SetReadOnly(true);
  catalogue.Open();
  if (!Filter.isEmpty()) {
    catalogue.SetFilter(Filter.toStdString());
    catalogue.SetFiltered(true);
  }
  int order = 0;
  for (catalogue.First(); !catalogue.Eof(); catalogue.Next()) {
    const int64_t id = catalogue.FieldByName("IDUNICO")->AsLargeInt();
    t.Append();
    t.FieldByName("ORDINE")->SetAsInteger(++order);
    t.FieldByName("IDUNICO")->SetAsLargeInt(id);
    t.FieldByName("SIGLA")->SetAsString(catalogue.FieldByName("SIGLA")->AsString());
    t.FieldByName("DESCRIZIONE")->SetAsString(catalogue.FieldByName("DESCRIZIONE")->AsString());
    // A category without a given share keeps PERCENTUALE unset, and Ok() passes over it.
    if (const auto found = given.find(id); found != given.end()) t.FieldByName("PERCENTUALE")->SetAsFloat(found->second);
    t.Post();
  }
  t.First();
}

bool AllocationLogic::Ok() {
  corvane::TCorvaneTable& t = *table_;
  PostIfEditing(&t);
  // ORDINE starts at 1, so 0 is free to mean that there is no row to return to.
  const int current = t.IsEmpty() ? 0 : t.FieldByName("ORDINE")->AsInteger();
  QStringList lines;
  double sum = 0;
  for (t.First(); !t.Eof(); t.Next()) {
    const corvane::TField* share = t.FieldByName("PERCENTUALE");
    if (share->IsNull() || !(share->AsFloat() > 0)) continue;
    sum += share->AsFloat();
    lines << PlainNumber(share->AsFloat()) + QStringLiteral(" - ") +
                 QString::number(t.FieldByName("IDUNICO")->AsLargeInt());
  }
  // The loop has moved the cursor to the end; going back before the check keeps the user's row on
  // both outcomes.
  if (current != 0) t.Locate("ORDINE", corvane::TVariant(int32_t(current)), corvane::TLocateOptions());
  // Adding binary fractions can leave a sum a hair above 100. Rounding first lets
  // 100.00000000000001 pass as 100, while 100.01 is still refused.
  sum = RoundDecimals(2, sum);
  if (sum > 100) {
    services_.MessageDialog(
        QStringLiteral("La somma delle percentuali di incidenza sugli interventi non puù essere superiore a 100% (") +
            PlainNumber(sum) + QStringLiteral("%)"),
        MsgDlgType::Information, MsgDlgButton::Ok, MsgDlgBtn::Ok);
    return false;
  }
  cRipartizione = lines.join(QStringLiteral("\r\n"));
  lResult = true;
  return true;
}

}  // namespace arv
