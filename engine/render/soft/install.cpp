#include "engine/render/soft/color_tables.h"
#include "engine/render/soft/soft_target.h"
#include "engine/render/soft/triangle_raster.h"

namespace render::soft {

namespace {

// The screen may have been locked since the last call (the model loop locks it after the
// frame began); without a lock the target stays as bound.
void BindScreen() {
    BindLockedScreen(RenderContext().viewport);
}

} // namespace

void InstallSoftwareRaster() {
    GSoftwareRaster& r = SoftwareRaster();
    r.drawFlat = [](GRenderVertex* v, int n, const GTriangle* t, int count, int clip,
                    const std::uint32_t* colors) {
        BindScreen();
        DrawFlatTriangles(v, n, t, count, clip, colors);
    };
    r.drawAffine = [](GRenderVertex* v, int n, const GTriangle* t, int count, int clip,
                      const std::uint32_t* colors) {
        BindScreen();
        DrawAffineTriangles(v, n, t, count, clip, colors);
    };
    r.drawPerspective = [](GRenderVertex* v, int n, const GTriangle* t, int count, int clip,
                           const std::uint32_t* colors) {
        BindScreen();
        DrawPerspectiveTriangles(v, n, t, count, clip, colors, false);
    };
    r.drawShadow = [](GRenderVertex* v, int n, const GTriangle* t, int count, int clip,
                      const std::uint32_t* colors) {
        BindScreen();
        DrawPerspectiveTriangles(v, n, t, count, clip, colors, true);
    };
    r.drawLines = [](GRenderVertex* v, int n) {
        BindScreen();
        DrawLines(v, n);
    };
    r.beginFrame = [] { InitShadeConstants(ColorTables()); };
    r.endFrame = nullptr;
    InstallGammaHook();
}

} // namespace render::soft
