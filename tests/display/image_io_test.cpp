// Image readers and writers: round trips of every writable format over the row-padding cases,
// and the refusal of what the readers do not take.
#include "engine/display/image_reader.h"
#include "engine/display/image_writer.h"
#include "engine/storage/string_output_stream.h"
#include "tests/display/surface_fixture.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <utility>

namespace {

// Goes through uint8_t because char may be signed, and a byte of 0x80 or more would otherwise
// spread its sign over the higher bits. The top byte is widened to 32 bits unsigned before its
// shift, since a shift by 24 could run into an int's sign bit. The caller must see that at + 3
// lies inside the string.
std::uint32_t Le32(const std::string& s, std::size_t at) {
    return static_cast<std::uint8_t>(s[at]) | static_cast<std::uint8_t>(s[at + 1]) << 8 |
           static_cast<std::uint8_t>(s[at + 2]) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + 3])) << 24;
}

// A PNG of any kind libpng writes, for the kinds our writer never makes.
std::string RawPng(int width, int height, int depth, int colorType, int interlace) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, so a failed write returns only the bytes
    // appended up to then.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return out;
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(data), n);
        },
        nullptr);
    png_set_IHDR(png, info, width, height, depth, colorType, interlace,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // A palette picture needs its PLTE chunk set before png_write_info. Two entries are enough, as
    // each index written below is 1.
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[2] = {{0, 0, 0}, {255, 255, 255}};
        png_set_PLTE(png, info, palette, 2);
    }
    png_write_info(png, info);
    // Gives 7 passes for Adam7 and 1 without interlacing. Each pass is handed every full row, and
    // libpng picks out the pixels that belong to it.
    const int passes = png_set_interlace_handling(png);
    // Every row comes from this one buffer, so a row may take at most 256 bytes. The largest asked
    // for here is 4 pixels of 16-bit RGB, 24 bytes.
    static png_byte row[256];
    std::memset(row, 1, sizeof row);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < height; ++y)
            png_write_row(png, row);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Reads the picture to its last row, so it catches a refusal by the constructor as well as one
// that comes only with the pixels. An empty string means that everything was read.
std::string ErrorOf(const std::string& data) {
    try {
        GImageFileReader reader(data.data(), data.size(), "img");
        std::vector<std::uint8_t> row(static_cast<std::size_t>(reader.GetWidth()) * 3);
        for (int y = 0; y < reader.GetHeight(); ++y)
            reader.NextRow(row.data());
    } catch (const GImageError& e) {
        return e.what();
    }
    return "";
}

} // namespace

// At three bytes a pixel the widths give rows of 3, 6, 9, 15 and 111 bytes, which need 1, 2, 3, 1
// and 1 bytes of padding. At two bytes a pixel the padding is 0 for width 2 and 2 for the others.
TEST(ImageIo, EveryFormatReadsBackWhatWasWrittenAtEveryRowPadding) {
    struct Case {
        int format;
        int bytesPerPixel;
        int header;
    };
    const Case cases[] = {
        {kImagePng, 0, 0}, {kImageBmp24, 3, 54}, {kImageRaw24, 3, 8}, {kImageRaw565, 2, 8}};
    for (int width : {1, 2, 3, 5, 37})
        for (const Case& c : cases) {
            SCOPED_TRACE("width " + std::to_string(width) + " format " + std::to_string(c.format));
            const TestImage image = TestImage::Pattern(width, 5);
            const std::string file = EncodeImage(image, c.format);
            // Zero bytes per pixel marks PNG, whose compressed size can't be worked out from the
            // width.
            if (c.bytesPerPixel) {
                // Rounds the row up to a multiple of four: width 5 at 3 bytes is 15, plus 3 is 18,
                // masked to 16. The BMP is then 16 * 5 + 54 = 134 bytes.
                const std::size_t stride = (width * c.bytesPerPixel + 3) & ~3;
                EXPECT_EQ(file.size(), stride * 5 + c.header);
            }
            // A BMP keeps its whole file size in the four bytes from offset 2.
            if (c.format == kImageBmp24) {
                EXPECT_EQ(Le32(file, 2), file.size());
            }
            GImageFileReader reader(file.data(), file.size(), "pattern");
            ASSERT_EQ(reader.GetWidth(), width);
            ASSERT_EQ(reader.GetHeight(), 5);
            EXPECT_EQ(reader.GetFormat(), c.format);
            std::vector<std::uint8_t> buffer(width * 3);
            for (int y = 0; y < 5; ++y) {
                // The pixels are taken from the returned pointer, so the check does not depend on
                // the reader having filled the buffer it was given.
                const std::uint8_t* row = reader.NextRow(buffer.data());
                for (int i = 0; i < width * 3; ++i) {
                    std::uint8_t want = image.bgr[y * width * 3 + i];
                    // 565 keeps the top 6 bits of green, the middle byte of each pixel, and the
                    // top 5 of blue and red. The lost low bits read back as zero: 0x7F comes back
                    // as 0x7C in green and 0x78 in the others.
                    if (c.format == kImageRaw565)
                        want &= (i % 3 == 1) ? 0xFC : 0xF8;
                    ASSERT_EQ(row[i], want) << "row " << y << " byte " << i;
                }
            }
            // All five rows are used up, so a further call must throw rather than return a row.
            EXPECT_THROW(reader.NextRow(buffer.data()), GImageError);
        }
}

TEST(ImageIo, RawFilesWithoutMagicAreReadOnlyByTheirOwnReader) {
    const TestImage image = TestImage::Pattern(3, 2);
    const std::string raw24 = EncodeImage(image, kImageRaw24, false);
    const std::string raw16 = EncodeImage(image, kImageRaw565, false);
    // Three pixels take 9 bytes, padded to 12. The header is 4 bytes here, against 8 with the
    // magic.
    EXPECT_EQ(raw24.size(), 12u * 2 + 4);
    EXPECT_NE(ErrorOf(raw24).find("is not a recognized bitmap file type"), std::string::npos);
    GRawRgb24Reader reader(raw24.data(), raw24.size(), "raw");
    std::uint8_t row[9];
    EXPECT_EQ(std::memcmp(reader.NextRow(row), image.bgr.data(), 9), 0);
    GRawRgb565Reader reader16(raw16.data(), raw16.size(), "raw");
    EXPECT_EQ(reader16.GetWidth(), 3);
}

TEST(ImageIo, FiveSixFivePackingAndExpansion) {
    // The arguments run blue, green, red: 0x1F >> 3 is 3, 0x3F >> 2 is 15 and 0x7F >> 3 is 15, so
    // 15 << 11 | 15 << 5 | 3 gives 0x79E3.
    EXPECT_EQ(PackRgb565(0x1F, 0x3F, 0x7F), 0x79E3);
    std::uint8_t bgr[3];
    ExpandRgb565(0x79E3, bgr);
    EXPECT_EQ(bgr[0], 0x18);
    EXPECT_EQ(bgr[1], 0x3C);
    EXPECT_EQ(bgr[2], 0x78);
}

TEST(ImageIo, PngsOfOtherKindsAreRefused) {
    // The refused picture is named after the text.
    EXPECT_EQ(ErrorOf(RawPng(4, 4, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE)),
              "invalid format (img)");
    EXPECT_EQ(ErrorOf(RawPng(4, 4, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE)),
              "invalid format (img)");
    EXPECT_EQ(ErrorOf(RawPng(4, 4, 16, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE)),
              "invalid format (img)");
    EXPECT_EQ(ErrorOf(RawPng(4, 4, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_ADAM7)),
              "invalid format (img)");
    EXPECT_EQ(ErrorOf(RawPng(4, 4, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE)),
              "invalid format (img)");
    // The control case: the same helper's plain 8-bit RGB picture is read, so the refusals above
    // come from the kind of picture and not from how RawPng builds it.
    EXPECT_EQ(ErrorOf(RawPng(4, 4, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE)), "");
}

TEST(ImageIo, TruncatedAndForgedHeadersAreRefusedWithoutReadingPastTheData) {
    const TestImage image = TestImage::Pattern(9, 7);
    for (int format : {kImagePng, kImageBmp24, kImageRaw24, kImageRaw565}) {
        const std::string whole = EncodeImage(image, format);
        // The last row's padding may be missing (see below); one byte of its pixels may not.
        const std::size_t pad = format == kImageRaw565 ? 2 : format == kImagePng ? 0 : 1;
        // A 24-bit row is 27 bytes plus 1 of padding and a 565 row 18 plus 2, so cutting pad + 1
        // bytes takes exactly one byte of pixels. A PNG ends in a chunk without pixels, so it is
        // cut at a third instead. 20 falls inside the BMP header, and 9 leaves one byte after a
        // raw file's header.
        for (std::size_t cut : {format == kImagePng ? whole.size() / 3 : whole.size() - pad - 1,
                                whole.size() / 2, std::size_t{20}, std::size_t{9}}) {
            // A copy of exactly the cut length, so the sanitizer sees any read past it.
            const std::string part = whole.substr(0, cut);
            auto* copy = new std::uint8_t[part.size()];
            std::memcpy(copy, part.data(), part.size());
            try {
                GImageFileReader reader(copy, part.size(), "cut");
                std::vector<std::uint8_t> row(static_cast<std::size_t>(reader.GetWidth()) * 3);
                for (int y = 0; y < reader.GetHeight(); ++y)
                    reader.NextRow(row.data());
                // Reached only when neither the constructor nor any row threw.
                ADD_FAILURE() << "format " << format << " cut at " << cut << " was read";
            } catch (const GImageError&) {
            }
            delete[] copy;
        }
    }
    // Files that end right after the last row's pixels, as writers that seek over the padding
    // leave them, read in full.
    for (int format : {kImageBmp24, kImageRaw24, kImageRaw565}) {
        const std::string whole = EncodeImage(image, format);
        const std::size_t pad = format == kImageRaw565 ? 2 : 1;
        const std::string part = whole.substr(0, whole.size() - pad);
        auto* copy = new std::uint8_t[part.size()];
        std::memcpy(copy, part.data(), part.size());
        GImageFileReader full(whole.data(), whole.size(), "whole");
        GImageFileReader cut(copy, part.size(), "unpadded");
        std::vector<std::uint8_t> a(static_cast<std::size_t>(image.width) * 3), b(a.size());
        for (int y = 0; y < image.height; ++y) {
            const std::uint8_t* ra = full.NextRow(a.data());
            const std::uint8_t* rb = cut.NextRow(b.data());
            EXPECT_EQ(std::memcmp(ra, rb, a.size()), 0) << "format " << format << " row " << y;
        }
        delete[] copy;
    }
    // A BMP with compression, one of 32 bits and one claiming a huge size.
    std::string bmp = EncodeImage(image, kImageBmp24);
    std::string rle = bmp;
    // Offset 30 is the compression field, and 1 stands for run-length coding. The message is the
    // 24-bit reader's own, so the file was matched to that reader before it was refused.
    rle[30] = 1;
    EXPECT_NE(ErrorOf(rle).find("is not a valid 24-bit BMP file"), std::string::npos);
    std::string deep = bmp;
    // Offset 28 holds the bits per pixel. No reader takes 32, hence the general message.
    deep[28] = 32;
    EXPECT_NE(ErrorOf(deep).find("is not a recognized bitmap file type"), std::string::npos);
    std::string huge = bmp;
    // The top byte of the width, which becomes 0x7F000009. Three bytes for each of those pixels no
    // longer fit in 32 bits.
    huge[21] = 0x7F;
    EXPECT_NE(ErrorOf(huge), "");
    std::string topDown = bmp;
    // The top byte of the height. 0xFF000007 is negative as a signed number, which in a BMP means
    // rows stored from the top down.
    topDown[25] = static_cast<char>(0xFF);
    EXPECT_NE(ErrorOf(topDown), "");
}

TEST(ImageIo, EightBitBmpPaletteAndIndices) {
    // 3 x 2, colours-used 0: a 256-entry palette; indices beyond the file's palette read black.
    std::string bmp(54 + 256 * 4 + 4 * 2, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    // The pixels start at 54 + 1024 = 1078, or 0x436, stored low byte first as 0x36 and 0x04.
    bmp[10] = static_cast<char>((54 + 1024) & 0xFF);
    bmp[11] = static_cast<char>((54 + 1024) >> 8);
    bmp[14] = 40;
    bmp[18] = 3;
    bmp[22] = 2;
    bmp[26] = 1;
    bmp[28] = 8;
    for (int i = 0; i < 256; ++i) {
        // An entry is stored as blue, green, red and a spare byte. Blue rises while red falls, so
        // swapped channels would show.
        bmp[54 + i * 4] = static_cast<char>(i);           // blue
        bmp[54 + i * 4 + 2] = static_cast<char>(255 - i); // red
    }
    // A BMP with a positive height stores its bottom row first. The fourth byte of each row is
    // padding.
    const char bottom[4] = {1, 2, 3, 0}, top[4] = {7, 8, 9, 0};
    std::memcpy(&bmp[54 + 1024], bottom, 4);
    std::memcpy(&bmp[54 + 1024 + 4], top, 4);
    GBmp8Reader reader(bmp.data(), bmp.size(), "p8");
    EXPECT_EQ(reader.GetColorCount(), 256);
    std::vector<std::uint32_t> palette(256);
    reader.GetPalette(palette.data());
    // GetPalette puts blue in bits 16 to 23 and red in the lowest byte, the reverse of the file's
    // byte order.
    EXPECT_EQ(palette[7], (7u << 16) | 248u);
    EXPECT_EQ(reader.NextIndexRow()[0], 7);
    std::uint8_t row[9];
    // NextIndexRow and NextRow advance through the same rows: the top one was taken above, so this
    // is the bottom one. Its first index, 1, gives blue 1 and red 254.
    const std::uint8_t* bgr = reader.NextRow(row);
    EXPECT_EQ(bgr[0], 1);
    EXPECT_EQ(bgr[2], 254);
}

TEST(ImageIo, UnknownWriterCodeHoldsNoWriter) {
    // An 8-bit BMP can be read but not written. The constructor does not throw for it, so callers
    // learn of it from HasWriter or from Begin returning false.
    GImageFileWriter writer(4, 4, kImageBmp8, true);
    EXPECT_FALSE(writer.HasWriter());
    GStringOutputStream out;
    EXPECT_FALSE(writer.Begin(out));
}

TEST_F(SurfaceTest, PngWarningsAreLoggedAndTheImageStillReads) {
    const TestImage image = TestImage::Pattern(4, 3);
    std::string png = EncodeImage(image, kImagePng);
    // A text chunk with a wrong checksum after the header: an ancillary chunk libpng warns
    // about and skips.
    const std::string chunk = std::string("\0\0\0\3tEXta\0b\xDE\xAD\xBE\xEF", 15);
    // The place right after the 8-byte signature and the 25-byte IHDR chunk: 4 of length, 4 of
    // type, 13 of data and 4 of checksum.
    png.insert(8 + 25, chunk);
    GImageFileReader reader(png.data(), png.size(), "warned.png");
    std::vector<std::uint8_t> row(12);
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(std::memcmp(reader.NextRow(row.data()), &image.bgr[y * 12], 12), 0);
    EXPECT_TRUE(mEngine.Logged("Warning while processing PNG 'warned.png'"));
}

TEST_F(SurfaceTest, ADamagedPictureIsReportedByNameAndLeavesTheFatalPathAlone) {
    // A BMP signature over a header that lies about its size, a PNG cut after its header, a
    // PNG with an alpha channel, a file of no kind and one too short for any header.
    std::string png = EncodeImage(TestImage::Pattern(8, 8), kImagePng);
    // 33 bytes are signature and IHDR, so 7 remain, one too few for the next chunk's length and
    // type.
    png.resize(40);
    const std::pair<const char*, std::string> files[] = {
        {"forged", std::string("BM\x10\0\0\0\0\0\0\0\x36\0\0\0", 14) + std::string(40, '\xFF')},
        {"cut", png},
        {"alpha", RawPng(4, 4, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE)},
        {"noise", std::string(64, '\x5A')},
        {"short", std::string("BM\x18", 3)},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        // Every file is named .bmp whatever it holds, and the load below is given the name without
        // the extension.
        WriteFile(std::string(name) + ".bmp", bytes);
        GSurface surface;
        EXPECT_NO_THROW(surface.TryLoadBitmapFile(name, kKind565, 0, 2));
        bool named = false;
        // The errors pile up over the rounds, so the names must stay distinct, or an earlier
        // file's line could satisfy this check.
        for (const std::string& line : mEngine.errors)
            named |= line.find(std::string(name) + ".bmp") != std::string::npos;
        EXPECT_TRUE(named);
        EXPECT_FALSE(mEngine.m_InFatalError);
    }
    // A real fatal error afterwards still ends the program's operation.
    EXPECT_ANY_THROW(mEngine.Error("the next fatal error"));
    EXPECT_TRUE(mEngine.m_InFatalError);
    // Error left the flag set when it threw, so it is cleared before the fixture is torn down.
    mEngine.m_InFatalError = false;
}
