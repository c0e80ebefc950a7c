#pragma once
// What the pixman peers of the drawing benchmarks share: a 565 surface seen as a pixman image
// (same pixels, no copy), and a clip region made of the engine region's rectangles.
#include "engine/core/region.h"
#include "platform/display/surface.h"

#include <pixman.h>

#include <cstdint>
#include <vector>

inline pixman_image_t* ImageOf(plat::Surface& surface) {
    const plat::SurfaceMemory m = surface.Memory();
    return pixman_image_create_bits(PIXMAN_r5g6b5, surface.Width(), surface.Height(),
                                    reinterpret_cast<std::uint32_t*>(m.bits), m.pitch);
}

// Sets the image's clip to the region's rectangles; the caller finishes the region.
inline void ClipTo(pixman_image_t* image, const GRegion& clip, pixman_region32_t& region) {
    std::vector<pixman_box32_t> boxes;
    for (const GRect& r : clip)
        boxes.push_back({r.left, r.top, r.right, r.bottom});
    pixman_region32_init_rects(&region, boxes.data(), static_cast<int>(boxes.size()));
    pixman_image_set_clip_region32(image, &region);
}
