// The game engine's display update: the interface manager draws the dirty part of the screen.
#include "app/ui/cursor.h"
#include "app/ui/game_ui_hooks.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer.h"
#include "app/world/game/app.h"
#include "app/world/game/game_engine.h"
#include "app/world/game/game_state.h"
#include "app/world/stage/scene.h"
#include "engine/core/sound_services.h"
#include "engine/display/display_state.h"
#include "engine/storage/config_file.h"
#include <algorithm>

namespace {
// Animations no frame has used for this many frames are unloaded.
constexpr int kAnimationAge = 2000;
} // namespace

void GameEngine::UpdateDisplay(int time, bool sendUpdate, bool flip) {
    if (!mApp)
        return;
    InterfaceMgr& ui = *mApp->mInterfaceMgr;
    if (ui.mCursor != nullptr)
        ui.mCursor->ResetAutoWait();
    if (sendUpdate)
        ui.DispatchMessage(CreateTimeMessage(kMsgUpdate, time));
    if (mApp->mGameState->IsSkipping())
        return;
    if (sendUpdate)
        ui.RoutePollKeys();
    if (mSkipFrames > 0) {
        mSkipState = mSkipFrames;
        --mSkipFrames;
    } else {
        mSkipFrames = 0;
        if (mPendingFullRedraws > 0) {
            --mPendingFullRedraws;
            RedrawAll();
        }
        // The first frame drawn after skipped ones shows models lit where they now stand.
        if (mSkipState == 1)
            UpdateModelLighting();
        const std::uint32_t screen = GetDisplayState().mScreenSprite;
        if (screen != 0) {
            const GRegion dirty = GetGameUIHooks()->TakeDirtyRegion();
            if (!dirty.IsEmpty())
                ui.Draw(screen, &dirty);
        }
        // The line is drawn over the frame (or shown as the window's title), so its area is
        // drawn afresh on every frame.
        if (m_ShowFrameRate)
            if (const GRect line = DrawFrameRate(); line.IsValid())
                InvalidateRect(line);
        if (screen != 0 && flip)
            Present();
        if (mSkipState == 1) {
            mSkipState = 0;
            // Every freeze made for skipped frames is undone, however many requests came.
            if (m_SoundMgr)
                m_SoundMgr->startPaused = false;
            for (; mSkipFreezes > 0; --mSkipFreezes) {
                ThawTime();
                if (m_SoundMgr)
                    m_SoundMgr->ResumeAllSounds();
            }
        }
    }
    if (!mApp->mGameState->IsPlayingMovie())
        PurgeOldAnimations(kAnimationAge);
}

void GameEngine::SkipFrames(int count) {
    if (count <= 0)
        return;
    FreezeTime();
    if (m_SoundMgr)
        m_SoundMgr->PauseAllSounds();
    ++mSkipFreezes;
    mSkipFrames = std::max(mSkipFrames, count);
    mSkipState = mSkipFrames;
}

void GameEngine::PauseSoundsForLoad() {
    if (!m_SoundMgr)
        return;
    m_SoundMgr->startPaused = true;
    m_SoundMgr->PauseAllSounds();
}

void GameEngine::RequestFullRedraws(int count) {
    mPendingFullRedraws = std::max(mPendingFullRedraws, count);
}

void GameEngine::RedrawAll() {
    InvalidateRect(GetScreenRect());
    // A scene that keeps its background is drawn whole again too.
    if (Scene::mpCurrentScene != nullptr)
        Scene::mpCurrentScene->Invalidate();
}

int GameEngine::GetTime() {
    const int time = GetGameTime();
    return mApp ? mApp->mInterfaceMgr->GetTopLayerTime(time) : time;
}

void GameEngine::InvalidateRect(const GRect& rect) {
    UIHooks().InvalidateRect(rect);
}

void GameEngine::FrameRect(std::uint32_t sprite, std::uint32_t color, const GRect& rect) {
    if (!rect.IsValid())
        return;
    const GRect edges[] = {GRect(rect.left, rect.top, rect.right, rect.top + 1),
                           GRect(rect.left, rect.bottom - 1, rect.right, rect.bottom),
                           GRect(rect.left, rect.top, rect.left + 1, rect.bottom),
                           GRect(rect.right - 1, rect.top, rect.right, rect.bottom)};
    for (const GRect& edge : edges)
        FillOnto(sprite, color, &edge, 1.0f);
}

void GameEngine::FillRectGdi(std::uint32_t sprite, std::uint32_t outline, std::uint32_t fill,
                             const GRect& rect) {
    if (!rect.IsValid())
        return;
    FillOnto(sprite, fill, &rect, 1.0f);
    FrameRect(sprite, outline, rect);
}

std::string GameEngine::GetString(const char* section, const char* key) const {
    if (!mStrings || key == nullptr || !mStrings->SetSection(section != nullptr ? section : ""))
        return {};
    return mStrings->GetString(key, "");
}
