// Auto-managed textures, texture blits onto sprites and the mip chains of device textures.
#include "engine/core/display_services.h"
#include "engine/display/auto_texture.h"
#include "engine/display/display_setup.h"
#include "engine/display/sprite.h"
#include "engine/display/texture_services.h"
#include "engine/render/render_hooks.h"
#include "engine/render/texture.h"
#include "engine/render/texture_table.h"
#include "platform/display/surface.h"
#include "tests/display/surface_fixture.h"

#include <string>

namespace {

// Runs GAutoTexture, the texture blit onto sprites and the mip chains against the fixture's fake
// display. A holder is sized, its surface filled, and the test then looks at the return of
// SetSize, the handle, the texture's name in the engine's table and the pixels. SetSize returns
// true when the owner has to draw the texture, so most checks pair a true with a false from the
// same call repeated. SetUp puts the hooks back to defaults before installing the texture seam and
// sets the name counter to 0, which is why names such as "#0#" can be expected literally.
class AutoTextureTest : public SurfaceTest {
protected:
    void SetUp() override {
        SurfaceTest::SetUp();
        render::RenderHooks() = render::GRenderHooks{};
        render::InstallTextureSeam();
        GAutoTexture::SetCounter(0);
    }
    // The textures are cleared first, while the hooks and the base fixture's display are still in
    // place. The quality level is set through a free function and outlives the fixture, so it goes
    // back to 2 here for the tests that follow one that lowered it.
    void TearDown() override {
        mEngine.m_Textures.Clear();
        TextureServices() = GTextureServices{};
        render::RenderHooks() = render::GRenderHooks{};
        SetSurfaceQualityLevel(2);
        SurfaceTest::TearDown();
    }

    std::string NameOf(std::uint32_t texture) {
        GResource* r = mEngine.m_Textures.Get(texture);
        return r ? r->GetName() : "(none)";
    }
    render::GTexture* Texture(std::uint32_t handle) { return render::GetTexture(mEngine, handle); }
    // A failed lock yields 0xDEAD, which differs from both the white (0xFFFF) and the blank (0)
    // the tests expect, so it can't pass for either. Unlock is called only after a lock that
    // succeeded.
    static std::uint16_t TopLeft(GSurface& surface) {
        const std::uint16_t* pixels = surface.Lock(kLockRead);
        const std::uint16_t value = pixels ? pixels[0] : 0xDEAD;
        if (pixels)
            surface.Unlock();
        return value;
    }
};

} // namespace

TEST_F(AutoTextureTest, TheSameAdjustedSizeKeepsTheTextureAndOthersReplaceIt) {
    GAutoTexture holder;
    EXPECT_TRUE(holder.SetSize(100, 60));
    const std::uint32_t first = holder.GetHandle();
    EXPECT_EQ(NameOf(first), "#0#");
    ASSERT_NE(holder.GetSurface(), nullptr);
    // Each side is raised to a power of two: 100 becomes 128 and 60 becomes 64.
    EXPECT_EQ(holder.GetSurface()->GetSize(), GSize(128, 64));
    EXPECT_EQ(mEngine.m_Textures.Get(first)->GetLockCount(), 1);

    // 128x64 is what 100x60 was adjusted to, so the sizes match after adjustment and nothing has
    // to be drawn again.
    EXPECT_FALSE(holder.SetSize(128, 64));
    EXPECT_EQ(holder.GetHandle(), first);

    // 200 adjusts to 256, a real change: a new texture takes the next number and the old handle
    // stops resolving.
    EXPECT_TRUE(holder.SetSize(200, 60));
    EXPECT_NE(holder.GetHandle(), first);
    EXPECT_EQ(NameOf(holder.GetHandle()), "#1#");
    EXPECT_EQ(mEngine.m_Textures.Get(first), nullptr);

    const std::uint32_t second = holder.GetHandle();
    // A zero side gives the texture up. The result is false because there is nothing left to draw.
    EXPECT_FALSE(holder.SetSize(0, 60));
    EXPECT_EQ(holder.GetHandle(), 0u);
    EXPECT_EQ(mEngine.m_Textures.Get(second), nullptr);

    {
        // The zero size used up no number, so the next name is "#2#". Leaving the scope destroys
        // the holder, and its texture must leave the table with it.
        GAutoTexture scoped;
        scoped.SetSize(16, 16);
        EXPECT_EQ(NameOf(scoped.GetHandle()), "#2#");
    }
    EXPECT_EQ(mEngine.m_Textures.FindByName("#2#"), nullptr);
}

TEST_F(AutoTextureTest, ATextureCutByTheQualityLimitIsKeptAtTheSizeAsked) {
    AddTextureDevice();
    SetSurfaceQualityLevel(1);
    GAutoTexture holder;
    EXPECT_TRUE(holder.SetSize(512, 512));
    ASSERT_NE(holder.GetSurface(), nullptr);
    // At quality level 1 the surface comes out at half of the 512 asked for.
    EXPECT_EQ(holder.GetSurface()->GetSize(), GSize(256, 256));
    const std::uint32_t handle = holder.GetHandle();
    // The holder has to compare with the size asked for. Measured against the 256x256 surface,
    // each call would look like a change and build the texture again; the counter of 1 shows that
    // it was built once.
    EXPECT_FALSE(holder.SetSize(512, 512));
    EXPECT_EQ(holder.GetHandle(), handle);
    EXPECT_EQ(GAutoTexture::GetCounter(), 1);
}

TEST_F(AutoTextureTest, ATextureWhoseSurfaceWasLostIsMadeAgainUnderItsHandle) {
    GAutoTexture holder;
    ASSERT_TRUE(holder.SetSize(64, 64));
    const std::uint32_t handle = holder.GetHandle();
    ASSERT_TRUE(holder.GetSurface()->Fill(0xFFFFFF, nullptr, nullptr));

    // Lost and not yet restored.
    GetDisplayState().mDirectDraw->LoseAllSurfaces();
    EXPECT_EQ(holder.GetSurface()->Lock(kLockRead), nullptr);
    // The size is unchanged, yet the lost surface makes this true. The handle survives, so other
    // users of it stay valid, and the lock count stays at 1 because remaking the surface adds no
    // second lock.
    EXPECT_TRUE(holder.SetSize(64, 64));
    EXPECT_EQ(holder.GetHandle(), handle);
    EXPECT_EQ(mEngine.m_Textures.Get(handle)->GetLockCount(), 1);
    ASSERT_TRUE(holder.GetSurface()->Fill(0xFFFFFF, nullptr, nullptr));
    EXPECT_EQ(TopLeft(*holder.GetSurface()), 0xFFFF);
    EXPECT_FALSE(holder.SetSize(64, 64));

    // Lost and restored by the frame step, which leaves the pixels blank: the owner is told to
    // draw them again, once.
    InstallDisplayServices();
    GetDisplayState().mDirectDraw->LoseAllSurfaces();
    mEngine.RestoreLostSurfaces(true);
    SetDisplayServices(nullptr);
    // The surface is usable again but reads 0 instead of the white drawn before, so true is the
    // owner's only sign that it must redraw. The counter still at 1 shows that neither recovery
    // took a new name.
    EXPECT_TRUE(holder.SetSize(64, 64));
    EXPECT_EQ(holder.GetHandle(), handle);
    EXPECT_EQ(TopLeft(*holder.GetSurface()), 0);
    EXPECT_FALSE(holder.SetSize(64, 64));
    EXPECT_EQ(GAutoTexture::GetCounter(), 1);
}

TEST_F(AutoTextureTest, BlitTextureToSpriteCopiesTheTopLevel) {
    GAutoTexture holder;
    ASSERT_TRUE(holder.SetSize(16, 16));
    ASSERT_TRUE(holder.GetSurface()->Fill(0x00FF00, nullptr, nullptr));
    const std::uint32_t sprite = mEngine.CreateSprite("target", 32, 32, kKind565);
    // Colours hold red in the low byte and blue in the high one. Reading back from 565 drops the
    // low bits, so 0x0000FF returns as 0x0000F8 and green 0x00FF00 as 0x00FC00.
    mEngine.FillSprite(sprite, 0x0000FF, nullptr, 1.0f);

    const GRect part(0, 0, 4, 4);
    // The 4x4 part lands on pixels 10 to 13 in both directions, which leaves (14, 14) with the
    // sprite's own red.
    EXPECT_TRUE(
        mEngine.BlitTextureToSprite(sprite, holder.GetHandle(), GPoint(10, 10), &part, nullptr));
    EXPECT_EQ(mEngine.GetSpritePixel(sprite, 10, 10), 0x00FC00u);
    EXPECT_EQ(mEngine.GetSpritePixel(sprite, 13, 13), 0x00FC00u);
    EXPECT_EQ(mEngine.GetSpritePixel(sprite, 14, 14), 0x0000F8u);

    const std::uint32_t stale = holder.GetHandle();
    // After the release the saved handle names no texture. The blit must report failure, and the
    // pixel at (0, 0) shows that it drew nothing.
    holder.Release();
    EXPECT_FALSE(mEngine.BlitTextureToSprite(sprite, stale, GPoint(0, 0), nullptr, nullptr));
    EXPECT_FALSE(
        mEngine.BlitTextureToSprite(sprite + 0x10000, stale, GPoint(0, 0), nullptr, nullptr));
    EXPECT_EQ(mEngine.GetSpritePixel(sprite, 0, 0), 0x0000F8u);
}

TEST_F(AutoTextureTest, MipMappedDeviceTexturesGetTheirWholeChain) {
    AddTextureDevice().mCanMipmap = true;
    // The chain ends when the shorter side reaches 1: 128 takes seven halvings, giving 8 levels,
    // and 256 has by then come down to 2. Likewise 8x2 stops at 4x1 after one halving.
    const struct {
        int width, height, flags;
        int levels;
        GSize last;
    } cases[] = {
        {256, 128, kCreateTexture | kCreateMipMapped, 8, {2, 1}},
        {64, 64, kCreateTexture | kCreateMipMapped, 7, {1, 1}},
        {8, 2, kCreateTexture | kCreateMipMapped, 2, {4, 1}},
        {256, 128, kCreateTexture, 1, {256, 128}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        GSurface surface;
        ASSERT_TRUE(surface.Create(c.width, c.height, kKindTexture, c.flags, 2));
        EXPECT_EQ(surface.GetMipLevels(), c.levels);
        int levels = 1;
        std::shared_ptr<plat::Surface> level = surface.GetPlatformSurface()->shared_from_this();
        std::shared_ptr<plat::Surface> next;
        // Walks the attached surfaces until none is left, which counts the levels independently of
        // what GetMipLevels reports.
        while (level->GetAttachedSurface(plat::DDSCAPS_MIPMAP, next) == plat::DD_OK) {
            EXPECT_EQ(next->Width(), level->Width() / 2);
            EXPECT_EQ(next->Height(), level->Height() / 2);
            level = next;
            ++levels;
        }
        EXPECT_EQ(levels, c.levels);
        EXPECT_EQ(GSize(level->Width(), level->Height()), c.last);
    }

    // A drawn auto texture fills every level of its chain when the device first uses it.
    GAutoTexture holder;
    ASSERT_TRUE(holder.SetSize(32, 16));
    ASSERT_TRUE(holder.GetSurface()->Fill(0xFF0000, nullptr, nullptr));
    holder.MarkChanged();
    render::GTexture* texture = Texture(holder.GetHandle());
    ASSERT_NE(texture, nullptr);
    // Counting from 0, the levels of 32x16 are 32x16, 16x8, 8x4, 4x2 and 2x1, so index 4 is the
    // last. Its second pixel must hold pure blue, 0x001F in 565, although only the top level was
    // filled.
    plat::Surface* deepest = texture->GetD3DTexture(4);
    ASSERT_NE(deepest, nullptr);
    EXPECT_EQ(deepest->Width(), 2);
    EXPECT_EQ(deepest->Height(), 1);
    const plat::SurfaceMemory pixels = deepest->Memory();
    EXPECT_EQ(reinterpret_cast<const std::uint16_t*>(pixels.bits)[1], 0x001F);
}
