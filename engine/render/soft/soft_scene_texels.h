#pragma once
// The texels of the textures a software scene draws with, read through the engine's texture
// table: one level held for the duration of a read, the light-map images of a light-map set.
#include "engine/render/render_hooks.h"
#include "engine/render/soft/surface_cache_fill.h"

#include <cstdint>

class GSurface;
namespace render {
class GTexture;
}

namespace render::soft {

GTexture* SceneTexture(GTextureHandle handle);

// One level of a texture, held while the object lives (the level is clamped to the levels the
// texture keeps). Empty when the texture has no texels.
class GSceneTexels {
public:
    GSceneTexels(GTextureHandle handle, int level);
    ~GSceneTexels();
    GSceneTexels(const GSceneTexels&) = delete;
    GSceneTexels& operator=(const GSceneTexels&) = delete;

    const GTexelImage& Image() const { return mImage; }
    int Level() const { return mLevel; }
    // Levels the texture keeps for drawing without a device.
    int LevelCount() const;

private:
    GTexture* mTexture = nullptr;
    int mLevel = 0;
    GTexelImage mImage;
};

// An image of a light-map set: either 5-6-5 texels (held while the object lives) or one solid
// colour (0xAABBGGRR).
class GLightMapTexels {
public:
    GLightMapTexels(GTextureHandle set, int image);
    ~GLightMapTexels();
    GLightMapTexels(const GLightMapTexels&) = delete;
    GLightMapTexels& operator=(const GLightMapTexels&) = delete;

    bool IsSolid() const { return mSolid; }
    std::uint32_t SolidColor() const { return mColor; }
    const GTexelImage& Image() const { return mImage; }
    // The colour of a texel as 0xAABBGGRR (0 when there is no image).
    std::uint32_t Pixel(int x, int y) const;

private:
    GSurface* mSurface = nullptr; // locked while the object lives
    bool mSolid = false;
    std::uint32_t mColor = 0;
    GTexelImage mImage;
};

} // namespace render::soft
