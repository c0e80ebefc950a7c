// The save and load progress screen.
#include "app/screens/save_progress_screen.h"

#include "engine/core/ventrix.h"
#include "engine/display/surface.h"

// Feeds the persistence code's progress and warnings to a screen that is shown as soon as the
// object is built, even without an engine, when it has neither background nor slider.
SaveProgressScreen::SaveProgressScreen(bool saving, GGrabHost* host)
    : mSaving(saving), mScreen(host) {
    if (Ventrix* engine = GetEngine()) {
        mScreen.SetBackground(
            engine->TryLoadSprite(saving ? kSaveBackground : kLoadBackground, kKindScreen));
        mScreen.SetSlider(engine->TryLoadSprite(kSlider, kKindScreen), kSliderRect);
    }
    mScreen.Show();
}

// A null text still counts as a warning and adds an empty line.
void SaveProgressScreen::OnMessage(const char* text) {
    ++mWarnings;
    mWarningText += text ? text : "";
    mWarningText += "\n";
}
