/*
 * Builds a lit image by taking each pixel's texture texel through a window that wraps around the
 * texture, then looking it up in the colour tables at some light level. The plain and solid fills
 * use one level for the whole image, while the light-mapped fill either steps the light across
 * square-cornered blocks or blends four light-map texels for each pixel. Texture columns are
 * worked out before the pixel loops and shared by all rows, so the inner loops do no modulo.
 */
#include "engine/render/soft/surface_cache_fill.h"

#include <algorithm>
#include <vector>

namespace render::soft {

namespace {

// A light value per channel with 6 fraction bits (5-bit fields x 128, the 6-bit field x 64).
struct Light12 {
    // Shifting a value right by 6 gives a colour table row: full red is 31 * 128 = 3968, row 62,
    // and full green is 63 * 64 = 4032, row 63. The fraction bits let FillFast step by less than
    // one row a pixel.
    int r, g, b;
    bool operator==(const Light12&) const = default;
};

Light12 Expand(std::uint16_t p) {
    return {((p >> 11) & 31) * 128, ((p >> 5) & 63) * 64, (p & 31) * 128};
}

// The light-map texel that marks texels no face covers.
constexpr std::uint16_t kUnusedLight = 0x07E0;

// The remainder takes the sign of v in C++, so a negative origin needs the correction: -1 in a
// texture 64 wide gives -1, then 63. The size must not be zero, which Usable checks before the
// windowed fills get here.
int Wrap(long long v, int size) {
    const long long m = v % size;
    return static_cast<int>(m < 0 ? m + size : m);
}

// The texture texels of one image row, found once per row.
class WindowRows {
public:
    // With originX 3, shift 1 and a texture 8 wide, the columns are 3, 5, 7, 1. The sum is made in
    // 64 bits because a shifted x plus the origin can pass the range of int.
    WindowRows(const GFillTarget& out, const GTextureWindow& window) : mWindow(window) {
        const GTexelImage& t = window.texture;
        mColumns.resize(out.width);
        for (int x = 0; x < out.width; ++x)
            mColumns[x] = Wrap(static_cast<long long>(window.originX) +
                                   (static_cast<long long>(x) << window.shift),
                               t.width);
    }
    const std::uint16_t* Row(int y) const {
        const GTexelImage& t = mWindow.texture;
        const int ty = Wrap(static_cast<long long>(mWindow.originY) +
                                (static_cast<long long>(y) << mWindow.shift),
                            t.height);
        return t.texels + static_cast<std::ptrdiff_t>(ty) * t.pitch;
    }
    int Column(int x) const { return mColumns[x]; }

private:
    // Held by reference, so the window must outlive this object; the fills keep both for the
    // length of one call.
    const GTextureWindow& mWindow;
    std::vector<int> mColumns;
};

GColorTables::Rows RowsAt(const GColorTables& tables, int r, int g, int b) {
    return {tables.red[r], tables.green[g], tables.blue[b]};
}

// The bounds are half-open and are not clipped here, so callers must pass a rectangle that lies
// inside the image.
void FillRect(const GFillTarget& out, const WindowRows& rows, const GColorTables::Rows& light,
              int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y) {
        const std::uint16_t* src = rows.Row(y);
        std::uint16_t* dst = out.pixels + static_cast<std::ptrdiff_t>(y) * out.width;
        for (int x = x0; x < x1; ++x)
            dst[x] = light.Modulate(src[rows.Column(x)]);
    }
}

// The test for v > 0 is needed because zero would pass the bit test. 8 & 7 is 0, while 12 & 11
// leaves 8.
bool IsPowerOfTwo(long long v) {
    return v > 0 && (v & (v - 1)) == 0;
}

int Log2(long long v) {
    int n = 0;
    while (v > 1) {
        v >>= 1;
        ++n;
    }
    return n;
}

// A texture with positive sides keeps the modulo in Wrap defined, and the range on shift keeps the
// shifted coordinates within 64 bits.
bool Usable(const GFillTarget& out, const GTextureWindow& window) {
    return out.pixels != nullptr && out.width > 0 && out.height > 0 &&
           static_cast<bool>(window.texture) && window.shift >= 0 && window.shift < 16;
}

// Covers the image block by block, one light-map texel to a block of bw x bh pixels. Light at a
// block's first pixel is that texel's own value and moves towards the texels to the right, below
// and diagonal.
void FillFast(const GFillTarget& out, const WindowRows& rows, const GColorTables& tables,
              const GTexelImage& map, int blockShiftX, int blockShiftY) {
    const int bw = 1 << blockShiftX, bh = 1 << blockShiftY;
    const int full = tables.maxLight;
    // Past the last column or row the edge texel repeats, so the last blocks keep constant light
    // along that axis: in a map 4 wide, column 4 reads column 3.
    const auto at = [&](int x, int y) {
        return map.texels[static_cast<std::ptrdiff_t>(std::min(y, map.height - 1)) * map.pitch +
                          std::min(x, map.width - 1)];
    };
    for (int ly = 0; ly < map.height; ++ly) {
        for (int lx = 0; lx < map.width; ++lx) {
            const std::uint16_t p = at(lx, ly);
            const Light12 l = Expand(p), r = Expand(at(lx + 1, ly)), d = Expand(at(lx, ly + 1)),
                          dr = Expand(at(lx + 1, ly + 1));
            const int x0 = lx * bw, y0 = ly * bh;
            // Four equal corners mean no gradient, so the whole block can share one set of table
            // rows instead of stepping the light at each pixel.
            if (l == r && l == d && l == dr) {
                // A block of unused light-map texels still gets pixels: the texture unlit by
                // the map, so nothing drawn from the image is left undefined.
                const GColorTables::Rows light = p == kUnusedLight && r == l
                                                     ? RowsAt(tables, full, full, full)
                                                     : RowsAt(tables, l.r >> 6, l.g >> 6, l.b >> 6);
                FillRect(out, rows, light, x0, y0, x0 + bw, y0 + bh);
                continue;
            }
            // The light is stepped down both side edges, and each row then steps from its left
            // value to its right one. With 0 on the left, 128 on the right and blocks 8 wide, the
            // step is 16: the first four pixels use table row 0 and the next four row 1.
            Light12 left = l, right = r;
            const Light12 leftStep{(d.r - l.r) >> blockShiftY, (d.g - l.g) >> blockShiftY,
                                   (d.b - l.b) >> blockShiftY};
            const Light12 rightStep{(dr.r - r.r) >> blockShiftY, (dr.g - r.g) >> blockShiftY,
                                    (dr.b - r.b) >> blockShiftY};
            for (int y = y0; y < y0 + bh; ++y) {
                const std::uint16_t* src = rows.Row(y);
                std::uint16_t* dst = out.pixels + static_cast<std::ptrdiff_t>(y) * out.width;
                Light12 light = left;
                const Light12 step{(right.r - left.r) >> blockShiftX,
                                   (right.g - left.g) >> blockShiftX,
                                   (right.b - left.b) >> blockShiftX};
                for (int x = x0; x < x0 + bw; ++x) {
                    // Texel fields are brought to a 0..63 scale as column indexes, the 5-bit ones
                    // doubled by the shift and the mask 62: red 31 becomes 62. The three entries
                    // are already in their channels' bit positions, so OR joins them.
                    dst[x] = static_cast<std::uint16_t>(
                        tables.red[light.r >> 6][(src[rows.Column(x)] >> 10) & 62] |
                        tables.green[light.g >> 6][(src[rows.Column(x)] >> 5) & 63] |
                        tables.blue[light.b >> 6][(src[rows.Column(x)] << 1) & 62]);
                    light.r += step.r;
                    light.g += step.g;
                    light.b += step.b;
                }
                left.r += leftStep.r;
                left.g += leftStep.g;
                left.b += leftStep.b;
                right.r += rightStep.r;
                right.g += rightStep.g;
                right.b += rightStep.b;
            }
        }
    }
}

// Bilinear sample positions along one axis: the two texels and the 16-bit weight of the second.
struct Tap {
    int i0, i1, w;
};

std::vector<Tap> Taps(int size, int mapSize) {
    std::vector<Tap> taps(size);
    for (int i = 0; i < size; ++i) {
        // Subtracting half a texel puts each light-map texel's value at the centre of the area it
        // covers. For 8 pixels over 2 texels, pixel 2 gives 0 (texel 0 alone), pixel 4 gives
        // 0x8000 (halfway to texel 1), and pixel 0 gives -0x8000, where both indexes clamp to 0
        // and the weight no longer matters.
        const long long f = (static_cast<long long>(i) * mapSize << 16) / size - 0x8000;
        const long long whole = f >> 16;
        taps[i].w = static_cast<int>(f & 0xFFFF);
        taps[i].i0 = static_cast<int>(std::clamp<long long>(whole, 0, mapSize - 1));
        taps[i].i1 = static_cast<int>(std::clamp<long long>(whole + 1, 0, mapSize - 1));
    }
    return taps;
}

// Rounds down: from 10 to 20 at weight 16384 the exact 12.5 gives 12. Inputs are light levels up
// to 63, so the products fit an int.
int Lerp(int a, int b, int w) {
    return (a * (65536 - w) + b * w) >> 16;
}

void FillGeneral(const GFillTarget& out, const WindowRows& rows, const GColorTables& tables,
                 const GTexelImage& map) {
    const std::vector<Tap> tx = Taps(out.width, map.width), ty = Taps(out.height, map.height);
    // Each field as a 6-bit level: 5-bit fields doubled.
    const auto levels = [](std::uint16_t p, int& r, int& g, int& b) {
        r = ((p >> 11) & 31) * 2;
        g = (p >> 5) & 63;
        b = (p & 31) * 2;
    };
    for (int y = 0; y < out.height; ++y) {
        const std::uint16_t* up = map.texels + static_cast<std::ptrdiff_t>(ty[y].i0) * map.pitch;
        const std::uint16_t* down = map.texels + static_cast<std::ptrdiff_t>(ty[y].i1) * map.pitch;
        const std::uint16_t* src = rows.Row(y);
        std::uint16_t* dst = out.pixels + static_cast<std::ptrdiff_t>(y) * out.width;
        for (int x = 0; x < out.width; ++x) {
            // The corners are stored upper left, upper right, lower left, lower right. The blend
            // below goes across each pair first and then between the two results by the row's
            // weight.
            int c[4][3];
            levels(up[tx[x].i0], c[0][0], c[0][1], c[0][2]);
            levels(up[tx[x].i1], c[1][0], c[1][1], c[1][2]);
            levels(down[tx[x].i0], c[2][0], c[2][1], c[2][2]);
            levels(down[tx[x].i1], c[3][0], c[3][1], c[3][2]);
            int l[3];
            for (int k = 0; k < 3; ++k)
                l[k] = std::clamp(
                    Lerp(Lerp(c[0][k], c[1][k], tx[x].w), Lerp(c[2][k], c[3][k], tx[x].w), ty[y].w),
                    0, kLightLevels - 1);
            dst[x] = RowsAt(tables, l[0], l[1], l[2]).Modulate(src[rows.Column(x)]);
        }
    }
}

} // namespace

void FillPlain(const GFillTarget& out, const GTextureWindow& window, const GColorTables& tables) {
    if (!Usable(out, window))
        return;
    const int full = tables.maxLight;
    FillRect(out, WindowRows(out, window), RowsAt(tables, full, full, full), 0, 0, out.width,
             out.height);
}

void FillSolid(const GFillTarget& out, const GTextureWindow& window, const GColorTables& tables,
               std::uint32_t abgr) {
    if (!Usable(out, window))
        return;
    // The top six bits of each colour byte become the light level, and the alpha byte is ignored:
    // 0xFF0080FF gives red 63, green 32, blue 0.
    const GColorTables::Rows light =
        RowsAt(tables, (abgr >> 2) & 63, (abgr >> 10) & 63, (abgr >> 18) & 63);
    FillRect(out, WindowRows(out, window), light, 0, 0, out.width, out.height);
}

GLightMapPath FillLightMapped(const GFillTarget& out, const GTextureWindow& window,
                              const GColorTables& tables, const GTexelImage& lightMap) {
    // Without a light map the texture is still drawn at full light, and the answer is kGeneral.
    // For an unusable target or window FillPlain makes the same check and writes nothing.
    if (!Usable(out, window) || !lightMap) {
        FillPlain(out, window, tables);
        return GLightMapPath::kGeneral;
    }
    const WindowRows rows(out, window);
    const long long rx = (static_cast<long long>(out.width) << 16) / lightMap.width;
    const long long ry = (static_cast<long long>(out.height) << 16) / lightMap.height;
    // Both axes must have a whole power-of-two number of pixels per light-map texel, since
    // FillFast divides by shifting. A width of 64 over 8 texels gives 8.0 and shift 3; 60 over 8
    // (7.5), 96 over 8 (12) and 4 over 8 (0.5) go to the general path.
    const bool fast = rx >= 65536 && ry >= 65536 && (rx & 0xFFFF) == 0 && (ry & 0xFFFF) == 0 &&
                      IsPowerOfTwo(rx >> 16) && IsPowerOfTwo(ry >> 16);
    if (fast) {
        FillFast(out, rows, tables, lightMap, Log2(rx >> 16), Log2(ry >> 16));
        return GLightMapPath::kFast;
    }
    FillGeneral(out, rows, tables, lightMap);
    return GLightMapPath::kGeneral;
}

void FillScaled(const GFillTarget& out, const GTexelImage& source, const GColorTables& tables) {
    if (out.pixels == nullptr || !source)
        return;
    const int full = tables.maxLight;
    const GColorTables::Rows light = RowsAt(tables, full, full, full);
    // The step is rounded down, so the last pixel still reads inside the source. From 256 texels
    // to 64 pixels it is 4.0, and pixel 5 reads texel 20.
    const long long sx = (static_cast<long long>(source.width) << 16) / out.width;
    const long long sy = (static_cast<long long>(source.height) << 16) / out.height;
    for (int y = 0; y < out.height; ++y) {
        const std::uint16_t* src =
            source.texels + static_cast<std::ptrdiff_t>((y * sy) >> 16) * source.pitch;
        std::uint16_t* dst = out.pixels + static_cast<std::ptrdiff_t>(y) * out.width;
        for (int x = 0; x < out.width; ++x)
            dst[x] = light.Modulate(src[(x * sx) >> 16]);
    }
}

} // namespace render::soft
