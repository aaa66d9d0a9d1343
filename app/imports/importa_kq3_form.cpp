/*
 * Shows the lots of a document with their children as a tree and imports the node the user
 * focuses. The logic supplies the nodes and decides whether the focused one may be imported; the
 * form reports each focus change and sets OK from the answer. ImportKQ3Document prepares the logic
 * first, since the form reads the tree while it is being built.
 */
#include "app/imports/importa_kq3_form.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/ui/dossier_window.h"

namespace arv {

namespace {

// KeyColumn is hidden and carries the node's key as text, which the focus handler turns back into
// a number.
enum Column { KindColumn = 0, TextColumn = 1, KeyColumn = 2 };

QIcon KindIcon(int Kind) {
  QStyle* style = QApplication::style();
  switch (Kind) {
    case 0: return style->standardIcon(QStyle::SP_DirIcon);
    case 1: return style->standardIcon(QStyle::SP_DriveHDIcon);
    default: return style->standardIcon(QStyle::SP_FileIcon);
  }
}

// The kind is stored under UserRole besides its icon, because the focus handler needs the number
// and cannot read it from a picture.
QTreeWidgetItem* NodeItem(const Kq3Node& Node) {
  auto* item = new QTreeWidgetItem;
  item->setIcon(KindColumn, KindIcon(Node.Kind));
  item->setData(KindColumn, Qt::UserRole, Node.Kind);
  item->setText(TextColumn, Node.Text);
  item->setText(KeyColumn, QString::number(Node.Key));
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

}  // namespace

TImportaKQ3Form::TImportaKQ3Form(AppContext& Context, IAppServices& Services, Kq3ImportLogic& Logic, QWidget* Parent)
    : KqImportDialog(Context, Services, Parent), logic_(Logic) {
  setObjectName(QStringLiteral("ImportaKQ3Form"));
  setWindowTitle(QStringLiteral("Importazione dati da Arvenia Stime & Esecuzioni Immobiliari"));
  auto* layout = new QVBoxLayout(this);
  cxTreeListIMMOBILI = new QTreeWidget(this);
  cxTreeListIMMOBILI->setObjectName(QStringLiteral("cxTreeListIMMOBILI"));
  cxTreeListIMMOBILI->setColumnCount(3);
  cxTreeListIMMOBILI->setHeaderHidden(true);
  cxTreeListIMMOBILI->setColumnHidden(KeyColumn, true);
  cxTreeListIMMOBILI->setEditTriggers(QAbstractItemView::NoEditTriggers);
  cxTreeListIMMOBILI->header()->setSectionResizeMode(KindColumn, QHeaderView::ResizeToContents);
  // The text column takes the spare width through its Stretch mode, so the header's own
  // last-section stretching is turned off.
  cxTreeListIMMOBILI->header()->setStretchLastSection(false);
  cxTreeListIMMOBILI->header()->setSectionResizeMode(TextColumn, QHeaderView::Stretch);
  cxTreeListIMMOBILI->setMinimumSize(520, 220);
  if (Context.UseSkins) {
    QPalette palette = cxTreeListIMMOBILI->palette();
    palette.setColor(QPalette::Base, QColor::fromRgb(Context.Skin.TreeList));
    palette.setColor(QPalette::AlternateBase, QColor::fromRgb(Context.Skin.TreeListOdd));
    cxTreeListIMMOBILI->setPalette(palette);
  }
  layout->addWidget(cxTreeListIMMOBILI);
  AddSubjectAndBuildingChoices(*layout, this, cxComboBoxSOGGETTI, cxComboBoxIMMOBILI);
  Finish(*layout, [this] {
    logic_.Soggetti = ChoiceOf(*cxComboBoxSOGGETTI);
    logic_.Immobili = ChoiceOf(*cxComboBoxIMMOBILI);
    logic_.Import();
  });
  OkButton()->setEnabled(false);

  // Stays null unless the first lot has a child: with an empty lot 1 and two children under lot 2,
  // nothing is preselected here.
  QTreeWidgetItem* first = nullptr;
  for (const Kq3Node& lot : logic_.Tree()) {
    QTreeWidgetItem* lotItem = NodeItem(lot);
    cxTreeListIMMOBILI->addTopLevelItem(lotItem);
    for (const Kq3Node& child : lot.Children) {
      QTreeWidgetItem* item = NodeItem(child);
      lotItem->addChild(item);
      if (first == nullptr && lotItem == cxTreeListIMMOBILI->topLevelItem(0)) first = item;
    }
  }
  cxTreeListIMMOBILI->expandAll();
  // Connected before setCurrentItem below, so the preselected child also reaches Focus and sets
  // the OK button. With no current item the logic gets kind 0 and key 0.
  connect(cxTreeListIMMOBILI, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* Current) {
    if (Current == nullptr) {
      logic_.Focus(0, 0);
    } else {
      logic_.Focus(Current->data(KindColumn, Qt::UserRole).toInt(), Current->text(KeyColumn).toLongLong());
    }
    OkButton()->setEnabled(logic_.OkEnabled());
  });
  if (first != nullptr) cxTreeListIMMOBILI->setCurrentItem(first);
  cxTreeListIMMOBILI->setFocus();
}

// When Prepare fails no dialog appears and the answer is false, the same as when lResult is still
// false after the dialog.
bool ImportKQ3Document(AppContext& Context, IAppServices& Services, IDossierWindow& Window, const QString& FileName,
                       QWidget* Parent) {
  Kq3ImportLogic logic(Context, Services, Window.Document(), FileName);
  if (!logic.Prepare()) return false;
  TImportaKQ3Form form(Context, Services, logic, Parent);
  form.RunModal();
  return logic.lResult;
}

}  // namespace arv
