// The game's frame: the interface draws the changed parts of the layer stack (the game view
// showing the demo's room) and presents them.
#include "app/world/game/game_engine.h"
#include "engine/core/main_window.h"
#include "platform/os/clock.h"
#include "platform/os/message_queue.h"
#include "platform/os/window.h"

void GameEngine::OnFrame(int gameTime) {
    UpdateDisplay(gameTime, true, true);
    // With a frame limit the frames after the first are timed, for the benchmark script.
    ++mFramesShown;
    if (mFramesShown == 1)
        mFirstFrameTime = plat::TimeGetTime();
    if (mFramesShown == GetFrameLimit()) {
        if (mFramesShown > 1)
            LogError("Frames: %d in %u ms at %dx%d", mFramesShown - 1,
                     plat::TimeGetTime() - mFirstFrameTime, gScreenWidth, gScreenHeight);
        mFrameLimitReached = true;
        plat::PostMessage(m_Window, plat::WM_CLOSE, 0, 0);
    }
}
