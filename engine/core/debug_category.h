#pragma once
// The engine's debug categories: switches for diagnostics, workarounds and developer
// displays, one bit each in a 32-bit mask.

#include <cstdint>
#include <string>

enum DebugCategory : int {
    kDebugAlwaysActive = 0,
    kDebugAnimateBlits,
    kDebugBuildAmbients,
    kDebugCheckSceneTex,
    kDebugDisableAsyncMouse,
    kDebugDisableFileCaching,
    kDebugDisableGammaHW,
    kDebugDisableAsyncBlend,
    kDebugDisableLocalBlend,
    kDebugDisableVerifyAction,
    kDebugDisableVSync,
    kDebugEnableLogsIndex,
    kDebugForceLocalBlend,
    kDebugLockCounts,
    kDebugMouseTicks,
    kDebugNoGammaCalibration,
    kDebugNoMipMap,
    kDebugNoTripleBuffer,
    kDebugResources,
    kDebugShowBoundBoxes,
    kDebugShowLightmaps,
    kDebugShowStats,
    kDebugShowSurfaces,
    kDebugShowSurfSizes,
    kDebugShowTexSizes,
    kDebugSwapScreen,
    kDebugTrackLocks,
    kDebugTrackNotifies,
    kDebugTrackResources,
};

int GetDebugCategoryCount();
const char* GetDebugCategoryName(int index);
uint32_t DebugCategoryBit(int index);
// Index of the highest set bit (0 for 0).
int DebugCategoryIndex(uint32_t mask);
std::string DebugCategoriesToText(uint32_t mask);
bool TextToDebugCategories(const char* text, uint32_t& mask);
