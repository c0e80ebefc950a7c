/*
 * Installs process-wide state for a test and takes it down again, so two sessions must not
 * overlap. The constructor redirects the logs and installs the backend before Reset clears the
 * rest. The destructor shuts the engine down while the backend is still there, then removes it.
 */
#include "tests/support/headless_session.h"

#include "engine/core/exit_object.h"
#include "engine/core/main_window.h"
#include "platform/os/message_queue.h"
#include "platform/os/window_registry.h"

#include <cstdlib>

HeadlessSession::HeadlessSession(std::uint32_t clockStart) : mClock(clockStart) {
    if (const char* old = std::getenv("TQ5_LOG_DIR")) {
        mHadLogDirectory = true;
        // Copied, because the setenv below may invalidate the pointer getenv returned.
        mOldLogDirectory = old;
    }
    setenv("TQ5_LOG_DIR", mLogs.Path().c_str(), 1);
    auto backend = std::make_unique<plat::headless::HeadlessBackend>();
    // Taken before the move, which leaves `backend` empty.
    mBackend = backend.get();
    plat::SetBackend(std::move(backend));
    Reset();
    mBackend->SetIdleHandler(
        [](void* self) {
            ++static_cast<HeadlessSession*>(self)->idleWaits;
            plat::PostMessage(nullptr, plat::WM_NULL, 0, 0);
        },
        this);
}

HeadlessSession::~HeadlessSession() {
    ShutdownEngine();
    Reset();
    plat::SetBackend(nullptr);
    if (mHadLogDirectory)
        setenv("TQ5_LOG_DIR", mOldLogDirectory.c_str(), 1);
    else
        unsetenv("TQ5_LOG_DIR");
}

void HeadlessSession::Reset() {
    DiscardExitObjects();
    plat::ResetWindows();
    plat::ResetMessageQueue();
    gFullScreen = true;
    gScreenWidth = 640;
    gScreenHeight = 480;
    gScreenHeight2 = 480;
    gWindowX = kWindowCentre;
    gWindowY = kWindowCentre;
}
