// "discmap.cfg" from outside, loaded through the file manager as the game loads it, then walked
// as the game walks it when a disc goes in: the files listed under "Disc" + each number the
// input names (its bytes after the first NUL, and 0 to 9), each looked for on the disc.
#include "engine/storage/g_config_file.h"
#include "fuzz/game_data_dir.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 65536)
        return 0;
    static GameDataDir* files = new GameDataDir;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t split = text.find('\0');
    files->Write("discmap.cfg", text.substr(0, split));
    GConfigFile map("discmap.cfg");
    if (!map.Load())
        std::abort();
    std::string discs;
    for (char disc = 0; disc < 10; ++disc)
        discs += disc;
    if (split != std::string_view::npos)
        discs += std::string(text.substr(split + 1, 64));
    std::size_t listed = 0;
    for (unsigned char disc : discs) {
        const std::string section = "Disc" + std::to_string(static_cast<int>(disc));
        if (!map.HasSection(section))
            continue;
        map.SetSection(section);
        GConfigFile::KeyIter it;
        for (const char* file = map.GetFirstKey(it); file != nullptr && listed < 100000;
             file = map.GetNextKey(it), ++listed)
            (void)files->files.Exists(file);
    }
    return 0;
}
