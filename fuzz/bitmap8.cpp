// 8-bit bitmaps loaded from arbitrary data, then read pixel by pixel.
#include "engine/display/bitmap8.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::uint8_t> copy(data, data + size);
    GBitmap8 bitmap("fuzz");
    bitmap.LoadFromData(copy.data(), copy.size(), "fuzz.bmp");
    // Being volatile, the sum keeps the compiler from dropping the pixel reads.
    volatile int sum = 0;
    // Starts at -1 and ends at the height and width, one pixel outside each edge.
    for (int y = -1; y <= bitmap.GetHeight(); ++y)
        for (int x = -1; x <= bitmap.GetWidth(); ++x)
            sum = sum + bitmap.GetPixel(x, y);
    int count = 0;
    bitmap.GetPalette(&count);
    return 0;
}
