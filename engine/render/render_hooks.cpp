/*
 * Holds the one hook table, built empty on first use.
 */
#include "engine/render/render_hooks.h"

namespace render {

GRenderHooks& RenderHooks() {
    static GRenderHooks hooks;
    return hooks;
}

} // namespace render
