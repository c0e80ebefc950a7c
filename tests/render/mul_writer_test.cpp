// The multi-image writer's bytes against hand-computed files.
#include "tools/mul_tools/mul_writer.h"

#include <gtest/gtest.h>

namespace {

std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

tools::MulPicture Picture(int width, int height, std::initializer_list<std::uint32_t> colors) {
    tools::MulPicture p{width, height, std::vector<std::uint8_t>(width * height * 3)};
    int i = 0;
    for (std::uint32_t c : colors) {
        p.Set(i % width, i / width, c);
        ++i;
    }
    return p;
}

} // namespace

TEST(MulWriter, RawImagesInLayout2) {
    // One 2 x 1 raw 565 image: red, then blue; offset 16 after the one-entry table.
    const std::string file =
        tools::WriteMulLayout2({Picture(2, 1, {0x0000FF, 0xFF0000})}, tools::kMulRaw565);
    EXPECT_EQ(file, Bytes({'2', 'L', 'U', 'M', 1,    0,    0,    0,   5, 0, 0, 0, 16, 0, 0, 0, //
                           1,   0,   2,   0,   0x00, 0xF8, 0x1F, 0x00}));
    // A 1 x 1 raw 24-bit image: height, width, B G R, one pad byte.
    EXPECT_EQ(tools::EncodeMulImage(Picture(1, 1, {0x332211}), tools::kMulRaw24),
              Bytes({1, 0, 1, 0, 0x33, 0x22, 0x11, 0}));
}

TEST(MulWriter, BitmapsInLayout1AndTheEightBitPalette) {
    const std::string file = tools::WriteMulLayout1({Picture(1, 1, {0x332211})});
    EXPECT_EQ(file,
              Bytes({'T',  'L',  'U',  'M', 1, 0, 0, 0,                                       //
                     'B',  'M',  58,   0,   0, 0, 0, 0, 0,    0,    54, 0, 0,    0,           //
                     40,   0,    0,    0,   1, 0, 0, 0, 1,    0,    0,  0, 1,    0,    24, 0, //
                     0,    0,    0,    0,   4, 0, 0, 0, 0x13, 0x0B, 0,  0, 0x13, 0x0B, 0,  0, //
                     0,    0,    0,    0,   0, 0, 0, 0,                                       //
                     0x33, 0x22, 0x11, 0}));
    // Two colours, bottom row first: the palette in order of first appearance.
    const std::string bmp8 =
        tools::EncodeMulImage(Picture(1, 2, {0x0000FF, 0x00FF00}), tools::kMulBmp8);
    ASSERT_EQ(bmp8.size(), 54u + 8u + 8u);
    EXPECT_EQ(bmp8.substr(10, 4), Bytes({62, 0, 0, 0}));
    EXPECT_EQ(bmp8.substr(46, 4), Bytes({2, 0, 0, 0}));
    EXPECT_EQ(bmp8.substr(54), Bytes({0, 0, 0xFF, 0, 0, 0xFF, 0, 0, //
                                      1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_THROW(tools::EncodeMulImage(tools::MulPicture{2, 2, {}}, tools::kMulBmp24),
                 std::invalid_argument);
}
