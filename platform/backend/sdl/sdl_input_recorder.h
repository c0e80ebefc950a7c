#pragma once
// The journal of a session in a window (TQ5_RECORD_INPUT). The window delivers a printable
// key's press and then the character the keyboard's layout typed with it; a replay makes the
// characters of printable keys from the keys themselves, on a US layout, as the headless
// backend does. So that a journal types what was typed, once: a character the replay would
// make from the key pressed just before it is left out, and a key that typed another character
// (another layout, Caps Lock) is kept as that character alone, its press and release left out.
// A journal's times count from the program's start, where a replay counts them from.
#include "platform/os/input_journal.h"

#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>

namespace plat::sdl {

class InputRecorder {
public:
    using Sink = std::function<void(const InputEvent&)>;
    // `start`: the tick count at the program's start.
    InputRecorder(std::uint32_t start, Sink sink) : mStart(start), mSink(std::move(sink)) {}

    // The messages go out in the order given, some held back until the next one shows
    // whether the press typed a character. `event.time` is the tick count.
    void Record(const InputEvent& event);
    // The window's events of one poll are all in: a key press still held back goes out (its
    // character, if any, comes in the same poll).
    void Flush();

private:
    void KeyState(const InputEvent& event);
    void Write(InputEvent event);

    std::uint32_t mStart;
    Sink mSink;
    std::optional<InputEvent> mPress;
    // Keys kept as their characters: their releases are left out too.
    std::bitset<256> mTyped;
    bool mShift = false;
    bool mControl = false;
};

} // namespace plat::sdl
