/*
 * Sets up and clears away the display state that surface tests run on, and turns in-memory images
 * into file bytes. SetUp makes the driver object, a 565 screen format and a file manager that
 * stands in for the global one. AddTextureDevice adds a render device on request, and TearDown
 * clears it and the texture formats whether or not a test did so.
 */
#include "tests/display/surface_fixture.h"

#include "engine/display/image_writer.h"
#include "engine/display/pixel_format.h"
#include "engine/storage/string_output_stream.h"

std::string EncodeImage(const TestImage& image, int format, bool magic) {
    GStringOutputStream out;
    GImageFileWriter writer(image.width, image.height, format, magic);
    EXPECT_TRUE(writer.Begin(out));
    // TestImage has no row padding, so each row starts width * 3 bytes after the last.
    for (int y = 0; y < image.height; ++y)
        EXPECT_TRUE(
            writer.WriteRow(out, &image.bgr[static_cast<std::size_t>(y) * image.width * 3]));
    EXPECT_TRUE(writer.End(out));
    return out.TakeData();
}

void SurfaceTest::SetUp() {
    GDisplayState& d = GetDisplayState();
    ASSERT_EQ(plat::DisplayDevice::Create(nullptr, d.mDirectDraw), plat::DD_OK);
    d.mScreenFormat = plat::PixelFormat::Rgb565();
    d.mScreenInfo = GetFormatInfo(d.mScreenFormat);
    Build4444Table(d.m4444Table);
    mEngine.m_DisplayFlags |= kDisplayScreen565;
    mFiles.AddSearchPathEntry(PathFileMgr::kMainList, mDir.Path().c_str(), 0,
                              PathFileMgr::kUnindexed, false);
    mFiles.RebuildSearchPaths();
    mSavedFiles = gFileMgr;
    gFileMgr = &mFiles;
}

void SurfaceTest::TearDown() {
    // Sprites and bitmaps go first, while the render device and the driver object are still there.
    mEngine.m_Sprites.Clear();
    mEngine.m_Bitmap8s.Clear();
    gFileMgr = mSavedFiles;
    SetRenderDevice(nullptr);
    GDisplayState& d = GetDisplayState();
    d.mColorTextureFormat = d.mDeepAlphaFormat = d.mShallowAlphaFormat = plat::PixelFormat{};
    d.mDirectDraw.reset();
}

GRenderDevice& SurfaceTest::AddTextureDevice() {
    SetRenderDevice(std::make_unique<GRenderDevice>());
    GDisplayState& d = GetDisplayState();
    d.mColorTextureFormat = plat::PixelFormat::Rgb565();
    d.mDeepAlphaFormat = plat::PixelFormat::Argb4444();
    d.mShallowAlphaFormat = plat::PixelFormat::Argb1555();
    return *GetRenderDevice();
}

void SurfaceTest::MakeFilled(GSurface& surface, int width, int height, std::uint32_t color,
                             int kind) {
    // A failed ASSERT returns from this helper only; the calling test runs on.
    ASSERT_TRUE(surface.Create(width, height, kind, 0, 2));
    ASSERT_TRUE(surface.Fill(color, nullptr, nullptr));
}
