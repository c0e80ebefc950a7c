// "FloorMap.txt" and "Footsteps.txt" from hostile text (the two split at the first NUL), then
// every sound look-up over the shoes and floors they name, with the extreme draws.
#include "app/actors/footsteps.h"
#include "engine/storage/config_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 100000) {
        return 0;
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t split = text.find('\0');
    ConfigFile mapFile;
    mapFile.Scan(text.substr(0, split));
    ConfigFile stepsFile;
    if (split != std::string_view::npos) {
        stepsFile.Scan(text.substr(split + 1));
    }
    FloorData floors;
    floors.mFloorMap.Load(mapFile);
    floors.mFootsteps.Load(stepsFile);
    int lookups = 0;
    for (const auto& [shoe, keys] : stepsFile.GetSections()) {
        for (const auto& [floorType, list] : keys) {
            for (const int draw : {0, 1, 16384, 32766, 32767, -5, 99999}) {
                const std::string pick = floors.mFootsteps.GetSound(shoe, floorType, draw);
                if (list.find(pick) == std::string::npos && pick != "foot") {
                    std::abort(); // a pick is one of the listed items
                }
                if (++lookups > 20000) {
                    return 0;
                }
            }
        }
    }
    for (const auto& [name, keys] : mapFile.GetSections()) {
        for (const auto& [floorType, models] : keys) {
            (void)floors.GetSound("Default", models, false, 32767);
            (void)floors.GetSound(name, floorType, true, 0);
            if (++lookups > 20000) {
                return 0;
            }
        }
    }
    return 0;
}
