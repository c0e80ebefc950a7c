// Writes the seed corpus of the scene fuzz target when TQ5_WRITE_RENDER_SEEDS names the seed
// directory (fuzz/seeds): the test room in the current version and in 1.01 and 1.00.
#include "engine/render/render_error.h"
#include "tests/render/scene_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace {

TEST(RenderSeeds, WriteSceneFuzzSeeds) {
    std::map<std::string, std::string> seeds;
    render::BspData room = CompileRoom();
    seeds["scene_file/room.bsp"] = tools::WriteBsp(room);
    for (std::uint32_t version : {0x100u, 0x101u}) {
        room.version = version;
        seeds["scene_file/v" + std::to_string(version) + ".bsp"] = tools::WriteBsp(room);
    }
    // Every seed is a scene the reader takes whole, so the fuzzer starts from the reader's
    // deepest paths (the tree, the surfaces, each kind of surface-mesh header).
    for (const auto& [name, bytes] : seeds) {
        render::BspData back;
        try {
            render::ReadBsp(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                            name.c_str(), "room", true, back);
        } catch (const render::GRenderFileError& e) {
            ADD_FAILURE() << name << ": " << e.text << " (" << e.reason << ")";
            continue;
        }
        EXPECT_EQ(back.surfaces.size(), room.surfaces.size()) << name;
        EXPECT_EQ(back.nodes.size(), room.nodes.size()) << name;
        EXPECT_EQ(back.meshes.size(), back.version < 0x101 ? 0u : room.surfaces.size()) << name;
    }
    const char* root = std::getenv("TQ5_WRITE_RENDER_SEEDS");
    if (root == nullptr)
        return;
    for (const auto& [name, bytes] : seeds) {
        const std::filesystem::path path = std::filesystem::path(root) / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
}

} // namespace
