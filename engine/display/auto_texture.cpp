// Auto-managed textures.
#include "engine/display/auto_texture.h"

#include "engine/core/ventrix.h"
#include "engine/display/surface.h"
#include "engine/display/texture_services.h"
#include "platform/display/surface.h"

#include <cstdio>

namespace {

// Keeps one private texture for each holder, made and looked up through the functions in
// TextureServices, which may be unset and are tested before use. SetSize decides between keeping
// the texture, making it again under the same handle, and replacing it; its result tells the owner
// whether to draw. The restore count remembered with the handle shows whether surfaces were
// restored since.
int gTextureCounter = 0;

// A surface without a platform surface counts as not lost.
bool IsLost(const GSurface& surface) {
    const plat::Surface* s = surface.GetPlatformSurface();
    return s && s->IsLost() == plat::DDERR_SURFACELOST;
}

} // namespace

int GAutoTexture::GetCounter() {
    return gTextureCounter;
}

void GAutoTexture::SetCounter(int value) {
    gTextureCounter = value;
}

GSurface* GAutoTexture::GetSurface() const {
    const GTextureServices& services = TextureServices();
    return mHandle && services.getSurface ? services.getSurface(mHandle, 0) : nullptr;
}

void GAutoTexture::MarkChanged() {
    const GTextureServices& services = TextureServices();
    if (mHandle && services.markChanged)
        services.markChanged(mHandle);
}

bool GAutoTexture::SetSize(int width, int height) {
    const GTextureServices& services = TextureServices();
    // Without a create service the holder is emptied, just as for a zero size.
    if (width <= 0 || height <= 0 || !services.create) {
        Release();
        return false;
    }
    // Adjusted before comparing, so two requests that adjust to the same size keep the same
    // texture.
    const GSize size = AdjustTextureSize(GSize(width, height));
    // The surface may be smaller than asked (the quality limits): what it was asked for
    // decides whether the size changed.
    if (const GSurface* surface = GetSurface(); surface && surface->GetRequestedSize() == size) {
        if (!IsLost(*surface) && mRestoreCount == GetSurfaceRestoreCount())
            return false;
        // Lost, or restored with its pixels gone: made again in place, so the handle that
        // models and scenes hold stays good.
        mRestoreCount = GetSurfaceRestoreCount();
        // When this fails, control falls through to a new texture, and the handle may then change.
        if (services.recreate && services.recreate(mHandle, size.cx, size.cy))
            return true;
    }
    Release();
    char name[32];
    std::snprintf(name, sizeof name, "#%d#", gTextureCounter++);
    mRestoreCount = GetSurfaceRestoreCount();
    mHandle = services.create(name, size.cx, size.cy, kKindTexture);
    // False here means creation failed and the handle is 0, whereas the false for an unchanged
    // texture leaves a handle held.
    return mHandle != 0;
}

void GAutoTexture::Release() {
    if (mHandle == 0)
        return;
    if (Ventrix* engine = GetEngine())
        if (GResource* texture = engine->m_Textures.Get(mHandle))
            if (texture->Unlock() <= 0)
                engine->m_Textures.Delete(texture);
    mHandle = 0;
}

void GAutoTexture::Attach(std::uint32_t handle) {
    Release();
    mHandle = handle;
    // The attached texture counts as drawn now, so SetSize at its size leaves it alone until
    // surfaces are next lost or restored.
    mRestoreCount = GetSurfaceRestoreCount();
}
