// mktex: draws a texture from a short text description and writes it as PNG or 24-bit BMP
// (by the output's extension); or converts an image (PNG or BMP) into the other form. With
// --alpha it writes an 8-bit BMP whose pixels are the picture's green channel: an alpha
// channel for blits.
//   mktex [--alpha] [--font FONT.ttf] <description.tex | image.png | image.bmp> <out.png | out.bmp>
//
// The description, one statement a line ("#" starts a comment), colours as RRGGBB:
//   size W H                        (first; at most 1024 x 1024)
//   fill COLOUR
//   gradient TOP BOTTOM             (top row to bottom row)
//   checker CELL COLOUR             (every other CELL x CELL square)
//   rect X Y W H COLOUR
//   noise AMOUNT SEED               (each texel brightened or darkened by up to AMOUNT)
//   ellipse CX CY RX RY COLOUR      (filled, centred on CX CY)
//   text CX TOP PIXELS COLOUR WORDS (one line of WORDS in the --font, PIXELS high, centred on CX,
//                                    its ascent starting at TOP, blended by the glyphs' coverage)
#include "engine/display/image_reader.h"
#include "engine/display/image_writer.h"
#include "engine/storage/memory_output_stream.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A picture as tightly packed rows, top row first, three bytes a texel in the order blue, green,
// red. `bgr` must hold width * height * 3 bytes, because Set and Blend check only the coordinates
// before they index it.
struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> bgr;
    void Set(int x, int y, std::uint32_t rgb) {
        // Shapes may reach over the edges; the clipping is done here, so the statements' loops
        // need none of their own.
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        std::uint8_t* p = &bgr[(static_cast<std::size_t>(y) * width + x) * 3];
        p[0] = static_cast<std::uint8_t>(rgb);
        p[1] = static_cast<std::uint8_t>(rgb >> 8);
        p[2] = static_cast<std::uint8_t>(rgb >> 16);
    }
    // The colour laid over the texel by `cover` (0..255).
    void Blend(int x, int y, std::uint32_t rgb, int cover) {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        std::uint8_t* p = &bgr[(static_cast<std::size_t>(y) * width + x) * 3];
        for (int i = 0; i < 3; ++i) {
            const int c = static_cast<int>((rgb >> (8 * i)) & 0xFF);
            // The step towards the colour is scaled by the coverage: 200 under colour 100 at cover
            // 128 moves by -12800 / 255 = -50, to 150. Cover 0 keeps the texel and 255 gives the
            // colour exactly, so the result stays within a byte.
            p[i] = static_cast<std::uint8_t>(p[i] + (c - p[i]) * cover / 255);
        }
    }
};

// The font a "text" statement draws with (--font), empty without one.
std::string gFontPath;

bool EndsWith(const std::string& text, const char* tail) {
    const std::string t = tail;
    // The length test must come first, or the unsigned subtraction would wrap for a text shorter
    // than the tail. Case counts: ".PNG" does not match ".png".
    return text.size() >= t.size() && text.compare(text.size() - t.size(), t.size(), t) == 0;
}

std::string ReadAll(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(std::string("cannot open ") + path);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::uint32_t Colour(std::istringstream& words) {
    std::string text;
    // The digits are checked before stoul sees them, because stoul would also take a sign or an
    // "0x" prefix and would stop quietly at the first bad character.
    if (!(words >> text) || text.size() != 6 ||
        text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        throw std::runtime_error("a colour is six hex digits");
    return static_cast<std::uint32_t>(std::stoul(text, nullptr, 16));
}

// Both bounds are allowed values. A missing word, one that is not a number and one too big for an
// int all fail the extraction, so they give the same error as a value outside the bounds.
int Number(std::istringstream& words, int lo, int hi) {
    int value = 0;
    if (!(words >> value) || value < lo || value > hi)
        throw std::runtime_error("a number out of range");
    return value;
}

std::uint32_t Mix(std::uint32_t a, std::uint32_t b, int i, int n) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int ca = static_cast<int>((a >> shift) & 0xFF),
                  cb = static_cast<int>((b >> shift) & 0xFF);
        // Each channel moves i/n of the way from a to b, dropping the fraction: from 0 to 255 with
        // i = 1 and n = 4 gives 63. The max() keeps a gradient on a one-row picture, where n is 0,
        // from dividing by zero; i is 0 there as well, so the result is a.
        out |= static_cast<std::uint32_t>(ca + (cb - ca) * i / std::max(n, 1)) << shift;
    }
    return out;
}

// One line of text in the --font, centred on `cx`, the font's ascent starting at `top`.
void DrawText(Image& image, int cx, int top, int pixels, std::uint32_t rgb,
              const std::string& text) {
    if (gFontPath.empty())
        throw std::runtime_error("\"text\" needs a font (--font FILE)");
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        throw std::runtime_error("the font library does not start");
    if (FT_New_Face(library, gFontPath.c_str(), 0, &face) != 0) {
        // Nothing else owns the library handle, so it has to be released by hand before the throw.
        FT_Done_FreeType(library);
        throw std::runtime_error("cannot open the font " + gFontPath);
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels));
    // Metrics are in 1/64 pixel and the ascent is rounded up: 1180 (18.4 pixels) becomes 19.
    const int ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    // Twice over the line: its width first, to centre it, then the glyphs.
    int width = 0;
    for (int pass = 0; pass < 2; ++pass) {
        // In the first pass width is 0, so the pen starts at cx and its travel is the line's
        // width. For cx = 100 and a width of 31 the second pass starts at 85.
        int pen = cx - width / 2;
        for (unsigned char code : text) {
            if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0)
                continue;
            const FT_GlyphSlot slot = face->glyph;
            if (pass == 1) {
                const FT_Bitmap& bitmap = slot->bitmap;
                for (unsigned row = 0; row < bitmap.rows; ++row)
                    for (unsigned col = 0; col < bitmap.width; ++col)
                        image.Blend(pen + slot->bitmap_left + static_cast<int>(col),
                                    top + ascent - slot->bitmap_top + static_cast<int>(row), rgb,
                                    bitmap.buffer[row * static_cast<unsigned>(bitmap.pitch) + col]);
            }
            // The advance is rounded to the nearest pixel, 416 (6.5 pixels) to 7. Both passes must
            // step alike, or the measured width would not be that of the drawn line.
            pen += static_cast<int>((slot->advance.x + 32) >> 6);
        }
        width = pen - cx;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

// Carries out one statement on the picture, reading its arguments from `words` in the order they
// are written. Statements work on what earlier ones left, so their order in the description
// matters. Errors are thrown without a position; Describe adds it.
void Statement(Image& image, const std::string& keyword, std::istringstream& words) {
    if (keyword == "size") {
        image.width = Number(words, 1, 1024);
        image.height = Number(words, 1, 1024);
        // The new picture is black. A second "size" starts over and discards what was drawn before
        // it.
        image.bgr.assign(static_cast<std::size_t>(image.width) * image.height * 3, 0);
        return;
    }
    // Width 0 means that no "size" has been seen, as Number accepts nothing below 1.
    if (image.width == 0)
        throw std::runtime_error("\"size\" must come first");
    if (keyword == "fill") {
        const std::uint32_t c = Colour(words);
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                image.Set(x, y, c);
    } else if (keyword == "gradient") {
        // The declarators are evaluated from left to right, so the first colour read is the top
        // one.
        const std::uint32_t top = Colour(words), bottom = Colour(words);
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                image.Set(x, y, Mix(top, bottom, y, image.height - 1));
    } else if (keyword == "checker") {
        const int cell = Number(words, 1, 1024);
        const std::uint32_t c = Colour(words);
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                if (((x / cell) + (y / cell)) % 2 == 1)
                    image.Set(x, y, c);
    } else if (keyword == "rect") {
        const int x0 = Number(words, 0, 1024), y0 = Number(words, 0, 1024);
        const int w = Number(words, 0, 1024), h = Number(words, 0, 1024);
        const std::uint32_t c = Colour(words);
        // A width or height of 0 paints nothing.
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                image.Set(x, y, c);
    } else if (keyword == "ellipse") {
        const int cx = Number(words, 0, 1024), cy = Number(words, 0, 1024);
        // Radii start at 1 because they are divided by below.
        const int rx = Number(words, 1, 1024), ry = Number(words, 1, 1024);
        const std::uint32_t c = Colour(words);
        // Both ends are included, so the middle row is 2 * rx + 1 texels wide.
        for (int y = cy - ry; y <= cy + ry; ++y)
            for (int x = cx - rx; x <= cx + rx; ++x) {
                const double dx = static_cast<double>(x - cx) / rx;
                const double dy = static_cast<double>(y - cy) / ry;
                if (dx * dx + dy * dy <= 1.0)
                    image.Set(x, y, c);
            }
    } else if (keyword == "text") {
        const int cx = Number(words, 0, 1024), top = Number(words, 0, 1024);
        const int pixels = Number(words, 6, 200);
        const std::uint32_t c = Colour(words);
        std::string line;
        // The words are the rest of the line with their inner spaces kept; only the blanks before
        // them are skipped. Trailing blanks, and the carriage return of a CRLF file, are cut below
        // because they would be measured too and push the line off centre.
        std::getline(words >> std::ws, line);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
            line.pop_back();
        if (line.empty())
            throw std::runtime_error("\"text\" has no words");
        DrawText(image, cx, top, pixels, c, line);
    } else if (keyword == "noise") {
        const int amount = Number(words, 0, 255);
        std::uint32_t seed = static_cast<std::uint32_t>(Number(words, 0, 1 << 30));
        // The generator steps once per channel, not per texel, so blue, green and red shift
        // independently. Its arithmetic wraps at 32 bits, and the same seed on the same size gives
        // the same noise.
        for (std::uint8_t& channel : image.bgr) {
            seed = seed * 214013u + 2531011u;
            // The remainder covers 0 to 2 * amount, and the subtraction centres it on zero. With
            // seed 0 and amount 10 the first state is 2531011, its upper bits give 38, 38 % 21 is
            // 17, and the channel rises by 7.
            const int delta = static_cast<int>((seed >> 16) & 0x7FFF) % (2 * amount + 1) - amount;
            channel = static_cast<std::uint8_t>(std::clamp(channel + delta, 0, 255));
        }
    } else {
        throw std::runtime_error("unknown statement \"" + keyword + "\"");
    }
}

Image Describe(const std::string& text, const char* path) {
    Image image;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        // Blank and comment lines are counted as well, so that the number in an error matches the
        // line in the file.
        ++number;
        // Without a '#' find() returns npos and substr keeps the whole line. The cut comes before
        // any parsing, so the words of a "text" statement cannot contain a '#'.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string keyword;
        if (!(words >> keyword))
            continue;
        try {
            Statement(image, keyword, words);
        } catch (const std::exception& e) {
            throw std::runtime_error(std::string(path) + "(" + std::to_string(number) +
                                     "): " + e.what());
        }
    }
    if (image.width == 0)
        throw std::runtime_error(std::string(path) + ": no \"size\"");
    return image;
}

Image Decode(const std::string& bytes, const char* path) {
    GImageFileReader reader(bytes.data(), bytes.size(), path);
    Image image;
    image.width = reader.GetWidth();
    image.height = reader.GetHeight();
    const std::size_t row = static_cast<std::size_t>(image.width) * 3;
    std::vector<std::uint8_t> scratch(row);
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* p = reader.NextRow(scratch.data());
        // The row is copied from the pointer NextRow returns, not from scratch, and without
        // padding, as Image expects.
        image.bgr.insert(image.bgr.end(), p, p + row);
    }
    return image;
}

void Write(const Image& image, const char* path) {
    // Only a lower-case ".bmp" ending selects format 2; any other name gets format 1.
    const int format = EndsWith(path, ".bmp") ? 2 : 1;
    GImageFileWriter writer(image.width, image.height, format, false);
    // The image is encoded in memory first. The buffer has the writer's maximum size, so only the
    // out.Tell() bytes really produced go into the file.
    std::vector<char> buffer(static_cast<std::size_t>(writer.GetMaxSize()));
    GMemoryOutputStream out(buffer.data(), static_cast<std::int32_t>(buffer.size()));
    const std::size_t row = static_cast<std::size_t>(image.width) * 3;
    bool ok = writer.Begin(out);
    // After the first failure no further row is written and End is skipped.
    for (int y = 0; ok && y < image.height; ++y)
        ok = writer.WriteRow(out, &image.bgr[static_cast<std::size_t>(y) * row]);
    ok = ok && writer.End(out);
    std::ofstream file(path, std::ios::binary);
    if (!ok || !file.write(buffer.data(), out.Tell()))
        throw std::runtime_error(std::string("cannot write ") + path);
}

// An 8-bit BMP with a grey ramp, each pixel the green channel of the picture.
void WriteAlpha(const Image& image, const char* path) {
    // BMP rows are padded to a multiple of four bytes: a width of 5 gives a stride of 8.
    const std::uint32_t stride = (static_cast<std::uint32_t>(image.width) + 3) & ~3u;
    // The pixels follow the file header, the info header and 256 palette entries of four bytes, at
    // 1078.
    const std::uint32_t offset = 14 + 40 + 256 * 4;
    const std::uint32_t size = offset + stride * static_cast<std::uint32_t>(image.height);
    std::string out;
    // Appends the low `bytes` bytes of value, lowest first, as BMP wants them whatever the
    // machine's own byte order.
    auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    out += "BM";
    put(size, 4);
    put(0, 4);
    put(offset, 4);
    put(40, 4);
    put(static_cast<std::uint32_t>(image.width), 4);
    put(static_cast<std::uint32_t>(image.height), 4);
    put(1, 2);
    put(8, 2);
    put(0, 4);
    put(stride * static_cast<std::uint32_t>(image.height), 4);
    put(2835, 4);
    put(2835, 4);
    put(256, 4);
    put(0, 4);
    // Entry i is the grey i, so a pixel's index is also its brightness.
    for (std::uint32_t i = 0; i < 256; ++i)
        put(i | i << 8 | i << 16, 4);
    // A positive height in the header means that the bottom row is stored first.
    for (int y = image.height - 1; y >= 0; --y) {
        for (int x = 0; x < image.width; ++x)
            out.push_back(static_cast<char>(
                image.bgr[(static_cast<std::size_t>(y) * image.width + x) * 3 + 1]));
        out.append(stride - static_cast<std::uint32_t>(image.width), '\0');
    }
    std::ofstream file(path, std::ios::binary);
    if (!file.write(out.data(), static_cast<std::streamsize>(out.size())))
        throw std::runtime_error(std::string("cannot write ") + path);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    bool alpha = false;
    // Options are taken in either order but only ahead of the file names. If --font is given
    // twice, the last one counts.
    while (!args.empty() && (args[0] == "--alpha" || args[0] == "--font")) {
        if (args[0] == "--alpha") {
            alpha = true;
            args.erase(args.begin());
        } else if (args.size() > 1) {
            gFontPath = args[1];
            args.erase(args.begin(), args.begin() + 2);
        } else {
            // A --font with nothing after it stays in args, so the count below fails and the usage
            // is shown.
            break;
        }
    }
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: mktex [--alpha] [--font FONT.ttf] <description.tex | image> "
                             "<out.png | out.bmp>\n");
        return 2;
    }
    // These point into the strings of args, which must not be changed from here on.
    const char* source = args[0].c_str();
    const char* target = args[1].c_str();
    try {
        const std::string input = source;
        const std::string bytes = ReadAll(source);
        // The source's ending alone decides: anything but ".png" or ".bmp" is read as a
        // description.
        const bool image = EndsWith(input, ".png") || EndsWith(input, ".bmp");
        const Image picture = image ? Decode(bytes, source) : Describe(bytes, source);
        // With --alpha the output is a BMP whatever the target is called.
        if (alpha)
            WriteAlpha(picture, target);
        else
            Write(picture, target);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mktex: %s\n", e.what());
        return 1;
    }
    return 0;
}
