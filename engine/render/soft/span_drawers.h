#pragma once
// The span drawers of the textured triangle paths, specialised at compile time on what the
// texel does to the pixel (modulated by the triangle colour, copied, or multiplying the pixel
// behind in shadow mode), on the colour key and on whether texels need converting to 5-6-5
// first. The per-call constants (level size, masks, table rows) come in a small record.
#include "engine/render/soft/color_tables.h"
#include "engine/render/soft/soft_texture.h"

#include <cstdint>

namespace render::soft {

enum class SpanMode { kModulate, kPlain, kShadow };

// The level and colour the spans of one triangle draw with.
struct SpanTexture {
    const std::uint16_t* texels = nullptr;
    int pitch = 0; // texels per row
    std::uint32_t widthMask = 0, heightMask = 0;
    GColorTables::Rows rows{};
    const GFormatInfo* format = nullptr; // for converted texels
    std::uint16_t key = kModulateColorKey;
    std::uint16_t shadeKey = kDefaultShadeKey;
    const std::uint32_t* shadow = nullptr; // 3 x 32 x 32 channel products
    int pixelShift[3] = {11, 6, 0};        // a screen pixel channel's 5 bits
};

// Level mask: the largest power of two not above the size, minus one, so any coordinate
// wraps inside the level.
inline std::uint32_t WrapMask(int size) {
    std::uint32_t m = 1;
    while (static_cast<int>(m << 1) <= size && m < (1u << 30))
        m <<= 1;
    return m - 1;
}

inline std::uint16_t ConvertTo565(std::uint16_t texel, const GFormatInfo& f) {
    const auto channel = [texel](const GChannelInfo& c) {
        return ((texel & c.mask) >> c.shift) << c.loss; // 8-bit value
    };
    return static_cast<std::uint16_t>(((channel(f.red) >> 3) << 11) |
                                      ((channel(f.green) >> 2) << 5) | (channel(f.blue) >> 3));
}

// One pixel: depth (16.16) tested against the buffer, texel at (s, t) in 16.16.
template <SpanMode Mode, bool Keyed, bool Convert>
inline void DrawTexel(const SpanTexture& tx, std::uint16_t& pixel, std::uint16_t& depth,
                      std::int64_t d, std::uint32_t s, std::uint32_t t) {
    const std::uint16_t z = static_cast<std::uint16_t>(d >> 16);
    if (!(z < depth))
        return;
    std::uint16_t texel = tx.texels[static_cast<std::size_t>((t >> 16) & tx.heightMask) *
                                        static_cast<std::size_t>(tx.pitch) +
                                    ((s >> 16) & tx.widthMask)];
    if constexpr (Convert)
        texel = ConvertTo565(texel, *tx.format);
    if constexpr (Mode == SpanMode::kShadow) {
        if (texel == tx.shadeKey)
            return;
        const std::uint32_t* m = tx.shadow;
        const unsigned p = pixel;
        pixel = static_cast<std::uint16_t>(
            m[((texel >> 11) & 31) * 32 + ((p >> tx.pixelShift[0]) & 31)] |
            m[1024 + ((texel >> 6) & 31) * 32 + ((p >> tx.pixelShift[1]) & 31)] |
            m[2048 + (texel & 31) * 32 + ((p >> tx.pixelShift[2]) & 31)]);
        return; // the shadow leaves the depth as it is
    } else {
        if constexpr (Keyed)
            if (texel == tx.key)
                return;
        if constexpr (Mode == SpanMode::kModulate)
            pixel = tx.rows.Modulate(texel);
        else
            pixel = texel;
        depth = z;
    }
}

// count pixels from pixel/depth, stepping d, s, t per pixel.
template <SpanMode Mode, bool Keyed, bool Convert>
inline void DrawSpan(const SpanTexture& tx, std::uint16_t* pixel, std::uint16_t* depth, int count,
                     std::int64_t& dRef, std::int64_t dd, std::uint32_t& sRef, std::uint32_t ds,
                     std::uint32_t& tRef, std::uint32_t dt) {
    std::int64_t d = dRef;
    std::uint32_t s = sRef, t = tRef;
    for (int i = 0; i < count; ++i) {
        DrawTexel<Mode, Keyed, Convert>(tx, pixel[i], depth[i], d, s, t);
        d += dd;
        s += ds;
        t += dt;
    }
    dRef = d;
    sRef = s;
    tRef = t;
}

// A drawer as a type, so the row loops that call it are compiled once per drawer.
template <SpanMode Mode, bool Keyed, bool Convert> struct SpanKind {
    static void Draw(const SpanTexture& tx, std::uint16_t* pixel, std::uint16_t* depth, int count,
                     std::int64_t& d, std::int64_t dd, std::uint32_t& s, std::uint32_t ds,
                     std::uint32_t& t, std::uint32_t dt) {
        DrawSpan<Mode, Keyed, Convert>(tx, pixel, depth, count, d, dd, s, ds, t, dt);
    }
};

// Calls fn with the drawer of the mode for the key and conversion flags.
template <SpanMode Mode, class Fn> void WithSpanKind(bool keyed, bool convert, Fn&& fn) {
    if (keyed) {
        if (convert)
            fn(SpanKind<Mode, true, true>{});
        else
            fn(SpanKind<Mode, true, false>{});
    } else if (convert) {
        fn(SpanKind<Mode, false, true>{});
    } else {
        fn(SpanKind<Mode, false, false>{});
    }
}

} // namespace render::soft
