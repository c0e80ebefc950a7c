/*
 * Copies render settings and engine flags into a snapshot by value; with no engine, debugFlags
 * stays 0 and screen565 stays true, but surfaceQuality is still read.
 */
#include "engine/render/soft/soft_scene_settings.h"

#include "engine/core/ventrix.h"
#include "engine/display/display_state.h"
#include "engine/render/render_settings.h"

namespace render::soft {

GSoftSceneSettings ReadSoftSceneSettings() {
    GSoftSceneSettings s;
    s.surfaceQuality = GetRenderSettings().m_SurfaceQuality;
    if (const Ventrix* engine = GetEngine()) {
        s.debugFlags = engine->m_DebugCategories;
        s.screen565 = (engine->m_DisplayFlags & kDisplayScreen565) != 0;
    }
    return s;
}

} // namespace render::soft
