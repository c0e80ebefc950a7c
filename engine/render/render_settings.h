#pragma once
// The engine's render options: texture surface quality, the shade modes of the scene and of
// models, gamma with its ramp computation, lighting and filtering options; and the modulate
// tables the 16-bit drawing code multiplies colour channels with.
#include "engine/display/pixel_format.h"
#include "platform/display/surface.h"

#include <array>
#include <cstdint>

namespace render {

// Scene shade modes.
enum : int { kSceneHide = 0, kSceneWireframeNoFill, kSceneWireframe, kScenePlain, kSceneLMaps };
// Model shade modes.
enum : int {
    kModelHide = 0,
    kModelWireframeNoFill,
    kModelWireframe,
    kModelPlain,
    kModelFlat,
    kModelDiffuse
};
// Filter flags.
enum : int { kFilterTrilinear = 0x1, kFilter2xLighting = 0x2 };

// What a change of the settings asks of the renderers; each may be left empty.
struct GRenderSettingsHooks {
    void (*resetHardwareScene)() = nullptr;
    void (*reloadTextures)() = nullptr;
    void (*refreshDisplay)() = nullptr;
    void (*flushSurfaceCache)() = nullptr;
    void (*freeSurfaceCache)() = nullptr;
    // The software rasterizer's gamma modulate tables for the gamma.
    void (*buildGammaModulateTables)(float gamma) = nullptr;
};

// The stored base ramps (red, green, blue), each rising from 0 to 65280 in steps of 256.
const plat::GammaRamp& GetBaseGammaRamp();
// The base ramps raised to 1 / gamma and scaled back to the full range (gamma > 0).
plat::GammaRamp ComputeGammaRamp(float gamma);
// The same over another base (a window's ramp raises the identity).
plat::GammaRamp ComputeGammaRamp(float gamma, const plat::GammaRamp& base);
// The gamma a ramp was made with (1.0 when it cannot be told).
float MeasureGamma(const plat::GammaRamp& ramp);

class GRenderSettings {
public:
    // 0, 1 or 2; with a 3D device the textures are reloaded.
    void SetSurfaceQuality(int quality);
    void SetSceneShadeMode(int mode);
    void SetModelShadeMode(int mode);
    // False, changing nothing, for a gamma that is not a positive number.
    bool SetGamma(float gamma, bool force);
    float GetDefaultGamma();
    bool IsGammaAdjustable() const;
    // The default of the "Incremental Rendering" setting: on unless the 3D device's record
    // says otherwise or the display cannot save and restore its depth buffer.
    bool GetDefaultIncRendering() const;
    // The script pairs (scene, model): Flat (3, 3), Full (4, 5), Shaded (3, 5), Wireframe (1, 2)
    // and WireframeNoFill (1, 1).
    void SetRenderFlat() { SetShadeModes(kScenePlain, kModelPlain); }
    void SetRenderFull() { SetShadeModes(kSceneLMaps, kModelDiffuse); }
    void SetRenderShaded() { SetShadeModes(kScenePlain, kModelDiffuse); }
    void SetRenderWireframe() { SetShadeModes(kSceneWireframeNoFill, kModelWireframe); }
    void SetRenderWireframeNoFill() { SetShadeModes(kSceneWireframeNoFill, kModelWireframeNoFill); }

    int m_SurfaceQuality = 1;
    int m_SceneShadeMode = kSceneLMaps;
    int m_ModelShadeMode = kModelDiffuse;
    float m_Light2xMax = 1.0f;
    float m_Gamma = 1.0f;
    float m_DefaultGamma = -1.0f;
    float m_LodFactor = 1.0f;
    int m_MaxAnisotropy = 0;
    int m_FilterFlags = kFilter2xLighting;

    GRenderSettingsHooks mHooks;

private:
    void SetShadeModes(int scene, int model) {
        SetSceneShadeMode(scene);
        SetModelShadeMode(model);
    }
};

// The process's render settings (one renderer per process).
GRenderSettings& GetRenderSettings();

// Three tables (red, green, blue) of 32 x 32 entries: entry [i][j] is the channel value for
// a 5-bit intensity i and a 5-bit component j in the pixel format.
using GModulateTables = std::array<std::uint32_t, 3 * 32 * 32>;
void BuildModulateTables(GModulateTables& tables, const GFormatInfo& format);

} // namespace render
