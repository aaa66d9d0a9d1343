/*
 * Drives the dialog that picks a picture out of a PDF through its real widgets. A test writes a
 * PDF, lets ExtractImagesFromPdfLogic load it and then builds the form on that logic, which is
 * declared first so that it outlives the form. Clicks, tabs and spin box must keep each other and
 * the logic in step, and closing the dialog shows in the logic's result and in what was stored.
 */
#include "app/dossier/extract_images_from_pdf_form.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include "pdf_fixtures.h"
#include "picture_test_fixture.h"

namespace arv {
namespace {

using testing::JpegImage;
using testing::RawImage;
using testing::RawPage;

class ExtractImagesFormTest : public testing::PictureImportTest {};

TEST_F(ExtractImagesFormTest, TabsButtonsAndSelectThroughTheWidgets) {
  // The pictures differ in size and colour, so the stored bytes tell which was taken. They are
  // spread over three pages with the middle one empty, which keeps the page and picture counts
  // apart: 3 and 2.
  const RawImage First = JpegImage(64, 48), Second = JpegImage(40, 30, Qt::blue);
  ASSERT_TRUE(testing::WriteFile(Path("tavole.pdf"),
                                 testing::RawPdf({First, Second}, {RawPage{{0}, {}}, RawPage{}, RawPage{{1}, {}}})));
  ExtractImagesFromPdfLogic Logic(services_, field_, Path("tavole.pdf"));
  ASSERT_TRUE(Logic.Load());
  TExtractImagesFromPDFForm Form(Logic);
  EXPECT_EQ(Form.windowTitle(), "Estrazione immagini da file PDF");
  QTabWidget* Groups = Form.GroupTabs();
  EXPECT_EQ(Groups->tabText(0), "Pagine (3)");
  EXPECT_EQ(Groups->tabText(1), "Immagini (2)");
  EXPECT_TRUE(Groups->isTabVisible(1));
  QTabWidget* Pages = Form.PageControl(PdfTabGroup::Pages);
  ASSERT_EQ(Pages->count(), 3);
  EXPECT_EQ(Pages->tabText(2), "Pagina 3");
  EXPECT_EQ(Form.SpinEdit(PdfTabGroup::Pages)->maximum(), 3);

  // Pages render when first shown.
  auto* Third = static_cast<PictureView*>(Pages->widget(2));
  // The null picture is checked before the page is first shown; once it has been selected there is
  // no way to see that rendering was deferred.
  EXPECT_TRUE(Third->Picture().isNull());
  Form.NavigationButton(PdfTabGroup::Pages, 3)->click();  // last
  EXPECT_EQ(Pages->currentIndex(), 2);
  EXPECT_EQ(Form.SpinEdit(PdfTabGroup::Pages)->value(), 3);
  EXPECT_FALSE(Third->Picture().isNull());
  Form.NavigationButton(PdfTabGroup::Pages, 1)->click();  // previous
  EXPECT_EQ(Pages->currentIndex(), 1);
  // The spin box counts from 1 and the tabs from 0, so value 1 selects index 0.
  Form.SpinEdit(PdfTabGroup::Pages)->setValue(1);
  EXPECT_EQ(Pages->currentIndex(), 0);

  Groups->setCurrentIndex(1);
  EXPECT_EQ(Logic.ShownGroup(), PdfTabGroup::Images);
  Form.NavigationButton(PdfTabGroup::Images, 2)->click();  // next
  EXPECT_EQ(Form.PageControl(PdfTabGroup::Images)->currentIndex(), 1);
  Form.SelectButton()->click();
  EXPECT_EQ(Form.result(), QDialog::Accepted);
  EXPECT_TRUE(Logic.lResult());
  // The second picture was on show when Select was clicked; its bytes must arrive exactly as they
  // were embedded.
  EXPECT_EQ(FieldContent(), Second.Data);
}

TEST_F(ExtractImagesFormTest, WithoutPicturesTheImagesTabIsHiddenAndCancelStoresNothing) {
  ASSERT_TRUE(testing::WriteFile(Path("due.pdf"), testing::VectorPdf(2)));
  // No field is given, as this path ends in a cancel and has nothing to store.
  ExtractImagesFromPdfLogic Logic(services_, nullptr, Path("due.pdf"));
  ASSERT_TRUE(Logic.Load());
  TExtractImagesFromPDFForm Form(Logic);
  EXPECT_FALSE(Form.GroupTabs()->isTabVisible(1));
  Form.CancelButton()->click();
  EXPECT_EQ(Form.result(), QDialog::Rejected);
  EXPECT_FALSE(Logic.lResult());
  // The source PDF is still the one file present, so neither loading nor cancelling leaves
  // anything behind.
  EXPECT_EQ(Files(), QStringList{"due.pdf"});
}

}  // namespace
}  // namespace arv
