#pragma once
// Row loops over 16-bit pixels shared by the surface blits and the engine's batched blits;
// inline because text calls them for rows a few pixels wide.
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plat {

#if defined(__SSE2__)
namespace pixel_rows_detail {
// Eight (Wide) or four pixels of a keyed copy, computed but not yet stored.
template <bool Wide>
inline __m128i KeyedBlock(const std::uint16_t* out, const std::uint16_t* in, __m128i k) {
    const __m128i s = Wide ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(in))
                           : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in));
    const __m128i d = Wide ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(out))
                           : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(out));
    const __m128i keyed = _mm_cmpeq_epi16(s, k);
    return _mm_or_si128(_mm_and_si128(keyed, d), _mm_andnot_si128(keyed, s));
}
template <bool Wide> inline void StoreBlock(std::uint16_t* out, __m128i pixels) {
    if constexpr (Wide)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), pixels);
    else
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), pixels);
}
} // namespace pixel_rows_detail
#endif

// Copies a row but for the pixels that hold the colour key: eight or four pixels at a time where
// the machine can, keyed ones writing back what is there so the row has no branch. A row's end
// is one more block overlapping the one before it rather than a pixel at a time (a glyph's rows
// are a few pixels wide, and their ends were much of the work); that block is computed from the
// row as it was, before the blocks it overlaps are stored, so it writes the same pixels they do
// and never reads back a store still in flight. The rows must not overlap each other.
inline void CopyKeyedRow(std::uint16_t* out, const std::uint16_t* in, int n, std::uint16_t key) {
#if defined(__SSE2__)
    using pixel_rows_detail::KeyedBlock;
    using pixel_rows_detail::StoreBlock;
    if (n >= 4) {
        const __m128i k = _mm_set1_epi16(static_cast<short>(key));
        if (n < 8) {
            const __m128i head = KeyedBlock<false>(out, in, k);
            const __m128i tail = KeyedBlock<false>(out + n - 4, in + n - 4, k);
            StoreBlock<false>(out, head);
            StoreBlock<false>(out + n - 4, tail);
            return;
        }
        const __m128i tail = KeyedBlock<true>(out + n - 8, in + n - 8, k);
        for (int x = 0; x < n - 8; x += 8)
            StoreBlock<true>(out + x, KeyedBlock<true>(out + x, in + x, k));
        StoreBlock<true>(out + n - 8, tail);
        return;
    }
#endif
    for (int x = 0; x < n; ++x)
        out[x] = in[x] != key ? in[x] : out[x];
}

} // namespace plat
