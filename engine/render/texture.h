#pragma once
// A texture: a cached engine resource holding an image for 3D drawing as one surface per level.
// It is loaded by name from "<name>.bmp", else from the multi-image file "<name>.mul" (whose
// images become the levels as they are), else from "default.bmp"; or it is created blank at a
// size for drawing into. Without a 3D device the texture keeps up to three extra down-sampled
// levels of 16-bit texels in one block of its own, rebuilt lazily when a level is asked for;
// with one, the device's mip chain attached to the top surface is filled on first use.
#include "engine/core/rect.h"
#include "engine/core/resource.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class GSurface;
class GSprite;
struct GBlitFx;
namespace plat {
class Surface;
}

namespace render {

class GTexture : public GResource {
public:
    enum : std::uint32_t {
        kSoftwareMips = 0x01,          // keep the software chain (no 3D device in use)
        kCanMip = 0x02,                // a blank texture that may be mip-mapped
        kFromFile = 0x04,              // loaded from a file (clear for blank textures)
        kFormatFollowsRenderer = 0x10, // the format is re-chosen for the renderer on loading
    };
    static constexpr int kMaxSoftwareLevels = 4;
    // Saved blank sizes beyond this are refused rather than allocated.
    static constexpr int kMaxBlankDimension = 4096;

    explicit GTexture(const char* name);
    GTexture(const char* name, int format, int quality);
    ~GTexture() override;

    void Load() override;
    int Unload() override;
    bool Persist(GPersistState& state) override;
    const char* GetTypeName() const override { return "texture"; }

    // Replaces the texture by a blank one of that size; false when no surface could be made.
    bool CreateBlank(int width, int height, bool canMip);
    // Loads when needed and stamps the last use; null when the level does not exist.
    GSurface* GetSurface(int level);
    int GetLevelCount() const { return static_cast<int>(mSurfaces.size()); }
    GSize GetLevelSize(int level) const;
    // Bytes per row of the level's texels.
    int GetLevelPitch(int level) const;
    // The level's texels (level 0 locks the top surface, others are rebuilt when dirty); null
    // when there are none. Every call is paired with ReleaseLevelBits of the same level.
    std::uint16_t* GetLevelBits(int level);
    void ReleaseLevelBits(int level);
    // The platform surface the 3D device textures from for the level, with the attached mip
    // chain filled first when the top level changed; null for a memory surface or no level.
    plat::Surface* GetD3DTexture(int level);
    bool BlitFromTexture(GTexture& source, GPoint dest, const GRect* sourceRect, const GBlitFx* fx);
    bool BlitFromSprite(GSprite& source, GPoint dest, const GRect* sourceRect, const GBlitFx* fx);
    // Every lower level must be rebuilt; stamps the last use.
    void MarkChanged();
    // Whether the texel at the texture coordinates (wrapped into [0, 1)) is see-through.
    bool IsTransparentAt(float u, float v);

    int GetSoftwareLevelCount() const { return mSoftwareLevels; }
    std::size_t GetSoftwareChainTexels() const { return mChain.size(); }
    int GetDirtyMask() const { return mDirty; }

    // Bytes of all software chains (the engine's texture memory count).
    static std::size_t GetTextureMemory();

    std::uint32_t m_Flags;
    int m_Format = 1;
    int m_Quality = 2;

private:
    void FreeLevels();
    // Sets the software-mips bit when no 3D device is in use, clears it otherwise.
    void UpdateSoftwareFlag();
    void LoadFromFiles();
    void LoadBitmap(const void* data, std::size_t size, const char* path);
    void LoadMulti(const void* data, std::size_t size, const char* path);
    void BuildSoftwareChain();
    void FreeSoftwareChain();
    void RebuildLevels(int level);
    void FillDeviceMipChain();
    int ClampSoftwareLevel(int level) const;

    std::vector<std::unique_ptr<GSurface>> mSurfaces;
    int mSizeCache[2] = {0, 0};
    int mSoftwareLevels = 1;
    int mDirty = -2;
    std::vector<std::uint16_t> mChain;
    std::uint16_t* mLevelBits[kMaxSoftwareLevels] = {};
};

// Makes the engine able to create textures by name (when a save names them).
void InstallTextureMaker();

} // namespace render
