// The game engine's input: buttons, modifiers and drags are tracked here and every event is
// handed to the interface manager.
#include "app/ui/interface_mgr.h"
#include "app/world/app.h"
#include "app/world/game_engine.h"
#include "platform/os/message_queue.h"
#include "platform/os/virtual_keys.h"
#include "platform/os/window.h"

#include <cstdlib>

namespace {
// A press becomes a drag once the mouse has moved this far on either axis.
constexpr int kDragThreshold = 4;
// Stands for "no position". It has to be a point the mouse does not report, or a press there could
// not become a drag.
constexpr GPoint kUnset{65535, 65535};

// Gives 0 for a key that is no modifier, which makes NoteKey leave the flags alone.
int ModifierBit(int key) {
    switch (key) {
    case plat::VK_SHIFT:
        return kButtonShift;
    case plat::VK_CONTROL:
        return kButtonCtrl;
    case plat::VK_MENU:
        return kButtonAlt;
    default:
        return 0;
    }
}
} // namespace

GameEngine* GetGameEngine() {
    // The cast also gives null when the running engine is of another kind, so callers have to
    // check.
    return dynamic_cast<GameEngine*>(GetEngine());
}

int GetGameInputFlags(bool poll) {
    GameEngine* game = GetGameEngine();
    return game != nullptr ? game->GetInputFlags(poll) : 0;
}

void GameEngine::NoteKey(int key, bool down) {
    if (const int bit = ModifierBit(key))
        mInputFlags = down ? (mInputFlags | bit) : (mInputFlags & ~bit);
}

int GameEngine::GetInputFlags(bool poll) const {
    if (!poll)
        return mInputFlags;
    // Polling takes the modifiers from the keyboard's present state, where the high bit means
    // "down now", so a key-up message that did not arrive cannot leave one stuck. The mouse
    // buttons still come from the tracked flags.
    int flags = mInputFlags & (kButtonLeft | kButtonMiddle | kButtonRight);
    const int keys[] = {plat::VK_SHIFT, plat::VK_CONTROL, plat::VK_MENU};
    for (int key : keys)
        if (plat::GetAsyncKeyState(key) & 0x8000)
            flags |= ModifierBit(key);
    return flags;
}

void GameEngine::ResetInputState() {
    // Forgets buttons and drag but keeps the modifiers. A later button release is then routed as a
    // click, since mDragging is false.
    mInputFlags &= ~(kButtonLeft | kButtonMiddle | kButtonRight);
    mLButtonDownPos = kUnset;
    mDragging = false;
}

void GameEngine::SetMousePos(GPoint point) {
    mMousePos = point;
    plat::SetCursorPos(point.x, point.y);
}

void GameEngine::CaptureMouse(bool capture) {
    if (capture)
        plat::SetCapture(m_Window);
    else
        plat::ReleaseCapture();
}

bool GameEngine::IsForeground() const {
    return m_Window != nullptr && plat::GetForegroundWindow() == m_Window;
}

void GameEngine::OnKeyUp(plat::WPARAM key, plat::LPARAM) {
    // Cleared before routing, so the handler of a released modifier no longer sees it in the
    // flags.
    NoteKey(static_cast<int>(key), false);
    if (mApp)
        mApp->mInterfaceMgr->RouteKey(static_cast<int>(key), mInputFlags, &EventHandler::OnKeyUp);
}

void GameEngine::OnChar(plat::WPARAM character, plat::LPARAM) {
    if (mApp)
        mApp->mInterfaceMgr->OnChar(static_cast<int>(character), mInputFlags);
}

void GameEngine::OnLButtonDown(GPoint point) {
    mInputFlags |= kButtonLeft;
    mLButtonDownPos = point;
    mMousePos = point;
    if (mApp)
        mApp->mInterfaceMgr->OnLButtonDown(point);
}

void GameEngine::OnLButtonUp(GPoint point) {
    mInputFlags &= ~kButtonLeft;
    // The drag state is saved and then cleared before anything is routed, so it is right even
    // without an App and while the handlers run. They get the plain button-up first, then either a
    // drag end or a click, not both.
    const bool dragged = mDragging;
    mDragging = false;
    mLButtonDownPos = kUnset;
    if (!mApp)
        return;
    InterfaceMgr& ui = *mApp->mInterfaceMgr;
    ui.RouteMouse(point, &EventHandler::OnLButtonUp);
    if (dragged)
        ui.RouteMouseButton(point, mInputFlags, &EventHandler::OnDragEnd);
    else
        ui.RouteMouseButton(point, mInputFlags, &EventHandler::OnClick);
}

void GameEngine::OnMButtonDown(GPoint point) {
    mInputFlags |= kButtonMiddle;
    if (mApp)
        mApp->mInterfaceMgr->OnMButtonDown(point);
}

void GameEngine::OnMButtonUp(GPoint) {
    mInputFlags &= ~kButtonMiddle;
    // Acts on release, and as an escape rather than as a click.
    if (mApp)
        mApp->mInterfaceMgr->SimulateEscape();
}

void GameEngine::OnRButtonDown(GPoint point) {
    mInputFlags |= kButtonRight;
    if (mApp)
        mApp->mInterfaceMgr->OnRButtonDown(point);
}

void GameEngine::OnRButtonUp(GPoint point) {
    mInputFlags &= ~kButtonRight;
    if (!mApp)
        return;
    mApp->mInterfaceMgr->RouteMouse(point, &EventHandler::OnRButtonUp);
    mApp->mInterfaceMgr->RouteMouseButton(point, mInputFlags, &EventHandler::OnRightClick);
}

void GameEngine::OnMouseMove(GPoint point) {
    // The first move has no earlier position to compare with and counts as no movement.
    const GPoint movement =
        mMousePos == kUnset ? GPoint() : GPoint(point.x - mMousePos.x, point.y - mMousePos.y);
    mMousePos = point;
    if (!mApp)
        return;
    InterfaceMgr& ui = *mApp->mInterfaceMgr;
    ui.OnMouseMove(point);
    if (mDragging) {
        ui.RouteMouseMove(point, movement, mInputFlags, &EventHandler::OnDrag);
    } else if ((mInputFlags & kButtonLeft) != 0 && mLButtonDownPos != kUnset &&
               (std::abs(point.x - mLButtonDownPos.x) > kDragThreshold ||
                std::abs(point.y - mLButtonDownPos.y) > kDragThreshold)) {
        mDragging = true;
        const GPoint press = mLButtonDownPos;
        mLButtonDownPos = kUnset;
        ui.RouteDragStart(point, press, mInputFlags, &EventHandler::OnDragStart);
    } else {
        ui.RouteMouseMove(point, movement, mInputFlags, &EventHandler::OnMouseMove);
    }
}
