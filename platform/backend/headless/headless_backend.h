#pragma once
// The deterministic backend: no display, no real input. Windows exist as state only; input is
// what tests post; message boxes answer from a script (else their default button) and are
// recorded; screen metrics are fixed and settable.
#include "platform/backend/headless/manual_clock.h"
#include "platform/os/backend.h"
#include "platform/os/input_journal.h"
#include "platform/os/input_replay.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace plat::headless {

class HeadlessBackend : public Backend {
public:
    // The tick count at the start of a replay on its own clock, where the journal's times
    // count from.
    static constexpr std::uint32_t kReplayOrigin = 1000;

    struct ShownBox {
        std::string text;
        std::string caption;
        unsigned type = 0;
        int answer = 0;
        // The tick counts when it came up and when it was answered: a box of a replay on its
        // own clock is drawn in the window and stays until the journal's input answers it.
        std::uint32_t shownAt = 0;
        std::uint32_t answeredAt = 0;
    };

    HeadlessBackend();
    const char* Name() const override { return "headless"; }

    bool CreateNativeWindow(WindowState& window) override;
    void DestroyNativeWindow(WindowState& window) override;
    void ShowNativeWindow(WindowState& window, int command) override;
    void RaiseNativeWindow(WindowState& window) override;
    void MoveNativeWindow(WindowState& window) override;
    void SetNativeTitle(WindowState& window) override;
    int GetSystemMetric(int index) override;
    void PollEvents() override;
    void WaitEvents(int timeoutMs) override;
    void Wake() override;
    bool PassStillFrame() override;
    void WarpMouse(WindowState& window, Point client) override;
    void SetCursorVisible(bool visible) override;
    int MessageBox(WindowState* owner, const std::string& textUtf8, const std::string& captionUtf8,
                   unsigned type) override;

    unsigned CaretBlinkTime() override { return mCaretBlink; }

    // ---- for tests ----
    void SetCaretBlinkTime(unsigned ms) { mCaretBlink = ms; }
    void SetScreenSize(int width, int height);
    void SetFrameMetrics(int frameX, int frameY, int caption, int menu);
    // Whether the mouse's buttons are swapped, and the distances a press must move to drag.
    void SetMouseMetrics(bool swapButtons, int dragX, int dragY);
    void PushMessageBoxAnswer(int answer);
    const std::vector<ShownBox>& ShownBoxes() const { return mBoxes; }
    // Called when WaitEvents finds nothing to do, before it blocks; a test script uses it to
    // feed the next input.
    void SetIdleHandler(void (*handler)(void* context), void* context);
    bool CursorVisible() const { return mCursorVisible; }
    Point LastWarp() const { return mLastWarp; }
    int WarpCount() const { return mWarpCount; }
    int RaiseCount() const { return mRaiseCount; }
    // Recorded input, posted to the first window as the clock reaches each event's time. A
    // journal set here plays in a run its caller ends; one named by TQ5_REPLAY_INPUT ends the
    // run a second after its last event, as it does in a window. A run whose clock is the
    // wall's replays a named journal on a clock of its frames instead: it moves one step for
    // each frame the game shows after taking its input, so that every build, however fast it
    // draws, finds each event at the same frame of the story. A virtual clock already in place
    // (a test's) stays in charge.
    void SetInputJournal(std::vector<InputEvent> events);
    std::size_t PendingJournalEvents() const { return mReplay.Pending(); }
    // Each message box is also written to stderr, "caption: text": a run without a window
    // has no one to show it to, and a failure would otherwise go unseen.
    void SetEchoMessageBoxes(bool on) { mEchoBoxes = on; }

protected:
    std::unique_ptr<DisplayHost> MakeDisplayHost() override;

private:
    unsigned mCaretBlink = kDefaultCaretBlinkMs;
    int mScreenWidth = 1024;
    int mScreenHeight = 768;
    int mFrameX = 4;
    int mFrameY = 4;
    int mCaption = 19;
    int mMenu = 19;
    bool mSwapButtons = false;
    int mDragX = 4;
    int mDragY = 4;
    std::deque<int> mAnswers;
    std::vector<ShownBox> mBoxes;
    bool mEchoBoxes = false;
    void (*mIdle)(void*) = nullptr;
    void* mIdleContext = nullptr;
    bool mCursorVisible = true;
    Point mLastWarp;
    int mWarpCount = 0;
    int mRaiseCount = 0;
    std::uint32_t mNextId = 1;
    InputReplay mReplay;
    bool mEndAfterReplay = false;
    // The replay's clock of frames, when the run had no virtual clock; the frame shown since
    // the game last took its input moves it at the next poll.
    std::unique_ptr<ManualClock> mFrameClock;
    std::atomic<bool> mFrameShown{false};

    std::mutex mWakeLock;
    std::condition_variable mWakeSignal;
    bool mWoken = false;
};

// The headless backend in use, or null when another backend is installed.
HeadlessBackend* Current();

} // namespace plat::headless
