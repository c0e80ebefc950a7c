#pragma once
// The multi-image file (".mul"): several images in one file, the levels of a texture or the
// light maps of a scene. Layout 1 ("TLUM", count) chains complete 24-bit BMP files; layout 2
// ("2LUM", count, image type, offset table) places images of one type at offsets, each running
// to the next one's offset and the last to the end of the file. Every count, offset and chained
// header is checked against the file before any image is read.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class GImageReader;

namespace render {

struct GMulImage {
    int type = 0; // image format code (1 PNG, 2 24-bit BMP, 3 8-bit BMP, 4 raw 24, 5 raw 565)
    std::size_t offset = 0;
    std::size_t length = 0;
};

// The images of the file in order. Raises the renderer's file error "%s is not a recognized
// multi image (MUL) file type" for an unknown magic and "%s is not a valid multi image (MUL)
// file" for counts, offsets or chained headers that do not fit the file.
std::vector<GMulImage> ParseMultiImage(const std::uint8_t* data, std::size_t size,
                                       const char* path);

// A reader over one image of the file (the image's bytes must stay alive while it is used).
std::unique_ptr<GImageReader> MakeMulImageReader(const std::uint8_t* data, const GMulImage& image,
                                                 const char* path);

} // namespace render
