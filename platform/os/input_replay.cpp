#include "platform/os/input_replay.h"

#include "platform/os/message_queue.h"
#include "platform/os/window.h"

namespace plat {
namespace {
// A point of the journal's screen on the window's client area: the same point when the two are
// the same size, else the point at the same fractions of the client's width and height (a
// pixel's centre to a pixel's centre).
LPARAM PlacedOnClient(LPARAM point, const JournalScreen& screen, HWND window) {
    Rect client;
    if (!screen.Known() || !GetClientRect(window, &client))
        return point;
    const long long width = client.Width(), height = client.Height();
    if (width <= 0 || height <= 0 || (width == screen.width && height == screen.height))
        return point;
    const long long x = GET_X_LPARAM(point), y = GET_Y_LPARAM(point);
    return MAKELPARAM(static_cast<int>((2 * x + 1) * width / (2LL * screen.width)),
                      static_cast<int>((2 * y + 1) * height / (2LL * screen.height)));
}
} // namespace

void InputReplay::SetEvents(std::vector<InputEvent> events, std::uint32_t origin) {
    mEvents = std::move(events);
    mScreen = {};
    mChanges.clear();
    mNextChange = 0;
    mNext = 0;
    mOrigin = origin;
}

bool InputReplay::Load(const std::string& path, std::uint32_t origin, std::string& error) {
    std::vector<InputEvent> events;
    JournalScreen screen;
    std::vector<JournalScreenChange> changes;
    const bool read = ReadInputJournal(path, events, error, &screen, &changes);
    SetEvents(std::move(events), origin);
    mScreen = screen;
    mChanges = std::move(changes);
    return read;
}

void InputReplay::PostDue(std::uint32_t now) {
    // A difference: the tick count may wrap between the origin and now. Before the origin
    // nothing is due.
    const std::uint32_t elapsed = now - mOrigin;
    if (static_cast<std::int32_t>(elapsed) < 0)
        return;
    while (mNext < mEvents.size() && mEvents[mNext].time <= elapsed && WindowCount() > 0) {
        while (mNextChange < mChanges.size() && mChanges[mNextChange].firstEvent <= mNext)
            mScreen = mChanges[mNextChange++].screen;
        const InputEvent& e = mEvents[mNext++];
        if (e.message == WM_KEYDOWN || e.message == WM_SYSKEYDOWN || e.message == WM_KEYUP ||
            e.message == WM_SYSKEYUP)
            SetKeyDown(static_cast<int>(e.wParam & 0xFF),
                       e.message == WM_KEYDOWN || e.message == WM_SYSKEYDOWN);
        NoteMouseButton(e.message);
        const HWND window = WindowAt(0);
        const bool point = e.message >= WM_MOUSEFIRST && e.message <= WM_MOUSELAST;
        PostMessage(window, e.message, e.wParam,
                    point ? PlacedOnClient(e.lParam, mScreen, window) : e.lParam);
    }
}

std::uint32_t InputReplay::LastTime() const {
    return mOrigin + (mEvents.empty() ? 0u : mEvents.back().time);
}

} // namespace plat
