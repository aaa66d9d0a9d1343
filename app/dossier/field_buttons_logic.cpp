/*
 * Runs the editors behind the dossier's field buttons and writes their answers into the document's
 * tables. The text and choice methods give the dialog a copy of the value and put the record into
 * edit after confirmation, so a cancel leaves it untouched. IdentityDocument and OrgChartMember
 * hand the table itself to the dialog instead. A dialog that is not set makes its button do
 * nothing, except in AllocationMode, which still recomputes.
 */
#include "app/dossier/field_buttons_logic.h"

#include "app/dossier/grid_display_rules.h"
#include "app/store/document_texts.h"
#include "app/store/dossier_tables.h"
#include "app/store/pratica_document.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

namespace {

using corvane::TDataSet;

QString Text(TDataSet& Table, const char* Field) { return QString::fromStdString(Table.FieldByName(Field)->AsString()); }

// An empty value is stored as null, not as an empty string.
void SetText(TDataSet& Table, const char* Field, const QString& Value) {
  corvane::TField* field = Table.FieldByName(Field);
  if (Value.isEmpty())
    field->Clear();
  else
    field->SetAsString(Value.toStdString());
}

// A record already being edited or inserted keeps its state, so its pending changes go along with
// the next Post.
void EditIfBrowsing(TDataSet& Table) {
  if (Table.State() != corvane::dsEdit && Table.State() != corvane::dsInsert) Table.Edit();
}

bool Editing(TDataSet& Table) { return Table.State() == corvane::dsEdit || Table.State() == corvane::dsInsert; }

}  // namespace

TDataSet& FieldButtonsLogic::Subjects() { return *doc_.CorvaneTableSOGGETTI; }

void FieldButtonsLogic::LongText(TDataSet& Table, const char* Field, const QString& Title) {
  if (!Dialogs.LongText) return;
  const QString before = Text(Table, Field);
  const QString after = Dialogs.LongText(Title, before, true);
  // A cancelled dialog returns the old text, so this test covers the cancel as well.
  if (after == before) return;
  EditIfBrowsing(Table);
  SetText(Table, Field, after);
  Table.Post();
}

void FieldButtonsLogic::Graffati() {
  TDataSet& units = *doc_.CorvaneTableUNITA;
  if (!Dialogs.Graffati || units.IsEmpty()) return;
  QString graffati = Text(units, "GRAFFATI");
  if (!Dialogs.Graffati(graffati)) return;
  EditIfBrowsing(units);
  SetText(units, "GRAFFATI", graffati);
  // The sentence is derived from the list and posted with it, which keeps the two fields in step.
  SetText(units, "GRAFFATITESTO", DescribeGraffati(graffati));
  units.Post();
}

void FieldButtonsLogic::PolicyUses() {
  TDataSet& professional = *doc_.CorvaneTablePROFESSIONISTA;
  if (!Dialogs.PolicyUses) return;
  QString uses = Text(professional, "ASSICURAZIONESBUTILIZZO");
  double amount = 0;
  // The amount starts at 0, not at the stored value, and a confirmed but empty text stores
  // nothing.
  if (!Dialogs.PolicyUses(uses, amount) || uses.isEmpty()) return;
  EditIfBrowsing(professional);
  SetText(professional, "ASSICURAZIONESBUTILIZZO", uses);
  professional.FieldByName("ASSICURAZIONESBIMPORTOUSED")->SetAsFloat(amount);
  professional.FieldByName("ASSICURAZIONESBGIAUSED")->SetAsBoolean(true);
  professional.Post();
}

void FieldButtonsLogic::Supplier() {
  TDataSet& documents = *doc_.CorvaneTableDOCCONTABILE;
  if (!Dialogs.Suppliers || documents.IsEmpty()) return;
  QString name, vat;
  if (!SplitSupplier(Dialogs.Suppliers(), name, vat)) return;
  EditIfBrowsing(documents);
  SetText(documents, "FORNITORE", name);
  SetText(documents, "FORNITORE_PIVA", vat);
  documents.Post();
}

void FieldButtonsLogic::AccountingSubjects() {
  TDataSet& documents = *doc_.CorvaneTableDOCCONTABILE;
  if (!Dialogs.MultiChoice || documents.IsEmpty()) return;
  // The lookup is a separate table over SOGGETTI. Posting first lets a subject still being edited
  // appear among the choices once the lookup is refreshed or opened.
  if (Editing(Subjects())) Subjects().Post();
  corvane::TCorvaneTable& lookup = *doc_.CorvaneTableSOGGETTIFORLOOKUP;
  if (lookup.Active())
    lookup.Refresh();
  else
    OpenDossierTable(lookup, doc_.CorvaneSessionPRATICA, doc_.cArchivioPath.toStdString(), "SOGGETTI", "", false);
  TDataSet& dati = *doc_.CorvaneTableDATI;
  const corvane::TField* type = dati.FieldByName("TIPOLOGIA");
  // A null kind counts as not a condominium.
  const bool condominium = !type->IsNull() && type->AsInteger() == 1;
  const std::vector<SubjectChoice> choices = AccountingSubjectChoices(
      condominium, Text(dati, "CONDOMINIODENOMINAZIONE"), Text(dati, "CONDOMINIOCODFIS"), lookup);
  if (choices.empty()) return;
  QStringList values;
  for (const SubjectChoice& choice : choices) values << choice.Key + u'=' + choice.Text;
  // A cancelled choice leaves the document as it was.
  if (!Dialogs.MultiChoice(values, QString::fromUtf8(kSelezioneSoggetti))) return;
  const auto [keys, texts] = AccountingSubjectFields(choices, values);
  EditIfBrowsing(documents);
  SetText(documents, "IDSOGGETTI", keys);
  SetText(documents, "SOGGETTITESTO", texts);
}

void FieldButtonsLogic::IdentityDocument(bool Card) {
  if (!Dialogs.IdentityDocument) return;
  TDataSet& table = Card ? Subjects() : *doc_.CorvaneTablePROFESSIONISTA;
  corvane::TField* field = table.FieldByName(Card ? "TIPODOCCCF" : "TIPODOC");
  // The editor shows the document kind itself, not the sentence.
  struct Detached {
    corvane::TField& Field;
    corvane::TField::TFieldGetTextEvent Saved;
    // The handler is moved out and then set to null, because a moved-from function has no
    // guaranteed state. The destructor puts it back even if the dialog throws. The dialog must
    // therefore not return before its editor has closed, or the sentence would reappear meanwhile.
    explicit Detached(corvane::TField& F) : Field(F), Saved(std::move(F.OnGetText)) { Field.OnGetText = nullptr; }
    ~Detached() { Field.OnGetText = std::move(Saved); }
  } detached(*field);
  Dialogs.IdentityDocument(table, !Card);
}

void FieldButtonsLogic::OrgChartMember() {
  TDataSet& members = *doc_.CorvaneTableORGANIGRAMMA;
  if (Dialogs.OrgChartMember && !members.IsEmpty()) Dialogs.OrgChartMember(members);
}

void FieldButtonsLogic::BeneficiariesButton() {
  if (Dialogs.Beneficiaries && !doc_.CorvaneTableUNITA->IsEmpty()) Dialogs.Beneficiaries();
}

bool FieldButtonsLogic::UnitsDoubleClick(const QString& Column) {
  // Other columns answer false without opening anything, as does a subjects table that is closed
  // or has no record to pick from.
  if (!Dialogs.Beneficiaries || Column.compare(QLatin1String(kBeneficiariesColumn), Qt::CaseInsensitive) != 0)
    return false;
  if (!Subjects().Active() || Subjects().IsEmpty()) return false;
  Dialogs.Beneficiaries();
  return true;
}

QString FieldButtonsLogic::AllocationMode(const QString& TaxableField) {
  const int stage = AllocationStageOf(TaxableField);
  if (Dialogs.ExpenseImputation) Dialogs.ExpenseImputation(stage);
  // The totals are recomputed after the dialog closes, whatever the user did there, and the mode
  // is read last so that the caption shows what is now in DATI. A null mode is passed on as an
  // invalid QVariant, distinct from mode 0.
  doc_.CalcolaTotaliInterventi(stage, false, false);
  const corvane::TField* mode = doc_.CorvaneTableDATI->FieldByName("MODALITARIPARTIZIONESPESE");
  return AllocationModeCaption(mode->IsNull() ? QVariant() : QVariant(int(mode->AsInteger())));
}

}  // namespace arv
