#pragma once
// What the display code asks of textures, which belong to the 3D renderer: the renderer fills
// these in when it sets up its texture table. Until then no texture is made and a texture
// handle names no surface.
#include <cstdint>

class GSurface;

struct GTextureServices {
    // A blank, mip-mapped texture of that name and size in the engine's texture table, locked
    // once; 0 when none could be made.
    std::uint32_t (*create)(const char* name, int width, int height, int format) = nullptr;
    // The surface of a level of a loaded texture (stamping its use); null for a stale handle,
    // a texture that is not loaded, or a level it lacks.
    GSurface* (*getSurface)(std::uint32_t texture, int level) = nullptr;
    // Makes the texture blank again at that size on the present display (same handle, name
    // and locks); false when no surface could be made.
    bool (*recreate)(std::uint32_t texture, int width, int height) = nullptr;
    // The top level was drawn into: lower levels are made again before they are used.
    void (*markChanged)(std::uint32_t texture) = nullptr;
    // The display was made anew: every texture that may be is read again.
    void (*reloadAll)() = nullptr;
};

GTextureServices& TextureServices();
