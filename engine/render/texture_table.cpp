/*
 * Turns texture handles into GTexture pointers and connects the engine's texture table to code
 * that reaches it through callbacks. LoadTexture finds or makes an entry by name, and GetTexture
 * resolves the handle it gives. InstallTextureSeam fills the filter settings, the reload hook and
 * the model seam; its callbacks look up the engine or the render settings each time they run, so
 * they keep no pointer to either.
 */
#include "engine/render/texture_table.h"

#include "engine/core/cached_cast.h"
#include "engine/core/ventrix.h"
#include "engine/display/filter_settings.h"
#include "engine/render/render_settings.h"
#include "engine/render/texture.h"
#include "engine/render/texture_ops.h"

namespace render {

namespace {

// The seam's callbacks are given no engine, so it is looked up here; without one, a handle
// resolves to null just as a stale one does.
GTexture* FromSeam(GTextureHandle texture) {
    Ventrix* engine = GetEngine();
    return engine ? GetTexture(*engine, texture) : nullptr;
}

} // namespace

GTexture* GetTexture(Ventrix& engine, GTextureHandle texture) {
    return CachedDynamicCast<GTexture>(engine.m_Textures.Get(texture));
}

GTextureHandle LoadTexture(Ventrix& engine, const char* name, bool load, int format, int quality) {
    if (name == nullptr || *name == '\0')
        return 0;
    GResource* found = Ventrix::FindOrMake(engine.m_Textures, name,
                                           [format, quality](const char* n) -> GResource* {
                                               // Format and quality go only into a texture made
                                               // here; one found under the name is not changed to
                                               // match them.
                                               return new GTexture(n, format, quality);
                                           });
    if (found == nullptr)
        return 0;
    // Without load the handle is returned and Touch is not called, which is how seam.load below
    // uses it.
    if (load)
        found->Touch();
    return engine.m_Textures.GetHandle(found);
}

void InstallTextureSeam() {
    InstallTextureMaker();
    InstallDisplayTextureServices();
    // The device record's filtering choices are the render settings'.
    GFilterSettings& filters = FilterSettings();
    filters.getTrilinear = [] {
        return (GetRenderSettings().m_FilterFlags & kFilterTrilinear) != 0;
    };
    filters.setTrilinear = [](bool on) {
        // Only the trilinear bit changes, because the other filter flags live in the same int.
        int& flags = GetRenderSettings().m_FilterFlags;
        flags = on ? (flags | kFilterTrilinear) : (flags & ~kFilterTrilinear);
    };
    filters.getAnisotropy = [] { return GetRenderSettings().m_MaxAnisotropy; };
    filters.setAnisotropy = [](int level) { GetRenderSettings().m_MaxAnisotropy = level; };
    // A change of surface quality reads the textures again.
    GetRenderSettings().mHooks.reloadTextures = [] {
        if (Ventrix* engine = GetEngine())
            ReloadTextures(*engine);
    };
    GTextureSeam& seam = RenderHooks().textures;
    seam.load = [](const char* name) -> GTextureHandle {
        Ventrix* engine = GetEngine();
        return engine ? LoadTexture(*engine, name, false) : 0;
    };
    seam.lock = [](GTextureHandle texture) {
        if (GTexture* t = FromSeam(texture))
            t->Lock();
    };
    seam.unlock = [](GTextureHandle texture) {
        if (GTexture* t = FromSeam(texture))
            t->Unlock();
    };
    seam.isTransparentAt = [](GTextureHandle texture, float u, float v) {
        GTexture* t = FromSeam(texture);
        return t != nullptr && t->IsTransparentAt(u, v);
    };
    // Null, not an empty text, tells the caller that the handle names no texture.
    seam.name = [](GTextureHandle texture) -> const char* {
        GTexture* t = FromSeam(texture);
        return t ? t->GetName() : nullptr;
    };
}

} // namespace render
