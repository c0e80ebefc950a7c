// Writes the seed corpus of the multi-image fuzz target when TQ5_WRITE_RENDER_SEEDS names the
// seed directory (fuzz/seeds): one small file per layout and image type.
#include "tools/mul_tools/mul_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

TEST(TextureSeeds, WriteFuzzSeeds) {
    tools::MulPicture a{4, 2, std::vector<std::uint8_t>(4 * 2 * 3, 0x40)};
    a.Set(0, 0, 0xFF00FF);
    a.Set(3, 1, 0x00FF00);
    tools::MulPicture b{2, 1, std::vector<std::uint8_t>(2 * 1 * 3, 0xC0)};
    std::map<std::string, std::string> seeds;
    seeds["tlum.mul"] = tools::WriteMulLayout1({a, b});
    for (int type = tools::kMulPng; type <= tools::kMulRaw565; ++type)
        seeds["2lum_type" + std::to_string(type) + ".mul"] = tools::WriteMulLayout2({a, b}, type);
    for (const auto& [name, bytes] : seeds)
        EXPECT_GT(bytes.size(), 16u) << name;
    const char* root = std::getenv("TQ5_WRITE_RENDER_SEEDS");
    if (root == nullptr)
        return;
    for (const auto& [name, bytes] : seeds) {
        const std::filesystem::path path = std::filesystem::path(root) / "texture_mul" / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
}
