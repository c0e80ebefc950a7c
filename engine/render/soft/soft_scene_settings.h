#pragma once
// What the software scene reads of the engine each frame: the surface quality of the render
// settings, the debug views and the display's down-sampling layout.
#include <cstdint>

namespace render::soft {

struct GSoftSceneSettings {
    int surfaceQuality = 1;
    unsigned debugFlags = 0;
    bool screen565 = true; // halved cached images average as 5-6-5
};

GSoftSceneSettings ReadSoftSceneSettings();

// Debug views that change what the cached surfaces hold.
enum : unsigned {
    kShowLightmaps = 0x100000,
    kShowSurfaces = 0x400000,
    kShowSurfSizes = 0x800000,
    kShowTexSizes = 0x1000000,
    kSurfaceDebugViews = kShowLightmaps | kShowSurfaces | kShowSurfSizes | kShowTexSizes,
};

} // namespace render::soft
