/*
 * Gives read access to 16-bit texels as scoped holds: the constructor obtains the bits and the
 * destructor gives them back. GSceneTexels holds one texture level, GLightMapTexels one locked
 * surface or just a colour. In both, the owner pointer is null when there is nothing to give back.
 */
#include "engine/render/soft/soft_scene_texels.h"

#include "engine/core/ventrix.h"
#include "engine/display/surface.h"
#include "engine/render/texture.h"
#include "engine/render/texture_table.h"

#include <algorithm>

namespace render::soft {

GTexture* SceneTexture(GTextureHandle handle) {
    Ventrix* engine = GetEngine();
    return engine != nullptr && handle != 0 ? GetTexture(*engine, handle) : nullptr;
}

GSceneTexels::GSceneTexels(GTextureHandle handle, int level) : mTexture(SceneTexture(handle)) {
    if (mTexture == nullptr)
        return;
    mTexture->Load();
    // With 3 levels kept, a request for 5 gives level 2; with none kept, the inner max turns -1
    // into 0 so the clamp bounds stay ordered.
    mLevel = std::clamp(level, 0, std::max(mTexture->GetSoftwareLevelCount() - 1, 0));
    const GSize size = mTexture->GetLevelSize(mLevel);
    std::uint16_t* bits = mTexture->GetLevelBits(mLevel);
    // Clearing mTexture disables the destructor's release, so bits that came with an empty size
    // must be released here.
    if (bits == nullptr || size.cx <= 0 || size.cy <= 0) {
        if (bits != nullptr)
            mTexture->ReleaseLevelBits(mLevel);
        mTexture = nullptr;
        return;
    }
    mImage.texels = bits;
    mImage.width = size.cx;
    mImage.height = size.cy;
    // The byte pitch becomes a step in 16-bit texels: 512 bytes give 256.
    mImage.pitch = mTexture->GetLevelPitch(mLevel) / 2;
}

GSceneTexels::~GSceneTexels() {
    if (mTexture != nullptr)
        mTexture->ReleaseLevelBits(mLevel);
}

int GSceneTexels::LevelCount() const {
    return mTexture != nullptr ? mTexture->GetSoftwareLevelCount() : 0;
}

GLightMapTexels::GLightMapTexels(GTextureHandle set, int image) {
    GTexture* maps = SceneTexture(set);
    GSurface* surface = maps != nullptr ? maps->GetSurface(image) : nullptr;
    if (surface == nullptr)
        return;
    // A solid image is never locked: mSurface stays null and Image() stays empty, so IsSolid has
    // to be checked before texels are read.
    if (surface->IsMemoryPixel()) {
        mSolid = true;
        mColor = surface->GetMemoryPixelColor();
        return;
    }
    std::uint16_t* bits = surface->Lock(kLockRead);
    if (bits == nullptr)
        return;
    mSurface = surface;
    mImage.texels = bits;
    mImage.width = surface->GetWidth();
    mImage.height = surface->GetHeight();
    mImage.pitch = surface->GetPitch() / 2;
}

GLightMapTexels::~GLightMapTexels() {
    if (mSurface != nullptr)
        mSurface->Unlock();
}

std::uint32_t GLightMapTexels::Pixel(int x, int y) const {
    if (mSolid)
        return mColor;
    if (!mImage)
        return 0;
    // Coordinates outside the image take the nearest edge texel: at width 16, x = 16 reads column
    // 15.
    x = std::clamp(x, 0, mImage.width - 1);
    y = std::clamp(y, 0, mImage.height - 1);
    return KindPixelToColor(mImage.texels[static_cast<std::ptrdiff_t>(y) * mImage.pitch + x],
                            kKind565);
}

} // namespace render::soft
