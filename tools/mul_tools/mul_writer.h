#pragma once
// Writes multi-image files (".mul") of both layouts and every image type from pictures in
// memory. The image encoders are this tool's own (PNG goes through libpng), independent of the
// engine's readers and writers, so a fault shared by both cannot hide.
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// Rows of B, G, R bytes, top row first.
struct MulPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgr;
    void Set(int x, int y, std::uint32_t color); // 0x00BBGGRR
};

// Image types of layout 2.
enum : int { kMulPng = 1, kMulBmp24 = 2, kMulBmp8 = 3, kMulRaw24 = 4, kMulRaw565 = 5 };

// One image in the type's bytes. An 8-bit BMP takes at most 256 distinct colours (throws
// std::invalid_argument otherwise); its palette lists them in order of first appearance.
std::string EncodeMulImage(const MulPicture& picture, int type);
// "TLUM", count, then the pictures as 24-bit BMP files back to back.
std::string WriteMulLayout1(const std::vector<MulPicture>& pictures);
// "2LUM", count, type, offset table, then the images in the type.
std::string WriteMulLayout2(const std::vector<MulPicture>& pictures, int type);

} // namespace tools
