#pragma once
// A saved piece of the screen and where it belongs: a user-interface layer keeps one for each
// of its border strips and draws them back over what the frame drew.
#include "engine/core/rect.h"
#include "engine/display/auto_sprite.h"

#include <cstdint>

class GPersistState;
class GRegion;

class ScreenStrip {
public:
    // Copies the rectangle of the source (a sprite or a screen sprite) into the strip.
    bool Save(std::uint32_t source, const GRect& rect);
    // Draws the strip at its rectangle onto the target, only where the region (null: all)
    // lies; false when nothing was drawn.
    bool Draw(std::uint32_t target, const GRegion* clip);
    // The holder's members, then "mRect", as a group under the name.
    bool Persist(GPersistState& state, const char* name);

    std::uint32_t GetSprite() const { return mSprite.GetHandle(); }
    const GRect& GetRect() const { return mRect; }

private:
    GAutoSprite mSprite;
    GRect mRect;
};
