// The decompresser over arbitrary MPEG bytes: open, read, skip and decode everything.
#include "engine/audio/audio_decompresser.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The first byte sets the read and skip sizes, and the rest is the stream, kept in a vector that
// outlives the decompresser.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > (1u << 18))
        return 0;
    std::vector<std::uint8_t> bytes(data + 1, data + size);
    XAudioDecompresser x;
    if (!x.Open(bytes.data(), static_cast<int>(bytes.size())))
        return 0;
    std::uint8_t buffer[3000];
    int got = 0;
    // Asks for 1 to 2806 bytes, which fits the buffer of 3000.
    x.Read(buffer, 1 + data[0] * 11, got);
    x.Skip(data[0] * 3u);
    x.Read(buffer, sizeof buffer, got);
    x.Rewind();
    std::unique_ptr<std::uint8_t[]> all;
    int total = 0;
    x.DecodeAll(all, total);
    return 0;
}
