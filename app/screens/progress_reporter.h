#pragma once
// What a save or load shows while it runs: a progress bar over the save's or the load's
// background, and the warnings the persistence code reports.
#include "app/screens/progress_bar.h"
#include "engine/storage/persist_state.h"

#include <string>

class ProgressReporter : public GPersistProgress {
public:
    static constexpr const char* kSaveBackground = "progress_save_screen";
    static constexpr const char* kLoadBackground = "progress_load_screen";

    // Loads the sprites (a missing one is left out) and shows the bar.
    explicit ProgressReporter(bool saving, GGrabHost* host = nullptr);
    // The screen comes back.
    ~ProgressReporter() override;

    void OnProgress(float fraction) override { mBar.SetProgress(fraction); }
    // Counts one warning and keeps its text, each followed by a line end.
    void OnMessage(const char* text) override;

    bool IsSaving() const { return mSaving; }
    int GetWarningCount() const { return mWarnings; }
    const std::string& GetWarningText() const { return mWarningText; }
    ProgressBar& GetBar() { return mBar; }

private:
    bool mSaving;
    int mWarnings = 0;
    std::string mWarningText;
    ProgressBar mBar;
};
