#pragma once
// Hashing and equality for unordered maps keyed by names that ignore case (ASCII letters only,
// as the string services compare them). Both are transparent: a look-up takes a string_view
// and needs no folded copy of it.
#include <cstddef>
#include <string_view>

struct NoCaseHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const;
};

struct NoCaseEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};
