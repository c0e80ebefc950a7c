// Multi-image files (".mul") of any bytes: the layout is parsed and every image is read into a
// texture surface, as a texture loads its levels.
#include "engine/render/texture_mul.h"
#include "engine/display/display_state.h"
#include "engine/display/image_reader.h"
#include "engine/display/surface.h"
#include "engine/render/render_error.h"
#include "platform/display/display_device.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

void SetUpDisplay() {
    GDisplayState& d = GetDisplayState();
    if (d.mDirectDraw)
        return;
    plat::DisplayDevice::Create(nullptr, d.mDirectDraw);
    d.mScreenFormat = plat::PixelFormat::Rgb565();
    d.mScreenInfo = GetFormatInfo(d.mScreenFormat);
    Build4444Table(d.m4444Table);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetUpDisplay();
    // An exact-size copy, so any read past the data is seen.
    std::vector<std::uint8_t> copy(data, data + size);
    std::vector<render::GMulImage> images;
    try {
        images = render::ParseMultiImage(copy.data(), copy.size(), "fuzz.mul");
    } catch (const render::GRenderFileError&) {
        return 0;
    }
    for (const render::GMulImage& image : images) {
        try {
            std::unique_ptr<GImageReader> reader =
                render::MakeMulImageReader(copy.data(), image, "fuzz.mul");
            GSurface surface;
            surface.LoadImage(*reader, "fuzz.mul", kKindTexture, kCreateTexture | kCreateStatic, 2);
        } catch (const GImageError&) {
        }
    }
    return 0;
}
