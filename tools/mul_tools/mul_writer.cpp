/*
 * Turns MulPicture pixels into image bytes and packs several images into one container string.
 * EncodeMulImage checks the picture's size once and picks the encoder, so the encoders index
 * pixels without further checks. They append to a std::string through the little-endian Put
 * helpers, except for PNG, where libpng hands its output to a callback. Layout 1 simply joins
 * 24-bit BMP files, while layout 2 encodes the images first because their sizes are needed for the
 * offset table ahead of them.
 */
#include "tools/mul_tools/mul_writer.h"

#include <png.h>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace tools {

namespace {

// Low byte first, whatever the byte order of the host: 0x1234 is stored as 34 12. Bits above the
// sixteenth are dropped.
void Put16(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
// Counts on from the row's length to the next multiple of four, so 6 bytes gain two zeros and 8
// gain none.
void Pad4(std::string& out, std::size_t rowBytes) {
    for (std::size_t i = rowBytes; i % 4 != 0; ++i)
        out.push_back('\0');
}
// Points at the blue byte; green and red follow. The index is widened before multiplying so that
// large pictures do not overflow int.
const std::uint8_t* Pixel(const MulPicture& p, int x, int y) {
    return &p.bgr[(static_cast<std::size_t>(y) * p.width + x) * 3];
}

void PutBmpHeaders(std::string& out, const MulPicture& p, int bits, std::uint32_t colors) {
    // Row length rounded up to four bytes, in step with what Pad4 appends: 5 pixels at 24 bits are
    // 15 bytes, stored as 16.
    const std::uint32_t row = (static_cast<std::uint32_t>(p.width) * bits / 8 + 3) & ~3u;
    // Pixels start after the 14-byte file header, the 40-byte info header and four bytes per
    // palette entry.
    const std::uint32_t offset = 54 + colors * 4;
    const std::uint32_t image = row * static_cast<std::uint32_t>(p.height);
    out += "BM";
    Put32(out, offset + image);
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, 40);
    Put32(out, static_cast<std::uint32_t>(p.width));
    Put32(out, static_cast<std::uint32_t>(p.height));
    Put16(out, 1);
    Put16(out, static_cast<std::uint32_t>(bits));
    Put32(out, 0); // no compression
    Put32(out, image);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, colors);
    Put32(out, 0);
}

std::string EncodeBmp24(const MulPicture& p) {
    std::string out;
    PutBmpHeaders(out, p, 24, 0);
    // A positive height in the header means the bottom row is stored first, so the rows are walked
    // backwards.
    for (int y = p.height - 1; y >= 0; --y) {
        out.append(reinterpret_cast<const char*>(Pixel(p, 0, y)),
                   static_cast<std::size_t>(p.width) * 3);
        Pad4(out, static_cast<std::size_t>(p.width) * 3);
    }
    return out;
}

std::string EncodeBmp8(const MulPicture& p) {
    std::map<std::uint32_t, std::uint32_t> index;
    std::vector<std::uint32_t> palette;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const std::uint8_t* c = Pixel(p, x, y);
            const std::uint32_t key = c[0] | (c[1] << 8) | (c[2] << 16);
            // The palette's size before the push is the slot the new colour will take; emplace
            // leaves a colour already seen with its first slot.
            if (index.emplace(key, static_cast<std::uint32_t>(palette.size())).second)
                palette.push_back(key);
        }
    // Pixels are written as one-byte palette slots, so 256 colours use slots 0 to 255 and one more
    // would not fit.
    if (palette.size() > 256)
        throw std::invalid_argument("an 8-bit BMP holds at most 256 colours");
    std::string out;
    PutBmpHeaders(out, p, 8, static_cast<std::uint32_t>(palette.size()));
    for (std::uint32_t key : palette)
        Put32(out, key); // B, G, R, 0
    for (int y = p.height - 1; y >= 0; --y) {
        for (int x = 0; x < p.width; ++x) {
            const std::uint8_t* c = Pixel(p, x, y);
            out.push_back(static_cast<char>(index[c[0] | (c[1] << 8) | (c[2] << 16)]));
        }
        Pad4(out, static_cast<std::size_t>(p.width));
    }
    return out;
}

std::string EncodeRaw(const MulPicture& p, bool rgb565) {
    std::string out;
    // Height comes before width, and both are 16 bits wide, so larger sizes would be cut.
    Put16(out, static_cast<std::uint32_t>(p.height));
    Put16(out, static_cast<std::uint32_t>(p.width));
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const std::uint8_t* c = Pixel(p, x, y);
            // Red takes the top five bits, green the middle six and blue the low five: pure red
            // 255 gives 31 << 11, or 0xF800.
            if (rgb565)
                Put16(out, ((c[2] >> 3) << 11) | ((c[1] >> 2) << 5) | (c[0] >> 3));
            else
                out.append(reinterpret_cast<const char*>(c), 3);
        }
        Pad4(out, static_cast<std::size_t>(p.width) * (rgb565 ? 2 : 3));
    }
    return out;
}

// libpng calls this for each block of output; the io pointer is the string that EncodePng
// registered with png_set_write_fn.
void AppendPng(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}

void WritePng(png_structp png, png_infop info, const MulPicture& p) {
    png_set_IHDR(png, info, static_cast<png_uint_32>(p.width), static_cast<png_uint_32>(p.height),
                 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<std::size_t>(p.width) * 3);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const std::uint8_t* c = Pixel(p, x, y);
            // The PNG is declared as RGB while the picture holds B, G, R, so each pixel is
            // reversed.
            row[x * 3] = c[2];
            row[x * 3 + 1] = c[1];
            row[x * 3 + 2] = c[0];
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
}

std::string EncodePng(const MulPicture& p) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        // Also reached when only the info struct failed, so the write struct must still be freed;
        // libpng accepts null pointers here.
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("PNG encoding failed");
    }
    // libpng's errors return here; the rows are written by another function, so no local
    // of this one changes between setjmp and longjmp.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("PNG encoding failed");
    }
    png_set_write_fn(png, &out, AppendPng, nullptr);
    WritePng(png, info, p);
    png_destroy_write_struct(&png, &info);
    return out;
}

} // namespace

void MulPicture::Set(int x, int y, std::uint32_t color) {
    // The colour carries blue in bits 16 to 23, so it goes first. The pixel must lie inside a bgr
    // buffer that has already been sized.
    std::uint8_t* p = &bgr[(static_cast<std::size_t>(y) * width + x) * 3];
    p[0] = static_cast<std::uint8_t>(color >> 16);
    p[1] = static_cast<std::uint8_t>(color >> 8);
    p[2] = static_cast<std::uint8_t>(color);
}

std::string EncodeMulImage(const MulPicture& picture, int type) {
    // The encoders trust these sizes when they compute pixel addresses, so a short buffer has to
    // be refused here.
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.bgr.size() != static_cast<std::size_t>(picture.width) * picture.height * 3)
        throw std::invalid_argument("picture size does not match its pixels");
    switch (type) {
    case kMulPng:
        return EncodePng(picture);
    case kMulBmp24:
        return EncodeBmp24(picture);
    case kMulBmp8:
        return EncodeBmp8(picture);
    case kMulRaw24:
        return EncodeRaw(picture, false);
    case kMulRaw565:
        return EncodeRaw(picture, true);
    default:
        throw std::invalid_argument("unknown multi-image type");
    }
}

std::string WriteMulLayout1(const std::vector<MulPicture>& pictures) {
    std::string out = "TLUM";
    Put32(out, static_cast<std::uint32_t>(pictures.size()));
    for (const MulPicture& p : pictures)
        out += EncodeMulImage(p, kMulBmp24);
    return out;
}

std::string WriteMulLayout2(const std::vector<MulPicture>& pictures, int type) {
    std::vector<std::string> images;
    for (const MulPicture& p : pictures)
        images.push_back(EncodeMulImage(p, type));
    std::string out = "2LUM";
    Put32(out, static_cast<std::uint32_t>(pictures.size()));
    Put32(out, static_cast<std::uint32_t>(type));
    // Offsets count from the start of the file: 12 header bytes plus four per table entry. Two
    // images of 100 and 60 bytes start at 20 and 120.
    std::size_t offset = 12 + images.size() * 4;
    for (const std::string& image : images) {
        Put32(out, static_cast<std::uint32_t>(offset));
        offset += image.size();
    }
    for (const std::string& image : images)
        out += image;
    return out;
}

} // namespace tools
