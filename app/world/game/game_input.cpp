// The game engine's input: buttons, modifiers and drags are tracked here and every event is
// handed to the interface manager.
#include "app/ui/interface_mgr.h"
#include "app/world/game/app.h"
#include "app/world/game/game_engine.h"
#include "engine/core/main_window.h"
#include "platform/os/message_queue.h"
#include "platform/os/virtual_keys.h"
#include "platform/os/window.h"

#include <cstdlib>

namespace {
// Marks a position as not known. It is compared by value, and differs from GPoint(), which is an
// ordinary point.
constexpr GPoint kUnset{65535, 65535};

// Gives 0 for a key that is no modifier, which NoteKey takes as nothing to do.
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

// The cast gives null both without an engine and with an engine of another type, so callers have
// one test to make.
GameEngine* GetGameEngine() {
    return dynamic_cast<GameEngine*>(GetEngine());
}

int GetGameInputFlags(bool poll) {
    GameEngine* game = GetGameEngine();
    return game != nullptr ? game->GetInputFlags(poll) : 0;
}

// Setting or clearing the bit twice changes nothing, so repeated key-down messages do no harm.
void GameEngine::NoteKey(int key, bool down) {
    if (const int bit = ModifierBit(key))
        mInput.flags = down ? (mInput.flags | bit) : (mInput.flags & ~bit);
}

// Without poll the answer is what the handled messages have added up to; with it the keys are read
// as they are now. Polling leaves mInput alone, so the two can differ while messages wait in the
// queue.
int GameEngine::GetInputFlags(bool poll) const {
    if (!poll)
        return mInput.flags;
    // The high bit means the key is down now; the other bits are masked out.
    auto down = [](int key) { return (plat::GetAsyncKeyState(key) & 0x8000) != 0; };
    // The key state is the physical buttons'; the flags are the logical ones.
    const bool swapped = plat::GetSystemMetrics(plat::SM_SWAPBUTTON) != 0;
    int flags = 0;
    if (down(plat::VK_LBUTTON))
        flags |= swapped ? kButtonRight : kButtonLeft;
    if (down(plat::VK_MBUTTON))
        flags |= kButtonMiddle;
    if (down(plat::VK_RBUTTON))
        flags |= swapped ? kButtonLeft : kButtonRight;
    for (int key : {plat::VK_SHIFT, plat::VK_CONTROL, plat::VK_MENU})
        if (down(key))
            flags |= ModifierBit(key);
    return flags;
}

int SystemDragDistance(bool vertical) {
    return plat::GetSystemMetrics(vertical ? plat::SM_CYDRAG : plat::SM_CXDRAG);
}

// The unset last position makes the next move start with a delta of zero instead of a jump from an
// old point.
void GameEngine::ResetInputState() {
    mInput.flags = 0;
    mInput.lastMousePos = kUnset;
    mInput.dragging = false;
    mInput.mousePos = mInput.lButtonDownPos = mInput.rButtonDownPos = mInput.mButtonDownPos =
        GPoint();
    mInput.smoothNewer = mInput.smoothOlder = GPoint();
}

GameInputState GameEngine::GetInputState() const {
    return mInput;
}

// The snapshot is taken over whole, held buttons, drag and smoothing history included.
void GameEngine::RestoreInputState(const GameInputState& state) {
    mInput = state;
}

// Runs the present position through the normal move path, so the interface catches up without a
// real mouse move.
void GameEngine::ReportPointerPosition() {
    GPoint pointer;
    if (GetPointerPos(pointer))
        OnMouseMove(pointer);
}

// The state is set before the system pointer moves, so a move message for the same point has a
// delta of zero. The press points follow the jump as well: a button held at (10, 10) while the
// pointer is put at (300, 200) would otherwise look like a drag. During a drag they stay unset.
void GameEngine::SetMousePos(GPoint point) {
    mInput.mousePos = mInput.lastMousePos = point;
    NotePointerPos(point);
    if (!mInput.dragging)
        mInput.lButtonDownPos = mInput.rButtonDownPos = mInput.mButtonDownPos = point;
    plat::SetCursorPos(point.x, point.y);
}

// Key presses, characters, moves and button presses are dropped, but releases stay in the queue,
// so the flags of held keys and buttons still get cleared.
void GameEngine::FlushInputMessages() {
    using namespace plat;
    constexpr UINT WM_DEADCHAR = 0x0103, WM_SYSDEADCHAR = 0x0107;
    static const UINT kDropped[] = {
        WM_KEYDOWN,       WM_CHAR,        WM_DEADCHAR,     WM_SYSKEYDOWN,    WM_SYSCHAR,
        WM_SYSDEADCHAR,   WM_MOUSEMOVE,   WM_LBUTTONDOWN,  WM_LBUTTONDBLCLK, WM_RBUTTONDOWN,
        WM_RBUTTONDBLCLK, WM_MBUTTONDOWN, WM_MBUTTONDBLCLK};
    MSG msg;
    // The same value as lower and upper limit takes out this one kind of message and leaves the
    // others queued.
    for (UINT message : kDropped)
        while (PeekMessage(&msg, m_Window, message, message, PM_REMOVE)) {
        }
}

void GameEngine::CaptureMouse(bool capture) {
    if (capture)
        plat::SetCapture(m_Window);
    else
        plat::ReleaseCapture();
}

bool GameEngine::IsForeground() const {
    // GetForegroundWindow can return null, which would equal a window not yet created; hence the
    // first test.
    return m_Window != nullptr && plat::GetForegroundWindow() == m_Window;
}

void GameEngine::OnKeyUp(plat::WPARAM key, plat::LPARAM) {
    // The flag is cleared before routing, so the handler sees the modifiers without the key just
    // released.
    NoteKey(static_cast<int>(key), false);
    if (mApp)
        mApp->mInterfaceMgr->RouteKey(static_cast<int>(key), mInput.flags, &EventHandler::OnKeyUp);
}

bool GameEngine::OnSysKeyDown(plat::WPARAM key, plat::LPARAM) {
    // A key that arrives as a system key counts as pressed with Alt, even if the press of Alt
    // itself was not seen here.
    mInput.flags |= kButtonAlt;
    NoteKey(static_cast<int>(key), true);
    if (mApp)
        mApp->mInterfaceMgr->OnKeyDown(static_cast<int>(key), mInput.flags);
    // True for Alt alone; other system keys return false although the interface has had them too.
    return key == plat::VK_MENU;
}

bool GameEngine::OnSysKeyUp(plat::WPARAM key, plat::LPARAM) {
    NoteKey(static_cast<int>(key), false);
    mInput.flags &= ~kButtonAlt;
    if (mApp)
        mApp->mInterfaceMgr->RouteKey(static_cast<int>(key), mInput.flags, &EventHandler::OnKeyUp);
    return key == plat::VK_MENU;
}

void GameEngine::OnChar(plat::WPARAM character, plat::LPARAM) {
    if (mApp)
        mApp->mInterfaceMgr->OnChar(static_cast<int>(character), mInput.flags);
}

// The interface hears of the press before the flag and the press point are stored, so a handler
// that reads the state still finds the one before the press.
void GameEngine::OnLButtonDown(GPoint point) {
    if (mApp)
        mApp->mInterfaceMgr->OnLButtonDown(point);
    mInput.flags |= kButtonLeft;
    mInput.lastMousePos = kUnset;
    mInput.lButtonDownPos = point;
}

void GameEngine::OnLButtonUp(GPoint point) {
    if (mApp)
        mApp->mInterfaceMgr->RouteMouse(point, &EventHandler::OnLButtonUp);
    // Read after the release was routed: if a handler has reset the input meanwhile, the left bit
    // is gone and no click follows.
    const int old = mInput.flags;
    mInput.flags &= ~kButtonLeft;
    mInput.lastMousePos = kUnset;
    if (!mApp)
        return;
    InterfaceMgr& ui = *mApp->mInterfaceMgr;
    if (mInput.dragging) {
        // Cleared before the drag's end is routed, so a handler that reads the state finds no drag
        // under way.
        mInput.dragging = false;
        ui.RouteMouseButton(point, old & ~kButtonLeft, &EventHandler::OnDragEnd);
    } else if ((old & kButtonLeft) != 0 && (old & (kButtonMiddle | kButtonRight)) == 0) {
        // Only a left release of a press seen here, with no other button down, is a click: a
        // press dropped with the input (a frozen time, a flush) makes its release none.
        ui.RouteMouseButton(point, old & ~kButtonLeft, &EventHandler::OnClick);
    }
}

// Each axis is tested on its own and the limit still counts as within: with both limits at 4, a
// move of (4, 4) is a click and (5, 0) a drag.
bool GameEngine::WithinDragThreshold(GPoint a, GPoint b) const {
    return std::abs(a.x - b.x) <= mDragX && std::abs(a.y - b.y) <= mDragY;
}

void GameEngine::OnMButtonDown(GPoint point) {
    if (mApp)
        mApp->mInterfaceMgr->OnMButtonDown(point);
    mInput.flags |= kButtonMiddle;
    // A press during a drag leaves the point at kUnset, so its release is too far away to mean
    // Escape, even if the drag has ended by then.
    if (!mInput.dragging)
        mInput.mButtonDownPos = point;
}

void GameEngine::OnMButtonUp(GPoint point) {
    if (mApp)
        mApp->mInterfaceMgr->RouteMouse(point, &EventHandler::OnMButtonUp);
    mInput.flags &= ~kButtonMiddle;
    // A middle click means Escape.
    if (mApp && WithinDragThreshold(point, mInput.mButtonDownPos) &&
        (mInput.flags & (kButtonLeft | kButtonRight)) == 0)
        mApp->mInterfaceMgr->SimulateEscape();
}

void GameEngine::OnRButtonDown(GPoint point) {
    if (mApp)
        mApp->mInterfaceMgr->OnRButtonDown(point);
    mInput.flags |= kButtonRight;
    if (!mInput.dragging)
        mInput.rButtonDownPos = point;
}

void GameEngine::OnRButtonUp(GPoint point) {
    if (mApp)
        mApp->mInterfaceMgr->RouteMouse(point, &EventHandler::OnRButtonUp);
    mInput.flags &= ~kButtonRight;
    // The same rule as for the middle button: close to the press, with no other button held. Its
    // own bit is already cleared, so the handler gets the flags without it.
    if (mApp && WithinDragThreshold(point, mInput.rButtonDownPos) &&
        (mInput.flags & (kButtonLeft | kButtonMiddle)) == 0)
        mApp->mInterfaceMgr->RouteMouseButton(point, mInput.flags, &EventHandler::OnRightClick);
}

// Turns a position into a delta, smooths it if both switches are on, and then routes it as one of
// three things: a step of a running drag, the start of one, or a plain move.
void GameEngine::OnMouseMove(GPoint point) {
    // The first move after a press, a release or a reset starts afresh: its delta is zero and
    // earlier motion does not leak into the smoothing.
    if (mInput.lastMousePos == kUnset) {
        mInput.lastMousePos = point;
        mInput.smoothNewer = mInput.smoothOlder = GPoint();
    }
    mInput.mousePos = point;
    GPoint delta(point.x - mInput.lastMousePos.x, point.y - mInput.lastMousePos.y);
    if (mMouseSmoothingEnabled && mMouseSmoothingAllowed) {
        // An event without motion halves the newer step, so the smoothing runs out instead of
        // pushing the pointer on: 8 becomes 4, then 2.
        if (delta == GPoint())
            mInput.smoothNewer = GPoint(mInput.smoothNewer.x / 2, mInput.smoothNewer.y / 2);
        // The mean of this delta and the last two smoothed steps. The division cuts toward zero,
        // so a delta of 1 after rest gives 0, which the lines below raise to 1.
        GPoint smoothed((delta.x + mInput.smoothOlder.x + mInput.smoothNewer.x) / 3,
                        (delta.y + mInput.smoothOlder.y + mInput.smoothNewer.y) / 3);
        // A small move is never smoothed away.
        if (smoothed.x == 0 && delta.x != 0)
            smoothed.x = delta.x > 0 ? 1 : -1;
        if (smoothed.y == 0 && delta.y != 0)
            smoothed.y = delta.y > 0 ? 1 : -1;
        // What smoothing holds back is not lost, as the next delta is measured from the smoothed
        // point. From x 100 at rest to a real 109 the first event gives 103; two more events at
        // 109 give 106 and 109.
        mInput.mousePos =
            GPoint(mInput.lastMousePos.x + smoothed.x, mInput.lastMousePos.y + smoothed.y);
        mInput.smoothOlder = mInput.smoothNewer;
        mInput.smoothNewer = smoothed;
        delta = smoothed;
    }
    // A pointer shown again while the interface goes (a hider ending) moves nothing.
    if (mApp && mApp->mInterfaceMgr != nullptr) {
        InterfaceMgr& ui = *mApp->mInterfaceMgr;
        ui.OnMouseMove(mInput.mousePos);
        if (mInput.dragging) {
            ui.RouteMouseMove(mInput.mousePos, delta, mInput.flags, &EventHandler::OnDrag);
        } else if ((mInput.flags & kButtonLeft) != 0 && mInput.lButtonDownPos != kUnset &&
                   !WithinDragThreshold(mInput.mousePos, mInput.lButtonDownPos)) {
            // Set before routing, so the drag already counts as running when its start is handled.
            mInput.dragging = true;
            ui.RouteDragStart(mInput.mousePos, mInput.lButtonDownPos, mInput.flags,
                              &EventHandler::OnDragStart);
            // Unset once the start has been routed with the press point: a right or middle button
            // released after the drag is then no click.
            mInput.lButtonDownPos = mInput.rButtonDownPos = mInput.mButtonDownPos = kUnset;
        } else {
            ui.RouteMouseMove(mInput.mousePos, delta, mInput.flags, &EventHandler::OnMouseMove);
        }
    }
    // Keeps the smoothed position, not the reported one, which is what carries the remainder into
    // the next move.
    mInput.lastMousePos = mInput.mousePos;
}
