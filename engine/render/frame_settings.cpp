// What the engine's options ask of each frame's drawing.
#include "engine/core/ventrix.h"
#include "engine/display/display_state.h"
#include "engine/render/render_context.h"
#include "engine/render/render_settings.h"

namespace render {

GFrameSettings GetFrameSettings(const Ventrix& engine) {
    const GRenderSettings& options = GetRenderSettings();
    GFrameSettings s;
    s.sceneShadeMode = options.m_SceneShadeMode;
    s.modelShadeMode = options.m_ModelShadeMode;
    s.lodFactor = options.m_LodFactor;
    s.lighting2x = (options.m_FilterFlags & kFilter2xLighting) != 0;
    s.light2xMax = options.m_Light2xMax;
    s.lightPos = engine.m_LightPos;
    s.shadowLightPos = engine.m_ShadowLightPos;
    s.shadowType = engine.m_ShadowType;
    s.shadowTexture = engine.m_ShadowTex;
    // The display's set-up settled it, the hardware description files included.
    s.allowShadows = GetDisplayState().mAllowModelShadows;
    return s;
}

} // namespace render
