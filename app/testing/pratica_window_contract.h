// The contract of the display state of an IPraticaWindow, run against every
// implementation (the recording fake and the real dossier window): what
// the logic sets can be read back from the window as the user sees it.
// A test binary includes this header once and instantiates
// PraticaWindowContract with a maker of probes per implementation.
//
// Threads: one test thread.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <cmath>
#include <functional>
#include <memory>
#include <ostream>

#include "app/store/pratica_window.h"

namespace arv {

// One window under test and how its display state is read.
class PraticaWindowProbe {
 public:
  virtual ~PraticaWindowProbe() = default;
  virtual IPraticaWindow& Window() = 0;
  virtual double ProgressPosition() = 0;
  virtual QString ProgressText() = 0;
  virtual QString NavItemCaption(SalNavItem Item) = 0;
  virtual bool DetailGroupVisible(const QString& Group) = 0;
  virtual bool NavGroupExpanded(const QString& Group) = 0;
  virtual bool UnitColumnsDisplay() = 0;
};

struct PraticaWindowImplementation {
  const char* Name;
  std::function<std::unique_ptr<PraticaWindowProbe>()> MakeProbe;
};
inline void PrintTo(const PraticaWindowImplementation& Value, std::ostream* Out) { *Out << Value.Name; }

class PraticaWindowContract : public testing::TestWithParam<PraticaWindowImplementation> {
 protected:
  void SetUp() override { probe = GetParam().MakeProbe(); }
  void TearDown() override { probe.reset(); }
  IPraticaWindow& Window() { return probe->Window(); }
  std::unique_ptr<PraticaWindowProbe> probe;
};

inline std::string ImplementationName(const testing::TestParamInfo<PraticaWindowImplementation>& Info) {
  return Info.param.Name;
}

TEST_P(PraticaWindowContract, TheSalProgressShowsItsPositionAndText) {
  for (const auto& [position, text] : {std::pair{37.5, "37,50%"}, std::pair{100.0, "100,00%"}, std::pair{0.0, "0,00%"}}) {
    Window().SetSalProgress(position, QString::fromLatin1(text));
    EXPECT_LE(std::abs(probe->ProgressPosition() - position), 0.5) << text;
    EXPECT_EQ(probe->ProgressText(), QString::fromLatin1(text));
  }
}

TEST_P(PraticaWindowContract, EachSalItemKeepsItsOwnCaption) {
  const std::pair<SalNavItem, const char*> items[] = {{SalNavItem::dxNavBar1ItemSAL1, "Quadro economico (10,00%)"},
                                                      {SalNavItem::dxNavBar1ItemSAL2, "Quadro economico (20,00%)"},
                                                      {SalNavItem::dxNavBar1ItemSALF, "Quadro economico"}};
  for (const auto& [item, caption] : items) Window().SetNavItemCaption(item, QString::fromLatin1(caption));
  for (const auto& [item, caption] : items) EXPECT_EQ(probe->NavItemCaption(item), QString::fromLatin1(caption));
}

TEST_P(PraticaWindowContract, DetailGroupsFollowWhatTheyAreGiven) {
  for (const char* group : {kGroupDettaglioUnita, kGroupDettaglioSoggetti, kGroupDettaglioDocContabile}) {
    const QString name = QString::fromLatin1(group);
    Window().SetDetailGroupVisible(name, false);
    EXPECT_FALSE(probe->DetailGroupVisible(name)) << group;
    Window().SetDetailGroupVisible(name, true);
    EXPECT_TRUE(probe->DetailGroupVisible(name)) << group;
  }
}

TEST_P(PraticaWindowContract, AnExpandedSalGroupIsExpanded) {
  for (const char* group : {kNavGroupSal2, kNavGroupSalFinale, kNavGroupSal1}) {
    Window().ExpandNavGroup(QString::fromLatin1(group));
    EXPECT_TRUE(probe->NavGroupExpanded(QString::fromLatin1(group))) << group;
  }
}

TEST_P(PraticaWindowContract, UnitColumnsFollowTheLastCallAndCilasStartsOnItsFirstPage) {
  Window().SetUnitColumnsDisplay(true);
  EXPECT_TRUE(probe->UnitColumnsDisplay());
  Window().SetUnitColumnsDisplay(false);
  EXPECT_FALSE(probe->UnitColumnsDisplay());
  EXPECT_EQ(Window().CILASPageIndex(), 0);
}

}  // namespace arv
