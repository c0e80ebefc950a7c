/*
 * Turns progress into whole pixels of fill, copied into the grabbed picture and redrawn at once.
 * SetSlider picks the part of the fill picture to use, and SetProgress draws from it.
 * GenericProgressBar adds step counting and holds the screen for its lifetime; its total must be
 * set before Advance, which drops steps until then.
 */
#include "app/screens/progress_bar.h"

#include "engine/core/ventrix.h"
#include "engine/display/sprite.h"
#include "engine/display/surface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

ProgressBar::ProgressBar(GGrabHost* host) : ScreenGrabber(host) {}

ProgressBar::~ProgressBar() {
    if (Ventrix* engine = GetEngine(); engine != nullptr && mSlider != 0)
        engine->UnlockSprite(mSlider);
}

void ProgressBar::SetSlider(std::uint32_t sprite, const GRect& barRect) {
    Ventrix* engine = GetEngine();
    if (engine != nullptr) {
        // The new sprite is locked before the old one is let go, so setting the same sprite again
        // never leaves it unlocked in between.
        if (sprite != 0)
            engine->LockSprite(sprite);
        if (mSlider != 0)
            engine->UnlockSprite(mSlider);
    }
    // No real width is -1, so the next SetProgress draws even at 0.
    mLastWidth = -1;
    mSlider = sprite;
    mBarRect = barRect;
    if (engine == nullptr || sprite == 0)
        return;
    const GSize size = engine->GetSpriteSize(sprite);
    const GSize bar = barRect.GetSize();
    // A sprite 600 wide and a bar 513 wide leave 88 places, x from 0 to 87; at 87 the window ends
    // exactly at 600.
    if (size.cx >= bar.cx && size.cy >= bar.cy) {
        // Whole numbers: the window never reaches past the sprite's edge.
        const int x = static_cast<int>(static_cast<long long>(std::rand() % (RAND_MAX / 2 + 1)) *
                                       (size.cx - bar.cx + 1) / (RAND_MAX / 2 + 1));
        const int y = static_cast<int>(static_cast<long long>(std::rand() % (RAND_MAX / 2 + 1)) *
                                       (size.cy - bar.cy + 1) / (RAND_MAX / 2 + 1));
        mSliderSrc = GRect(x, y, x + bar.cx, y + bar.cy);
        mStretch = false;
    } else {
        mSliderSrc = GRect(0, 0, size.cx, size.cy);
        mStretch = true;
    }
}

void ProgressBar::SetProgress(float fraction) {
    Ventrix* engine = GetEngine();
    if (engine == nullptr || mSlider == 0)
        return;
    // NaN is tested apart because clamp would pass it through, and its conversion to int is
    // undefined.
    const float part = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
    const int width = mBarRect.GetSize().cx;
    // Adding 0.5 rounds to the nearest pixel: half of 513 is 256.5, which gives 257.
    const int filled = static_cast<int>(static_cast<float>(width) * part + 0.5f);
    if (filled == mLastWidth)
        return;
    mLastWidth = filled;
    const std::uint32_t picture = GetPicture();
    GSprite* target = engine->GetSprite(picture);
    GSprite* slider = engine->GetSprite(mSlider);
    if (target == nullptr || slider == nullptr)
        return;
    const GRect fill(mBarRect.left, mBarRect.top, mBarRect.left + filled, mBarRect.bottom);
    if (filled > 0) {
        // Stretching squeezes the whole slider into the filled part; otherwise the source is cut
        // to the same width and keeps its scale.
        if (mStretch) {
            target->StretchBlit(*slider, &fill, &mSliderSrc);
        } else {
            const GRect part(mSliderSrc.left, mSliderSrc.top, mSliderSrc.left + filled,
                             mSliderSrc.bottom);
            engine->BlitSprite(picture, mSlider, GPoint(fill.left, fill.top), &part, nullptr);
        }
    }
    Redraw(true);
}

GenericProgressBar::GenericProgressBar(GGrabHost* host) : ProgressBar(host) {
    if (Ventrix* engine = GetEngine()) {
        SetBackground(engine->TryLoadSprite(kBackground, kKindScreen));
        SetSlider(engine->TryLoadSprite(kSlider, kKindScreen), kBarRect);
    }
    Grab();
}

GenericProgressBar::~GenericProgressBar() {
    Restore();
}

void GenericProgressBar::Advance(int steps) {
    if (mTotal <= 0)
        return;
    mCount += steps;
    // Division drops the fraction, so "more than 2" means 3 or over: with a total of 200, 5 steps
    // give 2 and wait, 6 give 3 and draw.
    const long long moved = static_cast<long long>(mCount - mLastCount) * 100 / mTotal;
    if (moved > 2 || mCount == 0 || mCount == mTotal) {
        SetProgress(static_cast<float>(mCount) / static_cast<float>(mTotal));
        mLastCount = mCount;
    }
}
