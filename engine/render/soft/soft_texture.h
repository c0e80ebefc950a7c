#pragma once
// A texture as the software span drawers read it: up to four levels of 16-bit texels with
// their sizes and pitches, the layout of the texels and whether the key colour is transparent.
// Levels whose sizes are not powers of two still wrap inside their bounds (masks are size - 1
// rounded down to a power of two minus one).
#include "engine/display/pixel_format.h"
#include "engine/render/render_context.h"

#include <cstdint>
#include <memory>

namespace plat {
class Surface;
}
namespace render {
class GTexture;
}

namespace render::soft {

enum class GTexelLayout {
    k565,    // read through the colour tables (modulated by the triangle colour)
    kScreen, // the screen format, copied as it is
    kOther,  // any other 16-bit format: converted to 5-6-5 per texel, then modulated
};

struct GSoftLevel {
    const std::uint16_t* texels = nullptr;
    int width = 0, height = 0;
    int pitch = 0; // in texels
};

struct GSoftTexture {
    static constexpr int kMaxLevels = 4;
    GSoftLevel levels[kMaxLevels];
    int levelCount = 0;
    GTexelLayout layout = GTexelLayout::k565;
    GFormatInfo format; // of the texels (used for kOther)
    bool keyed = false;
    explicit operator bool() const { return levelCount > 0 && levels[0].texels != nullptr; }
};

// Holds a texture's levels for the drawing of one call: from the GTexture's own levels when
// it has them, else from the surface and its attached mip chain.
class GSoftTextureLock {
public:
    explicit GSoftTextureLock(const GRenderTexture& texture);
    ~GSoftTextureLock();
    GSoftTextureLock(const GSoftTextureLock&) = delete;
    GSoftTextureLock& operator=(const GSoftTextureLock&) = delete;
    const GSoftTexture& Get() const { return mTexture; }

private:
    GSoftTexture mTexture;
    GTexture* mOwner = nullptr;
    // The surfaces whose pixels the levels point into stay alive while the lock is held.
    std::shared_ptr<plat::Surface> mSurfaces[GSoftTexture::kMaxLevels];
};

} // namespace render::soft
