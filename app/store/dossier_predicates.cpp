/*
 * Classifies intervention codes into groups and answers sums and presence tests over the tables
 * that hold them. The functions given a dataset work on it directly, by a scan or a lookup; their
 * namesakes given the window's tables open INTERVENTI for the call and let the engine filter or
 * locate. Each group is therefore defined twice, as a test in IsInInterventionGroup and as an
 * expression in InterventionGroupFilter. The two must change together, or the two forms of
 * SumInterventionsByGroup would disagree. The tests for VAT subjects share one scan, which leaves
 * the dataset where it stopped.
 */
#include "app/store/dossier_predicates.h"

#include <QStringList>

#include <memory>

#include "engine/dataset/corvane_table.h"
#include "engine/dataset/dataset.h"
#include "engine/dataset/dataset_messages.h"

namespace arv {

namespace {

constexpr const char* kCampo = "CAMPO";
const QString kDrivenCommonPrefix = QStringLiteral("TRAINATICOMUNI");
// Also the beginning of kDrivenCommonPrefix, so a match on this prefix alone takes in the common
// works; the private group has to exclude them explicitly.
const QString kDrivenPrefix = QStringLiteral("TRAINATI");
const QString kOtherPrefix = QStringLiteral("ALTR");
const QStringList kDriving = {QStringLiteral("ECOBONUS1"), QStringLiteral("ECOBONUS2"), QStringLiteral("SISMABONUS")};

// Single quotes around Text, inner quotes doubled.
QString Quoted(const QString& Text) {
  // replace changes its string in place, hence the copy. The text L'A becomes 'L''A', which the
  // filter reads as one literal.
  QString inner = Text;
  return u'\'' + inner.replace(u'\'', QStringLiteral("''")) + u'\'';
}

// Keeps the dataset's record and quiets its controls while a scan moves it.
class KeptPosition {
 public:
  explicit KeptPosition(corvane::TDataSet& DataSet) : dataSet_(DataSet) {
    // Both checks stand before DisableControls, because a constructor that throws gets no
    // destructor call to enable the controls again.
    if (!dataSet_.Active()) corvane::DatabaseError(corvane::SDataSetClosed);
    if (dataSet_.State() != corvane::dsBrowse) corvane::DatabaseError(corvane::SNotBrowsing);
    dataSet_.DisableControls();
    bookmark_ = dataSet_.Bookmark();
  }
  ~KeptPosition() {
    // An exception leaving a destructor would end the program, so a failed return to the bookmark
    // is swallowed and EnableControls still runs.
    try {
      if (!bookmark_.empty() && dataSet_.BookmarkValid(bookmark_)) dataSet_.GotoBookmark(bookmark_);
    } catch (const std::exception&) {
      // The record went meanwhile: the scan's position stays.
    }
    dataSet_.EnableControls();
  }
  // A copy would enable the controls a second time for a single disable.
  KeptPosition(const KeptPosition&) = delete;
  KeptPosition& operator=(const KeptPosition&) = delete;

 private:
  corvane::TDataSet& dataSet_;
  corvane::TBookmark bookmark_;
};

// The dossier's INTERVENTI in a component of the call's own, on the
// primary index.
std::unique_ptr<corvane::TCorvaneTable> OpenInterventions(const DossierWindowTables& Form) {
  // The unique_ptr frees the table when the caller is done and also when opening throws. Being
  // separate from the window's component, it can be filtered and moved without disturbing what the
  // window shows.
  auto table = std::make_unique<corvane::TCorvaneTable>(nullptr);
  OpenDossierTable(*table, Form.CorvaneSessionPRATICA, Form.WorkingFolder, "INTERVENTI", std::string(), false);
  return table;
}

bool LocatesIn(const DossierWindowTables& Form, const std::string& Fields, const corvane::TVariant& Values) {
  // The temporary table lives until the end of this full expression, long enough for Locate to
  // finish.
  return OpenInterventions(Form)->Locate(Fields, Values, corvane::TLocateOptions());
}

// Reads the VAT flags from the first row; stops after the first true one.
bool ScanForVatSubject(corvane::TDataSet& Units) {
  corvane::TField* vat = Units.FieldByName("SOGGETTOPASSIVOIVA");
  for (Units.First(); !Units.Eof();) {
    // The flag must be read before Next, since the field object shows the current record. The move
    // comes before the return, so the dataset ends up one row past the one that answered.
    const bool subject = vat->AsBoolean();
    Units.Next();
    if (subject) return true;
  }
  return false;
}

bool HasRow(corvane::TDataSet& DataSet, const std::string& Fields, const std::vector<corvane::TVariant>& Values) {
  // Lookup gives the CAMPO of the matching row, or Null without a match. That is unambiguous
  // because the callers search for a CAMPO that is not Null, so a hit cannot give Null itself.
  return !DataSet.Lookup(Fields, Values, kCampo).IsNull();
}

}  // namespace

InterventionGroup InterventionGroupOf(int Number) {
  // The cast relies on the enumerators having the values 1 to 4; 0, 5 or -1 end up as All.
  return Number >= 1 && Number <= 4 ? static_cast<InterventionGroup>(Number) : InterventionGroup::All;
}

bool IsInInterventionGroup(const QString& Campo, InterventionGroup Group) {
  switch (Group) {
    case InterventionGroup::Driving: return kDriving.contains(Campo);
    case InterventionGroup::DrivenCommon: return Campo.startsWith(kDrivenCommonPrefix);
    case InterventionGroup::DrivenPrivate:
      // "TRAINATI9" passes, while "TRAINATICOMUNI2" meets the first condition and fails the
      // second.
      return Campo.startsWith(kDrivenPrefix) && !Campo.startsWith(kDrivenCommonPrefix);
    case InterventionGroup::Other: return Campo.startsWith(kOtherPrefix);
    // All leaves the switch and accepts any code, even an empty one.
    case InterventionGroup::All: break;
  }
  return true;
}

QString InterventionGroupFilter(InterventionGroup Group) {
  const QString campo = QString::fromLatin1(kCampo);
  switch (Group) {
    case InterventionGroup::Driving: {
      QStringList terms;
      // Gives CAMPO='ECOBONUS1' OR CAMPO='ECOBONUS2' OR CAMPO='SISMABONUS'. There are no outer
      // parentheses, so code that combines it with a further AND must add them.
      for (const QString& code : kDriving) terms << campo + u'=' + Quoted(code);
      return terms.join(QStringLiteral(" OR "));
    }
    // The trailing % stands for any continuation, including none, which matches what startsWith
    // accepts in IsInInterventionGroup.
    case InterventionGroup::DrivenCommon: return campo + QStringLiteral(" LIKE ") + Quoted(kDrivenCommonPrefix + u'%');
    case InterventionGroup::DrivenPrivate:
      return campo + QStringLiteral(" LIKE ") + Quoted(kDrivenPrefix + u'%') + QStringLiteral(" AND ") + campo +
             QStringLiteral(" NOT LIKE ") + Quoted(kDrivenCommonPrefix + u'%');
    case InterventionGroup::Other: return campo + QStringLiteral(" LIKE ") + Quoted(kOtherPrefix + u'%');
    case InterventionGroup::All: break;
  }
  return {};
}

bool IsPlantIntervention(const QString& Campo) {
  static const QStringList plant = {QStringLiteral("ECOBONUS2"), QStringLiteral("TRAINATICOMUNI2"),
                                    QStringLiteral("TRAINATICOMUNI3"), QStringLiteral("TRAINATICOMUNI5"),
                                    QStringLiteral("TRAINATICOMUNI7")};
  // Compares whole codes, so "TRAINATICOMUNI21" is not taken for "TRAINATICOMUNI2".
  return plant.contains(Campo);
}

bool IsPrivateTrainatoBelowProject(const QString& Campo, double ProjectAmount, double StageAmount) {
  static const QStringList excluded = {QStringLiteral("ECOBONUS1"),  QStringLiteral("ECOBONUS2"),
                                       QStringLiteral("SISMABONUS"), QStringLiteral("TRAINATI9"),
                                       QStringLiteral("TRAINATI10"), QStringLiteral("TRAINATI11"),
                                       QStringLiteral("TRAINATI12")};
  // Works by exclusion: a code that is neither listed nor contains the common prefix goes on to
  // the amount test, whatever it starts with. The comparison is strict, so a stage of 80 against a
  // project of 100 answers true and 100 against 100 false.
  return !excluded.contains(Campo) && !Campo.contains(kDrivenCommonPrefix) && StageAmount < ProjectAmount;
}

double SumInterventionsByGroup(corvane::TDataSet& Interventions, const QString& FieldName, InterventionGroup Group) {
  // Puts the caller's record back on return and on a throw, for instance when FieldName does not
  // exist.
  KeptPosition kept(Interventions);
  // Fetched once before the loop; a field object follows the current record, so the same pointers
  // serve all rows.
  corvane::TField* campo = Interventions.FieldByName(kCampo);
  corvane::TField* amount = Interventions.FieldByName(FieldName.toStdString());
  double sum = 0;
  for (Interventions.First(); !Interventions.Eof(); Interventions.Next())
    if (IsInInterventionGroup(QString::fromStdString(campo->AsString()), Group)) sum += amount->AsFloat();
  return sum;
}

bool HasSismabonusIntervention(corvane::TDataSet& Interventions) {
  return HasRow(Interventions, kCampo, {corvane::TVariant("SISMABONUS")});
}

bool HasAltroAde18Intervention(corvane::TDataSet& Interventions) {
  // The values pair with the semicolon-separated field names by position, and both must match in
  // the same row.
  return HasRow(Interventions, "CAMPO;CODICEINTERVENTOADE",
                {corvane::TVariant("ALTRO"), corvane::TVariant(int32_t(18))});
}

bool AnyUnitVatSubject(corvane::TDataSet& Units) {
  // An open dataset may hold older rows, so it is refreshed before the scan. No KeptPosition is
  // used here: the caller's record is not restored.
  if (Units.Active())
    Units.Refresh();
  else
    Units.Open();
  return ScanForVatSubject(Units);
}

double SumInterventionsByGroup(const DossierWindowTables& Form, const QString& FieldName, int Group) {
  std::unique_ptr<corvane::TCorvaneTable> table = OpenInterventions(Form);
  // The engine selects the rows, so the loop adds without testing CAMPO. A Group of 0 or 7 maps to
  // All, whose empty filter leaves all rows in the sum.
  table->SetFilter(InterventionGroupFilter(InterventionGroupOf(Group)).toStdString());
  table->SetFiltered(true);
  corvane::TField* amount = table->FieldByName(FieldName.toStdString());
  double sum = 0;
  for (table->First(); !table->Eof(); table->Next()) sum += amount->AsFloat();
  return sum;
}

bool HasSismabonusIntervention(const DossierWindowTables& Form) {
  return LocatesIn(Form, kCampo, corvane::TVariant("SISMABONUS"));
}

bool HasAltroAde18Intervention(const DossierWindowTables& Form) {
  return LocatesIn(Form, "CAMPO;CODICEINTERVENTOADE",
                   corvane::TVariant(std::vector<corvane::TVariant>{corvane::TVariant("ALTRO"),
                                                                    corvane::TVariant(int32_t(18))}));
}

bool AnyUnitVatSubject(const DossierWindowTables& Form) {
  // This is the window's own component, not a private one: it stays open after the call and its
  // position moves.
  corvane::TCorvaneTable& units = *Form.CorvaneTableUNITAFORLOOKUP;
  if (units.Active())
    units.Refresh();
  else
    OpenDossierTable(units, Form.CorvaneSessionPRATICA, Form.WorkingFolder, "UNITA", "CodIndex", false);
  return ScanForVatSubject(units);
}

}  // namespace arv
