/*
 * Creates the main window and the engine, pumps messages and frames, and routes window messages to
 * the engine. CreateMainWindow registers the class, opens the window, builds the engine through
 * the game's factory and only then shows the window. RunMessageLoop repeats PumpStep until
 * WM_QUIT; dispatched messages arrive in MainWindowProc, which offers them to the window hooks and
 * the pre-filter before its own switch. ShutdownEngine can be reached from WM_CLOSE, from the end
 * of the loop or from an exit object, so code that dispatches messages fetches the engine again
 * afterwards.
 */
#include "engine/core/main_window.h"

#include "engine/core/disc_service.h"
#include "engine/core/exit_object.h"
#include "engine/core/frame_counter.h"
#include "engine/core/ventrix.h"
#include "engine/core/win_main.h"
#include "platform/os/message_queue.h"
#include "platform/os/virtual_keys.h"
#include "platform/os/window.h"

#include <memory>
#include <string>

bool gFullScreen = true;
int gScreenWidth = 640;
int gScreenHeight = 480;
int gScreenHeight2 = 480;
int gWindowX = kWindowCentre;
int gWindowY = kWindowCentre;

namespace {

// Sole owner of the engine; empty before creation and again as soon as ShutdownEngine starts.
std::unique_ptr<Ventrix> gEngineOwner;
plat::AcceleratorTable gAccelerators;
bool gAcceleratorsLoaded = false;
// Desktop area measured once in CreateMainWindow; WM_MOVING later keeps a dragged window inside
// it.
GRect gScreenBounds;
GPoint gPointerPos;
bool gPointerSeen = false;

// Destroys the window at exit if it still exists; closing it normally has already destroyed it,
// hence the IsWindow test.
class WindowExit : public GExitObject {
public:
    explicit WindowExit(plat::HWND window) : mWindow(window) {}
    void DoExit() override {
        if (plat::IsWindow(mWindow))
            plat::DestroyWindow(mWindow);
    }

private:
    plat::HWND mWindow;
};

class EngineExit : public GExitObject {
public:
    void DoExit() override { ShutdownEngine(); }
};

// The rectangle spanning all monitors. Its left and top can be negative, for example -1920 when a
// second monitor stands to the left of the primary one. If the system reports no virtual screen,
// the primary screen at (0, 0) is used.
plat::Rect ScreenBounds() {
    plat::Rect bounds{plat::GetSystemMetrics(plat::SM_XVIRTUALSCREEN),
                      plat::GetSystemMetrics(plat::SM_YVIRTUALSCREEN), 0, 0};
    const int width = plat::GetSystemMetrics(plat::SM_CXVIRTUALSCREEN);
    const int height = plat::GetSystemMetrics(plat::SM_CYVIRTUALSCREEN);
    if (width <= 0)
        return {0, 0, plat::GetSystemMetrics(plat::SM_CXSCREEN),
                plat::GetSystemMetrics(plat::SM_CYSCREEN)};
    bounds.right = bounds.left + width;
    bounds.bottom = bounds.top + height;
    return bounds;
}

// One axis of the window's placement: centre, literal, then kept inside the bounds.
int PlaceAxis(int requested, int size, int low, int high) {
    // Must come before the clamping below, which would turn this very negative marker into an
    // ordinary position at low.
    if (requested == kWindowSystemPlace)
        return kWindowSystemPlace;
    // With bounds 0 to 1920 and a size of 648, centring gives 960 - 324 = 636.
    int start = requested == kWindowCentre ? (low + high) / 2 - size / 2 : requested;
    if (start + size > high)
        start = high - size;
    // Tested last so that a window larger than the bounds keeps its left or top edge visible: size
    // 2000 in 0 to 1920 gives -80 above, then 0 here.
    if (start < low)
        start = low;
    return start;
}

} // namespace

bool GetPointerPos(GPoint& point) {
    point = gPointerPos;
    return gPointerSeen;
}

void NotePointerPos(GPoint point) {
    gPointerPos = point;
    gPointerSeen = true;
}

GRect MainWindowRect(int clientWidth, int clientHeight, bool fullScreen, int x, int y,
                     const GRect& bounds, int frameX, int frameY, int caption, int menu) {
    // The frame counts on both sides, the caption and menu once: a 640 x 480 client with frames of
    // 4 and a caption of 19 makes 648 x 507.
    const int width = clientWidth + 2 * frameX;
    const int height = clientHeight + caption + 2 * frameY + menu;
    if (fullScreen)
        return {0, 0, width, height};
    const int left = PlaceAxis(x, width, bounds.left, bounds.right);
    const int top = PlaceAxis(y, height, bounds.top, bounds.bottom);
    return {left, top, left == kWindowSystemPlace ? kWindowSystemPlace : left + width,
            top == kWindowSystemPlace ? kWindowSystemPlace : top + height};
}

// Until this has run, the pump passes every message straight to translation and dispatch.
void LoadMainAccelerators() {
    gAccelerators.entries = {plat::ACCEL{plat::FVIRTKEY | plat::FCONTROL, 'Q',
                                         static_cast<std::uint16_t>(kQuitCommand)}};
    gAcceleratorsLoaded = true;
}

plat::HWND CreateMainWindow(plat::HINSTANCE instance, plat::HINSTANCE previous,
                            const char* commandLine, int showCommand) {
    const GAppHooks& hooks = GetAppHooks();
    if (!previous) {
        plat::WindowClass wc;
        wc.name = hooks.className;
        wc.proc = MainWindowProc;
        wc.style = plat::CS_HREDRAW | plat::CS_VREDRAW;
        wc.icon = 100;
        wc.cursor = plat::IDC_WAIT;
        if (!plat::RegisterClass(wc))
            return nullptr;
    }
    // A null title must become an empty string, because std::string cannot be built from a null
    // pointer.
    std::string title = GetGameServices().title ? GetGameServices().title : "";
    if (title.size() > 50)
        title.resize(50);

    const plat::Rect bounds = ScreenBounds();
    gScreenBounds = GRect(bounds.left, bounds.top, bounds.right, bounds.bottom);
    const GRect rect = MainWindowRect(gScreenWidth, gScreenHeight, gFullScreen, gWindowX, gWindowY,
                                      gScreenBounds, plat::GetSystemMetrics(plat::SM_CXFRAME),
                                      plat::GetSystemMetrics(plat::SM_CYFRAME),
                                      plat::GetSystemMetrics(plat::SM_CYCAPTION), 0);
    // Worked out from the client size rather than from rect, whose right and bottom hold the
    // marker instead of real edges when the system chooses the place.
    const int width = gScreenWidth + 2 * plat::GetSystemMetrics(plat::SM_CXFRAME);
    const int height = gScreenHeight + plat::GetSystemMetrics(plat::SM_CYCAPTION) +
                       2 * plat::GetSystemMetrics(plat::SM_CYFRAME);
    const int x = rect.left == kWindowSystemPlace ? plat::CW_USEDEFAULT : rect.left;
    const int y = rect.top == kWindowSystemPlace ? plat::CW_USEDEFAULT : rect.top;
    plat::HWND window = plat::CreateWindowEx(
        gFullScreen ? unsigned(plat::WS_EX_TOPMOST) : 0u, hooks.className, title.c_str(),
        plat::WS_CAPTION | plat::WS_SYSMENU | plat::WS_THICKFRAME | plat::WS_MINIMIZEBOX, x, y,
        width, height);
    if (!window)
        return nullptr;

    // Registered before the engine is built, so a factory that returns no engine still leaves the
    // window on the exit list.
    PushExitObject(std::make_unique<WindowExit>(window));
    plat::SendMessage(window, plat::WM_SETICON, plat::ICON_BIG, 100);
    plat::SendMessage(window, plat::WM_SETICON, plat::ICON_SMALL, 100);
    PushExitObject(std::make_unique<EngineExit>());

    const GameEngineFactory factory = GetGameServices().factory;
    std::unique_ptr<Ventrix> engine = factory ? factory(commandLine) : nullptr;
    if (!engine)
        return nullptr;
    // Ownership is stored before Init runs, so a ShutdownEngine call made during start-up finds
    // the engine.
    gEngineOwner = std::move(engine);
    gEngineOwner->Init(window, instance, commandLine);

    plat::SetCursorVisible(false);
    // Tested again because a shut-down during Init empties the owner.
    if (gEngineOwner) {
        gEngineOwner->OnInit();
        gEngineOwner->Deactivate(false);
    }
    // The engine listens from here on: showing the window now lets its activation reach it.
    plat::ShowWindow(window, showCommand);
    return window;
}

namespace {

// Returns true for WM_QUIT alone. A frame runs only once the queue is empty, so input that is
// already waiting reaches the engine before the next Step.
bool PumpMessagesAndFrame(plat::HWND window, int& exitCode) {
    plat::MSG msg;
    while (plat::PeekMessage(&msg, nullptr, 0, 0, plat::PM_REMOVE)) {
        if (msg.message == plat::WM_QUIT) {
            exitCode = static_cast<int>(msg.wParam);
            return true;
        }
        // An accelerator key that was translated has already been sent as a command; dispatching
        // it as well would deliver the key press a second time.
        if (!(gAcceleratorsLoaded && plat::TranslateAccelerator(window, &gAccelerators, &msg))) {
            plat::TranslateMessage(&msg);
            plat::DispatchMessage(&msg);
        }
        // Fetched anew after each message, since the dispatch may have shut the engine down.
        if (Ventrix* engine = GetEngine(); engine && engine->m_Inactive == 0)
            engine->DeliverNotifications();
    }
    Ventrix* engine = GetEngine();
    // No frame before the engine is ready: its start-up has not finished.
    if (!engine || !engine->m_Ready)
        return false;
    // Sleeps until a message arrives instead of spinning while there is nothing to draw. The next
    // PumpStep then takes that message from the queue.
    if (engine->m_Inactive != 0 || !engine->IsDisplayReady()) {
        plat::WaitMessage();
        return false;
    }
    engine->Step();
    // Reached only after a completed Step, so the counter stands still during waits and when Step
    // throws.
    AdvanceFrameCounter();
    return false;
}

} // namespace

bool PumpStep(plat::HWND window, int& exitCode) {
    try {
        return PumpMessagesAndFrame(window, exitCode);
    } catch (const UserAbort&) {
        // A quit during a disc wait: the wait posted the quit again, and the next step ends
        // the loop on it.
        return false;
    }
}

int RunMessageLoop(plat::HWND window) {
    int exitCode = 0;
    while (!PumpStep(window, exitCode)) {
    }
    // Does nothing when WM_CLOSE has already shut the engine down.
    ShutdownEngine();
    DiscardExitObjects();
    return exitCode;
}

void ShutdownEngine() {
    if (!gEngineOwner)
        return;
    // Taken out first: the object is deleted once, even when its shut-down throws.
    std::unique_ptr<Ventrix> engine = std::move(gEngineOwner);
    // A later engine learns the pointer's place from its own messages.
    gPointerSeen = false;
    engine->Shutdown();
}

plat::LRESULT MainWindowProc(plat::HWND window, plat::UINT message, plat::WPARAM wParam,
                             plat::LPARAM lParam) {
    using namespace plat;
    Ventrix* engine = GetEngine();
    if (!engine || !engine->m_Ready)
        return DefWindowProc(window, message, wParam, lParam);
    // Sampled before the hooks run, so the cases below judge the message by the state in which it
    // arrived.
    const bool active = engine->m_Inactive == 0;

    // Filled in for mouse messages only; other cases must not use it.
    GPoint point;
    if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) {
        point = {GET_X_LPARAM(lParam) + engine->m_MouseOffset.x,
                 GET_Y_LPARAM(lParam) + engine->m_MouseOffset.y};
        const GRect& r = engine->m_MouseRect;
        // Right and bottom are exclusive: with a rectangle from 0 to 640, x = 700 becomes 639. The
        // system's cursor is moved as well, and lParam is rebuilt so that the hooks and the
        // pre-filter get the clamped point.
        if (gFullScreen && active && r.IsValid() &&
            (point.x < r.left || point.x >= r.right || point.y < r.top || point.y >= r.bottom)) {
            point.x = point.x < r.left ? r.left : point.x >= r.right ? r.right - 1 : point.x;
            point.y = point.y < r.top ? r.top : point.y >= r.bottom ? r.bottom - 1 : point.y;
            SetCursorPos(point.x, point.y);
            lParam = MAKELPARAM(point.x, point.y);
        }
        // Noted before the hooks, so GetPointerPos is current even when a hook swallows the
        // message.
        NotePointerPos(point);
    }

    LRESULT hookResult = 0;
    // The first refusal belongs to the hooks, whose own result is returned. The pre-filter comes
    // second and stops a message only by returning exactly 1.
    if (engine->CallWindowHooks(window, message, wParam, lParam, &hookResult))
        return hookResult;
    if (engine->PreTranslateMessage(message, wParam, lParam) == 1)
        return 0;
    // A hook or the pre-filter may have shut the engine down.
    engine = GetEngine();
    if (!engine)
        return DefWindowProc(window, message, wParam, lParam);

    switch (message) {
    case WM_MOVE:
        if (!gFullScreen)
            engine->UpdateWindowRects();
        return 0;
    case WM_SIZE:
        if (wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED)
            engine->Activate();
        else if (wParam == SIZE_MINIMIZED)
            engine->Deactivate(true);
        return 0;
    case WM_ACTIVATE:
        // No menu: the system's handling.
        DefWindowProc(window, message, wParam, lParam);
        return 0;
    case WM_PAINT:
        if (IsIconic(window))
            return DefWindowProc(window, message, wParam, lParam);
        {
            const Rect area = BeginPaint(window);
            if (!area.IsEmpty())
                engine->OnPaint(GRect(area.left, area.top, area.right, area.bottom));
            // BeginPaint needs its EndPaint even when the area is empty and nothing was drawn.
            EndPaint(window);
        }
        return 0;
    case WM_CLOSE:
        // The engine goes first, while its window still exists; the default handling below then
        // destroys the window. The posted quit ends the pump. The local engine pointer must not be
        // used after this call.
        ShutdownEngine();
        PostQuitMessage(0);
        return DefWindowProc(window, message, wParam, lParam);
    case WM_ACTIVATEAPP:
        if (wParam) {
            // Surfaces come back and the full-screen window regains its place before Activate lets
            // the engine carry on.
            engine->RestoreLostSurfaces(true);
            if (gFullScreen && engine->m_WindowRect.IsValid()) {
                const GRect& r = engine->m_WindowRect;
                const GSize size = r.GetSize();
                MoveWindow(window, r.left, r.top, size.cx, size.cy, false);
                ShowWindow(window, SW_SHOWMAXIMIZED);
            }
            engine->Activate();
        } else {
            // Minimising can itself raise a WM_SIZE that calls Deactivate(true), so one switch
            // away may call it twice.
            if (gFullScreen)
                ShowWindow(window, SW_MINIMIZE);
            engine->Deactivate(true);
        }
        return 0;
    case WM_SETCURSOR:
        // Only over the client area of an active window. Returning 1 ends the handling, which
        // keeps the system from putting back the class's wait cursor.
        if (LOWORD(static_cast<std::uintptr_t>(lParam)) == HTCLIENT && active) {
            SetCursorVisible(false);
            return 1;
        }
        return DefWindowProc(window, message, wParam, lParam);
    case WM_GETMINMAXINFO:
        if (auto* info = reinterpret_cast<MINMAXINFO*>(lParam)) {
            const GSize extent = engine->m_WindowRect.GetSize();
            const Point size{extent.cx, extent.cy};
            // Equal minimum and maximum sizes pin the window to its present extent, so it cannot
            // be resized.
            info->ptMinTrackSize = size;
            info->ptMaxTrackSize = size;
            info->ptMaxSize = size;
            if (gFullScreen)
                info->ptMaxPosition = {engine->m_WindowRect.left, engine->m_WindowRect.top};
        }
        return 0;
    case WM_DISPLAYCHANGE:
        if (gFullScreen && active)
            engine->RestoreLostSurfaces(false);
        return 0;
    case WM_NCHITTEST: {
        const LRESULT hit = DefWindowProc(window, message, wParam, lParam);
        // The sizing borders answer as the caption, so dragging an edge moves the window instead
        // of resizing it.
        if (!gFullScreen && hit >= HTLEFT && hit <= HTBOTTOMRIGHT)
            return HTCAPTION;
        return hit;
    }
    case WM_MOUSEACTIVATE:
        // The click that activates the window is swallowed and does not reach the game as a button
        // press.
        return MA_ACTIVATEANDEAT;
    case WM_KEYDOWN:
        engine->OnKeyDown(wParam, lParam);
        return 0;
    case WM_KEYUP:
        engine->OnKeyUp(wParam, lParam);
        return 0;
    case WM_CHAR:
        engine->OnChar(wParam, lParam);
        return 0;
    case WM_SYSKEYDOWN: {
        bool handled;
        // Windows sends F10 as a system key because it opens menus; here it goes to the ordinary
        // key handler and never to the default handling.
        if (wParam == VK_F10) {
            engine->OnKeyDown(VK_F10, lParam);
            handled = true;
        } else {
            handled = engine->OnSysKeyDown(wParam, lParam);
        }
        return handled ? 0 : DefWindowProc(window, message, wParam, lParam);
    }
    case WM_SYSKEYUP: {
        bool handled;
        if (wParam == VK_F10) {
            engine->OnKeyUp(VK_F10, lParam);
            handled = true;
        } else {
            handled = engine->OnSysKeyUp(wParam, lParam);
        }
        return handled ? 0 : DefWindowProc(window, message, wParam, lParam);
    }
    case WM_SYSCHAR:
        return engine->OnSysChar(wParam, lParam) ? 0
                                                 : DefWindowProc(window, message, wParam, lParam);
    case WM_SYSCOMMAND:
        // The system uses the low four bits of wParam itself, so they are masked off before
        // comparing. Returning 0 holds back the screen saver and monitor power-down.
        if ((wParam & 0xFFF0) == SC_SCREENSAVE || (wParam & 0xFFF0) == SC_MONITORPOWER)
            return 0;
        return DefWindowProc(window, message, wParam, lParam);
    case WM_MOUSEMOVE:
        engine->OnMouseMove(point);
        return 0;
    // The second press of a double click counts as an ordinary press. Presses need an active
    // engine, while releases below are always passed on, so a button held during deactivation
    // still gets its release.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (active)
            engine->OnLButtonDown(point);
        return 0;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        if (active)
            engine->OnMButtonDown(point);
        return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        if (active)
            engine->OnRButtonDown(point);
        return 0;
    case WM_LBUTTONUP:
        engine->OnLButtonUp(point);
        return 0;
    case WM_MBUTTONUP:
        engine->OnMButtonUp(point);
        return 0;
    case WM_RBUTTONUP:
        engine->OnRButtonUp(point);
        return 0;
    case WM_MOVING:
        // The system moves the window to whatever is written back here: full screen stays fixed at
        // m_WindowRect, and a windowed drag is held within the desktop bounds.
        if (auto* r = reinterpret_cast<Rect*>(lParam)) {
            GRect moving =
                gFullScreen ? engine->m_WindowRect : GRect(r->left, r->top, r->right, r->bottom);
            if (!gFullScreen)
                moving.MoveInside(gScreenBounds);
            *r = {moving.left, moving.top, moving.right, moving.bottom};
        }
        return 0;
    default:
        return DefWindowProc(window, message, wParam, lParam);
    }
}
