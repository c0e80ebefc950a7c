#pragma once
// The one object that answers a right click on the game's screens with the right-click bar,
// and shows the status line (location, day and time, score) at the top left of the screen
// when a screen becomes active and while the pointer is at the top edge.
#include "app/screens/rc_bar_layout.h"
#include "engine/core/event_handler.h"
#include "engine/core/notify.h"
#include "engine/core/runtime_class.h"

#include <memory>
#include <string>

class FadingTextControl;
class ParentControl;
class RCBar;
class Timer;

// Saved as class "RCBarPopper", found again by a load: it lives from the interface's start to
// its end. A save closes the bar and hides the line first, so a save holds the popper at rest
// with the layout's record, which a load reads from the file again.
class RCBarPopper : public EventHandler, public GNotifyTarget {
    G_DECLARE_RUNTIME_CLASS()

public:
    // Codes the popper hears.
    enum : int {
        kDeleteBar = -111,
        kHideStatus = -112,
        kStatusTimer = -113,
        kShowStatus = -114,
        kCinematicsMessage = -115,
    };
    // The status line's states.
    enum : int { kStatusNone = 0, kStatusShown = 1, kStatusCounting = 2, kStatusFading = 3 };
    // The pointer at this height or above shows the status line.
    static constexpr int kStatusEdge = 16;
    static constexpr int kStatusHoldMs = 3500;
    static constexpr int kStatusFadeMs = 1000;
    // The saved form that holds the layout's record ("mSpec"); older saves go without it.
    static constexpr int kVersionWithLayout = 3;

    RCBarPopper();
    ~RCBarPopper() override;
    RCBarPopper(const RCBarPopper&) = delete;
    RCBarPopper& operator=(const RCBarPopper&) = delete;

    static bool PersistMembers(void* object, GPersistState& state, int version);
    static bool PersistCurrent(GPersistState& state, int version);
    static bool Exists();
    // The popper, or null when none exists.
    static RCBarPopper* Get();

    bool OnRightClick(GPoint point, int flags) override;
    bool OnMouseMove(GPoint point, GPoint movement, int flags) override;
    void OnActivate(int time) override;
    void OnDeactivate(int time) override;
    // A change of place or time block while the line shows: it names the new ones.
    void OnStateMessage(int state) override;
    void Notify(int code) override;

    // Deletes a shown bar.
    void CloseBar();
    // Before a save or load: the bar, the status line and its timer are no part of a save; the
    // popper shows the line again when its layer is next activated.
    void PrepareForSave();
    void ShowStatus();
    void HideStatus();
    RCBar* GetRCBar() const { return mpRCBar.get(); }
    FadingTextControl* GetStatus() const { return mpStatus.get(); }
    // The status line's text: place, day and time, score.
    static std::string StatusText();

    RCBarDataHolder mLayout;
    int mStatusState = kStatusNone;
    std::unique_ptr<RCBar> mpRCBar;
    std::unique_ptr<FadingTextControl> mpStatus;
    std::unique_ptr<Timer> mpTimer;
    ParentControl* mStatusLayer = nullptr;

private:
    void StartCountdown();
    // The score manager tells the popper of a changed score.
    void ListenToScore();
};

// The score in the localised "ScoreText" form when it holds at most two integer
// conversions and nothing else to fill, else in "%d/%d".
std::string FormatScoreText(const std::string& format, int score, int maxScore);

// The layer takes right clicks and the status line through the popper (once).
void JoinRCBarPopper(ParentControl& layer);
