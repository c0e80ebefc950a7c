#pragma once
// Row loops over 16-bit pixels shared by the surface blits and the engine's batched blits;
// inline because text calls them for rows a few pixels wide.
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plat {

// Copies a row but for the pixels that hold the colour key: eight, then four pixels at a time
// where the machine can, keyed ones writing back what is there so the row has no branch.
inline void CopyKeyedRow(std::uint16_t* out, const std::uint16_t* in, int n, std::uint16_t key) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i k = _mm_set1_epi16(static_cast<short>(key));
    for (; x + 8 <= n; x += 8) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + x));
        const __m128i keyed = _mm_cmpeq_epi16(s, k);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_or_si128(_mm_and_si128(keyed, d), _mm_andnot_si128(keyed, s)));
    }
    if (x + 4 <= n) {
        const __m128i s = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + x));
        const __m128i d = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(out + x));
        const __m128i keyed = _mm_cmpeq_epi16(s, k);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x),
                         _mm_or_si128(_mm_and_si128(keyed, d), _mm_andnot_si128(keyed, s)));
        x += 4;
    }
#endif
    for (; x < n; ++x)
        out[x] = in[x] != key ? in[x] : out[x];
}

} // namespace plat
