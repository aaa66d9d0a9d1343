// The display contract of IPraticaWindow on the recording fake and on the
// real dossier window.
#include <QMdiArea>
#include <QProgressBar>
#include <QAbstractButton>

#include "app/dossier/pratica_form.h"
#include "app/testing/pratica_window_contract.h"
#include "app/testing/recording_pratica_window.h"
#include "app/ui/nav_bar.h"
#include "dossier_window_fixture.h"

namespace arv {
namespace {

// Answers the contract's questions straight from the public fields of the recording fake. What a
// test sets through Window() is read back from the same object, with no widget in between.
class RecordingProbe : public PraticaWindowProbe {
 public:
  IPraticaWindow& Window() override { return window_; }
  double ProgressPosition() override { return window_.ProgressPosition; }
  QString ProgressText() override { return window_.ProgressText; }
  QString NavItemCaption(SalNavItem Item) override { return window_.Captions.value(Item); }
  bool DetailGroupVisible(const QString& Group) override { return window_.GroupVisible.value(Group); }
  bool NavGroupExpanded(const QString& Group) override { return window_.ExpandedNavGroups.contains(Group); }
  bool UnitColumnsDisplay() override { return window_.UnitColumnsDisplay; }

 private:
  RecordingPraticaWindow window_;
};

// A real window in a shown MDI area; it is never initialised, so it holds
// no table.
class FormProbe : public PraticaWindowProbe {
 public:
  FormProbe() : frame_(context_) {
    area_.resize(1000, 700);
    area_.show();
    // The cast is unchecked, so it holds only while MakePraticaForm returns a TPraticaForm here.
    form_ = static_cast<TPraticaForm*>(MakePraticaForm(context_, services_, frame_, area_));
  }
  // The form goes first, while the area, frame, services and context it was built on still exist;
  // the members are destroyed only after this body.
  ~FormProbe() override { delete form_; }
  IPraticaWindow& Window() override { return form_->Display(); }
  // The bar counts in whole hundredths, so a value of 4250 reads as position 42.5.
  double ProgressPosition() override { return Bar()->value() / 100.0; }
  QString ProgressText() override { return Bar()->format(); }
  QString NavItemCaption(SalNavItem Item) override {
    // Any item other than SAL1 and SAL2 is looked up as the SALF link.
    const char* name = Item == SalNavItem::dxNavBar1ItemSAL1   ? "dxNavBar1ItemSAL1"
                       : Item == SalNavItem::dxNavBar1ItemSAL2 ? "dxNavBar1ItemSAL2"
                                                               : "dxNavBar1ItemSALF";
    return form_->dxNavBar1()->Link(QString::fromLatin1(name))->text();
  }
  // isHidden() reports the group's own state. isVisible() would also be false whenever a parent is
  // not shown. The group must exist, as the result of findChild is used unchecked.
  bool DetailGroupVisible(const QString& Group) override { return !form_->findChild<QWidget*>(Group)->isHidden(); }
  bool NavGroupExpanded(const QString& Group) override { return form_->dxNavBar1()->Group(Group)->Expanded(); }
  bool UnitColumnsDisplay() override { return form_->UnitColumnsDisplay(); }

 private:
  QProgressBar* Bar() { return form_->findChild<QProgressBar*>(QStringLiteral("cxProgressBarSAL")); }
  // context_ stays above frame_, whose constructor takes it: members are built in the order
  // declared.
  AppContext context_;
  FakeAppServices services_;
  RecordingFrame frame_;
  QMdiArea area_;
  TPraticaForm* form_ = nullptr;
};

// Each entry pairs a name for the test titles with a factory, and each factory call builds a new
// probe, so no display state passes through a shared window.
INSTANTIATE_TEST_SUITE_P(
    Implementations, PraticaWindowContract,
    testing::Values(PraticaWindowImplementation{"RecordingPraticaWindow",
                                                [] { return std::unique_ptr<PraticaWindowProbe>(new RecordingProbe); }},
                    PraticaWindowImplementation{"TPraticaForm",
                                                [] { return std::unique_ptr<PraticaWindowProbe>(new FormProbe); }}),
    ImplementationName);

}  // namespace
}  // namespace arv
