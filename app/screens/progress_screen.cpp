// The progress screen.
#include "app/screens/progress_screen.h"

#include "engine/core/ventrix.h"

#include <algorithm>
#include <cmath>

// Draws a progress picture with a growing slider while the normal screen is held by the grabber.
// Show grabs the screen, Hide gives it back, and SetSlider, SetProgress and Show each end in
// DrawSlider, which paints into the grabber's picture. DrawSlider does nothing while there is no
// picture, so the sprites and the fraction may be set before Show.
ProgressScreen::ProgressScreen(GGrabHost* host) : mGrabber(host) {}

ProgressScreen::~ProgressScreen() {
    Hide();
    if (Ventrix* engine = GetEngine(); engine && mSlider)
        engine->UnlockSprite(mSlider);
}

void ProgressScreen::SetBackground(std::uint32_t sprite) {
    mBackground = sprite;
    mGrabber.SetBackground(sprite);
}

void ProgressScreen::SetSlider(std::uint32_t sprite, const GRect& rect) {
    if (Ventrix* engine = GetEngine()) {
        // The new sprite is locked before the old one is unlocked, so setting the same sprite
        // again never lets go of it in between.
        if (sprite)
            engine->LockSprite(sprite);
        if (mSlider)
            engine->UnlockSprite(mSlider);
    }
    mSlider = sprite;
    mSliderRect = rect;
    DrawSlider();
}

void ProgressScreen::SetProgress(float fraction) {
    // NaN is tested first because std::clamp would pass it through.
    mFraction = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
    DrawSlider();
}

void ProgressScreen::Show() {
    mGrabber.Grab();
    DrawSlider();
}

void ProgressScreen::Hide() {
    mGrabber.Restore();
}

int ProgressScreen::GetSliderWidth() const {
    // The cast drops the fraction: 0.5 of a width of 301 gives 150.
    return static_cast<int>(mFraction * static_cast<float>(mSliderRect.GetSize().cx));
}

void ProgressScreen::DrawSlider() {
    Ventrix* engine = GetEngine();
    const std::uint32_t picture = mGrabber.GetPicture();
    if (!engine || !picture || !mSliderRect.IsValid())
        return;
    // The background under the slider first, so a slider that shrinks leaves no trace.
    const GPoint at(mSliderRect.left, mSliderRect.top);
    if (mBackground)
        engine->BlitSprite(picture, mBackground, at, &mSliderRect, nullptr);
    const GSize size = engine->GetSpriteSize(mSlider);
    const GRect part(0, 0, std::min(GetSliderWidth(), size.cx),
                     std::min(mSliderRect.GetSize().cy, size.cy));
    if (mSlider && part.IsValid())
        engine->BlitSprite(picture, mSlider, at, &part, nullptr);
    mGrabber.Redraw(true);
}
