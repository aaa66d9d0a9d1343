/*
 * Builds the modal dialog that edits one stage's expense rows and category fees, and keeps its
 * widgets in step with ImputazioneSpeseLogic, which holds the tables and the rules. User actions
 * go to the logic; Refresh then reads rows, warnings and totals back, called either directly or
 * through the logic's Computed callback. The grid works on the logic's own expense table, so a
 * cell action first moves that table to the row concerned. The dialog hangs callbacks on the logic
 * and on fields of the table, and its destructor takes them off before the logic is closed.
 */
#include "app/dossier/imputazione_spese_form.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include "app/dossier/ripartizione_categorie_form.h"
#include "app/store/category_shares.h"
#include "app/store/italian_format.h"
#include "app/store/pratica_document.h"
#include "app/ui/dataset_table_model.h"
#include "app/ui/field_binder.h"
#include "app/ui/grid_helpers.h"
#include "engine/dataset/corvane_table.h"
#include "engine/dataset/data_source.h"

namespace arv {

namespace {

// The position of a text is its mode number: the combo's index goes unchanged to SetMode, which
// stores it in DATI. Reordering the texts would change what saved dossiers mean.
constexpr const char* kModes[] = {
    "Imputazione manuale",
    "Ripartizione spese tecniche e professionali proporzionalmente all'importo dei lavori",
    "Ripartizione spese professionali per categorie di opere ed altre spese proporzionalmente all'importo dei lavori"};

// A cell with a small "..." button at its right; a click on it runs
// Pressed(row). Editable(row) decides whether the cell may be edited.
class ButtonCellDelegate : public QStyledItemDelegate {
 public:
  // A Qt view does not own its delegates, so Parent is what deletes this one.
  ButtonCellDelegate(QObject* Parent, std::function<void(int)> Pressed, std::function<bool(int)> Editable)
      : QStyledItemDelegate(Parent), pressed_(std::move(Pressed)), editable_(std::move(Editable)) {}

  // Draws the text in a rectangle shortened by kButton and the button in the strip left free, so a
  // long text does not run under it. The button is only a picture, with no widget behind it;
  // editorEvent turns clicks into actions.
  void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    QStyleOptionViewItem text = Option;
    text.rect.setRight(Option.rect.right() - kButton);
    QStyledItemDelegate::paint(Painter, text, Index);
    QStyleOptionButton button;
    button.rect = ButtonRect(Option.rect);
    button.text = QStringLiteral("...");
    button.state = QStyle::State_Enabled;
    QApplication::style()->drawControl(QStyle::CE_PushButton, &button, Painter);
  }
  bool editorEvent(QEvent* Event, QAbstractItemModel* Model, const QStyleOptionViewItem& Option,
                   const QModelIndex& Index) override {
    // Acts on the release of the mouse, and only inside the rectangle that paint used. Returning
    // true marks the event as handled; a click on the text part goes on to the base class.
    if (Event->type() == QEvent::MouseButtonRelease &&
        ButtonRect(Option.rect).contains(static_cast<QMouseEvent*>(Event)->position().toPoint())) {
      pressed_(Index.row());
      return true;
    }
    return QStyledItemDelegate::editorEvent(Event, Model, Option, Index);
  }
  // A null editor tells the view that the cell cannot be edited. The question is put each time an
  // editor is about to open, so the answer follows the mode and row of that moment.
  QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    return editable_(Index.row()) ? QStyledItemDelegate::createEditor(Parent, Option, Index) : nullptr;
  }

 private:
  static constexpr int kButton = 22;
  // In a cell 130 pixels wide starting at x 0, right() is 129: the button covers x 108 to 127 and
  // the text drawn by paint ends at 107. Drawing and hit test share this function, so the
  // clickable area stays the visible one.
  static QRect ButtonRect(const QRect& Cell) {
    return QRect(Cell.right() - kButton + 1, Cell.top() + 1, kButton - 2, Cell.height() - 2);
  }
  std::function<void(int)> pressed_;
  std::function<bool(int)> editable_;
};

// Editable(row) only.
class GuardedDelegate : public QStyledItemDelegate {
 public:
  GuardedDelegate(QObject* Parent, std::function<bool(int)> Editable)
      : QStyledItemDelegate(Parent), editable_(std::move(Editable)) {}
  QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    return editable_(Index.row()) ? QStyledItemDelegate::createEditor(Parent, Option, Index) : nullptr;
  }

 private:
  std::function<bool(int)> editable_;
};

// Starts hidden because there is no text yet; ShowText decides later whether it appears.
QLabel* WarningLabel(QWidget* Parent, const char* Name) {
  auto* label = new QLabel(Parent);
  label->setObjectName(QLatin1String(Name));
  label->setWordWrap(true);
  label->setStyleSheet(QStringLiteral("color: #b00000;"));
  label->hide();
  return label;
}

// An empty text hides the label, so a warning that no longer applies leaves no blank line in the
// layout.
void ShowText(QLabel* Label, const QString& Text) {
  Label->setText(Text);
  Label->setVisible(!Text.isEmpty());
}

}  // namespace

// The order of the steps matters: the column texts are set before the model is built on the rows,
// the combo gets its index before its signal is connected, and Computed is set only when the
// widgets that Refresh touches exist.
TImputazioneSpeseForm::TImputazioneSpeseForm(AppContext& Context, IAppServices& Services, ImputazioneSpeseLogic& Logic,
                                             QWidget* Parent)
    : QDialog(Parent), host_(Context, Services, this), logic_(Logic) {
  setObjectName(QStringLiteral("ImputazioneSpeseForm"));
  setWindowTitle(logic_.Caption());
  resize(980, 640);
  auto* layout = new QVBoxLayout(this);

  auto* modeRow = new QFormLayout();
  Mode = new QComboBox(this);
  Mode->setObjectName(QStringLiteral("cxDBImageComboBoxMODALITARIPARTIZIONESPESE"));
  for (const char* m : kModes) Mode->addItem(QString::fromUtf8(m));
  modeRow->addRow(QStringLiteral("Modalità ripartizione spese:"), Mode);
  layout->addLayout(modeRow);

  // The grid: its unit and categories columns show texts of their own.
  corvane::TCorvaneTable& rows = logic_.Expenses();
  const std::string p = logic_.Prefix();
  // A null unit counts as 0, which UnitText words as the whole building. CAMPO is read from the
  // same record, since the text depends on both fields.
  rows.FieldByName("IDUNITA")->OnGetText = [this](corvane::TField* Sender, std::string& Text, bool) {
    const corvane::TDataSet* ds = Sender->DataSet();
    Text = logic_
               .UnitText(Sender->IsNull() ? 0 : Sender->AsLargeInt(),
                         QString::fromStdString(ds->FieldByName("CAMPO")->AsString()))
               .toStdString();
  };
  // Only the display gets the worded list of categories; when the text is asked for otherwise, the
  // stored shares come back unchanged.
  rows.FieldByName("CATEGORIETARIFFARIO")->OnGetText = [](corvane::TField* Sender, std::string& Text, bool Display) {
    Text = Display ? ImputazioneSpeseLogic::CategoriesText(QString::fromStdString(Sender->AsString())).toStdString()
                   : Sender->AsString();
  };
  for (const char* f : {"GRUPPO", "DESCRIZIONE", "IDUNITA", "CATEGORIETARIFFARIO"}) rows.FieldByName(f)->SetReadOnly(true);
  Grid = NewDataGrid(this);
  Grid->setObjectName(QStringLiteral("cxGridSPESEDBTableView1"));
  Model = new DatasetTableModel(&rows, this);
  // The first string is the key that ColumnOf looks up, the second the table's field. The two
  // amounts take the stage prefix in the field name only, so the code below finds their columns by
  // the same key for each stage.
  Model->SetColumns({{QStringLiteral("GRUPPO"), QStringLiteral("GRUPPO"), QStringLiteral("Tipologia")},
                     {QStringLiteral("IDUNITA"), QStringLiteral("IDUNITA"), QStringLiteral("Unità immobiliare")},
                     {QStringLiteral("DESCRIZIONE"), QStringLiteral("DESCRIZIONE"), QStringLiteral("Descrizione")},
                     {QStringLiteral("CATEGORIETARIFFARIO"), QStringLiteral("CATEGORIETARIFFARIO"),
                      QStringLiteral("Ripartizione per categorie")},
                     {QStringLiteral("SPESEIMPONIBILE"), QString::fromStdString(p + "SPESEIMPONIBILE"),
                      QStringLiteral("Importo imponibile")},
                     {QStringLiteral("SPESEIVA"), QString::fromStdString(p + "SPESEIVA"), QStringLiteral("Importo IVA")}});
  Grid->setModel(Model);
  BindCurrentRow(*Model, *Grid->selectionModel());
  // AmountsEditable judges the table's current record, so the table has to stand on the asked row
  // first; otherwise the answer would belong to another expense.
  const auto atRow = [this](int Row) {
    Model->GoToRow(Row);
    return Row;
  };
  // The shares are never typed into the cell: the editable test is always false, and the button is
  // the one way to change them.
  Grid->setItemDelegateForColumn(Model->ColumnOf(QStringLiteral("CATEGORIETARIFFARIO")),
                                 new ButtonCellDelegate(
                                     this, [this](int Row) { CategoriesButton(Row); }, [](int) { return false; }));
  // This cell has both ways in: typing an amount, where the logic allows it for the row, or the
  // button, which works the amount out from a rate.
  Grid->setItemDelegateForColumn(
      Model->ColumnOf(QStringLiteral("SPESEIVA")),
      new ButtonCellDelegate(
          this, [this](int Row) { VatButton(Row); },
          [this, atRow](int Row) {
            atRow(Row);
            return logic_.AmountsEditable();
          }));
  Grid->setItemDelegateForColumn(Model->ColumnOf(QStringLiteral("SPESEIMPONIBILE")),
                                 new GuardedDelegate(this, [this, atRow](int Row) {
                                   atRow(Row);
                                   return logic_.AmountsEditable();
                                 }));
  Grid->horizontalHeader()->setSectionResizeMode(Model->ColumnOf(QStringLiteral("DESCRIZIONE")), QHeaderView::Stretch);
  for (auto [column, width] : {std::pair{"GRUPPO", 130}, std::pair{"IDUNITA", 170}, std::pair{"CATEGORIETARIFFARIO", 250},
                               std::pair{"SPESEIMPONIBILE", 130}, std::pair{"SPESEIVA", 130}})
    Grid->setColumnWidth(Model->ColumnOf(QLatin1String(column)), width);
  Grid->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  layout->addWidget(Grid, 1);
  Footer = new QLabel(this);
  Footer->setObjectName(QStringLiteral("cxGridSPESEFooter"));
  Footer->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  layout->addWidget(Footer);
  ManualWarning = WarningLabel(this, "dxLayoutLabeledItemAVVISOMANUALE");
  layout->addWidget(ManualWarning);

  // The category group over the stage's eight fee fields of DATI.
  CategoryGroup = new QGroupBox(QStringLiteral("Ripartizione spese professionali per categorie di opere"), this);
  CategoryGroup->setObjectName(QStringLiteral("dxLayoutGroupCATEGORIE"));
  auto* grid = new QGridLayout(CategoryGroup);
  grid->addWidget(new QLabel(QStringLiteral("Importo imponibile:"), CategoryGroup), 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Importo IVA:"), CategoryGroup), 0, 2);
  // The editors are bound to the logic's DATI table through this source. The binder holds on to
  // it, so the source is created first and, being declared before the binder, destroyed after it.
  dati_ = std::make_unique<corvane::TDataSource>(nullptr);
  dati_->SetDataSet(&logic_.Dati());
  binder_ = std::make_unique<FieldBinder>(*dati_);
  const std::span<const WorkCategory> categories = WorkCategories();
  for (int c = 0; c < 4; ++c) {
    const WorkCategory& category = categories[static_cast<size_t>(c)];
    grid->addWidget(new QLabel(QString::fromUtf8(category.Caption), CategoryGroup), c + 1, 0);
    // Each category gives two editors, taxable amount in column 1 and VAT in column 2; the row is
    // c + 1 because row 0 holds the headings.
    for (auto [editors, suffix, column] : {std::tuple{&Fees, category.DatiTaxable, 1}, std::tuple{&FeesVat, category.DatiVat, 2}}) {
      auto* edit = new QDoubleSpinBox(CategoryGroup);
      edit->setObjectName(QStringLiteral("cxDBCurrencyEdit") + QString::fromLatin1(suffix));
      edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
      edit->setAlignment(Qt::AlignRight);
      // The field name is stage prefix plus the category's suffix. These are the fields on which
      // the logic has put its change handler, so a changed fee leads to FieldIMPORTIChange and, in
      // mode 2, back to Refresh.
      binder_->BindNumber(edit, p + suffix);
      (*editors)[static_cast<size_t>(c)] = edit;
      grid->addWidget(edit, c + 1, column);
    }
    auto* vat = new QPushButton(QStringLiteral("..."), CategoryGroup);
    vat->setObjectName(QStringLiteral("cxButtonIVA") + QString::fromLatin1(category.Code));
    vat->setFixedWidth(28);
    // CategoryVat returns false when the rate box is cancelled or its answer is unreadable;
    // nothing has changed then and no refresh is needed.
    connect(vat, &QPushButton::clicked, this, [this, c] {
      if (logic_.CategoryVat(c)) Refresh();
    });
    grid->addWidget(vat, c + 1, 3);
  }
  grid->addWidget(new QLabel(QStringLiteral("Totale"), CategoryGroup), 5, 0);
  TotalTaxable = new QLabel(CategoryGroup);
  TotalTaxable->setObjectName(QStringLiteral("dxLayoutLabeledItemTOTALEIMPONIBILE"));
  TotalVat = new QLabel(CategoryGroup);
  TotalVat->setObjectName(QStringLiteral("dxLayoutLabeledItemTOTALEIVA"));
  for (QLabel* total : {TotalTaxable, TotalVat}) total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  grid->addWidget(TotalTaxable, 5, 1);
  grid->addWidget(TotalVat, 5, 2);
  Warning = WarningLabel(CategoryGroup, "dxLayoutLabeledItemAVVISO");
  grid->addWidget(Warning, 6, 0, 1, 4);
  CategoryWarning = WarningLabel(CategoryGroup, "dxLayoutLabeledItemAVVISOCATEGORIE");
  grid->addWidget(CategoryWarning, 7, 0, 1, 4);
  layout->addWidget(CategoryGroup);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  Chiudi = new QPushButton(QStringLiteral("Chiudi"), this);
  Chiudi->setObjectName(QStringLiteral("cxButtonCHIUDI"));
  buttons->addWidget(Chiudi);
  layout->addLayout(buttons);
  connect(Chiudi, &QPushButton::clicked, this, &QDialog::accept);

  // A stored mode outside 0 to 2 is brought to the nearest entry for display only; DATI keeps its
  // value until the user chooses.
  Mode->setCurrentIndex(std::clamp(logic_.Mode(), 0, 2));
  // The activated signal comes from a choice by the user, not from setCurrentIndex, which is why
  // SetMode can be told that the change is the user's.
  connect(Mode, &QComboBox::activated, this, [this](int Index) {
    logic_.SetMode(Index, true);
    Refresh();
  });
  // Queued, so the check and the reload run from the event loop after the model has finished its
  // own change, not in the middle of the signal.
  connect(Model, &QAbstractItemModel::dataChanged, this,
          [this] {
            // While a row is still being edited the handler leaves it alone: ManualTotalsCheck
            // would post the half-finished record.
            if (logic_.Expenses().State() != corvane::dsBrowse) return;
            logic_.ManualTotalsCheck();
            Refresh();
          },
          Qt::QueuedConnection);
  // A move to another row renews only the manual warning, which depends on the current CAMPO; sums
  // and columns stay as they are.
  connect(Model, &DatasetTableModel::CurrentRowChanged, this, [this] {
    logic_.ManualTotalsCheck();
    ShowText(ManualWarning, logic_.ManualWarning);
  });
  logic_.Computed = [this] { Refresh(); };
  // In mode 2 this computes totals and warnings for the first showing and refreshes through
  // Computed. In the other modes it returns at once, so the Refresh below is what fills the
  // dialog.
  logic_.FieldIMPORTIChange();
  Refresh();
  host_.HookSharedProcedures(this);
}

TImputazioneSpeseForm::~TImputazioneSpeseForm() {
  // The logic lives longer than the form, and a later computation would otherwise call Refresh on
  // a destroyed dialog.
  logic_.Computed = nullptr;
  // The expense rows outlive the dialog: their texts stop calling it.
  corvane::TCorvaneTable& rows = logic_.Expenses();
  for (const char* f : {"IDUNITA", "CATEGORIETARIFFARIO"})
    if (corvane::TField* field = rows.FindField(f)) field->OnGetText = nullptr;
}

// EditCategories works on the current record, hence the move first. Reloading the model is enough
// here: in mode 2 the recomputation has already called Refresh, and in the others only the cell's
// text can differ.
void TImputazioneSpeseForm::CategoriesButton(int Row) {
  Model->GoToRow(Row);
  if (logic_.EditCategories()) Model->Reload();
}

// The move to Row makes RowVat read and write the clicked expense. It returns false for a row
// whose amounts are locked, so the button does nothing there.
void TImputazioneSpeseForm::VatButton(int Row) {
  Model->GoToRow(Row);
  if (logic_.RowVat()) Refresh();
}

// Safe to repeat, as it only reads the logic's state and changes no data. The category column, the
// group and the warnings are set again each time because a change of mode affects them all.
void TImputazioneSpeseForm::Refresh() {
  Model->Reload();
  const bool categories = logic_.CategoriesColumnShown();
  SetGridColumnShown(Grid, QStringLiteral("CATEGORIETARIFFARIO"), categories);
  CategoryGroup->setEnabled(logic_.CategoryGroupEnabled());
  double taxable = 0, vat = 0;
  corvane::TCorvaneTable& rows = logic_.Expenses();
  // The sums need a walk through the rows, which moves the cursor, so it is done only when no
  // record is being edited.
  if (rows.State() == corvane::dsBrowse) {
    // The user's row is remembered before the walk and restored after it; an empty table has no
    // row to mark.
    const corvane::TBookmark mark = rows.IsEmpty() ? corvane::TBookmark() : rows.Bookmark();
    for (rows.First(); !rows.Eof(); rows.Next()) {
      taxable += rows.FieldByName(logic_.Prefix() + "SPESEIMPONIBILE")->AsFloat();
      vat += rows.FieldByName(logic_.Prefix() + "SPESEIVA")->AsFloat();
    }
    if (!rows.IsEmpty()) rows.GotoBookmark(mark);
  }
  Footer->setText(ItalianFormat::FormatFloat(taxable, FloatFormat::Currency, 18, 2) + QStringLiteral("    ") +
                  ItalianFormat::FormatFloat(vat, FloatFormat::Currency, 18, 2));
  ShowText(ManualWarning, logic_.ManualWarning);
  // The logic keeps the results of its last mode 2 computation when the mode changes, so they are
  // blanked here in modes 0 and 1 instead of showing outdated totals.
  const bool mode2 = logic_.Mode() == 2;
  TotalTaxable->setText(mode2 ? logic_.TotalTaxable : QString());
  TotalVat->setText(mode2 ? logic_.TotalVat : QString());
  ShowText(Warning, mode2 ? logic_.FeesWarning : QString());
  ShowText(CategoryWarning, mode2 ? logic_.CategoryWarning : QString());
}

// Logic first, then form: the logic opens the tables and syncs the rows that the form shows. If
// something raises, Close is skipped, while the logic's destructor still gives the DATI fields
// their handlers back.
void ShowExpenseImputation(AppContext& Context, IAppServices& Services, PraticaDocument& Window, int nTipo,
                           QWidget* Parent) {
  ImputazioneSpeseLogic logic(Window, Services, nTipo);
  logic.EditCategoryShares = [Parent](corvane::TDataSet& Expenses) { return EditCategoryShares(Expenses, Parent); };
  {
    // The inner scope destroys the form before Close runs, so Close can walk and change the rows
    // with no grid or callback attached to them.
    TImputazioneSpeseForm form(Context, Services, logic, Parent);
    form.exec();
  }
  logic.Close();
}

}  // namespace arv
