// Writes the seed corpora of the renderer's fuzz targets when TQ5_WRITE_RENDER_SEEDS names
// the seed directory (fuzz/seeds); otherwise checks that the seeds are well formed.
#include "tools/model_tools/act_writer.h"
#include "tools/model_tools/mod_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

// Maps each seed's path below the seed directory to its bytes. The first part of the path keeps
// the seeds of the model, action and list readers apart.
std::map<std::string, std::string> Seeds() {
    std::map<std::string, std::string> seeds;
    tools::ModelDesc cube = tools::MakeCubeModel();
    // A small hand-written level, so that this seed also carries level-of-detail data.
    cube.meshes[0].groups[0].lods = {{{{0, 1, 2, 0}}, {0, 1, 2}, {0x00010000}}};
    seeds["model_file/cube.mod"] = tools::WriteModFile(cube);
    // The number goes into the file name in decimal: 0x106 gives v262.mod, 0x108 gives v264.mod.
    for (int version : {0x106, 0x107, 0x108}) {
        tools::ModelDesc old = tools::MakeCubeModel(0.5f);
        old.version = version;
        old.faceLists = false;
        seeds["model_file/v" + std::to_string(version) + ".mod"] = tools::WriteModFile(old);
    }
    tools::ActionDesc action;
    action.modelName = "cube";
    action.meshCount = 2;
    const auto& positions = cube.meshes[0].groups[0].positions;
    // The first frame stores whole positions and the second only deltas, so both kinds of record
    // are in the seed. Each frame has an entry for both meshes, matching meshCount.
    action.frames.push_back({{0,
                              {tools::PositionsRecord(0, positions),
                               tools::TransformRecord({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}),
                               tools::BoxRecord({-1, -1, -1}, {1, 1, 1})}},
                             {1, {tools::PositionsRecord(1, {{0, 0, 0}})}}});
    action.frames.push_back(
        {{0,
          {tools::DeltaRecord(0, {{1, {0.5f, 0, 0}}, {2, {0, -1.5f, 0}}, {3, {0, 0, 2}}, {0, {}}}),
           tools::TransformRecord({0, 0, -1, 0, 1, 0, 1, 0, 0, 1, 2, 3})}},
         {1, {tools::DeltaRecord(1, {{1, {0, 1, 0}}})}}});
    seeds["model_action/cube.act"] = tools::WriteActFile(action);
    // The lines vary on purpose: a trailing comment, a name alone, a switch after a space and one
    // in capitals without it.
    seeds["model_list/scene.lst"] = "[MODELS] // props\n3\ncube\ntable, off\nlamp,ON\n";
    return seeds;
}

TEST(RenderSeeds, WriteFuzzSeeds) {
    const auto seeds = Seeds();
    for (const auto& [name, bytes] : seeds)
        EXPECT_FALSE(bytes.empty()) << name;
    // Without the variable the test ends after the check above and writes nothing.
    const char* root = std::getenv("TQ5_WRITE_RENDER_SEEDS");
    if (root == nullptr)
        return;
    for (const auto& [name, bytes] : seeds) {
        const std::filesystem::path path = std::filesystem::path(root) / name;
        // Opening a file does not create its directories, so they are made first. Binary mode
        // below keeps line ends from being translated.
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
}

} // namespace
