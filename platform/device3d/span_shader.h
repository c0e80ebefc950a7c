#pragma once

// Shading of a run of pixels of one triangle row, one step at a time over the whole run (depth
// test, diffuse, each stage's texels and operation, alpha test, blend and write), so that each
// step is a tight loop chosen once per run instead of a branch per pixel.
#include "platform/device3d/raster_setup.h"

#include <cstdint>

namespace plat::device3d {

// The longest run ShadeSpan takes; rows are cut into runs of at most this many pixels.
constexpr int kSpanLength = 64;

// Interpolated values at the first pixel of the run and their steps per pixel.
struct SpanInput {
    int32_t x = 0;                            // first pixel
    int32_t count = 0;                        // 1..kSpanLength
    int64_t z = 0, zStep = 0;                 // depth x 65535 in 16.16
    int64_t color[4] = {}, colorStep[4] = {}; // b, g, r, a in 16.16
    bool flat = false;
    Color8 flatColor;
    double w = 1, wStep = 0;
    double u[2] = {}, uStep[2] = {}, v[2] = {}, vStep[2] = {}; // premultiplied by w
    // Screen derivatives (d/dx, d/dy) for the level of detail.
    float dU[2][2] = {}, dV[2][2] = {}, dW[2] = {};
};

// The loops for one set of states, specialised by them; a primitive chooses them once for all
// its runs.
using SpanShader = void (*)(const RasterSetup& s, const SpanInput& in, uint16_t* colorRow,
                            uint16_t* depthRow);
SpanShader ChooseSpanShader(const RasterSetup& s);

void ShadeSpan(const RasterSetup& s, const SpanInput& in, uint16_t* colorRow, uint16_t* depthRow);

// Fills the set-up's plain path: whether its states let runs skip the general cascade.
void ChoosePlainPath(RasterSetup& s);

} // namespace plat::device3d
