#pragma once
// Recorded input: the keyboard and mouse messages a backend delivers, as plain values, one a
// line ("time message wParam lParam", decimal). The SDL backend writes what it delivers when
// TQ5_RECORD_INPUT names a file; the headless backend replays such a file (TQ5_REPLAY_INPUT)
// at its virtual times, so that a run can be played again to the same screen.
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

// The messages a journal holds: keys, characters and the mouse.
bool IsJournalledMessage(UINT message);
std::string FormatInputEvent(const InputEvent& event);

// Reads a journal; a bad line gives false with "file:line: what" in error and nothing in out.
// Holds at most kMaxJournalEvents events; times must not go backwards.
constexpr std::size_t kMaxJournalEvents = 1000000;
bool ParseInputJournal(const std::string& text, const std::string& name,
                       std::vector<InputEvent>& out, std::string& error);
bool ReadInputJournal(const std::string& path, std::vector<InputEvent>& out, std::string& error);

// Appends events to a file, one line each, flushed as they come (a crash keeps them).
class InputJournalWriter {
public:
    InputJournalWriter() = default;
    ~InputJournalWriter();
    InputJournalWriter(const InputJournalWriter&) = delete;
    InputJournalWriter& operator=(const InputJournalWriter&) = delete;
    bool Open(const std::string& path);
    bool IsOpen() const { return mFile != nullptr; }
    void Write(const InputEvent& event);

private:
    std::FILE* mFile = nullptr;
};

} // namespace plat
