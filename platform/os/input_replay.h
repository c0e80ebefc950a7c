#pragma once
// A journal being played back: its events go to the program's first window, each once the
// tick count reaches its time. Both backends replay through it, so a journal gives the same
// messages whichever one runs it.
#include "platform/os/input_journal.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

class InputReplay {
public:
    // The journal's times count from `origin` on the tick count.
    void SetEvents(std::vector<InputEvent> events, std::uint32_t origin = 0);
    // Reads a journal; on failure the replay is empty and error says "file:line: what".
    bool Load(const std::string& path, std::uint32_t origin, std::string& error);

    // Posts every event due at `now`, keeping the key state as a keyboard would. Nothing goes
    // before a window exists to take it. A journal that says its screen has its points placed
    // on the window's client area as they lay on that screen: the one said last before each.
    void PostDue(std::uint32_t now);

    // The screen the journal's next event was made on (zero when it does not say).
    const JournalScreen& Screen() const { return mScreen; }
    bool Empty() const { return mEvents.empty(); }
    std::size_t Pending() const { return mEvents.size() - mNext; }
    // The tick of the last event (the origin for an empty journal).
    std::uint32_t LastTime() const;

private:
    std::vector<InputEvent> mEvents;
    std::size_t mNext = 0;
    std::uint32_t mOrigin = 0;
    JournalScreen mScreen;
    std::vector<JournalScreenChange> mChanges;
    std::size_t mNextChange = 0;
};

} // namespace plat
