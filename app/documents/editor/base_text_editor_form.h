// TModificaTestiBaseForm: the base-text editor's window, thin over
// BaseTextEditorLogic: Panel1 with the format bar (bold, italic, underline,
// left, centre, right, justify, colour menu, undo, redo, "Elenco
// variabili") and the rich edit cxDBRichEditTESTO over the logic's text,
// its context menu, live spelling when there is a dictionary, and the
// buttons "Salva" and "Chiudi". EditBaseText shows it modally on a file.
//
// Threads: the user-interface thread.
#pragma once

#include <QDialog>
#include <QString>

#include "app/documents/editor/base_text_editor_logic.h"

class QMenu;
class QPushButton;
class QTextEdit;
class QToolButton;

namespace arv {

class SpellHighlighter;

class TModificaTestiBaseForm : public QDialog {
  Q_OBJECT
 public:
  // Runs the logic's FormShow (its errors pass on). REQUIRES: Logic
  // outlives the form.
  TModificaTestiBaseForm(BaseTextEditorLogic& Logic, IAppServices& Services, QWidget* Parent = nullptr);
  ~TModificaTestiBaseForm() override;

  BaseTextEditorLogic& Logic() { return logic_; }
  QTextEdit* cxDBRichEditTESTO() const { return edit_; }
  QMenu* PopupMenuRICHEDIT() const { return richEditMenu_; }
  QMenu* PopupMenuCOLORI() const { return colours_; }
  QMenu* dxRibbonPopupMenuVARIABILI() const { return variables_; }
  QPushButton* cxButtonSALVA() const { return salva_; }
  QPushButton* cxButtonCHIUDI() const { return chiudi_; }
  SpellHighlighter* Highlighter() const { return highlighter_; }

  // The context menu's items and the undo and redo buttons, by caption.
  void PopupMenuRicheditAnnullaClick(const QString& Caption);

 public slots:
  void reject() override;

 private:
  QToolButton* BarButton(QWidget* Bar, const char* Name, const QString& Text, const QString& Hint, bool Checkable);
  void BuildMenus();

  BaseTextEditorLogic& logic_;
  IAppServices& services_;
  QTextEdit* edit_ = nullptr;
  QMenu* richEditMenu_ = nullptr;
  QMenu* colours_ = nullptr;
  QMenu* variables_ = nullptr;
  QPushButton* salva_ = nullptr;
  QPushButton* chiudi_ = nullptr;
  SpellHighlighter* highlighter_ = nullptr;
  bool closing_ = false;
};

// Opens the editor on FileName modally; a file that cannot be read is shown
// and nothing opens.
void EditBaseText(IAppServices& Services, const QString& FileName, const QString& SystemPath,
                  const QString& CommonPath, QWidget* Parent = nullptr);

}  // namespace arv
