/*
 * Hashes names eight bytes at a time with ASCII case folded, and compares them exactly first and
 * without case only if that fails.
 */
#include "engine/core/no_case_hash.h"

#include "engine/core/string_utils.h"

#include <cstdint>
#include <cstring>

std::size_t NoCaseHash::operator()(std::string_view text) const {
    // Setting bit 5 of every byte folds ASCII letters: texts equal but for case hash the same.
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ text.size();
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        h = (h ^ (word | 0x2020202020202020ull)) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 29;
    }
    std::uint64_t tail = 0;
    // Packs the last 0 to 7 bytes into one word, folded the same way. Folding also merges a few
    // non-letters, such as '@' and '`', which costs only a collision because NoCaseEqual decides.
    for (std::size_t k = 0; i + k < text.size(); ++k)
        tail |= static_cast<std::uint64_t>(static_cast<unsigned char>(text[i + k]) | 0x20u)
                << (8 * k);
    h = (h ^ tail) * 0xC4CEB9FE1A85EC53ull;
    return static_cast<std::size_t>(h ^ (h >> 32));
}

bool NoCaseEqual::operator()(std::string_view a, std::string_view b) const {
    if (a.size() != b.size())
        return false;
    return std::memcmp(a.data(), b.data(), a.size()) == 0 || EqualNoCase(a, b);
}
