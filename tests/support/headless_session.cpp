#include "tests/support/headless_session.h"

#include "engine/core/exit_object.h"
#include "engine/core/main_window.h"
#include "platform/os/message_queue.h"
#include "platform/os/window_registry.h"

HeadlessSession::HeadlessSession(std::uint32_t clockStart) : mClock(clockStart) {
    auto backend = std::make_unique<plat::headless::HeadlessBackend>();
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
