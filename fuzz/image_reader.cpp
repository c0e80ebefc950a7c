// The image dispatcher and every reader over arbitrary data: every row is read, and the 8-bit
// reader's index rows and palette too.
#include "engine/display/image_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so any read past the data is seen.
    std::vector<std::uint8_t> copy(data, data + size);
    try {
        GImageFileReader reader(copy.data(), copy.size(), "fuzz");
        std::vector<std::uint8_t> row(static_cast<std::size_t>(reader.GetWidth()) * 3);
        volatile std::uint32_t sum = 0;
        for (int y = 0; y < reader.GetHeight(); ++y) {
            const std::uint8_t* p = reader.NextRow(row.data());
            for (int x = 0; x < reader.GetWidth() * 3; ++x)
                sum = sum + p[x];
        }
    } catch (const GImageError&) {
    }
    if (IsBmpData(copy.data(), copy.size(), 8)) {
        try {
            GBmp8Reader reader(copy.data(), copy.size(), "fuzz8");
            std::vector<std::uint32_t> palette(static_cast<std::size_t>(reader.GetColorCount()));
            reader.GetPalette(palette.data());
            for (int y = 0; y < reader.GetHeight(); ++y)
                (void)reader.NextIndexRow()[reader.GetWidth() - 1];
        } catch (const GImageError&) {
        }
    }
    return 0;
}
