#pragma once

// A small render target with a z-buffer, texture builders and golden-image comparison for the
// software 3D device's tests.
//
// Goldens live in tests/device3d/golden/<name>.png (the 565 pixels widened to 8-bit RGB).
// To regenerate them after an intended change of the pictures, run the suite with
// TQ5_UPDATE_GOLDEN=1 in the environment and look at the new files before committing.
// A failed comparison writes <name>.diff.png (expected | actual | differences in red) into
// $TQ5_DIFF_DIR, or the working directory when it is unset.
#include "platform/device3d/soft_device3d.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace device3d_test {

using plat::device3d::PixelFormat;
using plat::device3d::SoftDevice3D;
using plat::device3d::SurfaceView;
using plat::device3d::TextureView;
using plat::device3d::TLVertex;

// A target of width x height inside a larger allocation whose margin holds a sentinel, so
// writes outside the target can be detected.
class Canvas {
public:
    static constexpr int kMargin = 8;
    static constexpr uint16_t kSentinel = 0xA55A;

    Canvas(int width, int height);

    SoftDevice3D& Device() { return *mDevice; }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    uint16_t Pixel(int x, int y) const;
    uint16_t Depth(int x, int y) const;
    // True when every margin pixel of both buffers still holds the sentinel.
    bool MarginsIntact() const;
    std::vector<uint16_t> Pixels() const;

private:
    int mWidth, mHeight, mPitchPixels;
    std::vector<uint16_t> mColor, mDepth;
    std::unique_ptr<SoftDevice3D> mDevice;
};

// A texture whose levels it owns; level sizes halve down to 1x1 (or to the count given).
class OwnedTexture {
public:
    OwnedTexture(PixelFormat format, int width, int height, int levels = 1);
    // Fills level l with f(x, y, l) giving the raw 16-bit texel.
    void Fill(const std::function<uint16_t(int, int, int)>& f);
    void SetColorKey(uint16_t key);
    const TextureView& View() const { return mView; }

private:
    std::vector<std::vector<uint16_t>> mLevels;
    TextureView mView;
};

uint16_t Rgb565(int r, int g, int b);
uint16_t Argb1555(int a, int r, int g, int b);
uint16_t Argb4444(int a, int r, int g, int b);

TLVertex Vertex(float x, float y, float z, float rhw, uint32_t diffuse, float u0 = 0, float v0 = 0,
                float u1 = 0, float v1 = 0);

// Draws a screen-space quad (x0, y0)-(x1, y1) as a two-triangle fan with the texture
// coordinates given for both sets, at depth z, white.
void DrawQuad(SoftDevice3D& device, float x0, float y0, float x1, float y1, float u0, float v0,
              float u1, float v1, float z = 0.5f, uint32_t diffuse = 0xFFFFFFFFu);

// Compares the canvas with the named golden image (see the top of this file).
void ExpectMatchesGolden(const Canvas& canvas, const std::string& name);
// The same for any 565 picture, with goldens in the folder given (other suites' pictures).
void ExpectMatchesGolden(const std::string& folder, const std::string& name, int width, int height,
                         const std::vector<uint16_t>& actual);

// Writes 565 pixels as an RGB PNG; false on failure.
bool WritePng565(const std::string& path, int width, int height,
                 const std::vector<uint16_t>& pixels);
// Reads an RGB PNG back into 565 pixels; false on failure.
bool ReadPng565(const std::string& path, int& width, int& height, std::vector<uint16_t>& pixels);

} // namespace device3d_test
