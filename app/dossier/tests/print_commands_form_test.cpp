// The S.A.L. page and the print actions through a real dossier window,
// offscreen: the links, the viewer's pages, the buttons and menu items.
#include "app/dossier/print_commands_form.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMenu>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>

#include "app/dossier/pratica_commands.h"
#include "app/dossier/pratica_form.h"
#include "app/dossier/print_commands_logic.h"
#include "app/ui/nav_bar.h"
#include "open_window_fixture.h"
#include "pdf_fixtures.h"

namespace arv {
namespace {

// Drives the page through real widgets and reads the result from files, controls and rendered
// pixels. Files placed in the dossier's working folder decide whether a S.A.L. counts as emitted.
class PrintCommandsFormTest : public OpenWindowTest {
 protected:
  QString Working(const char* Name) const { return form->Document().cArchivioPath + u'/' + QLatin1String(Name); }
  // Open, emit, delete: the buttons', then the viewer menu's.
  std::vector<bool> Controls() const {
    // The order matters to the callers: an emitted S.A.L. gives true, false, true twice, and an
    // empty page gives false, true, false twice.
    std::vector<bool> out;
    for (const char* b : {"cxButtonAPRISAL", "cxButtonEMETTISAL", "cxButtonELIMINASAL"})
      out.push_back(Child<QAbstractButton>(b)->isEnabled());
    for (const char* m : {"MenuItemAPRISAL", "MenuItemEMETTISAL", "MenuItemELIMINASAL"})
      out.push_back(form->Commands().MenuItem(QLatin1String(m))->isEnabled());
    return out;
  }
  // Pixels of the viewer that are neither white nor its background.
  static int InkedPixels(QWidget& Viewer) {
    // The pixel at (2, 2) is taken as the background, so the viewer must be at least 3 by 3 pixels
    // and blank at that spot. Every second pixel of every second row is sampled: a 400 by 300
    // image gives 30 000 samples, and the result counts samples.
    const QImage image = Viewer.grab().toImage();
    const QRgb background = image.pixel(2, 2);
    int inked = 0;
    for (int y = 0; y < image.height(); y += 2)
      for (int x = 0; x < image.width(); x += 2)
        if (const QRgb p = image.pixel(x, y); p != background && qGray(p) < 200) ++inked;
    return inked;
  }
};

TEST_F(PrintCommandsFormTest, TheLinkShowsAnEmittedSalAndDeleteClearsThePage) {
  // The file has to be there before the link is clicked, because its presence makes the page show
  // it instead of starting an emission.
  ASSERT_TRUE(testing::WriteFile(Working("_SAL2.PDF"), testing::VectorPdf(2)));
  form->dxNavBar1()->LinkClicked(QStringLiteral("dxNavBar1ItemSALSB2"));
  QApplication::processEvents();
  EXPECT_EQ(form->CurrentPage(), QStringLiteral("cxTabSheetSALSUPERBONUS"));
  auto* viewer = Child<QScrollArea>("dxPDFViewer1");
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(ShownPdfPages(*viewer), 2);
  EXPECT_GT(InkedPixels(*viewer), 50);
  EXPECT_EQ(Controls(), (std::vector<bool>{true, false, true, true, false, true}));
  EXPECT_TRUE(Services.Dialogs().empty());
  Grab(*form, QStringLiteral("sal-page-emitted"));

  // The answer is queued before the click, since the handler asks its question while click() is
  // still running.
  Services.QueueAnswer(ModalResult::Yes);
  Child<QAbstractButton>("cxButtonELIMINASAL")->click();
  EXPECT_FALSE(QFile::exists(Working("_SAL2.PDF")));
  // The same viewer pointer is used again: deleting empties the viewer but has to leave the widget
  // in place.
  EXPECT_EQ(ShownPdfPages(*viewer), 0);
  EXPECT_EQ(Controls(), (std::vector<bool>{false, true, false, false, true, false}));
  Grab(*form, QStringLiteral("sal-page-empty"));
}

TEST_F(PrintCommandsFormTest, APrintCodeRunsItsRowAndAnAsseverationAsksFirst) {
  // The stand-in's print form writes nothing for kind 7.
  form->Commands().Trafficator(36, {});
  EXPECT_TRUE(Services.Dialogs().empty());
  Services.QueueAnswer(ModalResult::No);
  // No _SAL1.PDF has been written, so code 41 asks before it prints, and the No ends it there.
  form->Commands().Trafficator(41, {});
  ASSERT_EQ(Services.Dialogs().size(), 1u);
  // Only the stage name is checked here, as the expected text comes from the same function; the
  // logic tests spell out the wording.
  EXPECT_EQ(Services.Dialogs()[0].Text, EmissionCheckQuestion("S.A.L. Superbonus n. 1"));
  EXPECT_TRUE(Child<QAction>("ActionStampaSAL2QE")->isEnabled());
  EXPECT_TRUE(Child<QAction>("ActionStampaSAL1SUPERBONUS")->isEnabled());
}

}  // namespace
}  // namespace arv
