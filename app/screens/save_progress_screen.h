#pragma once
// The screen a save or load shows while it runs: the progress screen with the save's or the
// load's background and the slider, and the warnings the persistence code reports.
#include "app/screens/progress_screen.h"
#include "engine/storage/persist_state.h"

#include <string>

class SaveProgressScreen : public GPersistProgress {
public:
    static constexpr const char* kSaveBackground = "progress_save_screen";
    static constexpr const char* kLoadBackground = "progress_load_screen";
    static constexpr const char* kSlider = "progress_slider";
    static constexpr GRect kSliderRect{40, 99, 553, 149};

    // Loads the sprites (a missing one is left out) and shows the screen.
    explicit SaveProgressScreen(bool saving, GGrabHost* host = nullptr);
    ~SaveProgressScreen() override = default;

    void OnProgress(float fraction) override { mScreen.SetProgress(fraction); }
    // Counts one warning and keeps its text, each followed by a line end.
    void OnMessage(const char* text) override;

    bool IsSaving() const { return mSaving; }
    int GetWarningCount() const { return mWarnings; }
    const std::string& GetWarningText() const { return mWarningText; }
    ProgressScreen& GetScreen() { return mScreen; }

private:
    bool mSaving;
    int mWarnings = 0;
    std::string mWarningText;
    ProgressScreen mScreen;
};
