#pragma once

// Plain views of memory the device draws into and samples from. The device never owns pixels:
// whoever owns the surfaces (the display layer) hands out views while the memory stays put.
#include <array>
#include <cstdint>

namespace plat::device3d {

enum class PixelFormat : uint8_t {
    Rgb565,   // render targets, colour textures and light maps
    Argb1555, // textures with one bit of alpha
    Argb4444, // textures with deep alpha
    Depth16,  // z-buffers: 0 nearest, 0xFFFF farthest
};

// A rectangle of 16-bit pixels: row y starts at bits + y * pitch.
struct SurfaceView {
    uint8_t* bits = nullptr;
    int32_t pitch = 0; // bytes
    int32_t width = 0;
    int32_t height = 0;
    PixelFormat format = PixelFormat::Rgb565;

    // True when the view can be read (and written) wholly: positive sizes, rows not
    // overlapping, and a size small enough that offsets fit comfortably in 32 bits.
    bool IsUsable() const;
};

// The rows of a target that draws and clears reached, widened as each row is drawn.
struct WrittenRows {
    int32_t top = INT32_MAX;
    int32_t bottom = INT32_MIN;
    void Add(int32_t y) {
        top = y < top ? y : top;
        bottom = y + 1 > bottom ? y + 1 : bottom;
    }
};

// A texture: the top level and its mip chain (each level a view of its own size), with the
// surface's source colour key in the texture's own pixel format.
struct TextureView {
    static constexpr int kMaxLevels = 16;
    std::array<SurfaceView, kMaxLevels> levels{};
    int levelCount = 0;
    bool hasColorKey = false;
    uint16_t colorKey = 0;

    // True when every level is usable, all share one colour format (not depth), and there is
    // at least one level.
    bool IsUsable() const;
};

// A pre-transformed, lit vertex (FVF 0x244): screen x and y in pixels, depth z in 0..1, the
// reciprocal of the homogeneous w, the diffuse colour 0xAARRGGBB and two coordinate sets.
struct TLVertex {
    float x, y, z, rhw;
    uint32_t diffuse;
    float u0, v0, u1, v1;
};
static_assert(sizeof(TLVertex) == 36, "the vertex layout is a byte layout");

// D3DVIEWPORT2's screen rectangle (the rest of it does not touch pre-transformed vertices).
struct Viewport {
    int32_t x = 0, y = 0;
    int32_t width = 0, height = 0;
};

// D3DRECT: x1, y1 inclusive, x2, y2 exclusive.
struct Rect {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// D3DCLIPSTATUS.
struct ClipStatus {
    uint32_t flags = 0;
    uint32_t status = 0;
    float minx = 0, maxx = 0, miny = 0, maxy = 0, minz = 0, maxz = 0;
};

} // namespace plat::device3d
