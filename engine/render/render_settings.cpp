/*
 * Keeps the render options and turns a gamma value into the display's colour ramp. Each setter
 * stores its new value before it calls the renderer hooks, so a callback already sees the new
 * setting, and a hook left empty is skipped. SetGamma works through the display's gamma control
 * when there is one, and otherwise through the hooks that rebuild the software tables. The base
 * ramps are built once from short lists of anchor points and serve both ComputeGammaRamp and its
 * inverse, MeasureGamma.
 */
#include "engine/render/render_settings.h"

#include "engine/core/main_window.h"
#include "engine/core/ventrix.h"
#include "engine/display/display_state.h"
#include "engine/display/dx_errors.h"
#include "engine/display/render_device.h"
#include "engine/display/surface.h"

#include <cmath>

namespace render {

namespace {

// A point a base ramp passes through: (entry, value / 256).
struct GAnchor {
    int entry;
    int level;
};

// The ramps run flat to their first step, then rise through these points; the entries
// between two points are interpolated linearly in steps of 256.
constexpr GAnchor kRedAnchors[] = {{0, 0},    {18, 0},    {19, 1},    {64, 13},
                                   {128, 61}, {192, 142}, {254, 253}, {255, 255}};
constexpr GAnchor kGreenAnchors[] = {{0, 0},    {17, 0},    {18, 1},    {64, 17},
                                     {128, 67}, {192, 147}, {254, 253}, {255, 255}};
constexpr GAnchor kBlueAnchors[] = {{0, 0},    {19, 0},    {20, 1},    {64, 12},
                                    {128, 57}, {192, 139}, {254, 253}, {255, 255}};

// Anchor entries must rise strictly from 0 to 255: a repeated entry would divide by zero, and a
// gap at either end would leave ramp entries unset. A point shared by two stretches is written
// twice with the same value.
template <std::size_t N>
void FillRamp(std::array<std::uint16_t, 256>& ramp, const GAnchor (&anchors)[N]) {
    for (std::size_t a = 0; a + 1 < N; ++a) {
        const GAnchor from = anchors[a], to = anchors[a + 1];
        for (int i = from.entry; i <= to.entry; ++i) {
            const int span = to.entry - from.entry;
            // Adding span before dividing by 2 * span rounds to the nearest level. Red entry 30
            // lies between (19, 1) and (64, 13): 1 + (12 * 11 * 2 + 45) / 90 = 4, stored as 1024.
            const int level =
                from.level + ((to.level - from.level) * (i - from.entry) * 2 + span) / (2 * span);
            ramp[i] = static_cast<std::uint16_t>(level * 256);
        }
    }
}

plat::Surface* GetGammaControl() {
    return GetDisplayState().mGammaControl.get();
}

// The limit comes before the cast because a float beyond 16 bits has no defined conversion. A base
// of 0 stays 0, so black is kept at any gamma.
std::uint16_t RaiseEntry(std::uint16_t base, float e, float scale) {
    const float value = std::pow(static_cast<float>(base), e) * scale;
    const float rounded = std::nearbyint(value);
    return static_cast<std::uint16_t>(rounded > 65535.0f ? 65535.0f : rounded);
}

} // namespace

const plat::GammaRamp& GetBaseGammaRamp() {
    static const plat::GammaRamp ramp = [] {
        plat::GammaRamp r;
        FillRamp(r.red, kRedAnchors);
        FillRamp(r.green, kGreenAnchors);
        FillRamp(r.blue, kBlueAnchors);
        return r;
    }();
    return ramp;
}

plat::GammaRamp ComputeGammaRamp(float gamma) {
    return ComputeGammaRamp(gamma, GetBaseGammaRamp());
}

plat::GammaRamp ComputeGammaRamp(float gamma, const plat::GammaRamp& base) {
    const float e = 1.0f / gamma;
    // The scale maps 65535 back to itself. With gamma 2, e is 0.5 and the scale about 256, so a
    // base entry of 16384 becomes 128 * 256 = 32768; with gamma 1 the base comes back unchanged.
    const float scale = 65535.0f / std::pow(65535.0f, e);
    plat::GammaRamp ramp;
    for (int i = 0; i < 256; ++i) {
        ramp.red[i] = RaiseEntry(base.red[i], e, scale);
        ramp.green[i] = RaiseEntry(base.green[i], e, scale);
        ramp.blue[i] = RaiseEntry(base.blue[i], e, scale);
    }
    return ramp;
}

float MeasureGamma(const plat::GammaRamp& ramp) {
    // ramp / 65535 = (base / 65535)^(1 / gamma), read at the middle entry.
    const double base = GetBaseGammaRamp().red[128] / 65535.0;
    const double value = ramp.red[128] / 65535.0;
    // Black and full white stay put under every gamma, so an entry at either end tells nothing; it
    // would also make the logarithm infinite or zero.
    if (value <= 0.0 || value >= 1.0)
        return 1.0f;
    // This quotient is the exponent 1 / gamma, which is why the result is inverted on return. A
    // ramp made with gamma 2 gives 0.5 here and 2.0 back.
    const double gamma = std::log(value) / std::log(base);
    if (!std::isfinite(gamma) || std::fabs(gamma) < 0.000001 || gamma <= 0.0)
        return 1.0f;
    return static_cast<float>(1.0 / gamma);
}

GRenderSettings& GetRenderSettings() {
    static GRenderSettings settings;
    return settings;
}

void GRenderSettings::SetSurfaceQuality(int quality) {
    m_SurfaceQuality = quality;
    SetSurfaceQualityLevel(quality);
    // With a 3D device the hardware scene is reset before the display refresh and the textures are
    // reloaded last; without one only the surface cache has to be flushed.
    if (GetRenderDevice() != nullptr) {
        if (mHooks.resetHardwareScene)
            mHooks.resetHardwareScene();
        if (mHooks.refreshDisplay)
            mHooks.refreshDisplay();
        if (mHooks.reloadTextures)
            mHooks.reloadTextures();
    } else {
        if (mHooks.refreshDisplay)
            mHooks.refreshDisplay();
        if (mHooks.flushSurfaceCache)
            mHooks.flushSurfaceCache();
    }
}

void GRenderSettings::SetSceneShadeMode(int mode) {
    m_SceneShadeMode = mode;
    if (mHooks.refreshDisplay)
        mHooks.refreshDisplay();
    // The cached surfaces are freed only when DirectDraw is in use.
    if (GetDisplayState().mDirectDraw && mHooks.freeSurfaceCache)
        mHooks.freeSurfaceCache();
}

void GRenderSettings::SetModelShadeMode(int mode) {
    m_ModelShadeMode = mode;
    if (mHooks.refreshDisplay)
        mHooks.refreshDisplay();
}

// The test is written as !(gamma > 0) so that NaN, which fails every comparison, is refused as
// well.
bool GRenderSettings::SetGamma(float gamma, bool force) {
    // The ramp divides by the gamma: zero, negative or undefined values are refused.
    if (!(gamma > 0.0f) || !std::isfinite(gamma))
        return false;
    // An unchanged gamma counts as success without touching the display. m_Gamma starts at 1.0, so
    // a first call with 1.0 needs force to reach the ramp.
    if (std::fabs(gamma - m_Gamma) < 0.000001f && !force)
        return true;
    m_Gamma = gamma;
    plat::Surface* control = GetGammaControl();
    // Without a gamma control the gamma has to go into the drawing tables, which are rebuilt
    // before the display is refreshed. Without DirectDraw either, the value is just stored.
    if (control == nullptr) {
        if (GetDisplayState().mDirectDraw) {
            if (mHooks.buildGammaModulateTables)
                mHooks.buildGammaModulateTables(gamma);
            if (mHooks.freeSurfaceCache)
                mHooks.freeSurfaceCache();
            if (mHooks.refreshDisplay)
                mHooks.refreshDisplay();
        }
        return true;
    }
    // A full screen owns the display's ramp and calibrates it with the base ramps; a window is
    // shown through the desktop's own calibration, and its ramp carries the player's gamma
    // alone (gamma 1 leaves the window's pixels as drawn).
    const plat::GammaRamp ramp = gFullScreen ? ComputeGammaRamp(gamma)
                                             : ComputeGammaRamp(gamma, plat::GammaRamp::Identity());
    CheckDirectXResult(control->SetGammaRamp(ramp), nullptr, 0, false);
    return true;
}

float GRenderSettings::GetDefaultGamma() {
    // A negative value means the default is not known yet. The first answer is kept for good, so a
    // device that appears later does not change it.
    if (m_DefaultGamma >= 0.0f)
        return m_DefaultGamma;
    if (const GRenderDevice* device = GetRenderDevice()) {
        m_DefaultGamma = device->mDefaultGamma;
    } else if (plat::Surface* control = GetGammaControl()) {
        plat::GammaRamp ramp;
        m_DefaultGamma = control->GetGammaRamp(ramp) == plat::DD_OK ? MeasureGamma(ramp) : 1.0f;
    } else {
        m_DefaultGamma = 1.0f;
    }
    return m_DefaultGamma;
}

bool GRenderSettings::IsGammaAdjustable() const {
    // The software rasterizer folds the gamma into its colour tables; what a 3D device draws
    // takes it only from a ramp the display lets the program set.
    const GRenderDevice* device = GetRenderDevice();
    return device == nullptr || (device->mGammaSupport && GetGammaControl() != nullptr);
}

bool GRenderSettings::GetDefaultIncRendering() const {
    const GRenderDevice* device = GetRenderDevice();
    if (device == nullptr)
        return true;
    const Ventrix* engine = GetEngine();
    // With a 3D device both the device's record and the engine's display flag must agree, and a
    // missing engine counts as a no.
    return device->mDefaultIncRendering && engine != nullptr &&
           (engine->m_DisplayFlags & kDisplayZSaveRestore) != 0;
}

void BuildModulateTables(GModulateTables& tables, const GFormatInfo& format) {
    const GChannelInfo* channels[3] = {&format.red, &format.green, &format.blue};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 32; ++i)
            for (int j = 0; j < 32; ++j) {
                // The product of two 5-bit values is divided by 4 to reach 8-bit range: 31 * 31 /
                // 4 = 240. For a channel with loss 3 and shift 11 that is stored as 30 << 11 =
                // 0xF000.
                const std::uint32_t v = static_cast<std::uint32_t>(i * j) / 4;
                tables[c * 1024 + i * 32 + j] =
                    ((v >> channels[c]->loss) << channels[c]->shift) & 0xFFFF;
            }
}

} // namespace render
