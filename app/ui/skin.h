// The program's skin: with UseSkins the Fusion style in the colours of the
// "ZelBlue2015" skin, else Fusion in its plain colours. GetSkinColor gives
// one colour of a skin by the names the grids and trees use
// ("ContentEvenColor", "SelectionColor", ...). BoolToItemVisible maps a
// flag to the visibility of a bar item.
//
// Threads: the user-interface thread (ApplySkin changes the application's
// style and palette).
#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

#include "app/store/app_context.h"

namespace arv {

inline constexpr const char* kDefaultSkinName = "ZelBlue2015";

// A bar item's visibility, by its number.
enum class ItemVisibility { Never = 0, InCustomizing = 1, Always = 2 };
ItemVisibility BoolToItemVisible(bool Flag);

// The colour ColorName of the skin SkinName; invalid (the widgets' default
// colour) when the skin or the name is unknown.
QColor SkinColor(const QString& SkinName, const QString& ColorName);
// As SkinColor, and invalid as well when Context.UseSkins is false.
QColor GetSkinColor(const AppContext& Context, const QString& SkinName, const QString& ColorName);
// The palette of SkinName; the Fusion style's own when the skin is unknown.
QPalette SkinPalette(const QString& SkinName);

// Applies Context.UseSkins: the Fusion style with the palette of
// Context.Skin.SkinName, or the Fusion style with its standard palette.
void ApplySkin(const AppContext& Context);

}  // namespace arv
