#pragma once
// The message queue: window messages with the window system's ids and packing, posted from any
// thread, retrieved and dispatched on the main thread.
#include "platform/os/types.h"

#include <cstdint>
#include <vector>

namespace plat {

enum : UINT {
    WM_NULL = 0x0000,
    WM_CREATE = 0x0001,
    WM_DESTROY = 0x0002,
    WM_MOVE = 0x0003,
    WM_SIZE = 0x0005,
    WM_ACTIVATE = 0x0006,
    WM_SETFOCUS = 0x0007,
    WM_KILLFOCUS = 0x0008,
    WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_ACTIVATEAPP = 0x001C,
    WM_SETCURSOR = 0x0020,
    WM_MOUSEACTIVATE = 0x0021,
    WM_GETMINMAXINFO = 0x0024,
    WM_DISPLAYCHANGE = 0x007E,
    WM_SETICON = 0x0080,
    WM_NCHITTEST = 0x0084,
    WM_KEYFIRST = 0x0100,
    WM_KEYDOWN = 0x0100,
    WM_KEYUP = 0x0101,
    WM_CHAR = 0x0102,
    WM_SYSKEYDOWN = 0x0104,
    WM_SYSKEYUP = 0x0105,
    WM_SYSCHAR = 0x0106,
    WM_KEYLAST = 0x0108,
    WM_COMMAND = 0x0111,
    WM_SYSCOMMAND = 0x0112,
    WM_TIMER = 0x0113,
    WM_MOUSEFIRST = 0x0200,
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_LBUTTONDBLCLK = 0x0203,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_RBUTTONDBLCLK = 0x0206,
    WM_MBUTTONDOWN = 0x0207,
    WM_MBUTTONUP = 0x0208,
    WM_MBUTTONDBLCLK = 0x0209,
    WM_MOUSELAST = 0x0209,
    WM_MOVING = 0x0216,
    WM_DEVICECHANGE = 0x0219,
    WM_USER = 0x0400,
};

enum : WPARAM { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2 };
enum : WPARAM { WA_INACTIVE = 0, WA_ACTIVE = 1 };
enum : LRESULT {
    HTCLIENT = 1,
    HTCAPTION = 2,
    HTLEFT = 10,
    HTBOTTOMRIGHT = 17,
    MA_ACTIVATEANDEAT = 2,
};
enum : WPARAM {
    SC_SIZE = 0xF000,
    SC_MINIMIZE = 0xF020,
    SC_CLOSE = 0xF060,
    SC_RESTORE = 0xF120,
    SC_SCREENSAVE = 0xF140,
    SC_MONITORPOWER = 0xF170,
};
enum : WPARAM { ICON_SMALL = 0, ICON_BIG = 1 };
enum : UINT { PM_NOREMOVE = 0, PM_REMOVE = 1 };

// Modifier flags in the wParam of mouse messages.
enum : WPARAM {
    MK_LBUTTON = 0x1,
    MK_RBUTTON = 0x2,
    MK_SHIFT = 0x4,
    MK_CONTROL = 0x8,
    MK_MBUTTON = 0x10
};

struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::uint32_t time = 0;
    Point pt;
};

struct MINMAXINFO {
    Point ptReserved;
    Point ptMaxSize;
    Point ptMaxPosition;
    Point ptMinTrackSize;
    Point ptMaxTrackSize;
};

constexpr std::uint16_t LOWORD(std::uintptr_t v) {
    return static_cast<std::uint16_t>(v & 0xFFFF);
}
constexpr std::uint16_t HIWORD(std::uintptr_t v) {
    return static_cast<std::uint16_t>((v >> 16) & 0xFFFF);
}
constexpr LPARAM MAKELPARAM(int low, int high) {
    return static_cast<LPARAM>(static_cast<std::int32_t>(
        (static_cast<std::uint32_t>(low) & 0xFFFF) | (static_cast<std::uint32_t>(high) << 16)));
}
constexpr WPARAM MAKEWPARAM(int low, int high) {
    return static_cast<WPARAM>(static_cast<std::uint32_t>(MAKELPARAM(low, high)));
}
// Signed 16-bit coordinates of a mouse message.
constexpr int GET_X_LPARAM(LPARAM l) {
    return static_cast<std::int16_t>(LOWORD(l));
}
constexpr int GET_Y_LPARAM(LPARAM l) {
    return static_cast<std::int16_t>(HIWORD(l));
}

// Removes (PM_REMOVE) or looks at the first message whose id lies in [first, last] (both 0:
// any). WM_QUIT comes only once no other message waits.
bool PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT remove);
// Blocks until a message can be retrieved.
void WaitMessage();
// Any thread.
bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// Makes WM_CHAR from key-downs of keys with a character.
bool TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Drops all messages, the quit request and the key state: for tests and restarts.
void ResetMessageQueue();
std::size_t PendingMessageCount();
// A modal wait's turn while the picture stands still: true when a replayed journal's clock
// moved a frame's step for it, so the caller need not wait on the wall clock (the backend's
// PassStillFrame).
bool PassStillFrame();

// Accelerators.
enum : std::uint8_t { FVIRTKEY = 0x01, FSHIFT = 0x04, FCONTROL = 0x08, FALT = 0x10 };
struct ACCEL {
    std::uint8_t fVirt = 0;
    std::uint16_t key = 0;
    std::uint16_t cmd = 0;
};
struct AcceleratorTable {
    std::vector<ACCEL> entries;
};
// A key-down matching an entry (modifiers exactly) sends WM_COMMAND (cmd, 1) to the window.
bool TranslateAccelerator(HWND window, const AcceleratorTable* table, const MSG* msg);

// Key state as of the last retrieved message (GetKeyState) and as of now (GetAsyncKeyState):
// bit 15 set while down.
short GetKeyState(int virtualKey);
short GetAsyncKeyState(int virtualKey);
// Whether any key or mouse button is down as of now (GetAsyncKeyState of some key has bit 15).
bool AnyAsyncKeyDown();

// ---- for the backends ----
// Records a key going down or up (both states), before its message is posted.
void SetKeyDown(int virtualKey, bool down);
// Records the button a mouse-button message stands for; the key state, as the system's, is
// the physical button's (VK_LBUTTON the left one even while the buttons are swapped).
void NoteMouseButton(UINT message);
// A request from another program to bring the window of this class to the front; carried
// out on the main thread when messages are next retrieved.
void PostRaiseRequest(const char* className);

} // namespace plat
