// The game's frame while it has no screens of its own: the demo's room when it is there,
// else the start screen's colour; the title on top.
#include "app/world/demo_room.h"
#include "app/world/game_engine.h"
#include "engine/core/main_window.h"
#include "engine/core/parent_control.h"
#include "engine/display/display_state.h"
#include "platform/os/clock.h"
#include "platform/os/message_queue.h"
#include "platform/os/window.h"

namespace {
constexpr std::uint32_t kStartScreenColor = 0x1E3A5F; // 0xRRGGBB
constexpr std::uint32_t kTitleColor = 0x00F0F0F0;     // 0x00BBGGRR
constexpr std::uint32_t kTransparent = 0xFF00FF;
} // namespace

void GameEngine::OnFrame(int gameTime) {
    if (mScriptLayer)
        mScriptLayer->OnUpdate(gameTime);
    if (mRoom)
        mRoom->Advance(gameTime);
    const std::uint32_t screen = GetDisplayState().mScreenSprite;
    if (!screen)
        return;
    if (mRoom) {
        mRoom->Draw();
    } else {
        FillScreenRects(kStartScreenColor, nullptr, 0);
    }
    DrawSpriteText(screen, "tq5 demo", GPoint(12, 12), kTitleColor, kTransparent);
    Present();
    // With a frame limit the frames after the first are timed, for the benchmark script.
    ++mFramesShown;
    if (mFramesShown == 1)
        mFirstFrameTime = plat::TimeGetTime();
    if (mFramesShown == GetFrameLimit()) {
        if (mFramesShown > 1)
            LogError("Frames: %d in %u ms at %dx%d", mFramesShown - 1,
                     plat::TimeGetTime() - mFirstFrameTime, gScreenWidth, gScreenHeight);
        plat::PostMessage(m_Window, plat::WM_CLOSE, 0, 0);
    }
}
