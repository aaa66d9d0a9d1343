/*
 * Builds the editor dialog in code and joins its widgets to the logic behind it. The constructor
 * loads the file through the logic first, then gives the edit the logic's own document, so typing,
 * undo and formatting change the very text that saving writes. Only the caret exists twice: the
 * edit's cursor is copied to the logic when it moves, and copied back after the logic has inserted
 * something. Buttons and menu items are matched by object name or caption, so those strings are
 * part of the wiring.
 */
#include "app/documents/editor/base_text_editor_form.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "app/documents/editor/format_bar.h"
#include "app/store/message_boxes.h"
#include "app/ui/spell_checker.h"
#include "app/ui/variables_menu_builder.h"

namespace arv {

namespace {

// Lines of text aligned by Align (0 left, 1 centre, 2 right, 3 both sides).
QIcon AlignmentIcon(int Align) {
  // Five lines at y 2, 5, 8, 11 and 14. A short line of 9 starts at x 1 for left, at (16 - 9) / 2
  // = 3 for centre and at 15 - 9 = 6 for right; a long line of 14 starts at 1 in every case.
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.5));
  const int lengths[] = {14, 9, 14, 9, 14};
  for (int i = 0; i < 5; ++i) {
    const int length = Align == 3 ? 14 : lengths[i];
    const int left = Align == 0 || Align == 3 ? 1 : Align == 1 ? (16 - length) / 2 : 15 - length;
    const int y = 2 + 3 * i;
    painter.drawLine(left, y, left + length, y);
  }
  return QIcon(pixmap);
}

// Each caption is also the key that PopupMenuRicheditAnnullaClick compares, so a text changed here
// must change there too; "-" makes a separator.
const char* const kRichEditItems[] = {"Annulla", "-", "Taglia", "Copia", "Incolla", "Incolla come testo", "-",
                                      "Seleziona tutto"};

}  // namespace

TModificaTestiBaseForm::TModificaTestiBaseForm(BaseTextEditorLogic& Logic, IAppServices& Services, QWidget* Parent)
    : QDialog(Parent), logic_(Logic), services_(Services) {
  setObjectName(QStringLiteral("ModificaTestiBaseForm"));
  setWindowTitle(QString::fromUtf8(kBaseTextEditorCaption));
  // Runs before any widget is made, because the edit, the variables menu and the highlighter below
  // take what it loads. If it throws, the constructor ends here and the destructor, with its
  // FormClose, does not run.
  logic_.FormShow();

  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("Panel1"));
  auto* bar = new QWidget(panel);
  // The format bar procedures look this widget and the edit up by name under their common panel,
  // so both must stay children of it.
  bar->setObjectName(QLatin1String(kFormatBarName));
  auto* barLayout = new QHBoxLayout(bar);
  barLayout->setContentsMargins(0, 0, 0, 0);
  barLayout->setSpacing(2);
  QToolButton* bold = BarButton(bar, "cxButtonBOLD", QStringLiteral("G"), QStringLiteral("Grassetto"), true);
  QFont f = bold->font();
  f.setBold(true);
  bold->setFont(f);
  QToolButton* italic = BarButton(bar, "cxButtonITALIC", QStringLiteral("C"), QStringLiteral("Corsivo"), true);
  f = italic->font();
  f.setItalic(true);
  italic->setFont(f);
  QToolButton* underline = BarButton(bar, "cxButtonUNDERLINE", QStringLiteral("S"), QStringLiteral("Sottolineato"), true);
  f = underline->font();
  f.setUnderline(true);
  underline->setFont(f);
  BarButton(bar, "cxButtonLEFT", QString(), QStringLiteral("Allinea a sinistra"), true)->setIcon(AlignmentIcon(0));
  BarButton(bar, "cxButtonCENTER", QString(), QStringLiteral("Centra"), true)->setIcon(AlignmentIcon(1));
  BarButton(bar, "cxButtonRIGHT", QString(), QStringLiteral("Allinea a destra"), true)->setIcon(AlignmentIcon(2));
  // Not checkable, unlike the other three: UpdateFormatBar sets no state for justified text, so
  // nothing would correct the button after a click.
  BarButton(bar, "cxButtonJUSTIFY", QString(), QStringLiteral("Giustifica"), false)->setIcon(AlignmentIcon(3));
  QToolButton* colour = BarButton(bar, "cxButtonCOLOR", QStringLiteral("A"), QStringLiteral("Colore"), false);
  QToolButton* undo = BarButton(bar, "cxButtonUNDO", QStringLiteral("↶"), QStringLiteral("Annulla"), false);
  QToolButton* redo = BarButton(bar, "cxButtonREDO", QStringLiteral("↷"), QStringLiteral("Ripristina"), false);
  QToolButton* names = BarButton(bar, "cxButtonVARIABILI", QStringLiteral("Elenco variabili"), QString(), false);
  names->setToolButtonStyle(Qt::ToolButtonTextOnly);
  barLayout->addStretch(1);

  edit_ = new QTextEdit(panel);
  edit_->setObjectName(QLatin1String(kRichEditName));
  // The edit shares this document without owning it, so undo history and the modified flag are the
  // logic's as well.
  edit_->setDocument(&logic_.Document());
  edit_->setContextMenuPolicy(Qt::CustomContextMenu);
  edit_->setLineWrapMode(QTextEdit::WidgetWidth);
  auto* panelLayout = new QVBoxLayout(panel);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  panelLayout->addWidget(bar);
  panelLayout->addWidget(edit_, 1);

  salva_ = new QPushButton(QStringLiteral("Salva"), this);
  salva_->setObjectName(QStringLiteral("cxButtonSALVA"));
  chiudi_ = new QPushButton(QStringLiteral("Chiudi"), this);
  chiudi_->setObjectName(QStringLiteral("cxButtonCHIUDI"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(salva_);
  buttons->addWidget(chiudi_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(panel, 1);
  layout->addLayout(buttons);

  // The menus must exist before the buttons take them: colours_ and variables_ are null until this
  // call.
  BuildMenus();
  colour->setMenu(colours_);
  colour->setPopupMode(QToolButton::InstantPopup);
  names->setMenu(variables_);
  names->setPopupMode(QToolButton::InstantPopup);
  connect(undo, &QToolButton::clicked, this, [this] { PopupMenuRicheditAnnullaClick(QStringLiteral("Annulla")); });
  connect(redo, &QToolButton::clicked, this, [this] { PopupMenuRicheditAnnullaClick(QStringLiteral("Ripristina")); });
  connect(edit_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { richEditMenu_->popup(edit_->viewport()->mapToGlobal(At)); });
  // Keeps the logic's cursor at the edit's caret, so a placeholder picked from the menu goes in
  // where the user is. The selection signal is needed too, since a selection can change while the
  // caret stays put.
  connect(edit_, &QTextEdit::cursorPositionChanged, this, [this] { logic_.SetCursor(edit_->textCursor()); });
  connect(edit_, &QTextEdit::selectionChanged, this, [this] { logic_.SetCursor(edit_->textCursor()); });
  // Buttons are looked up by name here, so this comes after bar and edit are in the panel. The
  // update then shows the starting format, before any cursor signal has fired.
  HookFormatBar(*edit_);
  UpdateFormatBar(*edit_);
  connect(salva_, &QPushButton::clicked, this, [this] { logic_.Save(); });
  // Calls the base reject directly, since the override would put the close box's question after
  // this one.
  connect(chiudi_, &QPushButton::clicked, this, [this] {
    logic_.ChiudiClick();
    closing_ = true;
    QDialog::reject();
  });
  // Without a dictionary the checker is null and highlighter_ stays null, which the destructor's
  // delete accepts.
  if (const SpellChecker* checker = logic_.Checker()) highlighter_ = new SpellHighlighter(*checker, &logic_.Document());
  resize(820, 600);
}

TModificaTestiBaseForm::~TModificaTestiBaseForm() {
  // The highlighter goes before the document it marks.
  delete highlighter_;
  logic_.FormClose();
}

// The button becomes a direct child of Bar, as FormatBarEdit climbs exactly two parents to reach
// the panel. Bar must already have its layout.
QToolButton* TModificaTestiBaseForm::BarButton(QWidget* Bar, const char* Name, const QString& Text,
                                               const QString& Hint, bool Checkable) {
  auto* button = new QToolButton(Bar);
  button->setObjectName(QLatin1String(Name));
  button->setText(Text);
  button->setToolTip(Hint);
  button->setCheckable(Checkable);
  button->setAutoRaise(true);
  button->setMinimumWidth(26);
  Bar->layout()->addWidget(button);
  return button;
}

void TModificaTestiBaseForm::BuildMenus() {
  richEditMenu_ = new QMenu(this);
  richEditMenu_->setObjectName(QStringLiteral("PopupMenuRICHEDIT"));
  for (const char* item : kRichEditItems) {
    const QString caption = QString::fromUtf8(item);
    if (caption == QLatin1String("-")) {
      richEditMenu_->addSeparator();
      continue;
    }
    connect(richEditMenu_->addAction(caption), &QAction::triggered, this,
            [this, caption] { PopupMenuRicheditAnnullaClick(caption); });
  }
  colours_ = new QMenu(this);
  colours_->setObjectName(QStringLiteral("PopupMenuCOLORI"));
  for (const ColourItem& c : kColourItems) {
    QPixmap swatch(14, 14);
    // A Windows colour keeps red in the low byte, then green, then blue: 128 gives (128, 0, 0),
    // and 8388608, which is 0x800000, gives (0, 0, 128).
    swatch.fill(QColor(c.Value & 0xFF, (c.Value >> 8) & 0xFF, (c.Value >> 16) & 0xFF));
    QAction* item = colours_->addAction(QIcon(swatch), QString::fromUtf8(c.Caption));
    item->setObjectName(QLatin1String(c.Name));
    // SetSelectionColor reads the colour back from this data, and finds the edit through the
    // item's parent menu and that menu's owner, this form.
    item->setData(c.Value);
    connect(item, &QAction::triggered, this, [item] { SetSelectionColor(*item); });
  }
  variables_ = new QMenu(this);
  variables_->setObjectName(QStringLiteral("dxRibbonPopupMenuVARIABILI"));
  BuildVariablesMenu(*variables_, QString::fromLatin1(kBaseTextVariablesKind), logic_.Variables(), logic_);
  // The logic inserts at the edit's caret; the edit shows what it inserted.
  connect(variables_, &QMenu::triggered, this, [this] { edit_->setTextCursor(logic_.Cursor()); });
}

// Undo and redo go straight to the edit, which works on the shared document. A caption that
// matches no branch does nothing.
void TModificaTestiBaseForm::PopupMenuRicheditAnnullaClick(const QString& Caption) {
  if (Caption == QLatin1String("Annulla")) {
    edit_->undo();
  } else if (Caption == QLatin1String("Ripristina")) {
    edit_->redo();
  } else if (Caption == QLatin1String("Taglia")) {
    edit_->cut();
  } else if (Caption == QLatin1String("Copia")) {
    edit_->copy();
  } else if (Caption == QLatin1String("Incolla")) {
    edit_->paste();
  } else if (Caption == QLatin1String("Seleziona tutto")) {
    edit_->selectAll();
  } else if (Caption == QLatin1String("Incolla come testo")) {
    // The clipboard keeps only its plain text, which goes in unformatted.
    QClipboard* clipboard = QApplication::clipboard();
    // The text is read before setText replaces the clipboard's contents, formatted versions
    // included.
    const QString text = clipboard->text();
    clipboard->setText(text);
    // The logic inserts at its own cursor, so it gets the edit's caret and selection first;
    // afterwards the edit takes the cursor back, now behind the inserted text.
    logic_.SetCursor(edit_->textCursor());
    logic_.PasteAsText(text);
    edit_->setTextCursor(logic_.Cursor());
  }
}

// QDialog comes here for Escape and for the window's close box. The flag lets the question appear
// once, even if reject is called again while the dialog is closing.
void TModificaTestiBaseForm::reject() {
  if (!closing_) logic_.CloseBoxClick();
  closing_ = true;
  QDialog::reject();
}

void EditBaseText(IAppServices& Services, const QString& FileName, const QString& SystemPath,
                  const QString& CommonPath, QWidget* Parent) {
  // Declared before the form so that it is destroyed after it: the form's destructor still calls
  // FormClose, and its edit shows this object's document.
  BaseTextEditorLogic logic(Services, FileName, SystemPath, CommonPath, QLatin1String(kSystemDictionaryFolder));
  // Held by pointer so that only construction, which loads the file, lies inside the try; exec
  // runs outside it.
  std::unique_ptr<TModificaTestiBaseForm> form;
  try {
    form = std::make_unique<TModificaTestiBaseForm>(logic, Services, Parent);
  } catch (const std::exception& e) {
    ShowError(Services, QString::fromUtf8(e.what()));
    return;
  }
  form->exec();
}

}  // namespace arv
