#pragma once
// The files the software scene draws the demo room from, made here: the room compiled from its
// text description, its textures (a checker, a glass pane with a white frame, a colour-keyed
// fence, six sky faces) and its light-map set, one image per surface, chosen so that every
// lighting path shows: a gradient the fast path steps, a 3 x 3 map for the general path, a
// solid colour, a block of unused light texels.
#include "engine/render/soft/soft_target.h"
#include "tools/mul_tools/mul_writer.h"
#include "tools/scene_tools/bsp_writer.h"
#include "tools/scene_tools/scene_compiler.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace soft_scene_assets {

// A 5-6-5 target over packed colour and depth buffers of width x height, the view all of it.
inline render::soft::GSoftTarget BufferTarget(std::vector<std::uint16_t>& color,
                                              std::vector<std::uint16_t>& depth, int width,
                                              int height) {
    render::soft::GSoftTarget t;
    t.color = color.data();
    t.depth = depth.data();
    t.colorPitch = t.depthPitch = width * 2;
    t.width = width;
    t.height = height;
    t.view = GRect(0, 0, width, height);
    t.format = GetFormatInfo(plat::PixelFormat::Rgb565());
    return t;
}

struct File {
    std::string name;
    std::string bytes;
};

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// 0x00BBGGRR from 8-bit channels.
inline std::uint32_t Rgb(int r, int g, int b) {
    return static_cast<std::uint32_t>(r | g << 8 | b << 16);
}

inline tools::MulPicture Picture(int w, int h) {
    return {w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 3)};
}

inline std::string Bmp(const tools::MulPicture& p) {
    return tools::EncodeMulImage(p, tools::kMulBmp24);
}

inline std::vector<File> Textures() {
    std::vector<File> files;
    tools::MulPicture checker = Picture(64, 64), glass = Picture(64, 64), keyed = Picture(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool dark = ((x / 8) + (y / 8)) % 2 != 0;
            checker.Set(x, y, dark ? Rgb(90, 110, 160) : Rgb(232, 208, 160 + x));
            const bool frame = x < 4 || y < 4 || x >= 60 || y >= 60;
            glass.Set(x, y, frame ? Rgb(255, 255, 255) : Rgb(150, 210, 255 - y));
            // Magenta first: a keyed texture whose bars let the wall behind show through.
            const bool hole = (x / 8) % 2 == 0 && y > 4;
            keyed.Set(x, y,
                      x == 0 && y == 0 ? Rgb(255, 0, 255)
                      : hole           ? Rgb(255, 0, 255)
                                       : Rgb(150, 90, 40 + y));
        }
    files.push_back({"checker.bmp", Bmp(checker)});
    files.push_back({"glass.bmp", Bmp(glass)});
    files.push_back({"keyed.bmp", Bmp(keyed)});
    const char* sky[6] = {"sky_left", "sky_right", "sky_front", "sky_back", "sky_up", "sky_down"};
    for (int face = 0; face < 6; ++face) {
        tools::MulPicture p = Picture(32, 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                p.Set(x, y, Rgb(40 * face + (x % 8 == 0 ? 30 : 0), 100 + y * 4, 250 - face * 20));
        files.push_back({std::string(sky[face]) + ".bmp", Bmp(p)});
    }
    return files;
}

// The light map of a surface, by the name of its scene model.
inline tools::MulPicture LightMapFor(const std::string& model, int index) {
    if (model == "FLOOR" && index == 0) {
        tools::MulPicture p = Picture(16, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const double d = std::hypot(x - 7.5, y - 7.5) / 10.6;
                const int v = static_cast<int>(255 * std::max(0.25, 1.0 - d * 0.75));
                p.Set(x, y, Rgb(v, v, std::min(255, v + 30)));
            }
        return p;
    }
    if (model == "WALL_S") {
        tools::MulPicture p = Picture(3, 3);
        for (int i = 0; i < 9; ++i)
            p.Set(i % 3, i / 3, Rgb(80 + 80 * (i % 3), 120 + 40 * (i / 3), 160));
        return p;
    }
    if (model == "WALL_N") {
        tools::MulPicture p = Picture(1, 1);
        p.Set(0, 0, Rgb(200, 170, 120));
        return p;
    }
    if (model == "WALL_W") {
        // The lower half holds unused light texels (pure green in 5-6-5).
        tools::MulPicture p = Picture(8, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                p.Set(x, y, y >= 4 ? Rgb(0, 255, 0) : Rgb(255 - 20 * x, 200, 140 + 10 * y));
        return p;
    }
    if (model == "WALL_E") {
        tools::MulPicture p = Picture(32, 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                p.Set(x, y, Rgb(255 - y * 3, 190 + x, 120 + y * 2));
        return p;
    }
    tools::MulPicture p = Picture(4, 4);
    for (int i = 0; i < 16; ++i)
        p.Set(i % 4, i / 4, Rgb(190, 190, 200));
    return p;
}

// The compiled room with every surface's detail factor set; cubes adds ten boxes standing in it.
inline render::BspData CompileRoom(const std::string& text, float detail, bool cubes) {
    std::string source = text;
    if (cubes) {
        std::ostringstream boxes;
        for (int i = 0; i < 10; ++i) {
            const float x0 = 40.0f + 44.0f * i, z0 = 60.0f + (i % 3) * 140.0f, s = 24.0f;
            const float x1 = x0 + s, z1 = z0 + s, y1 = s + 8.0f * (i % 4);
            const float c[8][3] = {{x0, 0, z0},  {x1, 0, z0},  {x1, 0, z1},  {x0, 0, z1},
                                   {x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}};
            // Each side clockwise seen from outside: top, and the four walls.
            const int sides[5][4] = {
                {4, 7, 6, 5}, {0, 4, 5, 1}, {1, 5, 6, 2}, {2, 6, 7, 3}, {3, 7, 4, 0}};
            const float uv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
            for (const auto& side : sides) {
                boxes << "face CUBE" << i << " checker 0\n";
                for (int k = 0; k < 4; ++k)
                    boxes << "  v " << c[side[k]][0] << ' ' << c[side[k]][1] << ' ' << c[side[k]][2]
                          << ' ' << uv[k][0] << ' ' << uv[k][1] << "\n";
                boxes << "end\n";
            }
        }
        source += boxes.str();
    }
    tools::SceneDesc desc;
    std::string error;
    render::BspData bsp;
    if (!tools::ParseSceneText(source, "room.scene", desc, error) ||
        !tools::CompileScene(desc, bsp, error))
        throw std::runtime_error(error);
    for (render::BspSurfaceRecord& s : bsp.surfaces)
        s.detail = detail;
    return bsp;
}

// Everything the room needs on disk: "room.bsp", "room.scn", "room.mul" and the textures.
inline std::vector<File> RoomFiles(const std::string& text, float detail, bool cubes) {
    const render::BspData bsp = CompileRoom(text, detail, cubes);
    tools::SceneDesc desc;
    std::string error;
    tools::ParseSceneText(text, "room.scene", desc, error);
    std::vector<File> files = Textures();
    files.push_back({"room.bsp", tools::WriteBsp(bsp)});
    files.push_back({"room.scn", tools::WriteSceneDescription(desc, "room")});
    std::vector<tools::MulPicture> maps;
    for (std::size_t i = 0; i < bsp.surfaces.size(); ++i)
        maps.push_back(LightMapFor(bsp.modelNames[bsp.surfaces[i].model], static_cast<int>(i)));
    files.push_back({"room.mul", tools::WriteMulLayout2(maps, tools::kMulRaw565)});
    return files;
}

} // namespace soft_scene_assets
