#pragma once
// The program's own cursor. A worker thread redraws it straight onto the primary surface at a
// fixed period, saving and restoring the background under it, so the cursor moves smoothly
// however long a frame takes; around every page flip the main thread pauses the thread,
// paints the cursor into the drawing surface itself and repairs the buffers afterwards.
// What the cursor looks like is decided by the current painter; painters form a stack.
#include "engine/core/rect.h"
#include "engine/core/runtime_class.h"
#include "engine/display/blit_fx.h"
#include "platform/os/deadline_timer.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

class GPersistState;
namespace plat {
class Surface;
}

class GMousePainter {
    G_DECLARE_RUNTIME_CLASS()

public:
    // Pushes this painter: it becomes the current one.
    GMousePainter();
    // Pops it: the previous painter becomes current again.
    virtual ~GMousePainter();
    // Pops it now. The cursor thread calls the current painter's operations, so a painter that
    // overrides them pops itself first in its own destructor, before its part is gone; popping
    // again does nothing. It waits for a round of the cursor thread that is using the painter:
    // once it returns, the thread no longer calls it.
    void Pop();
    GMousePainter(const GMousePainter&) = delete;
    GMousePainter& operator=(const GMousePainter&) = delete;

    // The cursor's screen rectangle at the cursor position (client coordinates).
    virtual GRect GetRect(GPoint position);
    // Draws the cursor into the target sprite for the cursor position.
    virtual void Paint(std::uint32_t target, GPoint position);
    virtual void OnVisibilityChanged(bool) {}
    // Called before the thread paints, and before a flip paints.
    virtual void OnBeforeThreadPaint() {}
    virtual void OnBeforePresentPaint() {}
    // Whether the pointer may fade out by itself; a painter that never fades ignores it.
    virtual bool IsFadingEnabled() { return false; }
    virtual void SetFadingEnabled(bool) {}

    // The sprite also gives the cursor's size.
    void SetSprite(std::uint32_t sprite);
    void SetBlitFx(const GBlitFx* fx);
    void SetHotSpot(GPoint hotSpot);
    std::uint32_t GetSprite() const { return mSprite; }
    const GBlitFx& GetBlitFx() const { return mBlitFx; }
    std::recursive_mutex& GetLock() { return mLock; }
    GMousePainter* GetPrevious() const { return mPrevious; }

    // The current painter (never null while the program runs).
    static GMousePainter* GetCurrent();

    // Saved with the game: the previous painter, sprite, size, effect and hot spot; the
    // class's static "painter" is the current one, so the stack survives a save and load.
    static bool PersistMembers(void* object, GPersistState& state, int version);
    static bool PersistStatic(GPersistState& state, int version);
    // Once a load has read every painter: the links read are taken where they keep every stack
    // ending at the default painter, refused (and reported) where they would not.
    static void JudgeLoadedLinks(GPersistState& state);

protected:
    friend class GMouse;
    struct DefaultTag {};
    // Pushes without making the default painter first (the default painter itself).
    explicit GMousePainter(DefaultTag);
    struct DeferPushTag {};
    // Registers without pushing: a painter whose own part the cursor thread calls pushes itself
    // at the end of its constructor, when that part is whole.
    explicit GMousePainter(DeferPushTag);
    void Push();
    void TakeScreenSize();
    // Makes the painter current (a loaded stack); null keeps the current one.
    static void SetCurrent(GMousePainter* painter);

    GMousePainter* mPrevious = nullptr;
    // The previous painter a load read, until the load has read them all.
    GMousePainter* mLoadedPrevious = nullptr;
    bool mLinkLoaded = false;
    bool mPopped = false;
    // Set once the painter has been handed out as current while it was of a derived class: its
    // own destructor must have popped it (checked in debug builds).
    std::atomic<bool> mOverrides{false};
    std::uint32_t mSprite = 0;
    GSize mSize;
    GBlitFx mBlitFx;
    GPoint mHotSpot;
    std::recursive_mutex mLock;
};

class GMouse {
public:
    static GMouse& Get();

    // Scratch sprites for a cursor area of that size; a period above 0 starts the thread.
    void CreateSurfaces(GSize cursorArea, int periodMs);
    void ReleaseSurfaces();
    bool IsActive() const { return mActive; }
    bool IsThreadRunning() const { return mThread.joinable(); }

    void SetShowCount(int count);
    int GetShowCount() const { return mShowCount; }
    void ShowCursor(bool show);
    void SetCursorVisible(bool visible);
    // Empty when hidden; cut to the scratch size (a larger cursor would leave trails).
    GRect GetCursorRect(GPoint position);
    void PaintCursor(std::uint32_t target, GPoint position);

    // Around showing the drawing surface (Ventrix::Present).
    void BeginPresent();
    void EndPresent();

    // The cursor position in client coordinates, as the window's mouse messages report it.
    GPoint GetMousePos() const;
    void SetMousePos(GPoint point);
    void OnMouseMove(GPoint point);

    // One round of the thread's work, waiting for its locks (tests call it).
    void Tick();
    // Held while a cursor image is moved; tests take it to look at a settled screen.
    std::recursive_mutex& GetPaintLock() { return mPaintLock; }
    GRect GetLastRect() const { return mLastRect; }

private:
    friend class GMousePainter;
    GMouse() = default;
    ~GMouse();
    // The singleton without the default painter (which itself needs the singleton).
    static GMouse& Instance();
    void StartThread();
    void StopThread();
    void ThreadMain();
    bool Stopping();
    // The thread's round: without mayWait it gives the round up when a lock is busy.
    void Move(bool mayWait);
    void SetCount(int count);
    // PaintCursor with the target's surface found by the caller, which knows it stays through
    // the paint; null: looked up before and after the paint.
    void PaintCursorOnto(std::uint32_t target, plat::Surface* targetSurface, GPoint position);

    // Read by the cursor thread, written under the mouse lock.
    std::atomic<bool> mActive{false};
    std::uint32_t mUnder = 0;
    std::uint32_t mWork = 0;
    // Their surfaces, found once on the main thread: the sprites are locked scratch sprites
    // that live until ReleaseSurfaces, which stops the thread first.
    plat::Surface* mUnderSurface = nullptr;
    plat::Surface* mWorkSurface = nullptr;
    GSize mArea;
    GRect mLastRect;
    GRect mSavedRect;
    // When the thread paints next: a flip puts it a period after the flip.
    std::atomic<std::int64_t> mNextTick{0};
    std::atomic<int> mShowCount{1};
    int mPeriod = 0;
    bool mStop = false;
    bool mPaused = false;
    std::atomic<int> mX{0};
    std::atomic<int> mY{0};
    std::thread mThread;
    // mStop's lock; the thread sleeps on the timer, which a stop wakes.
    std::mutex mWaitLock;
    plat::DeadlineTimer mTimer;
    std::recursive_mutex mPaintLock;
    std::recursive_mutex mMouseLock;
};
