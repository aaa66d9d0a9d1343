/*
 * Loads the subjects of a dossier into a memory table, lets it be edited, and turns its rows back
 * into two text fields of the current unit. The constructor reads the unit and fills the table
 * before it hooks the change handlers, Linked then keeps tick and share of a row consistent, and
 * Ok gathers the rows for WriteBeneficiari. The unit is not written before Ok gets past its
 * question, so closing the picker any other way leaves it as it was.
 */
#include "app/dossier/select_beneficiari_logic.h"

#include <vector>

#include "app/store/dossier_tables.h"
#include "app/store/field_display_texts.h"
#include "app/store/message_boxes.h"
#include "app/store/record_helpers.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

namespace {

QString Text(corvane::TDataSet& Table, const char* Field) {
  return QString::fromStdString(Table.FieldByName(Field)->AsString());
}

}  // namespace

SelectBeneficiariLogic::SelectBeneficiariLogic(IAppServices& Services, corvane::TDataSet& Unita,
                                               corvane::TCorvaneSession* Session, const std::string& Folder)
    : services_(Services), unita_(Unita), table_("BENEFICIARI") {
  if (table_->Exists()) table_->DeleteTable();
  corvane::TCorvaneFieldDefs& defs = table_->FieldDefs();
  defs.Add("IDSOGGETTO", corvane::ftInteger, 0);
  defs.Add("NOMINATIVO", corvane::ftString, 100);
  defs.Add("SELEZIONATO", corvane::ftBoolean, 0);
  defs.Add("PERCENTUALE", corvane::ftBCD, 2);
  table_.Create();
  corvane::TCorvaneTable& table = *table_;
  table.FieldByName("PERCENTUALE")->OnGetText = FormatNumberGetText;

  std::vector<BeneficiarioRow> rows;
  {
    corvane::TCorvaneTable subjects(nullptr);
    OpenDossierTable(subjects, Session, Folder, "SOGGETTI", "", false);
    for (subjects.First(); !subjects.Eof(); subjects.Next())
      rows.push_back({static_cast<int>(subjects.FieldByName("IDUNICO")->AsInteger()),
                      BeneficiarioName(Text(subjects, "COGNOME-RAGSOC"), Text(subjects, "NOME"),
                                       Text(subjects, "CODFIS")),
                      false, 0});
  }
  // Runs after the subjects are listed, since it marks rows already present in the vector.
  ReadBeneficiari(Text(unita_, "IDSOGGETTIBENEFICIARI"), rows);
  {
    ControlsDisabled disabled(table);
    for (const BeneficiarioRow& row : rows) {
      table.Append();
      table.FieldByName("IDSOGGETTO")->SetAsInteger(row.IdSoggetto);
      table.FieldByName("NOMINATIVO")->SetAsString(row.Nominativo.toStdString());
      table.FieldByName("SELEZIONATO")->SetAsBoolean(row.Selezionato);
      // A share of 0 is not stored: the field of the new row is left unset.
      if (row.Percentuale > 0) table.FieldByName("PERCENTUALE")->SetAsFloat(row.Percentuale);
      table.Post();
    }
    table.First();
  }
  // Hooked after the fill, otherwise each value set above would run Linked on a half-filled row.
  const auto linked = [this](corvane::TField* Sender) { Linked(Sender); };
  table.FieldByName("SELEZIONATO")->OnChange = linked;
  table.FieldByName("PERCENTUALE")->OnChange = linked;
}

// The handlers capture this, so they are unhooked while the table and the flag still exist.
SelectBeneficiariLogic::~SelectBeneficiariLogic() {
  for (const char* field : {"SELEZIONATO", "PERCENTUALE"})
    if (corvane::TField* f = table_->FindField(field)) f->OnChange = nullptr;
}

// Setting a field in here fires OnChange again; linking_ turns that nested call into a no-op.
void SelectBeneficiariLogic::Linked(corvane::TField* Sender) {
  if (linking_) return;
  linking_ = true;
  // Clears the flag on every way out, an exception included; a flag left set would switch the
  // linking off for good.
  struct Done {
    bool& Flag;
    ~Done() { Flag = false; }
  } done{linking_};
  corvane::TCorvaneTable& table = *table_;
  BeneficiarioRow row{0, QString(), table.FieldByName("SELEZIONATO")->AsBoolean(),
                      table.FieldByName("PERCENTUALE")->AsFloat()};
  if (Sender->FieldName() == "SELEZIONATO")
    SetSelezionato(row, row.Selezionato);
  else
    SetPercentuale(row, row.Percentuale);
  if (table.FieldByName("SELEZIONATO")->AsBoolean() != row.Selezionato)
    table.FieldByName("SELEZIONATO")->SetAsBoolean(row.Selezionato);
  // A row that ends up unticked with a share of 40 gets 0.
  if (!row.Selezionato && table.FieldByName("PERCENTUALE")->AsFloat() != 0)
    table.FieldByName("PERCENTUALE")->SetAsFloat(0);
}

bool SelectBeneficiariLogic::Ok() {
  corvane::TCorvaneTable& table = *table_;
  // The row being edited is posted first, so that the scan below reads its latest values.
  PostIfEditing(&table);
  std::vector<BeneficiarioRow> rows;
  {
    // An empty table has no row to mark, hence the empty bookmark.
    const corvane::TBookmark here = table.IsEmpty() ? corvane::TBookmark() : table.Bookmark();
    ControlsDisabled disabled(table);
    for (table.First(); !table.Eof(); table.Next())
      rows.push_back({static_cast<int>(table.FieldByName("IDSOGGETTO")->AsInteger()), Text(table, "NOMINATIVO"),
                      table.FieldByName("SELEZIONATO")->AsBoolean(), table.FieldByName("PERCENTUALE")->AsFloat()});
    if (!here.empty() && table.BookmarkValid(here)) table.GotoBookmark(here);
  }
  const BeneficiariText text = WriteBeneficiari(rows);
  const ShareQuestion question = ShareQuestionFor(text.Sum);
  // Answering No returns before the unit is touched.
  if (question != ShareQuestion::None && !AskYesNo(services_, ShareQuestionText(question), MsgDlgBtn::No))
    return false;
  if (unita_.State() != corvane::dsEdit && unita_.State() != corvane::dsInsert) unita_.Edit();
  unita_.FieldByName("IDSOGGETTIBENEFICIARI")->SetAsString(text.Ids.toStdString());
  unita_.FieldByName("SOGGETTIBENEFICIARITESTO")->SetAsString(text.Names.toStdString());
  lResult = true;
  return true;
}

}  // namespace arv
