#pragma once
// The game's mouse pointer. It is the engine's current mouse painter: the painter thread asks it
// for its rectangle and paints it on every tick, and every tick and page flip run its Update,
// which advances the cursor's frames, runs its two timers and its fade. The wait cursor shows
// while someone waits (BeginWait/EndWait) and, automatically, when the main thread has not
// drawn a frame for a while; the pointer fades out after a time without mouse activity.
//
// Two threads use it: everything takes the painter's own lock, which the owner may re-enter;
// the painter thread holds the mouse's paint lock around it, and the fade takes the mouse's
// show-count lock last. The painter thread writes nothing the main thread owns: the fade runs
// through the cursor's own fader and its fade control, and a change of visibility is a flag the
// interface manager picks up when it draws.
#include "app/ui/alpha_fader.h"
#include "app/ui/anim_sequencer.h"
#include "app/ui/cursor_spec.h"
#include "app/ui/fake_control.h"
#include "app/ui/local_timer.h"
#include "engine/display/mouse_painter.h"

#include <atomic>
#include <cstdint>

class CursorMgr;
class GPersistState;
class ConfigFile;

class Cursor : public GMousePainter {
    G_DECLARE_RUNTIME_CLASS()

    enum : int { kNotifyAutoWait = 0, kNotifyFade = 1 };

    // Reads the "Cursor" section of the configuration (none: the defaults), loads the wait and
    // default cursors from the manager and starts the painter thread.
    Cursor(CursorMgr& cursors, ConfigFile* config);
    ~Cursor() override;

    void SetCursorSpec(const CursorSpec* look);
    void BeginWait();
    void EndWait();
    // Mouse or key activity: a faded pointer comes back, the fade timer starts again.
    void WakeUp();
    // A frame is being drawn: ends the automatic wait cursor and starts its timer again.
    void ResetAutoWait();
    void EnableAutoWait(bool enable);
    void SetFadingEnabled(bool enable) override;
    bool IsFadingEnabled() override;
    GRect GetRectAtMouse();

    // ---- the painter ----
    GRect GetRect(GPoint position) override;
    void Paint(std::uint32_t target, GPoint position) override;
    void OnVisibilityChanged(bool visible) override;
    void OnBeforeThreadPaint() override { Update(); }
    void OnBeforePresentPaint() override { Update(); }
    void Update();
    void Notify(int code);

    // Saved: the mouse's show count, whether fading is on and the fade itself (waits belong to
    // the scopes alive now), all under the cursor's lock; after loading, the painter starts
    // again with the cursor's area and period.
    static bool PersistMembers(void* object, GPersistState& state, int version);

    // True once after the pointer was shown or hidden (the tool tip follows it).
    bool TakeVisibilityChange() { return mVisibilityChanged.exchange(false); }
    int GetWaitCount();
    bool IsAutoWaiting();
    // The frame and the name of what is shown (the wait cursor's while waiting).
    int GetCurrentFrame();
    bool IsShowingWait();
    float GetOpacity();

    GSize mMaxSize{40, 40};
    int mInterval = 33;
    int mAutoWaitDelay = 750;
    std::uint32_t mFadeCursorDelay = 30000;
    std::uint32_t mShowCursorDelay = 250;
    std::uint32_t mHideCursorDelay = 1000;

private:
    int Now() const;
    void ApplyLook(const CursorSpec& look);
    bool IsFading() const;

    CursorMgr& mCursors;
    AnimSequencer mSequencer;
    CursorSpec mCursorSpec;
    CursorSpec mWaitLook;
    bool mAutoWaiting = false;
    LocalTimer mAutoWaitTimer;
    int mWaitCount = 0;
    bool mEnableFading = false;
    LocalTimer mFadeTimer;
    // The fader hides the fade control at the end of a fade-out, which takes its unit of the show
    // count away, and shows it first when fading in.
    AlphaFader mFader;
    FakeControl mFadeControl;
    GPoint mLastPosition{65535, 65535};
    std::atomic<bool> mVisibilityChanged{false};
};
