/*
 * Checks how skin colours are looked up by name and how they reach the application's palette. The
 * first tests call the lookups directly on a context. The AppliedSkin tests call ApplySkin, which
 * changes the style and palette shared by the whole process, so that fixture saves both before a
 * test and puts them back afterwards.
 */
#include "app/ui/skin.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QStyle>
#include <QTableWidget>

namespace arv {
namespace {

TEST(Skin, BarItemsAreAlwaysOrNeverVisible) {
  // Compared as plain numbers, so a change in the enum's numbering fails here: true must give 2,
  // not 1.
  EXPECT_EQ(static_cast<int>(BoolToItemVisible(true)), 2);
  EXPECT_EQ(static_cast<int>(BoolToItemVisible(false)), 0);
}

TEST(Skin, ColoursComeFromTheSkinOnlyWhileSkinsAreUsed) {
  AppContext context;
  context.UseSkins = true;
  const QString skin = QString::fromLatin1(kDefaultSkinName);
  EXPECT_EQ(context.Skin.SkinName, skin);
  const QColor odd = GetSkinColor(context, skin, QStringLiteral("ContentOddColor"));
  ASSERT_TRUE(odd.isValid());
  // An invalid QColor is the lookup's answer for "no colour". It is expected for an unknown colour
  // name, an unknown skin and skins switched off.
  EXPECT_NE(odd, GetSkinColor(context, skin, QStringLiteral("ContentEvenColor")));
  EXPECT_FALSE(GetSkinColor(context, skin, QStringLiteral("NoSuchColor")).isValid());
  EXPECT_FALSE(GetSkinColor(context, QStringLiteral("Altro"), QStringLiteral("ContentOddColor")).isValid());
  context.UseSkins = false;
  EXPECT_FALSE(GetSkinColor(context, skin, QStringLiteral("ContentOddColor")).isValid());
}

// Restores the application's style and palette after a test that skins it.
class AppliedSkin : public testing::Test {
 protected:
  void SetUp() override {
    // The name is kept instead of the pointer, because setStyle can delete the style it replaces.
    style = QApplication::style()->name();
    palette = QApplication::palette();
  }
  void TearDown() override {
    // The style goes first, since changing it can alter the palette that the next line restores.
    QApplication::setStyle(style);
    QApplication::setPalette(palette);
  }
  QString style;
  QPalette palette;
};

TEST_F(AppliedSkin, SkinsPaintTheWidgetsInTheSkinsColours) {
  AppContext context;
  context.UseSkins = true;
  ApplySkin(context);
  EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
  QTableWidget grid(3, 2);
  grid.setAlternatingRowColors(true);
  grid.show();
  const QString skin = context.Skin.SkinName;
  EXPECT_EQ(grid.palette().color(QPalette::AlternateBase), SkinColor(skin, QStringLiteral("ContentOddColor")));
  // The skin has separate selection colours for focused and unfocused windows, so both colour
  // groups are compared.
  EXPECT_EQ(grid.palette().color(QPalette::Active, QPalette::Highlight),
            SkinColor(skin, QStringLiteral("SelectionColor")));
  EXPECT_EQ(grid.palette().color(QPalette::Inactive, QPalette::Highlight),
            SkinColor(skin, QStringLiteral("InactiveSelectionColor")));
  EXPECT_EQ(grid.palette().color(QPalette::Window), SkinColor(skin, QStringLiteral("FormColor")));

  context.UseSkins = false;
  ApplySkin(context);
  // Turning skins off gives back the standard colours but leaves the fusion style in place.
  EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
  QApplication::processEvents();  // the widgets take the application's palette by a posted event
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
    EXPECT_EQ(grid.palette().color(group, QPalette::Highlight),
              QApplication::style()->standardPalette().color(group, QPalette::Highlight));
  EXPECT_NE(grid.palette().color(QPalette::Inactive, QPalette::Highlight),
            SkinColor(skin, QStringLiteral("InactiveSelectionColor")));
  EXPECT_NE(grid.palette().color(QPalette::AlternateBase), SkinColor(skin, QStringLiteral("ContentOddColor")));
}

TEST_F(AppliedSkin, AnUnknownSkinFallsBackToThePlainColours) {
  AppContext context;
  context.UseSkins = true;
  // The name matches no skin, so even with UseSkins on the highlight must equal the style's own.
  context.Skin.SkinName = QStringLiteral("Sconosciuta");
  ApplySkin(context);
  EXPECT_EQ(QApplication::palette().color(QPalette::Highlight),
            QApplication::style()->standardPalette().color(QPalette::Highlight));
}

}  // namespace
}  // namespace arv
