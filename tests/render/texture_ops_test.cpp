// The engine's texture operations by handle: blank textures, names, locks, texel access,
// blits, unloading and reloading after a display change.
#include "engine/display/render_device.h"
#include "tests/render/texture_fixture.h"

#include "engine/display/surface.h"
#include "engine/render/render_settings.h"
#include "engine/render/texture_ops.h"

namespace {

using render::GTexture;
using render::GTextureHandle;

// Colours are written 0x00BBGGRR, so red sits in the low byte. In a 565 texel the same red is
// 0xF800, the value the reload test expects to read back.
constexpr std::uint32_t kRed = 0x0000FF;

class TextureOps : public TextureFixture {};

TEST_F(TextureOps, CreatedTexturesAreBlankLockedAndSized) {
    const GTextureHandle h = render::CreateTexture(engine, "canvas", 64, 32, 1);
    ASSERT_NE(h, 0u);
    GTexture* t = render::GetTexture(engine, h);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetLockCount(), 1);
    EXPECT_EQ(t->m_Quality, 2);
    EXPECT_NE(t->m_Flags & GTexture::kCanMip, 0u);
    EXPECT_EQ(t->m_Flags & GTexture::kFromFile, 0u);
    EXPECT_EQ(render::GetTextureSize(engine, h), GSize(64, 32));
    // Names are kept in upper case. Five bytes hold four characters and the terminator, so CANVAS
    // comes back as CANV, and the call still answers true.
    char name[5];
    EXPECT_TRUE(render::GetTextureName(engine, h, name, sizeof name));
    EXPECT_STREQ(name, "CANV"); // cut to the buffer
    // A size no surface can have makes no texture.
    EXPECT_EQ(render::CreateTexture(engine, "bad", 0, 32, 1), 0u);
    // An empty name is refused too, even though 8 by 8 is a size that works elsewhere in these
    // tests.
    EXPECT_EQ(render::CreateTexture(engine, "", 8, 8, 1), 0u);
}

TEST_F(TextureOps, WrittenTexelsReachTheLowerLevels) {
    const GTextureHandle h = render::CreateTexture(engine, "canvas", 16, 16, 1);
    GTexture* t = render::GetTexture(engine, h);
    ASSERT_NE(t, nullptr);
    // Build the chain once so the dirty mask is clear.
    ASSERT_NE(t->GetLevelBits(1), nullptr);
    // GetLevelBits and ReleaseLevelBits come in pairs; the lock count checks below rely on nothing
    // being left held from this step.
    t->ReleaseLevelBits(1);
    // Bit n of the mask stands for level n, so 2 is level 1. It has to be clear here, or the later
    // check could not tell that the write set it.
    ASSERT_EQ(t->GetDirtyMask() & 2, 0);
    int pitch = 0;
    std::uint16_t* bits = render::LockTextureBits(engine, h, &pitch);
    ASSERT_NE(bits, nullptr);
    // The pitch is in bytes: 16 texels of 2 bytes make at least 32, and rows may be padded. That
    // is why texels are indexed with pitch / 2 and not with the width.
    EXPECT_GE(pitch, 32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            bits[y * (pitch / 2) + x] = 0xF800;
    render::UnlockTextureBits(engine, h);
    EXPECT_EQ(t->GetSurface(0)->GetLockCount(), 0);
    // -2 has every bit set but bit 0: all lower levels are stale, while level 0 is the source they
    // are built from and is never stale itself.
    EXPECT_EQ(t->GetDirtyMask(), -2);
    const std::uint16_t* level1 = t->GetLevelBits(1);
    ASSERT_NE(level1, nullptr);
    // Level 1 was first built from the blank texture, so this colour can only come from a rebuild.
    // Level 0 is one flat colour, so the result does not depend on how texels are combined.
    EXPECT_EQ(level1[0], 0xF800);
    t->ReleaseLevelBits(1);
    // Unlocking what is not locked does nothing.
    render::UnlockTextureBits(engine, h);
    EXPECT_EQ(t->GetSurface(0)->GetLockCount(), 0);
}

TEST_F(TextureOps, BlitsCopyBetweenTextures) {
    const GTextureHandle from = render::CreateTexture(engine, "from", 8, 8, 1);
    const GTextureHandle to = render::CreateTexture(engine, "to", 8, 8, 1);
    int pitch = 0;
    std::uint16_t* bits = render::LockTextureBits(engine, from, &pitch);
    ASSERT_NE(bits, nullptr);
    bits[0] = 0x07E0;
    render::UnlockTextureBits(engine, from);
    // The source rectangle covers just the texel at (0, 0), which should land at column 3, row 2
    // of the target.
    const GRect one(0, 0, 1, 1);
    ASSERT_TRUE(render::BlitTexture(engine, to, from, GPoint{3, 2}, &one, nullptr));
    bits = render::LockTextureBits(engine, to, &pitch);
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(bits[2 * (pitch / 2) + 3], 0x07E0);
    render::UnlockTextureBits(engine, to);
    EXPECT_EQ(render::GetTexture(engine, to)->GetDirtyMask(), -2);
    // No sprite of that handle, no texture of that handle: nothing is drawn.
    EXPECT_FALSE(
        render::BlitSpriteToTexture(engine, to, 0x00010001, GPoint{0, 0}, nullptr, nullptr));
    // Adding 0x10000 keeps the low half of the handle and changes the serial above it, so the slot
    // exists but the handle does not match.
    EXPECT_FALSE(render::BlitTexture(engine, to, from + 0x10000, GPoint{0, 0}, nullptr, nullptr));
}

TEST_F(TextureOps, StaleHandlesNameNoTexture) {
    const GTextureHandle gone = render::CreateTexture(engine, "gone", 8, 8, 1);
    // Deleting straight from the table leaves the handle held here pointing at nothing, although
    // the texture still had its creation lock.
    engine.m_Textures.Delete(render::GetTexture(engine, gone));
    const GTextureHandle fresh = render::CreateTexture(engine, "new", 8, 8, 1);
    // Three ways to be stale: a deleted texture, a live slot with the wrong serial, and the null
    // handle. Each operation must answer its empty result and not fail.
    for (const GTextureHandle old : {gone, fresh + 0x10000, GTextureHandle{0}}) {
        SCOPED_TRACE(old);
        EXPECT_EQ(render::GetTextureSize(engine, old), GSize(0, 0));
        // Starts at a value other than 0 so the check below proves that the failed lock writes the
        // pitch. The name buffer starts as "x" for the same reason.
        int pitch = 7;
        EXPECT_EQ(render::LockTextureBits(engine, old, &pitch), nullptr);
        EXPECT_EQ(pitch, 0);
        render::UnlockTextureBits(engine, old);
        EXPECT_EQ(render::LockTexture(engine, old), 0);
        render::UnloadTexture(engine, old);
        char name[8] = "x";
        EXPECT_FALSE(render::GetTextureName(engine, old, name, sizeof name));
        EXPECT_STREQ(name, "");
    }
    // The wrong serial shares its low half with this texture. A count still at 1, the creation
    // lock, shows that LockTexture did not reach it by slot alone.
    EXPECT_EQ(render::GetTexture(engine, fresh)->GetLockCount(), 1);
}

TEST_F(TextureOps, UnloadingSparesLockedTexturesAndReloadKeepsLocks) {
    Write("wall.bmp", tools::EncodeMulImage(Filled(8, 8, kRed), tools::kMulBmp24));
    files.RebuildSearchPaths();
    const GTextureHandle wall = render::LoadTexture(engine, "wall", true);
    // There is no wall2 file and no default.bmp, so reading this texture would end in a fatal
    // error. With false the call only makes the entry.
    const GTextureHandle loose = render::LoadTexture(engine, "wall2", false);
    const GTextureHandle canvas = render::CreateTexture(engine, "canvas", 8, 8, 1);
    GTexture* w = render::GetTexture(engine, wall);
    GTexture* c = render::GetTexture(engine, canvas);
    ASSERT_TRUE(w != nullptr && c != nullptr);
    // Locks are counted. Two are taken so that the reload can be seen to restore the number and
    // not merely the fact of being locked.
    render::LockTexture(engine, wall);
    render::LockTexture(engine, wall);
    render::UnloadTexture(engine, wall);
    EXPECT_TRUE(w->IsLoaded());

    int pitch = 0;
    // A blank texture has no file to be read from again, so this marker survives only if the
    // reload carries the texels over.
    render::LockTextureBits(engine, canvas, &pitch)[0] = 0x1234;
    render::UnlockTextureBits(engine, canvas);
    render::ReloadTextures(engine);
    // The file texture is read again and keeps its two locks.
    EXPECT_TRUE(w->IsLoaded());
    EXPECT_EQ(w->GetLockCount(), 2);
    EXPECT_NE(w->GetSurface(0), nullptr);
    // The held blank texture keeps what was drawn into it.
    EXPECT_EQ(c->GetLockCount(), 1);
    EXPECT_EQ(render::LockTextureBits(engine, canvas, &pitch)[0], 0x1234);
    render::UnlockTextureBits(engine, canvas);
    // A texture that was not loaded before the reload stays that way; reading it would have failed
    // for want of a file.
    EXPECT_FALSE(render::GetTexture(engine, loose)->IsLoaded());

    // Both locks must go before the texture counts as unlocked. The canvas keeps its creation lock
    // and so outlives the same call.
    render::UnlockTexture(engine, wall);
    render::UnlockTexture(engine, wall);
    render::UnloadUnlockedTextures(engine);
    EXPECT_FALSE(w->IsLoaded());
    EXPECT_TRUE(c->IsLoaded());
}

TEST_F(TextureOps, SurfaceQualityChangesReloadTheTextures) {
    Write("wall.bmp", tools::EncodeMulImage(Filled(8, 8, kRed), tools::kMulBmp24));
    files.RebuildSearchPaths();
    const GTextureHandle wall = render::LoadTexture(engine, "wall", true);
    GTexture* w = render::GetTexture(engine, wall);
    ASSERT_NE(w, nullptr);
    render::LockTexture(engine, wall);
    int pitch = 0;
    // The marker differs from the file's red, so it tells a texture that was read again from one
    // that was left alone.
    render::LockTextureBits(engine, wall, &pitch)[0] = 0x1234;
    render::UnlockTextureBits(engine, wall);
    // With a 3D device in use a change of surface quality reloads every texture.
    SetRenderDevice(std::make_unique<GRenderDevice>());
    render::GetRenderSettings().SetSurfaceQuality(2);
    // The device is taken away before the quality is set back, so the second change is made with
    // no 3D device in use.
    SetRenderDevice(nullptr);
    render::GetRenderSettings().SetSurfaceQuality(1);
    EXPECT_TRUE(w->IsLoaded());
    EXPECT_EQ(w->GetLockCount(), 1);
    // Read again from its file: what was written is gone.
    EXPECT_EQ(render::LockTextureBits(engine, wall, &pitch)[0], 0xF800);
    render::UnlockTextureBits(engine, wall);
}

} // namespace
