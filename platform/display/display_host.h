#pragma once
// The backend's side of the display: it describes the machine's display drivers and shows the
// primary surface. The headless host keeps everything in memory on a virtual clock; the SDL host
// shows the primary in the program's window.
#include "platform/display/display_types.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace plat {

class Surface;
struct WindowState;

// Results the headless backend makes the next calls of a kind answer, in order.
struct DisplayFaults {
    enum Kind { kCreateSurface, kLock, kBlt, kFlip, kSetMode, kCooperativeLevel, kKindCount };
    void Push(Kind kind, HRESULT result);
    // The next injected result of the kind, or DD_OK.
    HRESULT Take(Kind kind);
    void Clear();
    // Whether any result of any kind is waiting.
    bool AnyQueued() const { return mPending.load() != 0; }

private:
    std::mutex mLock;
    std::deque<HRESULT> mQueues[kKindCount];
    // Results queued of any kind: with none, Take answers without the lock (it is asked on
    // every blit, lock and flip).
    std::atomic<int> mPending{0};
};

class DisplayHost {
public:
    DisplayHost();
    virtual ~DisplayHost();
    DisplayHost(const DisplayHost&) = delete;
    DisplayHost& operator=(const DisplayHost&) = delete;

    // The machine's displays. Tests change the headless host's description freely.
    DisplaySystem& System() { return mSystem; }
    const std::shared_ptr<DisplayFaults>& Faults() const { return mFaults; }

    // The display mode in use: the desktop's until a full-screen mode is set.
    DisplayModeSize CurrentMode() const { return mModeSet ? mMode : mSystem.desktop; }
    virtual HRESULT SetMode(int width, int height, bool fullScreen);
    virtual void RestoreMode();

    // Shows the primary's pixels (with its gamma) in its window. Called on the main thread
    // with the primary's pixel lock held.
    virtual void Show(Surface& primary) = 0;
    // The thread the host was made on, the only one that shows.
    bool OnShowingThread() const { return std::this_thread::get_id() == mShowingThread; }
    // From another thread (the cursor's): the primary is shown by the next ShowPending.
    void RequestShow(Surface& primary) { mPendingShow.store(&primary); }
    // On the showing thread: shows a requested primary. The event pump calls it.
    void ShowPending();
    // A primary that goes takes its request with it.
    void ForgetShow(const Surface& primary) {
        Surface* expected = const_cast<Surface*>(&primary);
        mPendingShow.compare_exchange_strong(expected, nullptr);
        expected = const_cast<Surface*>(&primary);
        mShownPrimary.compare_exchange_strong(expected, nullptr);
        OnSurfaceGone(primary);
    }
    // The primary whose pixels the screen shows now (null before the first or after it went):
    // a box drawn in the window is drawn over them.
    Surface* ShownPrimary() const { return mShownPrimary.load(); }
    void NoteShown(Surface& primary) { mShownPrimary.store(&primary); }
    // Blocks until the display's next refresh (a page flip's wait); the headless host returns
    // at once and only counts.
    virtual void WaitForRefresh() = 0;

    int ShownFrames() const { return mShownFrames; }
    int RefreshWaits() const { return mRefreshWaits; }

protected:
    // A surface of this host is being destroyed; its pixels are still there.
    virtual void OnSurfaceGone(const Surface&) {}

    DisplaySystem mSystem;
    DisplayModeSize mMode;
    bool mModeSet = false;
    int mShownFrames = 0;
    std::thread::id mShowingThread = std::this_thread::get_id();
    std::atomic<Surface*> mPendingShow{nullptr};
    std::atomic<Surface*> mShownPrimary{nullptr};
    int mRefreshWaits = 0;

private:
    std::shared_ptr<DisplayFaults> mFaults;
};

// The host of a backend without a screen: one primary display driver with a 3D device, the
// desktop at 1024 x 768 in 565, presentation into memory. Its refresh waits return at once,
// unless TQ5_HEADLESS_HZ asks for a real-time screen of that many refreshes a second: then a
// program without a window paces its frames as it would on a screen instead of spinning. The
// beat follows the engine's tick source and waits through the platform's sleep, so on a
// virtual clock that answers sleeps the pacing moves that clock instead of the wall's.
class MemoryDisplayHost : public DisplayHost {
public:
    MemoryDisplayHost();
    void Show(Surface& primary) override;
    void WaitForRefresh() override;
    // 0 turns the pacing off.
    void SetRealTimeRefresh(int hertz);
    // The pixels last shown, in the primary's format and with its pitch. They are read from
    // the primary when asked, not copied at every frame (a whole desktop 60 times a second for
    // a picture nobody looks at): the primary keeps them until it is next shown, or until it
    // goes, when they are copied.
    const std::vector<std::uint8_t>& LastShown() const;
    int LastShownPitch() const { return mLastPitch; }

private:
    void OnSurfaceGone(const Surface& surface) override;
    void CopyShown() const;

    mutable std::vector<std::uint8_t> mLastShown;
    int mLastPitch = 0;
    // The primary last shown, whose pixels have not been copied yet. Surfaces may go on
    // other threads than the one showing.
    mutable std::atomic<Surface*> mShown{nullptr};
    // The beat in microseconds on a clock of our own that counts the tick source's
    // milliseconds from the first wait, so that its 32-bit wrap does not matter.
    std::uint64_t mPeriodUs = 0;
    std::uint64_t mNextRefreshUs = 0;
    std::uint64_t mElapsedMs = 0;
    std::uint32_t mLastTick = 0;
    bool mBeating = false;
};

// The driver every backend offers: the primary display with the software 3D device.
DisplayDriverDesc MakePrimaryDriver(int desktopWidth, int desktopHeight);

} // namespace plat
