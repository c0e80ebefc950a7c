#include "app/screens/progress_bar.h"

#include "engine/core/ventrix.h"
#include "engine/display/sprite.h"
#include "engine/display/surface.h"
#include "platform/display/display_device.h"
#include "platform/os/clock.h"
#include "platform/os/process.h"
#include "platform/os/process_paths.h"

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
        if (sprite != 0)
            engine->LockSprite(sprite);
        if (mSlider != 0)
            engine->UnlockSprite(mSlider);
    }
    mLastWidth = -1;
    mSlider = sprite;
    mBarRect = barRect;
    if (engine == nullptr || sprite == 0)
        return;
    const GSize size = engine->GetSpriteSize(sprite);
    const GSize bar = barRect.GetSize();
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
    const float part = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
    const int width = mBarRect.GetSize().cx;
    const int filled = static_cast<int>(static_cast<float>(width) * part + 0.5f);
    if (filled == mLastWidth)
        return;
    // A check of the running program asks to find the bar half full on screen (a demo save is
    // over within a frame): the program stops there until it is told to go on.
    const bool hold = !mHeld && filled * 2 >= width && !plat::GetEnv("TQ5_HOLD_PROGRESS").empty();
    // The display shows one picture a refresh, and a copy to it waits for the next: a step
    // that comes within a refresh of the last one drawn would cost that wait and never be
    // seen, as the next step draws the whole fill again. The first fill and the full bar,
    // which stays up at the end, are always drawn.
    const std::uint32_t now = plat::TimeGetTime();
    if (mLastWidth >= 0 && filled < width && !hold && now - mDrawnAt < mRefreshMs)
        return;
    mDrawnAt = now;
    mLastWidth = filled;
    const std::uint32_t picture = GetPicture();
    GSprite* target = engine->GetSprite(picture);
    GSprite* slider = engine->GetSprite(mSlider);
    if (target == nullptr || slider == nullptr)
        return;
    const GRect fill(mBarRect.left, mBarRect.top, mBarRect.left + filled, mBarRect.bottom);
    if (filled > 0) {
        if (mStretch) {
            target->StretchBlit(*slider, &fill, &mSliderSrc);
        } else {
            const GRect part(mSliderSrc.left, mSliderSrc.top, mSliderSrc.left + filled,
                             mSliderSrc.bottom);
            engine->BlitSprite(picture, mSlider, GPoint(fill.left, fill.top), &part, nullptr);
        }
    }
    Redraw(true);
    if (hold) {
        mHeld = true;
        plat::StopForInspection();
    }
}

std::uint32_t ProgressBar::RefreshPeriodMs() {
    const int rate = plat::DisplayRefreshRate();
    return static_cast<std::uint32_t>((1000 + rate - 1) / rate);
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
    const long long moved = static_cast<long long>(mCount - mLastCount) * 100 / mTotal;
    if (moved > 2 || mCount == 0 || mCount == mTotal) {
        SetProgress(static_cast<float>(mCount) / static_cast<float>(mTotal));
        mLastCount = mCount;
    }
}
