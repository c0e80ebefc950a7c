/*
 * Reads the directory of a multi-image file and hands out a reader for one image of it.
 * ParseMultiImage checks the magic and the count, then walks the chained bitmaps or the offset
 * table and returns a type, offset and length for each image, without decoding pixels.
 * MakeMulImageReader takes one of those records with the same data and does no range check of its
 * own, so it depends on the parse having come first. A bad file raises an error and gives no
 * partial list.
 */
#include "engine/render/texture_mul.h"

#include "engine/core/file_origin.h"
#include "engine/display/image_reader.h"
#include "engine/render/render_error.h"

#include <cstring>

namespace render {

namespace {

constexpr std::size_t kBmpHeaderBytes = 14 + 40;

// Builds the value byte by byte, low byte first, so p needs no alignment and the host's byte order
// does not matter; the caller makes sure that four bytes are there.
std::uint32_t ReadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

[[noreturn]] void RaiseInvalid(const char* path) {
    RaiseFileError("%s is not a valid multi image (MUL) file%s", path, FoundFileNote(path).c_str());
}

// The bytes of the 24-bit BMP at the start of the data as its header declares them (pixel
// offset + padded rows), or 0 when the header does not describe an image inside the data.
std::size_t ChainedBmpLength(const std::uint8_t* data, std::size_t available) {
    if (available < kBmpHeaderBytes)
        return 0;
    const std::uint64_t pixelOffset = ReadU32(data + 10);
    const auto width = static_cast<std::int32_t>(ReadU32(data + 18));
    const auto height = static_cast<std::int32_t>(ReadU32(data + 22));
    if (width <= 0 || height <= 0 || width > kMaxImageDimension || height > kMaxImageDimension ||
        pixelOffset < kBmpHeaderBytes)
        return 0;
    // Rows are padded to a multiple of four bytes: width 5 gives 15 + 3 = 18, cut to 16, so two
    // rows after a pixel offset of 54 make 86 bytes. The 64-bit sum cannot wrap before it is
    // compared with available.
    const std::uint64_t row = (static_cast<std::uint64_t>(width) * 3 + 3) & ~std::uint64_t{3};
    const std::uint64_t length = pixelOffset + row * static_cast<std::uint64_t>(height);
    return length <= available ? static_cast<std::size_t>(length) : 0;
}

} // namespace

std::vector<GMulImage> ParseMultiImage(const std::uint8_t* data, std::size_t size,
                                       const char* path) {
    // The size tests run before memcmp and also cover the later reads: 8 bytes hold the magic and
    // the count, 16 also hold the type and one table entry.
    const bool layout1 = size > 7 && std::memcmp(data, "TLUM", 4) == 0;
    const bool layout2 = size > 15 && std::memcmp(data, "2LUM", 4) == 0;
    if (!layout1 && !layout2)
        RaiseFileError("%s is not a recognized multi image (MUL) file type%s", path,
                       FoundFileNote(path).c_str());
    const auto count = static_cast<std::int32_t>(ReadU32(data + 4));
    if (count < 1)
        RaiseInvalid(path);
    std::vector<GMulImage> images;
    if (layout1) {
        // Each image is at least a BMP header long, which bounds the count by the file.
        if (static_cast<std::uint64_t>(count) > (size - 8) / kBmpHeaderBytes)
            RaiseInvalid(path);
        std::size_t offset = 8;
        for (std::int32_t i = 0; i < count; ++i) {
            const std::size_t length = ChainedBmpLength(data + offset, size - offset);
            if (length == 0)
                RaiseInvalid(path);
            images.push_back({kImageBmp24, offset, length});
            offset += length;
        }
        return images;
    }
    const auto type = static_cast<std::int32_t>(ReadU32(data + 8));
    if (type < kImagePng || type > kImageRaw565 ||
        static_cast<std::uint64_t>(count) > (size - 12) / 4)
        RaiseInvalid(path);
    const std::size_t tableEnd = 12 + static_cast<std::size_t>(count) * 4;
    std::size_t previous = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::size_t offset = ReadU32(data + 12 + static_cast<std::size_t>(i) * 4);
        // Images lie after the table, in order, each at least one byte long.
        if (offset < tableEnd || offset >= size || (i > 0 && offset <= previous))
            RaiseInvalid(path);
        // An image's length is known only once the next offset is: with size 100 and offsets 20
        // and 60, the first is pushed with 80 bytes and then cut to 40.
        if (i > 0)
            images.back().length = offset - previous;
        images.push_back({type, offset, size - offset});
        previous = offset;
    }
    return images;
}

std::unique_ptr<GImageReader> MakeMulImageReader(const std::uint8_t* data, const GMulImage& image,
                                                 const char* path) {
    const std::uint8_t* bytes = data + image.offset;
    switch (image.type) {
    case kImagePng:
        return std::make_unique<GPngReader>(bytes, image.length, path);
    case kImageBmp24:
        return std::make_unique<GBmp24Reader>(bytes, image.length, path);
    case kImageBmp8:
        return std::make_unique<GBmp8Reader>(bytes, image.length, path);
    case kImageRaw24:
        return std::make_unique<GRawRgb24Reader>(bytes, image.length, path);
    // ParseMultiImage lets no other type through, so this is kImageRaw565.
    default:
        return std::make_unique<GRawRgb565Reader>(bytes, image.length, path);
    }
}

} // namespace render
