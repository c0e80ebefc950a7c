/*
 * Keeps the program's window classes and open windows in file-level lists and moves them through
 * creation, showing, moving, painting and destruction. A handle is the address of a listed
 * window's state, and calls given one check it against the list before using it. Changes are
 * recorded in that state and passed to the backend where the native window must follow. WM_CREATE
 * and WM_DESTROY are sent directly, while size, move, activation and paint messages are posted to
 * the queue. The shared lists and flags have no lock, so calls must not overlap across threads.
 */
#include "platform/os/window.h"

#include "platform/os/backend.h"
#include "platform/os/message_queue.h"
#include "platform/os/window_registry.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace plat {
namespace {

std::vector<WindowClass> gClasses;
// In creation order. Each state is allocated separately, so handles stay valid when the vector
// grows or another window is erased.
std::vector<std::unique_ptr<WindowState>> gWindows;
// One flag for the whole program; SetAppActive copies it into each window's `active`.
bool gAppActive = false;
// The window holding the mouse capture.
HWND gCaptureWindow = nullptr;
bool gCursorVisible = true;

// The pointer leads into gClasses, so it must not be kept across RegisterClass, UnregisterClass or
// ResetWindows.
const WindowClass* FindClass(const std::string& name) {
    for (const WindowClass& c : gClasses)
        if (c.name == name)
            return &c;
    return nullptr;
}

// The client rectangle inside an outer rectangle, by the frame and caption metrics.
Rect ClientFromOuter(const WindowState& w) {
    Backend& backend = GetBackend();
    Rect r = w.windowRect;
    // Either style brings a frame. With a frame of 4 and a caption of 20, an outer 0,0,640,480
    // becomes 4,4,636,476 here, and the caption then moves the top to 24.
    if (w.style & (WS_THICKFRAME | WS_CAPTION)) {
        const int fx = backend.GetSystemMetric(SM_CXFRAME);
        const int fy = backend.GetSystemMetric(SM_CYFRAME);
        r.left += fx;
        r.right -= fx;
        r.top += fy;
        r.bottom -= fy;
    }
    // WS_CAPTION is made of more than one style bit, so all of them must be set; a plain border
    // shares one of them and has no caption.
    if ((w.style & WS_CAPTION) == WS_CAPTION)
        r.top += backend.GetSystemMetric(SM_CYCAPTION);
    // An outer rectangle smaller than its frame gives an empty client area, never a negative size:
    // width 6 with a frame of 4 gives left 4 and right 2, and right is raised to 4.
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    return r;
}

LPARAM ClientSizeParam(const WindowState& w) {
    return MAKELPARAM(w.clientRect.Width(), w.clientRect.Height());
}

} // namespace

void SetAppActive(bool active) {
    if (gAppActive == active)
        return;
    gAppActive = active;
    for (auto& w : gWindows)
        w->active = active;
    // The program gets one message per change, through its oldest window, however many windows are
    // open.
    if (!gWindows.empty())
        PostMessage(gWindows.front().get(), WM_ACTIVATEAPP, active ? 1 : 0, 0);
}

void SetWindowMinimized(HWND window, bool minimized) {
    if (!IsWindow(window) || window->minimized == minimized)
        return;
    window->minimized = minimized;
    if (minimized) {
        // Minimizing forgets the maximized state, so a later restore reports SIZE_RESTORED unless
        // `maximized` is set again first, as ShowWindow does for SW_SHOWMAXIMIZED.
        window->maximized = false;
        PostMessage(window, WM_SIZE, SIZE_MINIMIZED, 0);
    } else {
        PostMessage(window, WM_SIZE, window->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
                    ClientSizeParam(*window));
    }
}

void UpdateWindowGeometry(HWND window, const Rect& outer, const Rect& client) {
    if (!IsWindow(window))
        return;
    // Both comparisons need the old client rectangle, so they come before the new one is stored. A
    // shift from 4,24,636,476 to 14,24,646,476 counts as moved but not sized.
    const bool moved =
        window->clientRect.left != client.left || window->clientRect.top != client.top;
    const bool sized = window->clientRect.Width() != client.Width() ||
                       window->clientRect.Height() != client.Height();
    window->windowRect = outer;
    window->clientRect = client;
    if (moved)
        PostMessage(window, WM_MOVE, 0, MAKELPARAM(client.left, client.top));
    // A size change while minimized is stored without a message; SetWindowMinimized reports the
    // stored size when the window is restored.
    if (sized && !window->minimized)
        PostMessage(window, WM_SIZE, window->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
                    ClientSizeParam(*window));
}

bool RegisterClass(const WindowClass& windowClass) {
    // Refusing empty names lets CreateWindowEx treat a null class name as "" and find nothing.
    if (windowClass.name.empty() || !windowClass.proc || FindClass(windowClass.name))
        return false;
    gClasses.push_back(windowClass);
    return true;
}

bool UnregisterClass(const char* name) {
    const auto it = std::find_if(gClasses.begin(), gClasses.end(),
                                 [&](const WindowClass& c) { return c.name == name; });
    if (it == gClasses.end())
        return false;
    // Open windows of the class keep working, since each holds its own copy of the class name and
    // procedure.
    gClasses.erase(it);
    return true;
}

HWND CreateWindowEx(unsigned exStyle, const char* className, const char* title, unsigned style,
                    int x, int y, int width, int height) {
    const WindowClass* wc = FindClass(className ? className : "");
    if (!wc)
        return nullptr;
    auto state = std::make_unique<WindowState>();
    state->className = wc->name;
    state->title = title ? title : "";
    state->proc = wc->proc;
    state->style = style;
    state->exStyle = exStyle;
    state->fullScreen = (exStyle & WS_EX_TOPMOST) != 0;
    // Each coordinate is replaced on its own: with a caption of 20, x left to the system and y 50
    // give 27,50.
    if (x == CW_USEDEFAULT || y == CW_USEDEFAULT) {
        // Where the system puts a new window: just inside the screen's corner.
        const int offset = GetBackend().GetSystemMetric(SM_CYCAPTION) + 7;
        if (x == CW_USEDEFAULT)
            x = offset;
        if (y == CW_USEDEFAULT)
            y = offset;
    }
    state->windowRect = {x, y, x + std::max(width, 0), y + std::max(height, 0)};
    state->clientRect = ClientFromOuter(*state);
    // Both rectangles are already filled in for the backend. On failure the state is dropped
    // before it was listed or any message sent.
    if (!GetBackend().CreateNativeWindow(*state))
        return nullptr;
    HWND window = state.get();
    // Listed before WM_CREATE, so the handler can already use the handle with calls that check
    // IsWindow.
    gWindows.push_back(std::move(state));
    SendMessage(window, WM_CREATE, 0, 0);
    return window;
}

bool DestroyWindow(HWND window) {
    if (!IsWindow(window))
        return false;
    SendMessage(window, WM_DESTROY, 0, 0);
    // Searched only after WM_DESTROY has run, because its handler may create or destroy windows
    // and so invalidate an earlier iterator.
    const auto it = std::find_if(gWindows.begin(), gWindows.end(),
                                 [&](const auto& w) { return w.get() == window; });
    if (it == gWindows.end())
        return false; // destroyed from inside its own WM_DESTROY
    GetBackend().DestroyNativeWindow(*window);
    // Holds the state until the function returns, so the handle still points at a live object
    // while ForgetMessagesFor runs.
    std::unique_ptr<WindowState> gone = std::move(*it);
    gWindows.erase(it);
    ForgetMessagesFor(window);
    // No window is left to be told, so the flag is cleared directly; the next window shown then
    // counts as a fresh activation.
    if (gWindows.empty())
        gAppActive = false;
    return true;
}

// Compares addresses without reading through the handle, so one whose window is gone can be passed
// in.
bool IsWindow(HWND window) {
    if (!window)
        return false;
    for (const auto& w : gWindows)
        if (w.get() == window)
            return true;
    return false;
}

HWND FindWindow(const char* className) {
    for (const auto& w : gWindows)
        if (className && w->className == className)
            return w.get();
    return nullptr;
}

bool ShowWindow(HWND window, int command) {
    if (!IsWindow(window))
        return false;
    const bool wasVisible = window->visible;
    switch (command) {
    case SW_HIDE:
        window->visible = false;
        GetBackend().ShowNativeWindow(*window, command);
        if (gAppActive)
            SetAppActive(false);
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        window->visible = true;
        GetBackend().ShowNativeWindow(*window, command);
        SetWindowMinimized(window, true);
        if (gAppActive)
            SetAppActive(false);
        break;
    case SW_SHOWMAXIMIZED:
        window->visible = true;
        // Set before SetWindowMinimized, which picks SIZE_MAXIMIZED from this flag.
        window->maximized = true;
        GetBackend().ShowNativeWindow(*window, command);
        if (window->minimized)
            SetWindowMinimized(window, false);
        else
            PostMessage(window, WM_SIZE, SIZE_MAXIMIZED, ClientSizeParam(*window));
        SetAppActive(true);
        break;
    default: // shown in its normal place: SW_SHOWNORMAL, SW_SHOW, SW_RESTORE, SW_SHOWDEFAULT
        window->visible = true;
        GetBackend().ShowNativeWindow(*window, command);
        // One WM_SIZE at most: a restore posts its own, a window coming out of hiding gets one
        // here, and one already on show gets none.
        if (window->minimized)
            SetWindowMinimized(window, false);
        else if (!wasVisible)
            PostMessage(window, WM_SIZE, SIZE_RESTORED, ClientSizeParam(*window));
        SetAppActive(true);
        break;
    }
    if (!wasVisible && window->visible)
        InvalidateRect(window, nullptr);
    return wasVisible;
}

bool BringWindowToTop(HWND window) {
    if (!IsWindow(window))
        return false;
    GetBackend().RaiseNativeWindow(*window);
    return true;
}

// Activates the program as a whole; the window itself is not recorded, and GetForegroundWindow
// reports the first visible one.
bool SetForegroundWindow(HWND window) {
    if (!IsWindow(window))
        return false;
    SetAppActive(true);
    return true;
}

bool IsIconic(HWND window) {
    return IsWindow(window) && window->minimized;
}

int GetShowState(HWND window) {
    if (!IsWindow(window))
        return SW_HIDE;
    if (window->minimized)
        return SW_SHOWMINIMIZED;
    if (window->maximized)
        return SW_SHOWMAXIMIZED;
    return window->visible ? SW_SHOWNORMAL : SW_HIDE;
}

bool IsAppActive() {
    return gAppActive;
}

HWND SetCapture(HWND window) {
    HWND before = gCaptureWindow;
    if (!IsWindow(window))
        return before;
    gCaptureWindow = window;
    GetBackend().CaptureMouse(window, true);
    return before;
}

bool ReleaseCapture() {
    if (gCaptureWindow == nullptr)
        return false;
    HWND before = gCaptureWindow;
    gCaptureWindow = nullptr;
    // The holder may have been destroyed since SetCapture, so the backend gets null instead of a
    // dead handle.
    GetBackend().CaptureMouse(IsWindow(before) ? before : nullptr, false);
    return true;
}

HWND GetCapture() {
    return IsWindow(gCaptureWindow) ? gCaptureWindow : nullptr;
}

HWND GetForegroundWindow() {
    if (!gAppActive)
        return nullptr;
    for (const auto& w : gWindows)
        if (w->visible)
            return w.get();
    return nullptr;
}

bool GetWindowRect(HWND window, Rect* rect) {
    if (!IsWindow(window) || !rect)
        return false;
    *rect = window->windowRect;
    return true;
}

bool GetClientRect(HWND window, Rect* rect) {
    if (!IsWindow(window) || !rect)
        return false;
    *rect = {0, 0, window->clientRect.Width(), window->clientRect.Height()};
    return true;
}

bool ClientToScreen(HWND window, Point* point) {
    if (!IsWindow(window) || !point)
        return false;
    // clientRect is in screen coordinates: with its corner at 104,124, the client point 10,20
    // becomes 114,144.
    point->x += window->clientRect.left;
    point->y += window->clientRect.top;
    return true;
}

bool MoveWindow(HWND window, int x, int y, int width, int height, bool repaint) {
    if (!IsWindow(window))
        return false;
    // Works on a copy, so the live window keeps its old geometry until UpdateWindowGeometry has
    // compared the two and posted what changed. The native move comes after that, when the window
    // holds the new rectangles.
    WindowState probe = *window;
    probe.windowRect = {x, y, x + std::max(width, 0), y + std::max(height, 0)};
    const Rect client = ClientFromOuter(probe);
    UpdateWindowGeometry(window, probe.windowRect, client);
    GetBackend().MoveNativeWindow(*window);
    if (repaint)
        InvalidateRect(window, nullptr);
    return true;
}

bool SetWindowStyle(HWND window, unsigned style) {
    if (!IsWindow(window))
        return false;
    window->style = style;
    // The outer rectangle stays and the client area absorbs the change, so dropping the frame and
    // caption can post both WM_MOVE and WM_SIZE.
    UpdateWindowGeometry(window, window->windowRect, ClientFromOuter(*window));
    return true;
}

bool SetWindowTopMost(HWND window) {
    // Full-screen windows are made top-most when created and stay so; raising them again on
    // every call would steal the focus from other programs.
    return IsWindow(window);
}

bool SetWindowText(HWND window, const char* text) {
    if (!IsWindow(window))
        return false;
    window->title = text ? text : "";
    GetBackend().SetNativeTitle(*window);
    return true;
}

std::string GetWindowText(HWND window) {
    return IsWindow(window) ? window->title : std::string();
}

int GetSystemMetrics(int index) {
    return GetBackend().GetSystemMetric(index);
}

bool SetCursorPos(int x, int y) {
    // The pointer can only be placed inside one of our windows: the first that holds it.
    for (const auto& w : gWindows) {
        const Rect& c = w->clientRect;
        // Right and bottom edges are outside, so a point on the border shared by two adjoining
        // client areas belongs to one only.
        if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) {
            GetBackend().WarpMouse(*w, Point{x - c.left, y - c.top});
            return true;
        }
    }
    if (!gWindows.empty()) {
        WindowState& w = *gWindows.front();
        // Outside all client areas the oldest window is used, and the coordinates passed on may be
        // negative or beyond its size.
        GetBackend().WarpMouse(w, Point{x - w.clientRect.left, y - w.clientRect.top});
        return true;
    }
    return false;
}

bool IsCursorVisible() {
    return gCursorVisible;
}

void SetCursorVisible(bool visible) {
    if (gCursorVisible == visible)
        return;
    gCursorVisible = visible;
    GetBackend().SetCursorVisible(visible);
}

bool InvalidateRect(HWND window, const Rect* rect) {
    if (!IsWindow(window))
        return false;
    const Rect area =
        rect ? *rect : Rect{0, 0, window->clientRect.Width(), window->clientRect.Height()};
    // An empty area must not reach the union below: joining 0,0,0,0 to 50,50,60,60 would stretch
    // it to 0,0,60,60.
    if (area.IsEmpty())
        return true;
    if (window->invalid.IsEmpty()) {
        window->invalid = area;
    } else {
        Rect& u = window->invalid;
        // One bounding rectangle is kept, so 0,0,10,10 and 50,50,60,60 become 0,0,60,60, including
        // the untouched space between.
        u = {std::min(u.left, area.left), std::min(u.top, area.top), std::max(u.right, area.right),
             std::max(u.bottom, area.bottom)};
    }
    // At most one WM_PAINT is outstanding; later calls only widen the area until BeginPaint clears
    // the flag.
    if (!window->paintPending) {
        window->paintPending = true;
        PostMessage(window, WM_PAINT, 0, 0);
    }
    return true;
}

// A WM_PAINT handler has to call this, or no further WM_PAINT is posted for the window. Area and
// flag are cleared before drawing starts, so an InvalidateRect made while drawing posts a new one.
Rect BeginPaint(HWND window) {
    if (!IsWindow(window))
        return {};
    const Rect area = window->invalid;
    window->invalid = {};
    window->paintPending = false;
    return area;
}

void EndPaint(HWND) {}

int WindowCount() {
    return static_cast<int>(gWindows.size());
}

// Indexes follow creation order and shift down when an earlier window is destroyed.
HWND WindowAt(int index) {
    if (index < 0 || index >= static_cast<int>(gWindows.size()))
        return nullptr;
    return gWindows[static_cast<std::size_t>(index)].get();
}

void ResetWindows() {
    // Newest first, reading the list afresh each time because a WM_DESTROY handler may close other
    // windows too.
    while (!gWindows.empty())
        DestroyWindow(gWindows.back().get());
    gClasses.clear();
    gAppActive = false;
    gCursorVisible = true;
}

} // namespace plat
