/*
 * Shows the pages and pictures of a PDF as tabs and turns clicks into calls on the logic, which
 * holds the state. A tab, spin or button event changes the logic first; Refresh then copies the
 * logic's position back into that group's widgets and fetches the picture if the tab has none yet.
 * The logic must be loaded before the dialog is built, because tabs, captions and spin ranges are
 * taken from it once, in the constructor.
 */
#include "app/dossier/extract_images_from_pdf_form.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace arv {

void PictureView::SetPicture(const QImage& Picture) {
  picture_ = Picture;
  update();
}

// Shrinks a picture that is too large but does not enlarge a small one, then centres it. A 1640 x
// 2000 picture in an 820 x 600 widget becomes 492 x 600 and starts at x = (820 - 492) / 2 = 164, y
// = 0.
void PictureView::paintEvent(QPaintEvent*) {
  QPainter Painter(this);
  Painter.fillRect(rect(), palette().window());
  if (picture_.isNull()) return;
  QSize Size = picture_.size();
  if (Size.width() > width() || Size.height() > height()) Size.scale(size(), Qt::KeepAspectRatio);
  const QRect Target(QPoint((width() - Size.width()) / 2, (height() - Size.height()) / 2), Size);
  Painter.setRenderHint(QPainter::SmoothPixmapTransform);
  Painter.drawImage(Target, picture_);
}

TExtractImagesFromPDFForm::TExtractImagesFromPDFForm(ExtractImagesFromPdfLogic& Logic, QWidget* Parent)
    : QDialog(Parent), logic_(Logic) {
  setObjectName(QStringLiteral("ExtractImagesFromPDFForm"));
  setWindowTitle(QStringLiteral("Estrazione immagini da file PDF"));
  resize(820, 680);

  dxLayoutControlEXTRACTGroupPAGECONTROL_ = new QTabWidget(this);
  dxLayoutControlEXTRACTGroupPAGECONTROL_->setObjectName(QStringLiteral("dxLayoutControlEXTRACTGroupPAGECONTROL"));
  dxLayoutControlEXTRACTGroupPAGECONTROL_->addTab(MakeGroup(PdfTabGroup::Pages, pages_),
                                                  logic_.GroupCaption(PdfTabGroup::Pages));
  dxLayoutControlEXTRACTGroupPAGECONTROL_->addTab(MakeGroup(PdfTabGroup::Images, images_),
                                                  logic_.GroupCaption(PdfTabGroup::Images));
  dxLayoutControlEXTRACTGroupPAGECONTROL_->setTabVisible(1, logic_.GroupVisible(PdfTabGroup::Images));
  dxLayoutControlEXTRACTGroupPAGECONTROL_->setCurrentIndex(logic_.ShownGroup() == PdfTabGroup::Images ? 1 : 0);
  // Connected after the initial index is set, so building the dialog does not alter the logic's
  // shown group. The Refresh here fetches the current page of a group that was hidden until now.
  connect(dxLayoutControlEXTRACTGroupPAGECONTROL_, &QTabWidget::currentChanged, this, [this](int Index) {
    logic_.ShowGroup(Index == 1 ? PdfTabGroup::Images : PdfTabGroup::Pages);
    Refresh(logic_.ShownGroup());
  });

  cxButtonOK_ = new QPushButton(QStringLiteral("Seleziona"), this);
  cxButtonOK_->setObjectName(QStringLiteral("cxButtonOK"));
  cxButtonOK_->setDefault(true);
  cxButtonANNULLA_ = new QPushButton(QStringLiteral("Annulla"), this);
  cxButtonANNULLA_->setObjectName(QStringLiteral("cxButtonANNULLA"));
  connect(cxButtonOK_, &QPushButton::clicked, this, &TExtractImagesFromPDFForm::Select);
  connect(cxButtonANNULLA_, &QPushButton::clicked, this, &QDialog::reject);

  auto* Buttons = new QHBoxLayout;
  Buttons->addStretch();
  Buttons->addWidget(cxButtonOK_);
  Buttons->addWidget(cxButtonANNULLA_);
  auto* Layout = new QVBoxLayout(this);
  Layout->addWidget(dxLayoutControlEXTRACTGroupPAGECONTROL_, 1);
  Layout->addLayout(Buttons);

  Refresh(PdfTabGroup::Pages);
  Refresh(PdfTabGroup::Images);
}

QWidget* TExtractImagesFromPDFForm::MakeGroup(PdfTabGroup Group, GroupParts& Parts) {
  const bool Pages = Group == PdfTabGroup::Pages;
  const QString Suffix = Pages ? QStringLiteral("PAGES") : QStringLiteral("IMAGES");
  auto* Box = new QWidget;
  Box->setObjectName(Pages ? QStringLiteral("dxLayoutControlEXTRACTGroupPAGES")
                           : QStringLiteral("dxLayoutControlEXTRACTGroupIMAGES"));
  Parts.PageControl = new QTabWidget(Box);
  Parts.PageControl->setObjectName(QStringLiteral("cxPageControl") + Suffix);
  for (int i = 0; i < logic_.TabCount(Group); ++i) {
    auto* View = new PictureView;
    View->setObjectName(QStringLiteral("cxImageTEMP") + QString::number(i + 1));
    Parts.PageControl->addTab(View, logic_.TabCaption(Group, i));
  }
  // Adding the first tab makes it current and emits currentChanged; connecting afterwards keeps
  // Refresh from running before Parts.Spin exists.
  connect(Parts.PageControl, &QTabWidget::currentChanged, this, [this, Group](int Index) {
    // The index is -1 when no tab is current.
    if (Index < 0) return;
    logic_.SetActiveTab(Group, Index);
    Refresh(Group);
  });

  Parts.Spin = new QSpinBox(Box);
  Parts.Spin->setObjectName(QStringLiteral("cxSpinEdit") + Suffix);
  // An empty group still gets the range 1 to 1, matching the lowest spin value the logic keeps.
  Parts.Spin->setRange(1, std::max(1, logic_.SpinMaximum(Group)));
  connect(Parts.Spin, qOverload<int>(&QSpinBox::valueChanged), this, [this, Group](int Value) {
    logic_.SetSpinValue(Group, Value);
    Refresh(Group);
  });

  static const char* const kCaptions[4] = {"|<", "<", ">", ">|"};
  static const char* const kLetters[4] = {"_F", "_P", "_N", "_L"};
  auto* Row = new QHBoxLayout;
  Row->addStretch();
  Row->addWidget(Parts.Spin);
  for (int b = 0; b < 4; ++b) {
    Parts.Buttons[b] = new QPushButton(QString::fromLatin1(kCaptions[b]), Box);
    Parts.Buttons[b]->setObjectName(QStringLiteral("cxButton") + Suffix + QLatin1String(kLetters[b]));
    Parts.Buttons[b]->setFixedWidth(40);
    connect(Parts.Buttons[b], &QPushButton::clicked, this, [this, Group, b] {
      switch (b) {
        case 0: logic_.First(Group); break;
        case 1: logic_.Previous(Group); break;
        case 2: logic_.Next(Group); break;
        default: logic_.Last(Group); break;
      }
      Refresh(Group);
    });
    Row->addWidget(Parts.Buttons[b]);
  }
  auto* Layout = new QVBoxLayout(Box);
  Layout->addWidget(Parts.PageControl, 1);
  Layout->addLayout(Row);
  return Box;
}

void TExtractImagesFromPDFForm::Refresh(PdfTabGroup Group) {
  const GroupParts& P = Parts(Group);
  if (logic_.TabCount(Group) == 0) return;
  {
    // Without the blockers, setValue and setCurrentIndex would call back into the logic and into
    // Refresh. The spin value counts from 1 and the tab from 0, so spin value 3 shows tab 2.
    const QSignalBlocker BlockSpin(P.Spin);
    const QSignalBlocker BlockTabs(P.PageControl);
    P.Spin->setValue(logic_.SpinValue(Group));
    P.PageControl->setCurrentIndex(logic_.ActiveTab(Group));
  }
  // A page is rendered when its tab is first shown.
  auto* View = static_cast<PictureView*>(P.PageControl->currentWidget());
  // Rendering a page is put off while its group is hidden; embedded pictures are already decoded
  // and can be set at once. A page that failed stays null and is asked for again at the next
  // refresh, but the logic does not repeat the attempt.
  if (View != nullptr && View->Picture().isNull() && (Group == logic_.ShownGroup() || Group == PdfTabGroup::Images))
    View->SetPicture(logic_.TabPicture(Group, logic_.ActiveTab(Group)));
}

// A failed store leaves the dialog open, so the user can choose another picture or cancel.
void TExtractImagesFromPDFForm::Select() {
  if (logic_.Select()) accept();
}

}  // namespace arv
