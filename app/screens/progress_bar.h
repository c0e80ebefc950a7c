#pragma once
// The progress screens that cover a save, a load or an extraction, while the frame loop does
// not run: the grabbed screen with a background picture centred on it, and a bar that fills
// from the left as the work goes on, copied straight to the display at each change.
#include "engine/core/rect.h"
#include "engine/display/screen_grabber.h"

#include <cstdint>

class ProgressBar : public ScreenGrabber {
public:
    static constexpr const char* kSlider = "progress_slider";
    static constexpr GRect kBarRect{40, 99, 553, 149};

    // The host, when given, outlives the bar.
    explicit ProgressBar(GGrabHost* host = nullptr);
    // Lets go of the slider; the screen is put back by whoever grabbed it.
    ~ProgressBar() override;

    // The bar's fill picture and where the bar lies in the background. A slider at least the
    // bar's size shows a window of it at a random place, unscaled; a smaller one is stretched.
    void SetSlider(std::uint32_t sprite, const GRect& barRect);
    // 0 to 1 (outside, and NaN, clamped); drawn at once whenever the filled width changes.
    void SetProgress(float fraction);

    int GetLastWidth() const { return mLastWidth; }
    const GRect& GetSliderSrc() const { return mSliderSrc; }
    bool IsStretched() const { return mStretch; }

private:
    int mLastWidth = -1;
    std::uint32_t mSlider = 0;
    GRect mSliderSrc{0, 0, 100, 10};
    GRect mBarRect{0, 0, 0, 0};
    bool mStretch = true;
};

// A bar over "progress_generic" counting steps of a known total; shown from construction to
// destruction.
class GenericProgressBar : public ProgressBar {
public:
    static constexpr const char* kBackground = "progress_generic";

    explicit GenericProgressBar(GGrabHost* host = nullptr);
    ~GenericProgressBar() override;

    void SetTotal(int total) { mTotal = total; }
    // Redraws when the bar moved by more than 2 per cent, and at the first and the last step;
    // nothing without a total above 0.
    void Advance(int steps);

    int GetCount() const { return mCount; }

private:
    int mCount = 0;
    int mLastCount = 0;
    int mTotal = 0;
};
