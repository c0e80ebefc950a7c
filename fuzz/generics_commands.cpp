// Texts scripts and the console hand to the script commands, from outside. The first byte picks
// the reader: the warp codes (location and time block in either order), the whole text as a
// script timer's seconds, the dialogue camera names, the debug-flag list, a model, actor or
// position line added at run time, and the names of an extraction (one, or an "@" list of lines).
// Every answer names a known place or time block, or none; at most six cameras; every
// extracted file lands inside its directory.
#include "app/actions/game_vocabulary.h"
#include "app/world/script/generics.h"
#include "app/world/stage/sif_lines.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {
// No ".." part and the directory as a prefix: the target cannot leave the directory.
void CheckInside(const std::string& directory, std::string_view name) {
    std::string target;
    if (!Generics::ExtractTarget(directory, name, target))
        return;
    if (target.compare(0, directory.size() + 1, directory + "/") != 0)
        std::abort();
    const std::string rest = target.substr(directory.size());
    if (rest.find("/../") != std::string::npos || rest.ends_with("/..") ||
        rest.find('\\') != std::string::npos)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool installed = (InstallGameVocabulary(), true);
    (void)installed;
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 5) {
    case 0: {
        int location = -1, block = -1;
        const bool ok = Generics::ParseWarp(text, location, block);
        if (location < 0 || block < 0 || (ok && location == 0 && block == 0))
            std::abort();
        break;
    }
    case 2: {
        if (Generics::SplitCameraNames(text).size() > 6)
            std::abort();
        Generics::DebugFlags flags;
        if (Generics::ReadDebugFlags(text, flags) && flags.heapCheck && flags.bits != 0)
            std::abort();
        break;
    }
    case 3: {
        ModelDesc model;
        SifActor actor;
        SifPosition position;
        ParseSifModelLine(text, model);
        ParseSifActorLine(text, actor);
        ParseSifPositionLine(text, position);
        break;
    }
    case 4: {
        const std::string directory = "/tmp/out";
        CheckInside(directory, text);
        std::size_t at = 0;
        while (at <= text.size()) {
            const std::size_t end = std::min(text.find('\n', at), text.size());
            CheckInside(directory, std::string_view(text).substr(at, end - at));
            at = end + 1;
        }
        break;
    }
    case 1: {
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
