#pragma once
// A saved piece of the screen and where it belongs: a user-interface layer keeps one for each
// of its border strips and draws them back over what the frame drew.
#include "engine/core/rect.h"
#include "engine/core/shared_constants.h"
#include "engine/display/auto_sprite.h"

#include <cstdint>

class GRegion;

// Its sprite and its place on the screen (the unset rectangle when empty). The owner saves it
// with its own members.
class ScreenStrip {
public:
    // Stores the rectangle and sizes the sprite to it; a save keeps the sprite's pixels.
    void SetRect(const char* name, const GRect& rect);
    // Releases the sprite and unsets the rectangle.
    void Clear();
    bool IsEmpty() const { return mSprite.GetHandle() == 0; }
    // Draws the strip at its rectangle onto the target through the game's sprite drawing,
    // only where the region (null: everywhere) lies.
    void Draw(std::uint32_t target, const GRegion* region);
    const GRect& GetRect() const { return mRect; }
    std::uint32_t GetSprite() const { return mSprite.GetHandle(); }

    GAutoSprite mSprite;
    GRect mRect = kUnsetRect;
};
