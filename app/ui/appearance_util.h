#pragma once
// Draws a framed box around a control: corner and edge pictures over a colour or a tiled
// background, composed once into a picture of the control's size, or of the part of it on the
// screen when the control reaches past the screen.
#include "engine/core/rect.h"
#include "engine/core/runtime_class.h"
#include "engine/display/auto_sprite.h"

#include <cstdint>

class Control;
class GRegion;

class AppearanceUtil {
    G_DECLARE_RUNTIME_CLASS()
    AppearanceUtil();
    ~AppearanceUtil();
    AppearanceUtil(const AppearanceUtil&) = delete;
    AppearanceUtil& operator=(const AppearanceUtil&) = delete;

    void SetControl(Control* control) { mControl = control; }
    void SetFrameSprites(const char* upperLeft, const char* lowerRight, const char* lowerLeft,
                         const char* upperRight, const char* vertical, const char* horizontal);
    // The colour is 0x00BBGGRR.
    void SetColorBackground(std::uint32_t color, float opacity);
    void SetTileBackground(const char* name);
    void Build();
    void Rebuild();
    void Draw(std::uint32_t target, const GRegion* clip);
    std::uint32_t GetComposed() const { return mComposed.GetHandle(); }

    Control* mControl = nullptr;
    std::uint32_t mULCorner = 0;
    std::uint32_t mLRCorner = 0;
    std::uint32_t mLLCorner = 0;
    std::uint32_t mURCorner = 0;
    std::uint32_t mVerticalBorder = 0;
    std::uint32_t mHorizontalBorder = 0;
    std::uint32_t mTileBackground = 0;
    std::uint32_t mColorBackground = 0;
    float mOpacity = 1.0f;

private:
    GAutoSprite mComposed;
    // The control's and the screen's places when the picture was made, where in the whole frame
    // the picture's corner lies, and whether the picture holds less than the whole frame.
    GRect mBuiltRect;
    GRect mBuiltScreen;
    GPoint mWindow;
    bool mClipped = false;
};
