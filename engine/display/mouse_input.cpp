// The window hook that passes mouse positions to the cursor.
#include "engine/display/mouse_input.h"

#include "engine/core/ventrix.h"
#include "engine/display/mouse_painter.h"
#include "platform/os/message_queue.h"

#include <climits>

namespace {

// Looks at every mouse message first (grabs swallow input, but the cursor still follows the
// mouse) and handles none of them.
bool WatchMouse(plat::HWND, plat::UINT message, plat::WPARAM, plat::LPARAM lParam, void*,
                plat::LRESULT*) {
    if (message < plat::WM_MOUSEFIRST || message > plat::WM_MOUSELAST)
        return false;
    if (Ventrix* engine = GetEngine())
        GMouse::Get().OnMouseMove(GPoint(plat::GET_X_LPARAM(lParam) + engine->m_MouseOffset.x,
                                         plat::GET_Y_LPARAM(lParam) + engine->m_MouseOffset.y));
    return false;
}

} // namespace

void InstallMouseInput(Ventrix& engine) {
    engine.AddWindowHook(&WatchMouse, nullptr, true, INT_MIN);
}

void RemoveMouseInput(Ventrix& engine) {
    engine.RemoveWindowHook(&WatchMouse, nullptr);
}
