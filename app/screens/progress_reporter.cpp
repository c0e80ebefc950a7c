/*
 * Covers a save or a load with a progress bar for as long as the object lives, and gathers the
 * messages sent meanwhile. The pictures are set before the screen is grabbed.
 */
#include "app/screens/progress_reporter.h"

#include "engine/core/ventrix.h"
#include "engine/display/surface.h"

ProgressReporter::ProgressReporter(bool saving, GGrabHost* host) : mSaving(saving), mBar(host) {
    if (Ventrix* engine = GetEngine()) {
        mBar.SetBackground(
            engine->TryLoadSprite(saving ? kSaveBackground : kLoadBackground, kKindScreen));
        mBar.SetSlider(engine->TryLoadSprite(ProgressBar::kSlider, kKindScreen),
                       ProgressBar::kBarRect);
    }
    mBar.Grab();
}

ProgressReporter::~ProgressReporter() {
    mBar.Restore();
}

// A null text still counts and adds an empty line.
void ProgressReporter::OnMessage(const char* text) {
    ++mWarnings;
    mWarningText += text ? text : "";
    mWarningText += "\n";
}
