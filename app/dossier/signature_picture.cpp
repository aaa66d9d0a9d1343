/*
 * Paints the signature stored in the FIRMA field of a data source's current record as a label
 * pixmap. Link turns each dataset notification it overrides into a call of Refresh, which drops
 * the old picture first and then decodes the field anew, so a failed step leaves an empty label.
 */
#include "app/dossier/signature_picture.h"

#include <QPixmap>

#include "app/ui/picture_fields.h"
#include "engine/dataset/data_source.h"
#include "engine/dataset/dataset.h"

namespace arv {

class SignaturePicture::Link : public corvane::TDataLink {
 public:
  explicit Link(SignaturePicture& Picture) : picture_(Picture) {}

 protected:
  void ActiveChanged() override { picture_.Refresh(); }
  void DataSetChanged() override { picture_.Refresh(); }
  void DataSetScrolled(int) override { picture_.Refresh(); }
  void RecordChanged(corvane::TField*) override { picture_.Refresh(); }

 private:
  SignaturePicture& picture_;
};

SignaturePicture::SignaturePicture(corvane::TDataSource* Source, QWidget* Parent)
    : QLabel(Parent), link_(std::make_unique<Link>(*this)) {
  setObjectName(QStringLiteral("cxDBImageFIRMA"));
  setAlignment(Qt::AlignCenter);
  setFrameShape(QFrame::StyledPanel);
  setMinimumSize(220, 90);
  setMaximumHeight(140);
  SetSource(Source);
}

// Detaches in the body, while graphicClass_ and shown_ still exist, because a notification set off
// by the detaching would run Refresh on them.
SignaturePicture::~SignaturePicture() { link_->SetDataSource(nullptr); }

void SignaturePicture::SetSource(corvane::TDataSource* Source) {
  link_->SetDataSource(Source);
  Refresh();
}

void SignaturePicture::Refresh() {
  graphicClass_.clear();
  shown_ = QImage();
  corvane::TDataSet* table = link_->DataSet();
  corvane::TBlobField* field = nullptr;
  // A closed or empty table, a missing FIRMA or one that is no blob leaves field null, and the
  // label is cleared.
  if (table != nullptr && table->Active() && !table->IsEmpty())
    field = dynamic_cast<corvane::TBlobField*>(table->FindField("FIRMA"));
  if (field != nullptr && !field->IsNull()) {
    graphicClass_ = IsBitmapField(field) ? QStringLiteral("Bitmap") : QStringLiteral("JPEG");
    if (!GraphicFieldToBitmap(field, shown_)) shown_ = QImage();
  }
  if (shown_.isNull())
    clear();
  else
    setPixmap(QPixmap::fromImage(shown_).scaled(size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

}  // namespace arv
