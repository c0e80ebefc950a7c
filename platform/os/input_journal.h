#pragma once
// Recorded input: the keyboard and mouse messages a backend delivers, as plain values, one a
// line ("time message wParam lParam", decimal). The SDL backend writes what it delivers when
// TQ5_RECORD_INPUT names a file; the headless backend replays such a file (TQ5_REPLAY_INPUT)
// at its virtual times, so that a run can be played again to the same screen. Before its first
// event a journal may say the size of the screen it was made on ("screen width height": the
// window's client area, the game's screen), where its points lie, and say it again where the
// size changed; older journals do not.
#include "platform/os/types.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace plat {

struct InputEvent {
    std::uint32_t time = 0;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    bool operator==(const InputEvent&) const = default;
};

// The size of the screen a journal was made on; zero when the journal does not say.
struct JournalScreen {
    int width = 0;
    int height = 0;
    bool Known() const { return width > 0 && height > 0; }
    bool operator==(const JournalScreen&) const = default;
};
// A journal made across a change of the screen's size (the player chose another in the game)
// says the new size again where it changed: the events from `firstEvent` on lie on `screen`.
struct JournalScreenChange {
    std::size_t firstEvent = 0;
    JournalScreen screen;
    bool operator==(const JournalScreenChange&) const = default;
};
// The largest side a journal's screen may have.
constexpr int kMaxJournalScreenSide = 16384;

// The messages a journal holds: keys, characters and the mouse.
bool IsJournalledMessage(UINT message);
std::string FormatInputEvent(const InputEvent& event);
// The journal's line that gives its screen's size.
std::string FormatJournalScreen(const JournalScreen& screen);

// Reads a journal; a bad line gives false with "file:line: what" in error and nothing in out.
// Holds at most kMaxJournalEvents events; times must not go backwards. The screen it was made
// on goes to `screen` when asked for (zero when it does not say), and the later sizes it says
// to `changes`. A journal that changes its screen says its first one before its first event.
constexpr std::size_t kMaxJournalEvents = 1000000;
bool ParseInputJournal(const std::string& text, const std::string& name,
                       std::vector<InputEvent>& out, std::string& error,
                       JournalScreen* screen = nullptr,
                       std::vector<JournalScreenChange>* changes = nullptr);
bool ReadInputJournal(const std::string& path, std::vector<InputEvent>& out, std::string& error,
                      JournalScreen* screen = nullptr,
                      std::vector<JournalScreenChange>* changes = nullptr);

// Appends events to a file, one line each, flushed as they come (a crash keeps them).
class InputJournalWriter {
public:
    InputJournalWriter() = default;
    ~InputJournalWriter();
    InputJournalWriter(const InputJournalWriter&) = delete;
    InputJournalWriter& operator=(const InputJournalWriter&) = delete;
    bool Open(const std::string& path);
    bool IsOpen() const { return mFile != nullptr; }
    // The screen the journal is made on, before its first event, and again where its size
    // changes.
    void WriteScreen(const JournalScreen& screen);
    void Write(const InputEvent& event);

private:
    std::FILE* mFile = nullptr;
};

} // namespace plat
