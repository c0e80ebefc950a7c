#include "platform/os/input_replay.h"

#include "platform/os/message_queue.h"
#include "platform/os/window.h"

namespace plat {

void InputReplay::SetEvents(std::vector<InputEvent> events, std::uint32_t origin) {
    mEvents = std::move(events);
    mNext = 0;
    mOrigin = origin;
}

bool InputReplay::Load(const std::string& path, std::uint32_t origin, std::string& error) {
    std::vector<InputEvent> events;
    const bool read = ReadInputJournal(path, events, error);
    SetEvents(std::move(events), origin);
    return read;
}

void InputReplay::PostDue(std::uint32_t now) {
    // A difference: the tick count may wrap between the origin and now. Before the origin
    // nothing is due.
    const std::uint32_t elapsed = now - mOrigin;
    if (static_cast<std::int32_t>(elapsed) < 0)
        return;
    while (mNext < mEvents.size() && mEvents[mNext].time <= elapsed && WindowCount() > 0) {
        const InputEvent& e = mEvents[mNext++];
        if (e.message == WM_KEYDOWN || e.message == WM_SYSKEYDOWN || e.message == WM_KEYUP ||
            e.message == WM_SYSKEYUP)
            SetKeyDown(static_cast<int>(e.wParam & 0xFF),
                       e.message == WM_KEYDOWN || e.message == WM_SYSKEYDOWN);
        PostMessage(WindowAt(0), e.message, e.wParam, e.lParam);
    }
}

std::uint32_t InputReplay::LastTime() const {
    return mOrigin + (mEvents.empty() ? 0u : mEvents.back().time);
}

} // namespace plat
