#include "platform/device3d/pixel_view.h"

#include <cstdint>

namespace plat::device3d {

namespace {
// Large enough for any screen or texture, small enough that no offset arithmetic overflows.
constexpr int32_t kMaxSide = 32768;
} // namespace

bool SurfaceView::IsUsable() const {
    if (bits == nullptr || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return false;
    if ((reinterpret_cast<uintptr_t>(bits) & 1) != 0 || (pitch & 1) != 0)
        return false;
    return pitch >= width * 2 && pitch <= kMaxSide * 8;
}

bool TextureView::IsUsable() const {
    if (levelCount < 1 || levelCount > kMaxLevels)
        return false;
    for (int i = 0; i < levelCount; ++i) {
        const SurfaceView& level = levels[i];
        if (!level.IsUsable() || level.format == PixelFormat::Depth16 ||
            level.format != levels[0].format)
            return false;
    }
    return true;
}

} // namespace plat::device3d
