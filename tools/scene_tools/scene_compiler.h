#pragma once
// The scene compiler: from a plain text room description to a ".bsp" image and its ".scn"
// description. The text, one statement a line ("#" or "//" start a comment):
//
//   bsp NAME                 base name of the BSP file (default: the scene's name)
//   sky FACE NAME            FACE is Left, Right, Front, Back, Up or Down
//   azimuth DEGREES
//   face MODEL TEXTURE FLAGS then one "v X Y Z U V" line per corner and "end"
//   light X Y Z R G B RADIUS a point light (colour 0..1 per channel, fading to 0 at RADIUS)
//   ambient R G B            light everywhere (default 0.25 each with lights, 1 without)
//   lightmap UNITS           world units per light-map texel (default 16)
//   detail FACTOR            every surface's detail factor (default: each face's own, below)
//
// A surface's detail factor sets how near the software renderer must come before it draws
// the surface from its finest cached image. By default it is the world size the surface's
// texture block spans, so that the finest image is used while one texel covers at least a
// pixel, as a 3D device's mip-mapping does.
//
// Corners wind clockwise as seen from the side the face is seen from (its front). Every
// face gets its own surface; the tree splits faces that straddle a splitter's plane.
#include "engine/render/bsp_file.h"

#include <array>
#include <string>
#include <vector>

namespace tools {

struct SceneCorner {
    GVector3 position;
    float u = 0.0f, v = 0.0f;
};

struct SceneFaceDesc {
    std::string model;
    std::string texture;
    std::uint16_t flags = 0;
    std::vector<SceneCorner> corners;
};

struct SceneLight {
    GVector3 position;
    GVector3 color{1.0f, 1.0f, 1.0f};
    float radius = 0.0f;
};

struct SceneDesc {
    std::string bspName;
    std::vector<SceneLight> lights;
    bool hasAmbient = false;
    GVector3 ambient{0.25f, 0.25f, 0.25f};
    float lightMapUnits = 16.0f;
    float detail = 0.0f;            // 0: each face's own
    std::array<std::string, 6> sky; // Left, Right, Front, Back, Up, Down
    float azimuth = 0.0f;
    std::vector<SceneFaceDesc> faces;
};

// Reads the text; false with "file(line): what" in `error` on a bad line.
bool ParseSceneText(const std::string& text, const char* fileName, SceneDesc& out,
                    std::string& error);

// Builds the tree and the file's arrays (version 2.02, with surface meshes). False with a
// message when the description cannot be stored (too many faces or corners for 16-bit
// indices, a face with fewer than three corners or no area).
bool CompileScene(const SceneDesc& desc, render::BspData& out, std::string& error);

// The ".scn" text naming the BSP file and the sky.
std::string WriteSceneDescription(const SceneDesc& desc, const std::string& sceneName);

} // namespace tools
