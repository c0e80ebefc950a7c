/*
 * Translates debug category masks to text and back through one name table, where position i names
 * bit i, so its order must match the DebugCategory enum.
 */
#include "engine/core/debug_category.h"

#include "engine/core/flag_text.h"

namespace {
const char* const kNames[] = {
    "AlwaysActive",      "AnimateBlits",        "BuildAmbients",  "CheckSceneTex",
    "DisableAsyncMouse", "DisableFileCaching",  "DisableGammaHW", "DisableAsyncBlend",
    "DisableLocalBlend", "DisableVerifyAction", "DisableVSync",   "EnableLogs",
    "ForceLocalBlend",   "LockCounts",          "MouseTicks",     "NoGammaCalibration",
    "NoMipMap",          "NoTripleBuffer",      "Resources",      "ShowBoundBoxes",
    "ShowLightmaps",     "ShowStats",           "ShowSurfaces",   "ShowSurfSizes",
    "ShowTexSizes",      "SwapScreen",          "TrackLocks",     "TrackNotifies",
    "TrackResources",
};
constexpr int kCount = static_cast<int>(sizeof kNames / sizeof kNames[0]);
// Stops the build when a name is added or dropped, but cannot notice two names swapped.
static_assert(kCount == 29);
} // namespace

int GetDebugCategoryCount() {
    return kCount;
}

const char* GetDebugCategoryName(int index) {
    return index >= 0 && index < kCount ? kNames[index] : "";
}

uint32_t DebugCategoryBit(int index) {
    // The limit is the mask's 32 bits, not kCount, so 29 to 31 give bits without names; a larger
    // shift would be undefined.
    return index >= 0 && index < 32 ? uint32_t{1} << index : 0;
}

int DebugCategoryIndex(uint32_t mask) {
    int index = 0;
    for (int bit = 0; bit < 32; ++bit) {
        // Later hits overwrite earlier ones, so the highest bit wins: mask 0x12 sets index to 1,
        // then 4.
        if (mask & (uint32_t{1} << bit))
            index = bit;
    }
    return index;
}

std::string DebugCategoriesToText(uint32_t mask) {
    return FlagsToText(mask, kNames, kCount);
}

bool TextToDebugCategories(const char* text, uint32_t& mask) {
    return TextToFlags(text, kNames, kCount, mask);
}
