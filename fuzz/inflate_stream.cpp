// Compressed data from outside: the decompressing input stream over arbitrary bytes, read in
// pieces of many sizes, and the one-shot LZO decoder. Damaged streams end or fail; nothing
// may read or write past a buffer, loop without end or grow without bound.
#include "engine/storage/compressed_streams.h"
#include "engine/storage/compression.h"
#include "engine/storage/memory_input_stream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte picks the read sizes; the rest is the compressed data.
    const int step = 1 + data[0] % 97;
    GMemoryInputStream source(data + 1, static_cast<int32_t>(size - 1));
    GInflateInputStream in(&source);
    if (in.BeginDecompression()) {
        std::vector<uint8_t> out(4096);
        int64_t total = 0;
        for (int reads = 0; reads < 100000 && total < (16 << 20); ++reads) {
            const int32_t n = in.Read(out.data(), 1, step * (reads % 3 + 1));
            if (n <= 0)
                break;
            total += n;
        }
        in.EndDecompression();
    }
    std::vector<uint8_t> plain(64 << 10);
    LzoDecompress(plain.data(), static_cast<int>(plain.size()), data + 1,
                  static_cast<int>(size - 1));
    LzoDecompress(plain.data(), step, data + 1, static_cast<int>(size - 1));
    return 0;
}
