/*
 * Answers colour lookups and builds the application palette from one table of skin, name and
 * colour. Both palettes that ApplySkin can choose start from FusionPalette, where the roles are
 * set explicitly; SkinPalette then overwrites the ones the skin defines. GetSkinColor reads the
 * same table for single colours and answers an invalid colour when skins are off.
 */
#include "app/ui/skin.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <memory>

namespace arv {

namespace {

// Color is 0xRRGGBB without alpha: QColor(QRgb) ignores the alpha bits and gives an opaque colour.
struct SkinColorEntry {
  const char* Skin;
  const char* Name;
  QRgb Color;
};

constexpr SkinColorEntry kSkinColors[] = {
    {kDefaultSkinName, "ContentColor", 0xFFFFFF},
    {kDefaultSkinName, "ContentEvenColor", 0xFFFFFF},
    {kDefaultSkinName, "ContentOddColor", 0xEEF4FB},
    {kDefaultSkinName, "ContentTextColor", 0x1E1E1E},
    {kDefaultSkinName, "FormColor", 0xF3F6FB},
    {kDefaultSkinName, "ButtonColor", 0xE1EAF6},
    {kDefaultSkinName, "HeaderColor", 0xDCE6F4},
    {kDefaultSkinName, "HeaderTextColor", 0x1E1E1E},
    {kDefaultSkinName, "GroupColor", 0xDCE6F4},
    {kDefaultSkinName, "FooterColor", 0xE8EEF7},
    {kDefaultSkinName, "BorderColor", 0xABBAD0},
    {kDefaultSkinName, "SelectionColor", 0x2B579A},
    {kDefaultSkinName, "SelectionTextColor", 0xFFFFFF},
    {kDefaultSkinName, "InactiveSelectionColor", 0xC5D6EE},
    {kDefaultSkinName, "LinkColor", 0x1F5FAF},
    {kDefaultSkinName, "DisabledTextColor", 0x8A96A8},
};

// Makes a new style at each call. The caller owns it: FusionPalette deletes its own, and
// QApplication::setStyle takes over the other.
QStyle* FusionStyle() { return QStyleFactory::create(QStringLiteral("Fusion")); }

// Palette with every colour set: an application palette only overrides the
// platform's colours where they were set.
QPalette Explicit(QPalette Palette) {
  for (int g = 0; g < QPalette::NColorGroups; ++g)
    for (int r = 0; r < QPalette::NColorRoles; ++r) {
      const auto group = static_cast<QPalette::ColorGroup>(g);
      const auto role = static_cast<QPalette::ColorRole>(r);
      // Writing a colour back leaves its value alone but marks it as set in the palette's resolve
      // mask.
      Palette.setColor(group, role, Palette.color(group, role));
    }
  return Palette;
}

QPalette FusionPalette() {
  const std::unique_ptr<QStyle> fusion(FusionStyle());
  return Explicit(fusion->standardPalette());
}

}  // namespace

ItemVisibility BoolToItemVisible(bool Flag) { return Flag ? ItemVisibility::Always : ItemVisibility::Never; }

QColor SkinColor(const QString& SkinName, const QString& ColorName) {
  // Both names must match exactly, case included.
  for (const SkinColorEntry& e : kSkinColors)
    if (SkinName == QLatin1String(e.Skin) && ColorName == QLatin1String(e.Name)) return QColor(e.Color);
  return QColor();
}

QColor GetSkinColor(const AppContext& Context, const QString& SkinName, const QString& ColorName) {
  return Context.UseSkins ? SkinColor(SkinName, ColorName) : QColor();
}

QPalette SkinPalette(const QString& SkinName) {
  QPalette palette = FusionPalette();
  // ContentColor serves as the test that the skin exists, so a skin added to the table needs that
  // row for its other colours to reach the palette.
  if (!SkinColor(SkinName, QStringLiteral("ContentColor")).isValid()) return palette;
  const auto color = [&](const char* Name) { return SkinColor(SkinName, QLatin1String(Name)); };
  const struct {
    QPalette::ColorRole Role;
    const char* Name;
  } roles[] = {
      {QPalette::Window, "FormColor"},           {QPalette::WindowText, "ContentTextColor"},
      {QPalette::Base, "ContentColor"},          {QPalette::AlternateBase, "ContentOddColor"},
      {QPalette::Text, "ContentTextColor"},      {QPalette::Button, "ButtonColor"},
      {QPalette::ButtonText, "ContentTextColor"}, {QPalette::Highlight, "SelectionColor"},
      {QPalette::HighlightedText, "SelectionTextColor"}, {QPalette::Link, "LinkColor"},
      {QPalette::Mid, "BorderColor"},
  };
  for (const auto& r : roles) palette.setColor(r.Role, color(r.Name));
  // These group colours must come after the loop, since setColor without a group writes all groups
  // and would undo them. The inactive selection is pale (0xC5D6EE), so its text changes from white
  // to the dark content colour.
  palette.setColor(QPalette::Inactive, QPalette::Highlight, color("InactiveSelectionColor"));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText, color("ContentTextColor"));
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(QPalette::Disabled, role, color("DisabledTextColor"));
  return palette;
}

void ApplySkin(const AppContext& Context) {
  QApplication::setStyle(FusionStyle());
  // The plain branch sets a palette too, so a call with UseSkins off replaces the skin colours an
  // earlier call left.
  QApplication::setPalette(Context.UseSkins ? SkinPalette(Context.Skin.SkinName) : FusionPalette());
}

}  // namespace arv
