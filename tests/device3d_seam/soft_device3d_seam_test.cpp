// The software 3D device behind the display layer's 3D device seam.
#include "platform/device3d/seam/soft_device3d_seam.h"
#include "platform/display/surface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace plat;

// Builds a surface of its own memory layout from size, format and caps. hasPixelFormat is set
// together with format, so the surface is described by the format the test names.
std::shared_ptr<Surface> MakeSurface(int width, int height, const PixelFormat& format,
                                     std::uint32_t caps) {
    SurfaceDesc desc;
    desc.caps = caps;
    desc.width = width;
    desc.height = height;
    desc.hasPixelFormat = true;
    desc.format = format;
    return std::make_shared<Surface>(desc, nullptr, nullptr);
}

// Reads one 16-bit pixel by stepping whole pitches down and two bytes per column across; x and y
// are not checked. memcpy avoids reading through a cast pointer. It goes through Memory, which
// marks all rows of the surface as written, so a test that counts rows must take them before
// calling this.
std::uint16_t PixelAt(Surface& surface, int x, int y) {
    const SurfaceMemory m = surface.Memory();
    std::uint16_t p;
    std::memcpy(&p, m.bits + y * m.pitch + x * 2, 2);
    return p;
}

// Gives each test a fresh 32 by 32 target with a depth buffer and a device made through the
// installed factory. The depth buffer is attached and the factory installed before MakeDevice3D is
// called.
class SeamTest : public ::testing::Test {
protected:
    void SetUp() override {
        target.renderTarget =
            MakeSurface(32, 32, PixelFormat::Rgb565(), DDSCAPS_3DDEVICE | DDSCAPS_OFFSCREENPLAIN);
        target.depthBuffer = MakeSurface(32, 32, PixelFormat::Depth16(), DDSCAPS_ZBUFFER);
        ASSERT_EQ(target.renderTarget->AddAttachedSurface(target.depthBuffer), DD_OK);
        InstallSoftDevice3D();
        device = MakeDevice3D(target);
        ASSERT_NE(device, nullptr);
    }
    // The factory is shared state outside the fixture, so it is taken back for whatever test runs
    // next.
    void TearDown() override { SetDevice3DFactory(nullptr); }

    Device3DTarget target;
    // Declared after target, so it is destroyed first, while the surfaces are still held.
    std::unique_ptr<Device3D> device;
};

TEST_F(SeamTest, DrawsTexturedTrianglesIntoTheDisplaysSurfaces) {
    auto texture = MakeSurface(2, 2, PixelFormat::Argb4444(), DDSCAPS_TEXTURE);
    const SurfaceMemory tm = texture->Memory();
    const std::uint16_t texels[2] = {0xF00F, 0xFF00}; // opaque blue, opaque red
    // Copies row by row, since the pitch may be wider than the 4 bytes of two texels.
    for (int y = 0; y < 2; ++y)
        std::memcpy(tm.bits + y * tm.pitch, texels, 4);
    ASSERT_EQ(device->SetTexture(0, texture), DD_OK);
    // Takes the first colour argument unmixed, so the pixels read below can be compared with the
    // texels directly.
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), DD_OK);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE), DD_OK);
    const Rect all{0, 0, 32, 32};
    ASSERT_EQ(device->Clear(&all, 1, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF00FF00, 1.0f), DD_OK);
    EXPECT_EQ(PixelAt(*target.renderTarget, 5, 5), 0x07E0);
    EXPECT_EQ(PixelAt(*target.depthBuffer, 5, 5), 0xFFFF);

    ASSERT_EQ(device->BeginScene(), DD_OK);
    const EngineVertex quad[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0, 0},
                                  {32, 0, 0.5f, 1, 0xFFFFFFFF, 1, 0, 0, 0},
                                  {32, 32, 0.5f, 1, 0xFFFFFFFF, 1, 1, 0, 0},
                                  {0, 32, 0.5f, 1, 0xFFFFFFFF, 0, 1, 0, 0}};
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLEFAN, kEngineVertexFormat, quad, 4, 0), DD_OK);
    ASSERT_EQ(device->EndScene(), DD_OK);
    // u runs from 0 to 1 over 32 pixels. Column 4 gives 4 / 32 * 2 = 0.25, in the blue texel 0,
    // and column 28 gives 1.75, in the red texel 1.
    EXPECT_EQ(PixelAt(*target.renderTarget, 4, 10), 0x001F);
    EXPECT_EQ(PixelAt(*target.renderTarget, 28, 10), 0xF800);
    EXPECT_EQ(PixelAt(*target.depthBuffer, 4, 10), static_cast<std::uint16_t>(0.5f * 65535.0f));

    // The cast is unchecked and holds because SetUp installed the software device's factory.
    // GetClipStatus is called through the concrete type.
    auto seam = static_cast<SoftDevice3DSeam*>(device.get());
    device3d::ClipStatus status;
    ASSERT_EQ(seam->GetClipStatus(&status), DD_OK);
    // The extent is the vertex's x of 32, not the last column drawn, which is 31.
    EXPECT_EQ(status.maxx, 32.0f);
}

// The device draws into the target's memory, not through its blits: after each clear and draw
// the seam tells the target the rows reached, so a copy of the target looks at those alone.
TEST_F(SeamTest, TellsItsTargetTheRowsItsClearsAndDrawsReached) {
    Surface& surface = *target.renderTarget;
    std::vector<std::uint8_t> rows;
    // Taking the rows also resets them, so each call reports only what was written since the one
    // before.
    auto written = [&] {
        surface.TakeRowsWrittenSinceCopy(rows);
        std::string flags;
        for (std::uint8_t r : rows)
            flags += r != 0 ? '1' : '.';
        return flags;
    };
    // Builds the expected string with top included and bottom left out: flagged(4, 8) marks rows 4
    // to 7, and flagged(0, 0) none.
    auto flagged = [](int top, int bottom) {
        std::string flags(32, '.');
        for (int y = top; y < bottom; ++y)
            flags[static_cast<std::size_t>(y)] = '1';
        return flags;
    };
    // Discards the rows marked during set-up, so the first check sees the clear alone.
    written();
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE), DD_OK);
    const Rect band{0, 4, 32, 8};
    ASSERT_EQ(device->Clear(&band, 1, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f), DD_OK);
    EXPECT_EQ(written(), flagged(4, 8)) << "a clear of the colour";
    const Rect all{0, 0, 32, 32};
    ASSERT_EQ(device->Clear(&all, 1, D3DCLEAR_ZBUFFER, 0, 1.0f), DD_OK);
    EXPECT_EQ(written(), flagged(0, 0)) << "a clear of the depth alone";
    ASSERT_EQ(device->BeginScene(), DD_OK);
    const EngineVertex triangle[3] = {{2, 12, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0, 0},
                                      {30, 12, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0, 0},
                                      {16, 20, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0, 0}};
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, kEngineVertexFormat, triangle, 3, 0),
              DD_OK);
    ASSERT_EQ(device->EndScene(), DD_OK);
    // The tip at y = 20 adds no row, as the bottom edge is exclusive. This has to be read before
    // PixelAt, which marks all 32 rows itself.
    EXPECT_EQ(written(), flagged(12, 20)) << "a triangle's rows";
    EXPECT_EQ(PixelAt(surface, 16, 14), 0xFFFF);
    EXPECT_EQ(written(), flagged(0, 32)) << "the test's own look through Memory";
}

TEST_F(SeamTest, AnswersCapsFormatsAndRefusesWhatItCannotSample) {
    Device3DCaps hardware, emulation;
    ASSERT_EQ(device->GetCaps(&hardware, &emulation), DD_OK);
    EXPECT_EQ(hardware.maxTextureBlendStages, 2);
    EXPECT_TRUE(hardware.srcBlendCaps & D3DPBLENDCAPS_DESTCOLOR);
    EXPECT_TRUE(hardware.destBlendCaps & D3DPBLENDCAPS_SRCCOLOR);
    EXPECT_TRUE(hardware.textureFilterCaps & D3DPTFILTERCAPS_LINEARMIPLINEAR);
    EXPECT_EQ(emulation.maxTextureWidth, hardware.maxTextureWidth);
    std::vector<PixelFormat> formats;
    ASSERT_EQ(device->EnumTextureFormats(formats), DD_OK);
    EXPECT_EQ(formats.size(), 3u);

    auto wrong = MakeSurface(4, 4, PixelFormat::Rgb555(), DDSCAPS_TEXTURE);
    EXPECT_EQ(device->SetTexture(0, wrong), D3DERR_WRONGTEXTUREFORMAT);
    // A null texture is a valid call that leaves the stage without one, unlike a surface in a
    // format the device refuses.
    EXPECT_EQ(device->SetTexture(0, nullptr), DD_OK);
    std::uint32_t passes = 0;
    EXPECT_EQ(device->ValidateDevice(&passes), DD_OK);
    // The missing scene is reported ahead of the other arguments: the same format value gives
    // D3DERR_INVALIDVERTEXFORMAT once a scene is open.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0x1C4, nullptr, 0, 0),
              D3DERR_SCENE_NOT_IN_SCENE);
    ASSERT_EQ(device->BeginScene(), DD_OK);
    EXPECT_EQ(device->BeginScene(), D3DERR_SCENE_IN_SCENE);
    const EngineVertex v{};
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0x1C4, &v, 1, 0),
              D3DERR_INVALIDVERTEXFORMAT);
    // The vertex format is right this time, so the error can only come from the primitive type.
    EXPECT_EQ(device->DrawPrimitive(9, kEngineVertexFormat, &v, 1, 0), D3DERR_INVALIDPRIMITIVETYPE);
    ASSERT_EQ(device->EndScene(), DD_OK);

    // A render target in 555 makes no software device.
    Device3DTarget other;
    other.renderTarget = MakeSurface(8, 8, PixelFormat::Rgb555(), DDSCAPS_3DDEVICE);
    // Calls Make directly, past the factory. Refusal comes back as a null pointer, which a caller
    // has to check.
    EXPECT_EQ(SoftDevice3DSeam::Make(other), nullptr);
}

} // namespace
