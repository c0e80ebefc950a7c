// License plates and line counts through the dialogue preload's walk over its lines, with
// files that are there or not and preloads that fail, all decided by the input. Every walk
// ends after at most 36 lines with 0 or 1, and moves only the plate's last character.
#include "app/world/script/dialogue_preload.h"
#include "app/actions/dialogue_mgr.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4)
        return 0;
    static DialogueMgr dialogue('E');
    const int numLines = static_cast<int>(static_cast<std::int8_t>(data[0])) * 1000003;
    const bool continued = (data[1] & 1) != 0;
    const std::uint8_t missing = data[2], failing = data[3];
    std::string plate(reinterpret_cast<const char*>(data + 4), size - 4);
    const std::string before = plate;
    int calls = 0;
    const int result = PreloadDialogueLines(
        dialogue, plate, numLines, continued,
        [&](const std::string&) { return ((missing >> (calls % 8)) & 1) == 0; },
        [&](const std::string& file) {
            if (file.size() < 4 || file.compare(file.size() - 4, 4, ".yak") != 0)
                std::abort();
            return ((failing >> (calls++ % 8)) & 1) != 0 ? 1 : 0;
        });
    if ((result != 0 && result != 1) || calls > 36 || (numLines <= 0 && calls != 0))
        std::abort();
    if (plate.size() != before.size() ||
        (!plate.empty() && plate.compare(0, plate.size() - 1, before, 0, before.size() - 1) != 0))
        std::abort();
    return 0;
}
