/*
 * Joins three sources of work for the main loop: posted messages, requests to raise a window, and
 * a quit flag kept apart from the queue. PeekMessage polls the backend, carries out raise
 * requests, then hands over the first matching message, and falls back to WM_QUIT. The caller
 * passes a key message through TranslateMessage, which posts the character as a new message, and
 * DispatchMessage calls the window procedure directly. Two key states are kept: one follows the
 * messages removed from the queue, the other follows SetKeyDown at once.
 */
#include "platform/os/message_queue.h"

#include "platform/os/backend.h"
#include "platform/os/clock.h"
#include "platform/os/virtual_keys.h"
#include "platform/os/window.h"
#include "platform/os/window_registry.h"

#include <array>
#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace plat {
namespace {

// Guards the queue, the raise requests, the quit pair and gDown; the gAsyncDown flags and their
// count are atomics read without it. It is not recursive, so it must be released before calling a
// window procedure, the backend or GetKeyState.
std::mutex gLock;
std::deque<MSG> gPosted;
std::vector<std::string> gRaiseRequests;
bool gQuit = false;
int gQuitCode = 0;
std::array<std::atomic<bool>, 256> gAsyncDown{};
// How many of gAsyncDown are set: a poll of bound keys while nothing is held asks no binding.
std::atomic<int> gAsyncDownCount{0};
std::array<bool, 256> gDown{};

bool InRange(UINT message, UINT first, UINT last) {
    return (first == 0 && last == 0) || (message >= first && message <= last);
}

// Takes the list out under the lock and works on it unlocked, because a window call that led back
// to PostMessage would otherwise deadlock on gLock.
void RunRaiseRequests() {
    std::vector<std::string> requests;
    {
        std::lock_guard<std::mutex> lock(gLock);
        requests.swap(gRaiseRequests);
    }
    for (const std::string& className : requests) {
        if (HWND window = FindWindow(className.c_str())) {
            ShowWindow(window, 10 /* SW_SHOWDEFAULT */);
            BringWindowToTop(window);
            SetForegroundWindow(window);
        }
    }
}

// A raise request counts whatever the filter says, so WaitMessage returns and the next PeekMessage
// can carry it out, even if that call then finds no message.
bool AnyPending(HWND window, UINT first, UINT last) {
    std::lock_guard<std::mutex> lock(gLock);
    if (!gRaiseRequests.empty())
        return true;
    for (const MSG& m : gPosted)
        if ((!window || m.hwnd == window) && InRange(m.message, first, last))
            return true;
    return gQuit && InRange(WM_QUIT, first, last);
}

// The caller holds gLock. The bound on wParam keeps the index inside gDown.
void NoteKeyRetrieved(const MSG& m) {
    if (m.wParam >= 256)
        return;
    if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN)
        gDown[m.wParam] = true;
    else if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP)
        gDown[m.wParam] = false;
}

// The character a key makes on a US layout, or 0.
int KeyCharacter(int vk, bool shift, bool ctrl, bool printable) {
    // Ctrl+A gives 1 and Ctrl+Z gives 26; with Ctrl held no other key makes a character here,
    // Enter and Tab included.
    if (ctrl) {
        if (vk >= 'A' && vk <= 'Z')
            return vk - 'A' + 1;
        return 0;
    }
    switch (vk) {
    case VK_BACK:
        return 0x08;
    case VK_TAB:
        return 0x09;
    case VK_RETURN:
        return 0x0D;
    case VK_ESCAPE:
        return 0x1B;
    default:
        break;
    }
    if (!printable)
        return 0;
    if (vk >= 'A' && vk <= 'Z')
        return shift ? vk : vk + 32;
    // The shifted digits are looked up by value: '1' takes index 1, '!', and '0' takes index 0,
    // ')'.
    if (vk >= '0' && vk <= '9')
        return shift ? ")!@#$%^&*("[vk - '0'] : vk;
    if (vk == VK_SPACE)
        return ' ';
    struct Pair {
        int vk;
        char plain;
        char shifted;
    };
    static const Pair kPunctuation[] = {
        {VK_OEM_1, ';', ':'},     {VK_OEM_PLUS, '=', '+'},   {VK_OEM_COMMA, ',', '<'},
        {VK_OEM_MINUS, '-', '_'}, {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},
        {VK_OEM_3, '`', '~'},     {VK_OEM_4, '[', '{'},      {VK_OEM_5, '\\', '|'},
        {VK_OEM_6, ']', '}'},     {VK_OEM_7, '\'', '"'}};
    for (const Pair& p : kPunctuation)
        if (p.vk == vk)
            return shift ? p.shifted : p.plain;
    return 0;
}

} // namespace

bool PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT remove) {
    bool quitting;
    {
        std::lock_guard<std::mutex> lock(gLock);
        quitting = gQuit;
    }
    // Once a quit is asked for, no new input is taken from the window system.
    if (!quitting)
        GetBackend().PollEvents();
    // Runs before gLock is taken for the search, since it locks the same mutex itself.
    RunRaiseRequests();

    std::lock_guard<std::mutex> lock(gLock);
    for (auto it = gPosted.begin(); it != gPosted.end(); ++it) {
        if ((window && it->hwnd != window) || !InRange(it->message, first, last))
            continue;
        *msg = *it;
        if (remove & PM_REMOVE) {
            // The iterator is dead after the erase, so the key is noted from the copy in msg. A
            // mere look (PM_NOREMOVE) leaves gDown alone, which keeps GetKeyState in step with the
            // messages really taken.
            gPosted.erase(it);
            NoteKeyRetrieved(*msg);
        }
        return true;
    }
    // Reached when no posted message passes the filter; the window filter does not hold WM_QUIT
    // back. Removing it clears the flag, so one request is delivered once and polling resumes
    // afterwards.
    if (gQuit && InRange(WM_QUIT, first, last)) {
        *msg = MSG{};
        msg->message = WM_QUIT;
        // Going through 32 unsigned bits keeps a negative code from being widened with its sign:
        // -1 arrives as 0xFFFFFFFF.
        msg->wParam = static_cast<WPARAM>(static_cast<std::uint32_t>(gQuitCode));
        msg->time = TimeGetTime();
        if (remove & PM_REMOVE)
            gQuit = false;
        return true;
    }
    return false;
}

// Polls and tests before sleeping, so input that is already there is not waited for. It loops
// because waking up does not prove that a message was posted.
void WaitMessage() {
    for (;;) {
        GetBackend().PollEvents();
        if (AnyPending(nullptr, 0, 0))
            return;
        GetBackend().WaitEvents(-1);
    }
}

bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG m;
    m.hwnd = window;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = TimeGetTime();
    {
        std::lock_guard<std::mutex> lock(gLock);
        gPosted.push_back(m);
    }
    // Lets a main thread blocked in WaitMessage look at the queue again; done after the lock is
    // released, so that thread need not wait for it.
    WakeBackend();
    return true;
}

// Calls the procedure on the caller's own thread, past the queue. IsWindow comes first because a
// queued handle may outlive its window, and window->proc must not be read then.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(window) || !window->proc)
        return 0;
    return window->proc(window, message, wParam, lParam);
}

// A second call before WM_QUIT is retrieved replaces the exit code rather than queuing another
// quit.
void PostQuitMessage(int exitCode) {
    {
        std::lock_guard<std::mutex> lock(gLock);
        gQuit = true;
        gQuitCode = exitCode;
    }
    WakeBackend();
}

// Shift and Ctrl come from GetKeyState, so they are right for a message just removed with
// PM_REMOVE. The character goes to the back of the queue, behind messages already posted.
bool TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return false;
    const int vk = static_cast<int>(msg->wParam);
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const int ch = KeyCharacter(vk, shift, ctrl, GetBackend().CharactersFromKeys());
    if (ch == 0)
        return false;
    PostMessage(msg->hwnd, msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR,
                static_cast<WPARAM>(ch), msg->lParam);
    return true;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg)
        return 0;
    return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Closing goes step by step through SendMessage: Alt+F4 becomes SC_CLOSE, that becomes WM_CLOSE,
// and that destroys the window. The window's own procedure sees each sent message first and can
// stop the chain there.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_NCHITTEST:
        return HTCLIENT;
    case WM_SETCURSOR:
        SetCursorVisible(true);
        return 0;
    case WM_MOUSEACTIVATE:
        return 1; // MA_ACTIVATE
    case WM_PAINT:
        BeginPaint(window);
        EndPaint(window);
        return 0;
    case WM_SYSKEYDOWN:
        // Bit 29 of lParam is set while Alt is held.
        if (wParam == VK_F4 && (lParam & (1 << 29)))
            SendMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits are not part of the command, so 0xF063 still means SC_CLOSE (0xF060).
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            SendMessage(window, WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE:
            ShowWindow(window, SW_MINIMIZE);
            break;
        case SC_RESTORE:
            ShowWindow(window, SW_RESTORE);
            break;
        default:
            break;
        }
        return 0;
    default:
        return 0;
    }
}

void ResetMessageQueue() {
    std::lock_guard<std::mutex> lock(gLock);
    gPosted.clear();
    gRaiseRequests.clear();
    gQuit = false;
    gQuitCode = 0;
    // The count goes down once per flag really cleared instead of being set to 0, so it still
    // agrees with the flags if SetKeyDown runs meanwhile.
    for (auto& k : gAsyncDown)
        if (k.exchange(false))
            gAsyncDownCount.fetch_sub(1);
    gDown.fill(false);
}

std::size_t PendingMessageCount() {
    std::lock_guard<std::mutex> lock(gLock);
    return gPosted.size() + (gQuit ? 1 : 0) + gRaiseRequests.size();
}

bool PassStillFrame() {
    return GetBackend().PassStillFrame();
}

// HWND is a pointer, so a message left behind could reach a later window created at the same
// address.
void ForgetMessagesFor(HWND window) {
    std::lock_guard<std::mutex> lock(gLock);
    std::erase_if(gPosted, [&](const MSG& m) { return m.hwnd == window; });
}

bool TranslateAccelerator(HWND window, const AcceleratorTable* table, const MSG* msg) {
    if (!table || !msg || !IsWindow(window) ||
        (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return false;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool alt = GetKeyState(VK_MENU) < 0;
    for (const ACCEL& a : table->entries) {
        if (!(a.fVirt & FVIRTKEY) || a.key != msg->wParam)
            continue;
        // Modifiers must agree both ways: an entry for Ctrl+S does not fire on Ctrl+Shift+S. The
        // first matching entry ends the search.
        if (((a.fVirt & FSHIFT) != 0) != shift || ((a.fVirt & FCONTROL) != 0) != ctrl ||
            ((a.fVirt & FALT) != 0) != alt)
            continue;
        SendMessage(window, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return true;
    }
    return false;
}

short GetKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey >= 256)
        return 0;
    std::lock_guard<std::mutex> lock(gLock);
    // Bit 15 is the sign bit of a short, which is why callers test for a value below 0.
    return gDown[static_cast<std::size_t>(virtualKey)] ? static_cast<short>(0x8000) : 0;
}

short GetAsyncKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey >= 256)
        return 0;
    return gAsyncDown[static_cast<std::size_t>(virtualKey)].load() ? static_cast<short>(0x8000) : 0;
}

bool AnyAsyncKeyDown() {
    return gAsyncDownCount.load() > 0;
}

void SetKeyDown(int virtualKey, bool down) {
    if (virtualKey < 0 || virtualKey >= 256)
        return;
    // Counted by the state's flips alone: a repeated press or release leaves the count.
    if (gAsyncDown[static_cast<std::size_t>(virtualKey)].exchange(down) != down)
        gAsyncDownCount.fetch_add(down ? 1 : -1);
}

// A double-click message takes the place of the second press, so it counts as down. With swapped
// buttons WM_LBUTTONDOWN marks VK_RBUTTON.
void NoteMouseButton(UINT message) {
    int logical = 0;
    bool down = false;
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        down = true;
        [[fallthrough]];
    case WM_LBUTTONUP:
        logical = VK_LBUTTON;
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        down = true;
        [[fallthrough]];
    case WM_RBUTTONUP:
        logical = VK_RBUTTON;
        break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        down = true;
        [[fallthrough]];
    case WM_MBUTTONUP:
        logical = VK_MBUTTON;
        break;
    default:
        return;
    }
    // With the buttons swapped the left message comes from the right button, and back.
    if (logical != VK_MBUTTON && GetSystemMetrics(SM_SWAPBUTTON) != 0)
        logical = logical == VK_LBUTTON ? VK_RBUTTON : VK_LBUTTON;
    SetKeyDown(logical, down);
}

void PostRaiseRequest(const char* className) {
    {
        std::lock_guard<std::mutex> lock(gLock);
        gRaiseRequests.emplace_back(className ? className : "");
    }
    WakeBackend();
}

} // namespace plat
