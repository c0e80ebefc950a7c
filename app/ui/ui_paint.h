#pragma once
// Drawing helpers the stock controls share: the parts of a rectangle a clip region lets
// through and fills into a target sprite. Colours are 0x00BBGGRR throughout.
#include "engine/core/rect.h"

#include <cstdint>
#include <vector>

class Font;
class GRegion;

// The font anchor that puts the text's top at the point given.
inline constexpr int kFontAnchorTop = 4;

// The rectangles of the clip region inside r, or r alone without a clip region.
std::vector<GRect> ClipRects(const GRegion* clip, const GRect& r);

// Fills the rectangle on the target sprite, blended at the opacity.
void FillColor(std::uint32_t target, std::uint32_t rgb, const GRect& r, float opacity);

// The font, or the font manager's default font when there is none.
Font* FontOrDefault(Font* font);
