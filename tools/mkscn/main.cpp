// mkscn: compiles a text room description into "<name>.bsp", "<name>.scn" and its light-map
// set "<name>.mul".
//   mkscn INPUT OUTPUT_DIR [NAME]     (NAME defaults to the input's base name)
#include "platform/os/atomic_file.h"
#include "tools/scene_tools/bsp_writer.h"
#include "tools/scene_tools/light_mapper.h"
#include "tools/scene_tools/scene_compiler.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: mkscn INPUT OUTPUT_DIR [NAME]\n");
        return 2;
    }
    const std::string input = argv[1];
    std::string name = argc == 4 ? argv[3] : input.substr(input.find_last_of("/\\") + 1);
    if (argc < 4 && name.find('.') != std::string::npos)
        name.erase(name.rfind('.'));
    std::ifstream file(input, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "mkscn: cannot read %s\n", input.c_str());
        return 1;
    }
    std::stringstream text;
    text << file.rdbuf();
    tools::SceneDesc desc;
    render::BspData bsp;
    std::string error;
    if (!tools::ParseSceneText(text.str(), input.c_str(), desc, error) ||
        !tools::CompileScene(desc, bsp, error)) {
        std::fprintf(stderr, "mkscn: %s\n", error.c_str());
        return 1;
    }
    const std::string dir = argv[2];
    const std::string bspName = desc.bspName.empty() ? name : desc.bspName;
    if (!plat::WriteFileAtomically(dir + "/" + bspName + ".bsp", tools::WriteBsp(bsp)) ||
        !plat::WriteFileAtomically(dir + "/" + name + ".scn",
                                   tools::WriteSceneDescription(desc, name)) ||
        !plat::WriteFileAtomically(dir + "/" + name + ".mul",
                                   tools::WriteLightMapSet(tools::ComputeLightMaps(desc, bsp)))) {
        std::fprintf(stderr, "mkscn: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
