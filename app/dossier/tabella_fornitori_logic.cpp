/*
 * Holds a table, a grid model over it and the grid's selection, and reports changes through one
 * callback. FormShow opens the table, hooks its post and delete events and hands it to the model,
 * so it must run before Appendi, which uses the table unchecked. Record moves reach StateChanged
 * through the model, posts and deletes through the table. The actions post a pending edit before
 * they append, delete or read the result.
 */
#include "app/dossier/tabella_fornitori_logic.h"

#include <algorithm>

#include "app/store/dossier_layout.h"
#include "app/store/record_helpers.h"
#include "app/ui/grid_helpers.h"
#include "engine/dataset/field.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

SuppliersTableLogic::SuppliersTableLogic(AppContext& Context, IAppServices& Services, bool lSelect)
    : context_(Context),
      services_(Services),
      select_(lSelect),
      model_(std::make_unique<DatasetTableModel>()),
      selection_(std::make_unique<QItemSelectionModel>(model_.get())) {
  BindCurrentRow(*model_, *selection_);
  QObject::connect(model_.get(), &DatasetTableModel::CurrentRowChanged, model_.get(), [this](int) { Changed(); });
}

SuppliersTableLogic::~SuppliersTableLogic() {
  // The model lets go of the table while both still exist. The table hooks capture this, so they
  // are cleared too: table_ is declared first and thus destroyed last, after the model and the
  // selection.
  model_->SetDataSet(nullptr);
  if (table_) {
    table_->AfterPost = nullptr;
    table_->AfterDelete = nullptr;
  }
}

void SuppliersTableLogic::FormShow() {
  table_ = layout::OpenSystemTable(context_.SystemPath.toStdString(), "FORNITORI");
  const auto changed = [this](corvane::TDataSet*) { Changed(); };
  table_->AfterPost = changed;
  table_->AfterDelete = changed;
  if (corvane::TField* id = table_->FindField("IDUNICO")) id->SetVisible(false);
  table_->First();
  model_->SetDataSet(table_.get());
  model_->SetCaption(QStringLiteral("INTESTAZIONE"), QStringLiteral("Intestazione"));
  model_->SetCaption(QStringLiteral("PIVA"), QStringLiteral("Partita I.V.A."));
  SelectFocusedRowOnly(*selection_);
  Changed();
}

void SuppliersTableLogic::FormClose() {
  if (table_) PostIfEditing(table_.get());
}

bool SuppliersTableLogic::DetailEnabled() const { return table_ && table_->Active() && !table_->IsEmpty(); }

bool SuppliersTableLogic::OkEnabled() const { return select_ && DetailEnabled(); }

void SuppliersTableLogic::Changed() {
  if (StateChanged) StateChanged();
}

void SuppliersTableLogic::Appendi() {
  corvane::TCorvaneTable& table = *table_;
  PostIfEditing(&table);
  table.Append();
  table.FieldByName("INTESTAZIONE")->SetAsString(kNewSupplier);
  table.Post();
  // NoUpdate moves only the focus; SelectFocusedRowOnly then makes that row the whole selection. A
  // missing column falls back to column 0.
  const int row = model_->CurrentRow();
  if (row >= 0)
    selection_->setCurrentIndex(model_->index(row, std::max(0, model_->ColumnOf(QStringLiteral("INTESTAZIONE")))),
                                QItemSelectionModel::NoUpdate);
  SelectFocusedRowOnly(*selection_);
}

bool SuppliersTableLogic::Elimina() {
  PostIfEditing(table_.get());
  const bool deleted = DeleteSelectedRecords(services_, *model_, *selection_, QString::fromUtf8(kDeleteSupplierQuestion),
                                             QString::fromUtf8(kDeleteSuppliersQuestion));
  Changed();
  return deleted;
}

void SuppliersTableLogic::Ok() {
  if (!DetailEnabled()) return;
  // Posting first makes the result carry what was just typed. On an empty table cResult keeps its
  // earlier value.
  PostIfEditing(table_.get());
  cResult = QString::fromStdString(table_->FieldByName("INTESTAZIONE")->AsString()) + u'\t' +
            QString::fromStdString(table_->FieldByName("PIVA")->AsString());
}

}  // namespace arv
