// Surfaces from image files and to image files.
#include "engine/core/file_origin.h"
#include "engine/core/ventrix.h"
#include "engine/display/display_state.h"
#include "engine/display/image_reader.h"
#include "engine/display/image_writer.h"
#include "engine/display/pixel_utils.h"
#include "engine/display/render_device.h"
#include "engine/display/surface.h"
#include "engine/storage/compressed_streams.h"
#include "engine/storage/file_handle.h"
#include "engine/storage/file_mgr.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Fills surfaces from image files and writes them back out. Loading maps the file, wraps it in a
// reader and hands that to LoadImage, which uses the first pixel to decide on transparency,
// creates the surface, converts row by row under a lock and shrinks or stretches the result when
// the surface has another size than the image. Saving runs the other way: SaveImage opens the file
// and WriteRows turns locked pixels into B, G, R rows. The 4444 conversion table is shared through
// the display state.
constexpr std::uint32_t kMagenta = 0xF800F8;

// Compares just the top five bits of each channel, so near misses such as B 0xFF, G 0x07, R 0xF8
// count as magenta too.
bool IsMagenta(const std::uint8_t* bgr) {
    return (bgr[0] & 0xF8) == 0xF8 && (bgr[1] & 0xF8) == 0 && (bgr[2] & 0xF8) == 0xF8;
}

const std::vector<std::uint16_t>& Table4444() {
    GDisplayState& d = GetDisplayState();
    // Built on first use; the size doubles as the "already built" mark.
    if (d.m4444Table.size() != 4096)
        Build4444Table(d.m4444Table);
    return d.m4444Table;
}

// One B, G, R pixel in the kind's pixels, with the loading rules of each kind.
std::uint16_t ConvertPixel(const std::uint8_t* bgr, int kind, bool opaque) {
    const std::uint32_t b = bgr[0], g = bgr[1], r = bgr[2];
    switch (kind) {
    case kKind565: {
        // Rounds to the nearest step: 99 gives 12 and 100 gives 13. From 248 up nothing is added,
        // since 32 would not fit in five bits and would spill into the neighbouring channel.
        const std::uint32_t r5 = r / 8 + ((r < 248 && (r & 4)) ? 1 : 0);
        const std::uint32_t g6 = g / 4 + ((g < 252 && (g & 2)) ? 1 : 0);
        const std::uint32_t b5 = b / 8 + ((b < 248 && (b & 4)) ? 1 : 0);
        return static_cast<std::uint16_t>((r5 << 11) | (g6 << 5) | b5);
    }
    case kKind1555: {
        const auto five = [](std::uint32_t c) { return (c > 247 ? c : c + 4) / 8; };
        return static_cast<std::uint16_t>((opaque ? 0x8000u : 0u) | (five(r) << 10) |
                                          (five(g) << 5) | five(b));
    }
    case kKind4444:
        return Table4444()[((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4)];
    default:
        // Rebuilt with red in the low byte, the order ColorToKindPixel takes. These kinds cut the
        // low bits instead of rounding.
        return ColorToKindPixel(r | (g << 8) | (b << 16), kind);
    }
}

// The 565 and 1555 rounding above, one table per channel: a channel rounds to the nearest step
// but never past the top one.
struct ChannelTables {
    std::uint16_t r[256], g[256], b[256];
};

ChannelTables MakeChannelTables(int redShift, int greenBits) {
    ChannelTables t{};
    // Half a green step: 2 for six bits, 4 for five. With six bits, 255 gives 257 >> 2 = 64, which
    // the top value holds at 63.
    const std::uint32_t greenTop = (1u << greenBits) - 1, greenHalf = 1u << (7 - greenBits);
    for (std::uint32_t c = 0; c < 256; ++c) {
        const std::uint32_t five = std::min<std::uint32_t>((c + 4) / 8, 31);
        t.r[c] = static_cast<std::uint16_t>(five << redShift);
        t.g[c] = static_cast<std::uint16_t>(
            std::min<std::uint32_t>((c + greenHalf) >> (8 - greenBits), greenTop) << 5);
        t.b[c] = static_cast<std::uint16_t>(five);
    }
    return t;
}

// One row into 565 or 1555 (`opaque` is 1555's alpha bit); magenta pixels become the key.
void ConvertRowByTables(const std::uint8_t* row, std::uint16_t* line, int width,
                        const ChannelTables& t, std::uint16_t opaque, std::uint16_t keyPixel) {
    for (int x = 0; x < width; ++x) {
        const std::uint8_t* p = row + x * 3;
        const auto pixel = static_cast<std::uint16_t>(opaque | t.r[p[2]] | t.g[p[1]] | t.b[p[0]]);
        // The key pixel replaces the whole value, opaque bit included, so in 1555 a magenta pixel
        // ends up with its alpha bit clear.
        line[x] = IsMagenta(p) ? keyPixel : pixel;
    }
}

// The row converter for a kind, chosen once per image rather than once per pixel.
void ConvertRow(const std::uint8_t* row, std::uint16_t* line, int width, int kind,
                std::uint16_t keyPixel) {
    static const ChannelTables k565 = MakeChannelTables(11, 6);
    static const ChannelTables k1555 = MakeChannelTables(10, 5);
    switch (kind) {
    case kKind565:
        ConvertRowByTables(row, line, width, k565, 0, keyPixel);
        break;
    case kKind1555:
        ConvertRowByTables(row, line, width, k1555, 0x8000, keyPixel);
        break;
    case kKind4444: {
        // No magenta test here: each pixel, magenta or not, takes the table entry for the top four
        // bits of its channels, and keyPixel goes unused.
        const std::vector<std::uint16_t>& table = Table4444();
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = row + x * 3;
            line[x] = table[((p[2] >> 4) << 8) | ((p[1] >> 4) << 4) | (p[0] >> 4)];
        }
        break;
    }
    default:
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = row + x * 3;
            line[x] = IsMagenta(p) ? keyPixel : ConvertPixel(p, kind, true);
        }
        break;
    }
}

} // namespace

bool GSurface::LoadImage(GImageReader& reader, const char* name, int kind, int creationFlags,
                         int sizeClass) {
    // The old contents go only now, so a file that could not be opened or mapped leaves the
    // surface as it was.
    Release();
    const int width = reader.GetWidth(), height = reader.GetHeight();
    if (width <= 0 || height <= 0 || width > kMaxImageDimension || height > kMaxImageDimension) {
        if (Ventrix* engine = GetEngine())
            engine->LogError("%s: image size %d x %d refused", name ? name : "", width, height);
        return false;
    }
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(width) * 3);
    // The first row is read ahead of Create because its first pixel settles the transparency, the
    // key colour and possibly the kind. The loop below reuses this row for y = 0 instead of
    // reading again.
    const std::uint8_t* row = reader.NextRow(buffer.data());
    mFlags &= ~kTransparent;
    std::uint32_t keyColor = kMagenta;
    const bool texture = (creationFlags & kCreateTexture) != 0;
    const GRenderDevice* device = GetRenderDevice();
    bool transparent = IsMagenta(row);
    bool keyed = transparent;
    if (transparent && texture && device && width > 1) {
        // Transparent texels take the colour of their neighbour so filtering does not bleed
        // magenta into the edges.
        const std::uint8_t* second = row + 3;
        keyColor = IsMagenta(second) ? 0 : (second[2] | (second[1] << 8) | (second[0] << 16));
    }
    if (transparent && kind == kKindTexture && texture && device) {
        creationFlags &= ~kCreateMipMapped;
        // Unless the device insists on colour keys, transparency moves into the alpha bit of 1555
        // and no key is set at the end.
        if (!device->mForceColorKey) {
            keyed = false;
            kind = kKind1555;
        }
    }
    if (!Create(width, height, kind, creationFlags, sizeClass))
        return false;
    if (transparent)
        mFlags |= kTransparent;
    // From here on the kind and size are those the surface really has, which need not be the ones
    // asked for.
    const int target = mKind;
    const bool direct = mWidth == width && mHeight == height;
    std::vector<std::uint16_t> temp;
    std::uint16_t* pixels = Lock(kLockWrite);
    if (!pixels)
        return false;
    std::uint16_t* out = pixels;
    // The pitch is in bytes and the pixels are 16 bits wide; the minimum of 1 keeps the stride
    // from becoming zero.
    std::size_t stride = static_cast<std::size_t>(std::max(1, mPitch / 2));
    if (!direct) {
        // An image of another size is converted at full size in memory first and resampled into
        // the surface afterwards.
        temp.assign(static_cast<std::size_t>(width) * height, 0);
        out = temp.data();
        stride = static_cast<std::size_t>(width);
    }
    const std::uint8_t keyBgr[3] = {static_cast<std::uint8_t>(keyColor >> 16),
                                    static_cast<std::uint8_t>(keyColor >> 8),
                                    static_cast<std::uint8_t>(keyColor)};
    // The key goes through the same conversion as the image, so its channels round alike: plain
    // magenta in 565 becomes 0xF81F. Passing false for opaque leaves the 1555 alpha bit clear.
    const std::uint16_t keyPixel = ConvertPixel(keyBgr, target, false);
    const bool converts = target <= kKind4444;
    // Declared outside the try so that the handler can carry on from the row that failed.
    int y = 0;
    try {
        for (; y < height; ++y) {
            if (y > 0)
                row = reader.NextRow(buffer.data());
            std::uint16_t* line = out + static_cast<std::size_t>(y) * stride;
            // Shadow and light map kinds still read each row but store none of it.
            if (!converts)
                continue;
            ConvertRow(row, line, width, target, keyPixel);
        }
    } catch (const std::exception&) {
        // A reader that fails part-way leaves the remaining rows black, never stale memory.
        for (; y < height; ++y)
            std::memset(out + static_cast<std::size_t>(y) * stride, 0,
                        static_cast<std::size_t>(width) * 2);
    }
    // The second pixel may have lent its colour to the key, and here it takes the first pixel's
    // value. This must come before the resampling, which reads from the same buffer.
    if (transparent && texture && width > 1)
        out[1] = out[0];
    if (!direct) {
        // An exact halving goes to the 2 x 2 reduction, with both pitches in bytes; other sizes
        // pick single source pixels.
        if (width == mWidth * 2 && height == mHeight * 2) {
            DownSample2x2(pixels, GetSize(), mPitch, temp.data(), width * 2, target);
        } else {
            // Steps are 16.16 fixed point in 64 bits, so the multiplication cannot overflow.
            // Shrinking 100 to 64 gives 102400 (1.5625), and the last column, 63, reads source
            // column 98. Because the step is rounded down, the index stays below the source size.
            const std::int64_t stepX = static_cast<std::int64_t>(width) * 65536 / mWidth;
            const std::int64_t stepY = static_cast<std::int64_t>(height) * 65536 / mHeight;
            std::int64_t sy = 0;
            for (int dy = 0; dy < mHeight; ++dy, sy += stepY) {
                const std::uint16_t* in = temp.data() + static_cast<std::size_t>(sy >> 16) * width;
                std::uint16_t* line = pixels + static_cast<std::size_t>(dy) * (mPitch / 2);
                std::int64_t sx = 0;
                for (int dx = 0; dx < mWidth; ++dx, sx += stepX)
                    line[dx] = in[sx >> 16];
            }
        }
    }
    Unlock();
    if (keyed)
        SetColorKey(keyColor);
    return true;
}

bool GSurface::LoadFile(const char* name, int kind, int creationFlags, int sizeClass,
                        bool fallback) {
    Ventrix* engine = GetEngine();
    std::string file = std::string(name ? name : "") + ".bmp";
    GFileHandle handle;
    if (gFileMgr)
        gFileMgr->Open(handle.Get(), file.c_str(), GFileMgr::kModeRead);
    // Also taken when there is no file manager, so past this block gFileMgr is known to be set and
    // is used without a test.
    if (!handle.Value()) {
        if (!fallback)
            return false;
        if (engine)
            engine->NoteMissingResource("bitmap", file.c_str());
        const std::string wanted = file;
        file = "default.bmp";
        if (gFileMgr)
            gFileMgr->Open(handle.Get(), file.c_str(), GFileMgr::kModeRead);
        if (!handle.Value()) {
            if (engine)
                engine->Error("Error opening %s%s in place of %s", file.c_str(),
                              FileOriginNote(file.c_str()).c_str(), wanted.c_str());
            return false;
        }
    }
    // Declared ahead of the reader, so the mapping stays in place for as long as the image is
    // being decoded.
    GFileRegion region;
    gFileMgr->MapRegion(region.Get(), handle.Value(), 0, -1);
    std::int32_t length = 0;
    const void* data = region.Value() ? gFileMgr->GetRegionData(region.Value(), &length) : nullptr;
    if (!data || length <= 0) {
        if (engine)
            engine->LogError("Error reading %s%s", file.c_str(),
                             FoundFileNote(file.c_str()).c_str());
        return false;
    }
    try {
        GImageFileReader reader(data, static_cast<std::size_t>(length), file.c_str());
        return LoadImage(reader, file.c_str(), kind, creationFlags, sizeClass);
    } catch (const GImageError&) {
        // A malformed image is turned into a plain false here, without a log entry from this
        // function.
        return false;
    }
}

bool GSurface::LoadBitmapFile(const char* name, int kind, int creationFlags, int sizeClass) {
    return LoadFile(name, kind, creationFlags, sizeClass, true);
}

bool GSurface::TryLoadBitmapFile(const char* name, int kind, int creationFlags, int sizeClass) {
    return LoadFile(name, kind, creationFlags, sizeClass, false);
}

bool GSurface::WriteRows(GImageWriter& writer, GOutputStream& out) {
    // Held from before the lock until the rows are written, so another thread that takes this
    // mutex waits for the whole save; being recursive, it can be taken again by the same thread.
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    const std::uint16_t* pixels = Lock(kLockRead);
    if (!pixels)
        return false;
    const GFormatInfo& f = GetKindFormatInfo(mKind);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(mWidth) * 3);
    bool ok = true;
    const std::size_t stride = static_cast<std::size_t>(std::max(1, mPitch / 2));
    const auto channel = [](std::uint32_t p, const GChannelInfo& c) {
        // Lost bits are written as zeros: a white 565 pixel is saved as 248, 252, 248.
        return static_cast<std::uint8_t>(c.mask ? ((p & c.mask) >> c.shift) << c.loss : 0);
    };
    for (int y = 0; y < mHeight && ok; ++y) {
        const std::uint16_t* line = pixels + y * stride;
        for (int x = 0; x < mWidth; ++x) {
            row[x * 3] = channel(line[x], f.blue);
            row[x * 3 + 1] = channel(line[x], f.green);
            row[x * 3 + 2] = channel(line[x], f.red);
        }
        // A failed write ends the loop instead of returning, so the Unlock below still balances
        // the Lock.
        ok = writer.WriteRow(out, row.data());
    }
    Unlock();
    return ok;
}

bool GSurface::SaveImage(const char* fileName, int writerKind, int options) {
    if (!gFileMgr || !IsCreated())
        return false;
    GFileHandle handle;
    gFileMgr->Open(handle.Get(), fileName, GFileMgr::kModeCreate);
    if (!handle.Value())
        return false;
    GFileOutputStream stream(handle.Value());
    GImageFileWriter writer(mWidth, mHeight, writerKind, (options & 1) != 0);
    const bool begun = writer.Begin(stream);
    // Each step runs only if the one before succeeded, so End is not called after a failed row.
    const bool rows = begun && WriteRows(writer, stream);
    const bool ended = rows && writer.End(stream);
    return begun && rows && ended;
}
