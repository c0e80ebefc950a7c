#pragma once
// Window-state changes reported by the backends (and used inside the platform layer). Each
// posts the messages the change means, only when something changed.
#include "platform/os/types.h"

namespace plat {

// The application gained or lost the focus: WM_ACTIVATEAPP to the first window.
void SetAppActive(bool active);
// WM_SIZE with SIZE_MINIMIZED, or SIZE_RESTORED / SIZE_MAXIMIZED with the client size.
void SetWindowMinimized(HWND window, bool minimized);
// New outer and client rectangles (screen coordinates): WM_MOVE and WM_SIZE as they apply.
void UpdateWindowGeometry(HWND window, const Rect& outer, const Rect& client);
// Drops queued messages for a window that is gone.
void ForgetMessagesFor(HWND window);
// Destroys every window and forgets the classes: for tests and restarts.
void ResetWindows();

} // namespace plat
