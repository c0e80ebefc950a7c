#pragma once
// The progress screen of a save or load: a background picture shown over the frozen screen,
// with a slider that grows from the left of its rectangle as the work goes on.
#include "engine/core/rect.h"
#include "engine/display/screen_grabber.h"

#include <cstdint>

class ProgressScreen {
public:
    // The host, when given, outlives the screen.
    explicit ProgressScreen(GGrabHost* host = nullptr);
    // Hides the screen (the frozen screen comes back) and lets go of the sprites.
    ~ProgressScreen();
    ProgressScreen(const ProgressScreen&) = delete;
    ProgressScreen& operator=(const ProgressScreen&) = delete;

    void SetBackground(std::uint32_t sprite);
    // The slider sprite and the rectangle it fills, relative to the background.
    void SetSlider(std::uint32_t sprite, const GRect& rect);
    // 0 to 1 (values outside, and NaN, are clamped); shown at once when the screen is up.
    void SetProgress(float fraction);
    void Show();
    void Hide();

    bool IsShown() const { return mGrabber.IsGrabbed(); }
    float GetProgress() const { return mFraction; }
    // The width of the slider now drawn.
    int GetSliderWidth() const;
    const ScreenGrabber& GetGrabber() const { return mGrabber; }

private:
    void DrawSlider();

    ScreenGrabber mGrabber;
    std::uint32_t mSlider = 0;
    std::uint32_t mBackground = 0;
    GRect mSliderRect;
    float mFraction = 0.0f;
};
