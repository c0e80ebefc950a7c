// "discmap.cfg" from outside, loaded through the file manager as the game loads it, then walked
// as the game walks it when a disc goes in: the files listed under "Disc" + each number the
// input names (its bytes after the first NUL, and 0 to 9), each looked for on the disc.
#include "fuzz/game_data_dir.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 65536)
        return 0;
    LoadedConfigInput input("discmap.cfg",
                            std::string_view(reinterpret_cast<const char*>(data), size));
    GConfigFile& map = input.config;
    std::string discs;
    for (char disc = 0; disc < 10; ++disc)
        discs += disc;
    discs += std::string(input.rest.substr(0, 64));
    std::size_t listed = 0;
    for (unsigned char disc : discs) {
        const std::string section = "Disc" + std::to_string(static_cast<int>(disc));
        if (!map.HasSection(section))
            continue;
        map.SetSection(section);
        GConfigFile::KeyIter it;
        for (const char* file = map.GetFirstKey(it); file != nullptr && listed < 100000;
             file = map.GetNextKey(it), ++listed)
            (void)GameDataDir::Get().files.Exists(file);
    }
    return 0;
}
