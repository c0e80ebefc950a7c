#pragma once
// What models and actions need of the parts of the renderer that come later or live
// elsewhere: whether a 3D device is in use, and textures by name. The texture code fills in
// the texture seam; until then textures are kept by name only (handle 0), so models load,
// save and answer queries without a display.
#include "engine/core/vector3.h"

#include <cstdint>

namespace render {

using GTextureHandle = std::uint32_t;
using GModelHandle = std::uint32_t;
using GSceneHandle = std::uint32_t;
using GAnimationHandle = std::uint32_t;

struct GTextureSeam {
    // Finds or creates the texture of that name; 0 when there is none.
    GTextureHandle (*load)(const char* name) = nullptr;
    void (*lock)(GTextureHandle texture) = nullptr;
    void (*unlock)(GTextureHandle texture) = nullptr;
    // Whether the texel at the texture coordinates (u, v) is see-through; only asked for
    // textures whose top level is colour-keyed.
    bool (*isTransparentAt)(GTextureHandle texture, float u, float v) = nullptr;
    // The name a texture was loaded by (for saving a model whose texture was replaced).
    const char* (*name)(GTextureHandle texture) = nullptr;
};

// Scenes come later: what animation events ask of them by handle.
struct GSceneSeam {
    GSceneHandle (*load)(const char* name) = nullptr;
    void (*lock)(GSceneHandle scene) = nullptr;
    void (*unlock)(GSceneHandle scene) = nullptr;
    void (*setModelVisible)(GSceneHandle scene, const char* model, bool visible) = nullptr;
    void (*setModelTexture)(GSceneHandle scene, const char* model,
                            GTextureHandle texture) = nullptr;
};

struct GRenderHooks {
    // A 3D device draws (rather than the software rasterizer).
    bool device3D = false;
    // New animations interpolate their model actions between frames (the game's setting).
    bool defaultInterpolation = true;
    GTextureSeam textures;
    GSceneSeam scenes;
    // A note reached its frame: the game reads no notes and leaves this empty (tests watch it)
    void (*animationNote)(GAnimationHandle animation, int frame, const char* text) = nullptr;
};

// The process's hooks (one renderer per process).
GRenderHooks& RenderHooks();

} // namespace render
