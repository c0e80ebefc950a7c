/*
 * Gives the device tests something to draw on and a way to judge the result. A canvas owns colour
 * and depth memory with a guard band around the visible area and creates a software device on the
 * inner part. Tests draw into it with textures and quads built here, then read pixels back or hand
 * the whole picture to the golden comparison. That comparison loads a PNG, demands equality in
 * every 16-bit pixel and on a mismatch writes a picture of the differences.
 */
#include "tests/device3d/device3d_fixture.h"
#include "tq5_paths.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <numeric>

namespace device3d_test {

namespace dev = plat::device3d;

// The buffers are larger than the picture by kMargin on each side. Were kMargin 2, a 4 by 3 canvas
// would have rows of 8 and 56 cells, with its first visible pixel at 2 * 8 + 2 = 18. The
// initialisers use one another, so the pitch must be declared before mColor, and mColor before
// mDepth.
Canvas::Canvas(int width, int height)
    : mWidth(width), mHeight(height), mPitchPixels(width + 2 * kMargin),
      mColor(static_cast<size_t>(mPitchPixels) * (height + 2 * kMargin), kSentinel),
      mDepth(mColor.size(), kSentinel) {
    const size_t origin = static_cast<size_t>(kMargin) * mPitchPixels + kMargin;
    // The view takes its pitch in bytes, hence twice the pixel count. It points straight into the
    // vector, which must not be resized while the device draws.
    SurfaceView target{reinterpret_cast<uint8_t*>(mColor.data() + origin), mPitchPixels * 2, width,
                       height, PixelFormat::Rgb565};
    SurfaceView depth{reinterpret_cast<uint8_t*>(mDepth.data() + origin), mPitchPixels * 2, width,
                      height, PixelFormat::Depth16};
    // Only the visible part is cleared, to black and to the largest depth value; the band around
    // it keeps the sentinel that MarginsIntact looks for.
    for (int y = 0; y < height; ++y) {
        std::fill_n(mColor.begin() + origin + static_cast<size_t>(y) * mPitchPixels, width, 0);
        std::fill_n(mDepth.begin() + origin + static_cast<size_t>(y) * mPitchPixels, width, 0xFFFF);
    }
    mDevice = SoftDevice3D::Create(target, &depth);
}

// Coordinates count from the visible corner and are not checked; from -kMargin on they reach the
// guard band.
uint16_t Canvas::Pixel(int x, int y) const {
    return mColor[static_cast<size_t>(y + kMargin) * mPitchPixels + x + kMargin];
}

uint16_t Canvas::Depth(int x, int y) const {
    return mDepth[static_cast<size_t>(y + kMargin) * mPitchPixels + x + kMargin];
}

// Scans both buffers whole, so a stray write beyond any of the four edges shows, in colour or in
// depth.
bool Canvas::MarginsIntact() const {
    for (int y = 0; y < mHeight + 2 * kMargin; ++y) {
        for (int x = 0; x < mPitchPixels; ++x) {
            const bool inside =
                x >= kMargin && x < kMargin + mWidth && y >= kMargin && y < kMargin + mHeight;
            const size_t i = static_cast<size_t>(y) * mPitchPixels + x;
            if (!inside && (mColor[i] != kSentinel || mDepth[i] != kSentinel))
                return false;
        }
    }
    return true;
}

// Rows are packed without the guard band, the layout that the PNG and golden functions index by
// width.
std::vector<uint16_t> Canvas::Pixels() const {
    std::vector<uint16_t> out;
    out.reserve(static_cast<size_t>(mWidth) * mHeight);
    for (int y = 0; y < mHeight; ++y)
        for (int x = 0; x < mWidth; ++x)
            out.push_back(Pixel(x, y));
    return out;
}

OwnedTexture::OwnedTexture(PixelFormat format, int width, int height, int levels) {
    for (int l = 0; l < levels && l < TextureView::kMaxLevels; ++l) {
        // Each level halves the size but stays at least 1: 8 by 2 with four levels gives 8x2, 4x1,
        // 2x1 and 1x1.
        const int w = std::max(1, width >> l), h = std::max(1, height >> l);
        // If adding a level moves the earlier vectors, they keep their heap blocks, so the
        // pointers already stored in the view stay valid.
        mLevels.emplace_back(static_cast<size_t>(w) * h, 0);
        mView.levels[l] =
            SurfaceView{reinterpret_cast<uint8_t*>(mLevels.back().data()), w * 2, w, h, format};
        mView.levelCount = l + 1;
    }
}

// The callback receives x, y and the level, in that order, and returns a texel already packed in
// the texture's format.
void OwnedTexture::Fill(const std::function<uint16_t(int, int, int)>& f) {
    for (int l = 0; l < mView.levelCount; ++l) {
        const SurfaceView& v = mView.levels[l];
        for (int y = 0; y < v.height; ++y)
            for (int x = 0; x < v.width; ++x)
                mLevels[l][static_cast<size_t>(y) * v.width + x] = f(x, y, l);
    }
}

void OwnedTexture::SetColorKey(uint16_t key) {
    mView.hasColorKey = true;
    mView.colorKey = key;
}

// Takes channels from 0 to 255 and drops their low bits, so full red becomes 31 << 11 = 0xF800. A
// larger value would spill into the next channel.
uint16_t Rgb565(int r, int g, int b) {
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}
// Alpha has a single bit, set for any value but 0: (1, 255, 0, 0) gives 0xFC00.
uint16_t Argb1555(int a, int r, int g, int b) {
    return static_cast<uint16_t>((a ? 0x8000 : 0) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}
// Keeps the upper four bits of each channel: (255, 128, 0, 16) gives 0xF801.
uint16_t Argb4444(int a, int r, int g, int b) {
    return static_cast<uint16_t>(((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
}

TLVertex Vertex(float x, float y, float z, float rhw, uint32_t diffuse, float u0, float v0,
                float u1, float v1) {
    return TLVertex{x, y, z, rhw, diffuse, u0, v0, u1, v1};
}

void DrawQuad(SoftDevice3D& device, float x0, float y0, float x1, float y1, float u0, float v0,
              float u1, float v1, float z, uint32_t diffuse) {
    // The corners go round the rectangle from the top left, because a fan makes its triangles from
    // corners 0, 1, 2 and 0, 2, 3. Both texture stages get the same coordinates, and an rhw of 1
    // throughout leaves out perspective.
    const TLVertex quad[4] = {Vertex(x0, y0, z, 1, diffuse, u0, v0, u0, v0),
                              Vertex(x1, y0, z, 1, diffuse, u1, v0, u1, v0),
                              Vertex(x1, y1, z, 1, diffuse, u1, v1, u1, v1),
                              Vertex(x0, y1, z, 1, diffuse, u0, v1, u0, v1)};
    // A failed assertion leaves this helper only; the calling test goes on.
    ASSERT_EQ(
        device.DrawPrimitive(dev::pt::TRIANGLEFAN, dev::FVF_TLVERTEX2, quad, 4, dev::dp::DONOTCLIP),
        dev::err::OK);
}

bool WritePng565(const std::string& path, int width, int height,
                 const std::vector<uint16_t>& pixels) {
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < pixels.size() && i * 3 + 2 < rgb.size(); ++i) {
        const int r = pixels[i] >> 11, g = (pixels[i] >> 5) & 63, b = pixels[i] & 31;
        // The top bits are repeated at the bottom so that 31 becomes 255 and not 248. Shifting
        // back on reading restores the same 5 or 6 bits, so a picture survives the trip through
        // PNG unchanged.
        rgb[i * 3] = static_cast<uint8_t>((r << 3) | (r >> 2));
        rgb[i * 3 + 1] = static_cast<uint8_t>((g << 2) | (g >> 4));
        rgb[i * 3 + 2] = static_cast<uint8_t>((b << 3) | (b >> 2));
    }
    png_image image;
    // libpng's simplified interface wants the structure zeroed and its version set before use.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

bool ReadPng565(const std::string& path, int& width, int& height, std::vector<uint16_t>& pixels) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // Must come before the buffer is sized, as PNG_IMAGE_SIZE depends on the format. libpng
    // converts the file's own format to this one.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
        return false;
    // The results are assigned after both reading steps succeeded, so a failure leaves the
    // caller's variables untouched.
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    pixels.resize(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = Rgb565(rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]);
    return true;
}

namespace {

// Expected | actual | differences (red where the pixels differ, dimmed actual elsewhere).
void WriteDiff(const std::string& name, int width, int height,
               const std::vector<uint16_t>& expected, const std::vector<uint16_t>& actual) {
    const char* dir = std::getenv("TQ5_DIFF_DIR");
    const std::string path = std::string(dir != nullptr ? dir : ".") + "/" + name + ".diff.png";
    std::vector<uint16_t> panel(static_cast<size_t>(width) * 3 * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y) * width + x;
            // The panel is three pictures wide. With width 4, pixel (1, 2) is cell 9 of the inputs
            // and goes to cells 25, 29 and 33.
            const size_t row = static_cast<size_t>(y) * width * 3;
            panel[row + x] = expected[i];
            panel[row + width + x] = actual[i];
            // The shift halves all channels at once, and the mask clears the top bit of each,
            // where the lowest bit of its neighbour has landed.
            panel[row + 2 * width + x] = expected[i] != actual[i]
                                             ? Rgb565(255, 0, 0)
                                             : static_cast<uint16_t>((actual[i] >> 1) & 0x7BEF);
        }
    }
    if (WritePng565(path, width * 3, height, panel))
        ADD_FAILURE() << "differences written to " << path;
}

} // namespace

void ExpectMatchesGolden(const Canvas& canvas, const std::string& name) {
    ExpectMatchesGolden(TQ5_DEVICE3D_GOLDEN, name, canvas.Width(), canvas.Height(),
                        canvas.Pixels());
}

void ExpectMatchesGolden(const std::string& folder, const std::string& name, int width, int height,
                         const std::vector<uint16_t>& actual) {
    const std::string path = folder + "/" + name + ".png";
    // Being set is what counts, whatever the value: the golden is then rewritten from the actual
    // picture and nothing is compared.
    if (std::getenv("TQ5_UPDATE_GOLDEN") != nullptr) {
        EXPECT_TRUE(WritePng565(path, width, height, actual)) << path;
        return;
    }
    int w = 0, h = 0;
    std::vector<uint16_t> expected;
    ASSERT_TRUE(ReadPng565(path, w, h, expected))
        << "missing golden " << path << " (run with TQ5_UPDATE_GOLDEN=1 to write it)";
    // A wrong size ends the check here, since the count below walks both pictures by the length of
    // the expected one.
    ASSERT_EQ(w, width);
    ASSERT_EQ(h, height);
    // Adds 1 for each position that differs: {1, 2, 3} against {1, 5, 3} gives 1.
    const auto differing = std::inner_product(expected.begin(), expected.end(), actual.begin(), 0,
                                              std::plus<>(), std::not_equal_to<>());
    if (differing != 0) {
        ADD_FAILURE() << name << ": " << differing << " pixels differ from the golden image";
        WriteDiff(name, w, h, expected, actual);
    }
}

} // namespace device3d_test
