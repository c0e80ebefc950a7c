#include "platform/backend/headless/headless_backend.h"

#include "platform/display/display_host.h"
#include "platform/display/window_message_box.h"
#include "platform/os/clock.h"
#include "platform/os/dialog.h"
#include "platform/os/message_queue.h"
#include "platform/os/replay_beat.h"
#include "platform/os/termination.h"
#include "platform/os/window.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace plat::headless {
namespace {
// What a run goes on for after its journal's last event: the answer to the last input shows.
constexpr std::int32_t kReplayEndGraceMs = 1000;

// The memory screen, telling the backend of each frame it shows.
class FrameTellingHost : public MemoryDisplayHost {
public:
    explicit FrameTellingHost(std::atomic<bool>& shown) : mShown(shown) {}
    void WaitForRefresh() override {
        MemoryDisplayHost::WaitForRefresh();
        mShown.store(true);
    }

private:
    std::atomic<bool>& mShown;
};

} // namespace

HeadlessBackend::HeadlessBackend() {
    if (const char* path = std::getenv("TQ5_REPLAY_INPUT"); path != nullptr && *path != '\0') {
        if (!IsClockReplaced())
            mFrameClock = std::make_unique<ManualClock>(kReplayOrigin);
        // The journal's times count from the backend's start, which is the program's.
        std::string error;
        mEndAfterReplay = mReplay.Load(path, TimeGetTime(), error);
        if (!mEndAfterReplay)
            std::fprintf(stderr, "%s\n", error.c_str());
    }
}

HeadlessBackend* Current() {
    if (!HasBackend())
        return nullptr;
    return dynamic_cast<HeadlessBackend*>(&GetBackend());
}

bool HeadlessBackend::CreateNativeWindow(WindowState& window) {
    window.nativeId = mNextId++;
    return true;
}

void HeadlessBackend::DestroyNativeWindow(WindowState& window) {
    window.nativeId = 0;
}
void HeadlessBackend::ShowNativeWindow(WindowState&, int) {}
void HeadlessBackend::RaiseNativeWindow(WindowState&) {
    ++mRaiseCount;
}
void HeadlessBackend::MoveNativeWindow(WindowState&) {}
void HeadlessBackend::SetNativeTitle(WindowState&) {}

int HeadlessBackend::GetSystemMetric(int index) {
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN:
        return mScreenWidth;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN:
        return mScreenHeight;
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN:
        return 0;
    case SM_CXFRAME:
        return mFrameX;
    case SM_CYFRAME:
        return mFrameY;
    case SM_CYCAPTION:
        return mCaption;
    case SM_CYMENU:
        return mMenu;
    case SM_SWAPBUTTON:
        return mSwapButtons ? 1 : 0;
    case SM_CXDRAG:
        return mDragX;
    case SM_CYDRAG:
        return mDragY;
    default:
        return 0;
    }
}

void HeadlessBackend::SetInputJournal(std::vector<InputEvent> events) {
    mReplay.SetEvents(std::move(events));
    mEndAfterReplay = false;
}

std::unique_ptr<DisplayHost> HeadlessBackend::MakeDisplayHost() {
    return std::make_unique<FrameTellingHost>(mFrameShown);
}

void HeadlessBackend::PollEvents() {
    // The game takes its input at the start of a frame: a frame shown since the last time
    // ends one step of the replay's clock.
    if (mFrameClock && mFrameShown.exchange(false))
        mFrameClock->Advance(ReplayBeat::kStepMs);
    const std::uint32_t now = TimeGetTime();
    mReplay.PostDue(now);
    // Asked again at every poll until the program ends: a wait loop of the start-up may take
    // one and go on.
    if (mEndAfterReplay && mReplay.Pending() == 0 &&
        static_cast<std::int32_t>(now - mReplay.LastTime()) >= kReplayEndGraceMs)
        PostQuitMessage(0);
    // A termination signal ends the program without asking the game (a close would), and, as
    // above, at every poll: a quit that a start-up wait took is posted again.
    if (TerminationRequested())
        PostQuitMessage(0);
}

bool HeadlessBackend::PassStillFrame() {
    // Only a replay on the backend's own clock: a test that moves the clock itself does so.
    if (!mFrameClock)
        return false;
    mFrameShown.store(true);
    return true;
}

void HeadlessBackend::WaitEvents(int timeoutMs) {
    if (mIdle) {
        mIdle(mIdleContext);
        if (PendingMessageCount() > 0)
            return;
    }
    std::unique_lock<std::mutex> lock(mWakeLock);
    // A signal's flag is looked at least every tenth of a second.
    auto woken = [this] { return mWoken || TerminationRequested(); };
    if (timeoutMs < 0) {
        while (!woken())
            mWakeSignal.wait_for(lock, std::chrono::milliseconds(100), woken);
    } else {
        mWakeSignal.wait_for(lock, std::chrono::milliseconds(timeoutMs), woken);
    }
    mWoken = false;
}

void HeadlessBackend::Wake() {
    {
        std::lock_guard<std::mutex> lock(mWakeLock);
        mWoken = true;
    }
    mWakeSignal.notify_all();
}

void HeadlessBackend::WarpMouse(WindowState&, Point client) {
    mLastWarp = client;
    ++mWarpCount;
}

void HeadlessBackend::SetCursorVisible(bool visible) {
    mCursorVisible = visible;
}

int HeadlessBackend::MessageBox(WindowState* owner, const std::string& textUtf8,
                                const std::string& captionUtf8, unsigned type) {
    if (mEchoBoxes) {
        std::fprintf(stderr, "%s: %s\n", captionUtf8.c_str(), textUtf8.c_str());
        std::fflush(stderr);
    }
    const std::uint32_t shownAt = TimeGetTime();
    int answer = DefaultMessageBoxAnswer(type);
    if (!mAnswers.empty()) {
        answer = mAnswers.front();
        mAnswers.pop_front();
    } else if (mFrameClock && owner != nullptr) {
        // A player's replay: the box is drawn in the window as the SDL backend draws it, and
        // the journal's keys and clicks answer it. A test that moves the clock itself gets the
        // default answer at once: nothing would move the clock while the box waited.
        if (const int chosen = ShowWindowMessageBox(Display(), *owner, textUtf8, captionUtf8, type))
            answer = chosen;
    }
    mBoxes.push_back({textUtf8, captionUtf8, type, answer, shownAt, TimeGetTime()});
    return answer;
}

void HeadlessBackend::SetScreenSize(int width, int height) {
    mScreenWidth = width;
    mScreenHeight = height;
}

void HeadlessBackend::SetFrameMetrics(int frameX, int frameY, int caption, int menu) {
    mFrameX = frameX;
    mFrameY = frameY;
    mCaption = caption;
    mMenu = menu;
}

void HeadlessBackend::SetMouseMetrics(bool swapButtons, int dragX, int dragY) {
    mSwapButtons = swapButtons;
    mDragX = dragX;
    mDragY = dragY;
}

void HeadlessBackend::PushMessageBoxAnswer(int answer) {
    mAnswers.push_back(answer);
}

void HeadlessBackend::SetIdleHandler(void (*handler)(void*), void* context) {
    mIdle = handler;
    mIdleContext = context;
}

} // namespace plat::headless
