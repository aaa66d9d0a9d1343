// TViewImgForm: the picture viewer's window, thin over PictureViewerLogic:
// the picture at its natural size in a scroll area (Image1 for a picture
// handed over, cxDBImage1 for a field's), sized by the logic, and a context
// menu "Chiudi" on the window and both pictures. ShowPicture and
// ShowFieldPicture show it modally and free it.
//
// Threads: the user-interface thread.
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

#include "app/documents/viewer/picture_viewer_logic.h"

class QLabel;
class QMenu;
class QScrollArea;

namespace corvane {
class TDataSource;
}

namespace arv {

class TViewImgForm : public QDialog {
  Q_OBJECT
 public:
  // REQUIRES: Logic outlives the form.
  explicit TViewImgForm(PictureViewerLogic& Logic, QWidget* Parent = nullptr);

  PictureViewerLogic& Logic() { return logic_; }
  QScrollArea* ScrollArea() const { return scroll_; }
  QLabel* Image1() const { return image1_; }
  QLabel* cxDBImage1() const { return dbImage1_; }
  QMenu* PopupMenu1() const { return popup_; }

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  void FormShow();

  PictureViewerLogic& logic_;
  QScrollArea* scroll_ = nullptr;
  QLabel* image1_ = nullptr;
  QLabel* dbImage1_ = nullptr;
  QMenu* popup_ = nullptr;
  bool shown_ = false;
};

// Shows Picture (encoded bytes) modally; nothing when they hold no picture.
void ShowPicture(const QByteArray& Picture, QWidget* Parent = nullptr);
// Shows the picture of the graphic field FieldName of Source's dataset
// modally; nothing when the field does not exist or holds no picture.
void ShowFieldPicture(corvane::TDataSource& Source, const QString& FieldName, QWidget* Parent = nullptr);

}  // namespace arv
