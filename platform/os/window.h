#pragma once
// Windows: classes, creation, placement, geometry, cursor. The calls keep the window
// system's names and semantics; window handles are valid until DestroyWindow.
#include "platform/os/types.h"
#include "platform/os/window_state.h"

#include <string>

namespace plat {

constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

enum : unsigned {
    WS_EX_TOPMOST = 0x00000008,
    WS_MINIMIZEBOX = 0x00020000,
    WS_THICKFRAME = 0x00040000,
    WS_SYSMENU = 0x00080000,
    WS_CAPTION = 0x00C00000,
    CS_VREDRAW = 0x0001,
    CS_HREDRAW = 0x0002,
};

enum : int {
    SW_HIDE = 0,
    SW_SHOWNORMAL = 1,
    SW_SHOWMINIMIZED = 2,
    SW_SHOWMAXIMIZED = 3,
    SW_SHOW = 5,
    SW_MINIMIZE = 6,
    SW_RESTORE = 9,
    SW_SHOWDEFAULT = 10,
};

enum : int {
    SM_CXSCREEN = 0,
    SM_CYSCREEN = 1,
    SM_CYCAPTION = 4,
    SM_CYMENU = 15,
    SM_SWAPBUTTON = 23,
    SM_CXFRAME = 32,
    SM_CYFRAME = 33,
    SM_CXDRAG = 68,
    SM_CYDRAG = 69,
    SM_XVIRTUALSCREEN = 76,
    SM_YVIRTUALSCREEN = 77,
    SM_CXVIRTUALSCREEN = 78,
    SM_CYVIRTUALSCREEN = 79,
};

enum : int { IDC_ARROW = 32512, IDC_WAIT = 32514 };

struct WindowClass {
    std::string name;
    WNDPROC proc = nullptr;
    unsigned style = 0;
    int icon = 0;
    int cursor = IDC_ARROW;
};

// False when the name is taken or the class is incomplete.
bool RegisterClass(const WindowClass& windowClass);
bool UnregisterClass(const char* name);
// Outer rectangle as given (x or y CW_USEDEFAULT: the system picks). Sends WM_CREATE.
HWND CreateWindowEx(unsigned exStyle, const char* className, const char* title, unsigned style,
                    int x, int y, int width, int height);
// Sends WM_DESTROY, then the handle is gone.
bool DestroyWindow(HWND window);
bool IsWindow(HWND window);
// The first window of the class, any title.
HWND FindWindow(const char* className);
bool ShowWindow(HWND window, int command);
bool BringWindowToTop(HWND window);
bool SetForegroundWindow(HWND window);
bool IsIconic(HWND window);
// The window's show state as its placement reports it (SW_SHOWMINIMIZED, ...).
int GetShowState(HWND window);
// Whether any window of this program has the focus.
bool IsAppActive();
bool GetWindowRect(HWND window, Rect* rect);
// Client area in client coordinates (left and top 0).
bool GetClientRect(HWND window, Rect* rect);
bool ClientToScreen(HWND window, Point* point);
bool MoveWindow(HWND window, int x, int y, int width, int height, bool repaint);
bool SetWindowTopMost(HWND window);
// The window's style bits (WS_*); the client area follows the new frame at once.
bool SetWindowStyle(HWND window, unsigned style);
bool SetWindowText(HWND window, const char* text);
std::string GetWindowText(HWND window);
int GetSystemMetrics(int index);
// Screen coordinates.
bool SetCursorPos(int x, int y);
// The mouse reports to the window even outside it until released; GetCapture answers the
// window holding it (null when none).
HWND SetCapture(HWND window);
bool ReleaseCapture();
HWND GetCapture();
// The window with the input focus: our first visible window while the program is active.
HWND GetForegroundWindow();
// The system cursor over client areas: false hides it (SetCursor(NULL)).
void SetCursorVisible(bool visible);
// Whether the system's pointer shows over the program's windows.
bool IsCursorVisible();
// Marks the rectangle (null: the client area) for WM_PAINT.
bool InvalidateRect(HWND window, const Rect* rect);
// The area to paint, then validated.
Rect BeginPaint(HWND window);
void EndPaint(HWND window);

// Every window, for the backends: count and n-th.
int WindowCount();
HWND WindowAt(int index);

} // namespace plat
