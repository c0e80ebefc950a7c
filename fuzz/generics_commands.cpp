// Texts scripts and the console hand to the script commands, from outside. The first byte picks
// the reader: the warp codes (location and time block in either order), then the whole text as
// a script timer's seconds. Every answer names a known place or time block, or none.
#include "app/actions/game_vocabulary.h"
#include "app/world/generics.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool installed = (InstallGameVocabulary(), true);
    (void)installed;
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 2) {
    case 0: {
        int location = -1, block = -1;
        const bool ok = Generics::ParseWarp(text, location, block);
        if (location < 0 || block < 0 || (ok && location == 0 && block == 0))
            std::abort();
        break;
    }
    default: {
        Generics generics;
        // No script waits: nothing may start, whatever the number.
        if (generics.SetTimerSeconds(nullptr, nullptr, std::strtof(text.c_str(), nullptr)) != 1 ||
            !generics.GetTimers().empty())
            std::abort();
        break;
    }
    }
    return 0;
}
