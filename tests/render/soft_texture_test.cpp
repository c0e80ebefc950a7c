// Textures as the software rasterizer reads them: a texture's own software levels, a surface,
// and the layouts.
#include "engine/render/soft/soft_texture.h"
#include "tests/render/texture_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace render;
using namespace render::soft;

// Checks what GSoftTextureLock hands the software rasterizer for its three kinds of source: a
// GTexture with its own chain of levels, a single surface, and nothing at all. MakeSurface builds
// a square 16-bit surface of one value, so one texel is enough to recognise it. A lock holds its
// levels until it goes out of scope, which is why the tests put locks into blocks of their own.
std::shared_ptr<plat::Surface> MakeSurface(int size, const plat::PixelFormat& format,
                                           std::uint16_t fill) {
    plat::SurfaceDesc desc;
    desc.caps = plat::DDSCAPS_TEXTURE | plat::DDSCAPS_MIPMAP;
    desc.width = desc.height = size;
    desc.hasPixelFormat = true;
    desc.format = format;
    auto s = std::make_shared<plat::Surface>(desc, nullptr, nullptr);
    const plat::SurfaceMemory m = s->Memory();
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x)
            reinterpret_cast<std::uint16_t*>(m.bits + y * m.pitch)[x] = fill;
    return s;
}

class SoftTextureTest : public TextureFixture {};

TEST_F(SoftTextureTest, TextureLevelsComeFromItsSoftwareChain) {
    GTexture texture("blank");
    ASSERT_TRUE(texture.CreateBlank(64, 32, true));
    std::uint16_t* top = texture.GetLevelBits(0);
    ASSERT_NE(top, nullptr);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            top[y * (texture.GetLevelPitch(0) / 2) + x] = 0x07E0;
    texture.ReleaseLevelBits(0);
    // Only level 0 was written. The texture is marked as changed after the release and before the
    // lock, so that the smaller levels are taken from the green texels.
    texture.MarkChanged();
    GRenderTexture bound{nullptr, true, false, &texture};
    {
        // The lock lives only in this block: its destructor gives the levels back before the top
        // level is locked again below.
        const GSoftTextureLock lock(bound);
        const GSoftTexture& t = lock.Get();
        ASSERT_EQ(t.levelCount, texture.GetSoftwareLevelCount());
        ASSERT_GE(t.levelCount, 2);
        EXPECT_EQ(t.layout, GTexelLayout::k565);
        EXPECT_TRUE(t.keyed);
        for (int l = 0; l < t.levelCount; ++l) {
            // The 64 x 32 top is followed by 32 x 16, then 16 x 8.
            EXPECT_EQ(t.levels[l].width, 64 >> l);
            EXPECT_EQ(t.levels[l].height, 32 >> l);
            EXPECT_EQ(t.levels[l].texels[0], 0x07E0) << l; // the halved levels are green too
        }
    }
    // Every level was given back: the top can be locked and released again.
    ASSERT_NE(texture.GetLevelBits(0), nullptr);
    texture.ReleaseLevelBits(0);
}

TEST_F(SoftTextureTest, SurfacesBringTheirLayout) {
    {
        const GSoftTextureLock lock(
            GRenderTexture{MakeSurface(16, plat::PixelFormat::Rgb565(), 0xF800), false, false});
        const GSoftTexture& t = lock.Get();
        ASSERT_EQ(t.levelCount, 1);
        EXPECT_EQ(t.layout, GTexelLayout::k565);
        EXPECT_EQ(t.levels[0].width, 16);
        EXPECT_EQ(t.levels[0].texels[0], 0xF800);
        EXPECT_FALSE(t.keyed);
    }
    const GSoftTextureLock other(
        GRenderTexture{MakeSurface(8, plat::PixelFormat::Argb4444(), 0xF00F), false, false});
    // The 4-4-4-4 layout is reported as kOther but still brings its one level.
    EXPECT_EQ(other.Get().layout, GTexelLayout::kOther);
    EXPECT_EQ(other.Get().levelCount, 1);
    const GSoftTextureLock none(GRenderTexture{});
    // An empty binding gives a texture that tests false, which a caller can check before reading
    // levels.
    EXPECT_FALSE(none.Get());
}

} // namespace
