/*
 * Builds a modal dialog around one scroll area with two stacked labels, one for handed-over bytes
 * and one for a field, and shows just the label that fits the logic's source. ShowPicture and
 * ShowFieldPicture run the logic's FormShow first and leave when it returns false. The constructor
 * then runs it again through the form's own FormShow, which takes the image and window size from
 * the logic, so a field must still be alive at that point.
 */
#include "app/documents/viewer/picture_viewer_form.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "engine/dataset/data_source.h"
#include "engine/dataset/dataset.h"
#include "engine/dataset/field.h"

namespace arv {

namespace {

QLabel* PictureLabel(const char* Name, QMenu* Menu, QWidget* Parent) {
  auto* label = new QLabel(Parent);
  label->setObjectName(QLatin1String(Name));
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setContextMenuPolicy(Qt::CustomContextMenu);
  // The position arrives in the label's own coordinates, while popup() takes screen coordinates.
  QObject::connect(label, &QWidget::customContextMenuRequested, label,
                   [label, Menu](const QPoint& At) { Menu->popup(label->mapToGlobal(At)); });
  return label;
}

}  // namespace

TViewImgForm::TViewImgForm(PictureViewerLogic& Logic, QWidget* Parent) : QDialog(Parent), logic_(Logic) {
  setObjectName(QStringLiteral("ViewImgForm"));
  setWindowTitle(QString::fromUtf8(kPictureViewerCaption));
  popup_ = new QMenu(this);
  popup_->setObjectName(QStringLiteral("PopupMenu1"));
  QAction* close = popup_->addAction(QStringLiteral("Chiudi"));
  connect(close, &QAction::triggered, this, &QDialog::reject);
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { popup_->popup(mapToGlobal(At)); });

  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(false);
  // Has no parent here because setWidget takes ownership; its layout is in place before that call.
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  image1_ = PictureLabel("Image1", popup_, holder);
  dbImage1_ = PictureLabel("cxDBImage1", popup_, holder);
  column->addWidget(image1_);
  column->addWidget(dbImage1_);
  scroll_->setWidget(holder);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll_);
  resize(kViewerDesignedWidth, kViewerDesignedHeight);
  // Comes last, since it needs both labels and the scroll area's widget.
  FormShow();
}

void TViewImgForm::FormShow() {
  const bool field = logic_.Source() == ViewerSource::Field;
  logic_.FormShow();
  QLabel* shown = field ? dbImage1_ : image1_;
  (field ? image1_ : dbImage1_)->hide();
  shown->show();
  if (!logic_.Image().isNull()) {
    shown->setPixmap(QPixmap::fromImage(logic_.Image()));
    shown->setFixedSize(logic_.Image().size());
  }
  // The scroll area does not resize its widget, so the holder must be fitted to the new label size
  // by hand, or the scroll ranges would stay those of the old content.
  scroll_->widget()->adjustSize();
  resize(logic_.Geometry().Window);
  scroll_->horizontalScrollBar()->setValue(0);
  scroll_->verticalScrollBar()->setValue(0);
}

void TViewImgForm::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  // A window manager may have moved the size; the logic's stays.
  if (!shown_) {
    resize(logic_.Geometry().Window);
    scroll_->horizontalScrollBar()->setValue(0);
    scroll_->verticalScrollBar()->setValue(0);
  }
  // Later shows keep the size and scroll position the user left.
  shown_ = true;
}

void ShowPicture(const QByteArray& Picture, QWidget* Parent) {
  PictureViewerLogic logic(Picture);
  // Bytes that hold no picture open no empty window.
  if (!logic.FormShow()) return;
  // Declared after logic and so destroyed before it, which keeps the form's reference valid.
  TViewImgForm form(logic, Parent);
  form.exec();
}

void ShowFieldPicture(corvane::TDataSource& Source, const QString& FieldName, QWidget* Parent) {
  corvane::TDataSet* data = Source.DataSet();
  if (data == nullptr) return;
  // A field that is not a blob field also gives null here and ends in the same return.
  auto* field = dynamic_cast<corvane::TBlobField*>(data->FindField(FieldName.toStdString()));
  if (field == nullptr) return;
  PictureViewerLogic logic(field);
  if (!logic.FormShow()) return;
  TViewImgForm form(logic, Parent);
  form.exec();
}

}  // namespace arv
