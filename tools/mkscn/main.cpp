// mkscn: compiles a text room description into "<name>.bsp", "<name>.scn" and its light-map
// set "<name>.mul".
//   mkscn [--textures DIR] INPUT OUTPUT_DIR [NAME]     (NAME defaults to the input's base name)
// With DIR, the faces' textures are read from "DIR/<texture>.png" where they are there, so that
// keyed and translucent faces pass the light as they are drawn (light_mapper.h).
#include "engine/display/image_reader.h"
#include "platform/os/atomic_file.h"
#include "tools/scene_tools/bsp_writer.h"
#include "tools/scene_tools/light_mapper.h"
#include "tools/scene_tools/scene_compiler.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The PNG of that texture in the folder, or an empty picture when there is none.
tools::MulPicture ReadTexture(const std::string& folder, const std::string& texture) {
    tools::MulPicture picture;
    const std::string path = folder + "/" + texture + ".png";
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return picture;
    std::stringstream bytes;
    bytes << file.rdbuf();
    const std::string data = bytes.str();
    GImageFileReader reader(data.data(), data.size(), path.c_str());
    picture.width = reader.GetWidth();
    picture.height = reader.GetHeight();
    const std::size_t row = static_cast<std::size_t>(picture.width) * 3;
    std::vector<std::uint8_t> scratch(row);
    for (int y = 0; y < picture.height; ++y) {
        const std::uint8_t* p = reader.NextRow(scratch.data());
        picture.bgr.insert(picture.bgr.end(), p, p + row);
    }
    return picture;
}

} // namespace

int main(int argc, char** argv) {
    std::string textureFolder;
    if (argc >= 3 && std::string(argv[1]) == "--textures") {
        textureFolder = argv[2];
        argc -= 2;
        argv += 2;
    }
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: mkscn [--textures DIR] INPUT OUTPUT_DIR [NAME]\n");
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
    tools::TexturePictures textures;
    if (!textureFolder.empty()) {
        try {
            for (const tools::SceneFaceDesc& face : desc.faces)
                if (textures.find(face.texture) == textures.end())
                    textures[face.texture] = ReadTexture(textureFolder, face.texture);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "mkscn: %s\n", e.what());
            return 1;
        }
    }
    const std::string dir = argv[2];
    const std::string bspName = desc.bspName.empty() ? name : desc.bspName;
    if (!plat::WriteFileAtomically(dir + "/" + bspName + ".bsp", tools::WriteBsp(bsp)) ||
        !plat::WriteFileAtomically(dir + "/" + name + ".scn",
                                   tools::WriteSceneDescription(desc, name)) ||
        !plat::WriteFileAtomically(
            dir + "/" + name + ".mul",
            tools::WriteLightMapSet(tools::ComputeLightMaps(desc, bsp, textures)))) {
        std::fprintf(stderr, "mkscn: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
