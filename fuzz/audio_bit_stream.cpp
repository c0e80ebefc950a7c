// The memory bit stream driven by a script of operations taken from the input.
#include "engine/audio/bit_stream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The first byte sets the last argument of Attach, 1 to 3; the pairs after it are operations with
// their arguments.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 4096)
        return 0;
    // Writes land in this copy, because libFuzzer's input must not be modified; the script itself
    // is still read from data.
    std::vector<std::uint8_t> block(data, data + size);
    GMemoryBitStream s;
    s.Attach(block.data(), static_cast<int>(block.size()), false, 1 + data[0] % 3);
    std::uint8_t scratch[64];
    for (std::size_t i = 1; i + 1 < size; i += 2) {
        const int op = data[i] % 6;
        const int arg = data[i + 1];
        std::uint32_t v = 0;
        switch (op) {
        case 0:
            // Counts run from 0 to 33, one past the width of v.
            s.ReadBits(v, arg % 34);
            break;
        case 1:
            s.WriteBits(static_cast<std::uint32_t>(arg * 2654435761u), arg % 34);
            break;
        case 2:
            // Targets run from -5 to 760, so both ends can be overshot.
            s.Seek(arg * 3 - 5);
            break;
        case 3:
            s.Read(scratch, arg % 64);
            break;
        case 4:
            s.Write(scratch, arg % 64);
            break;
        default:
            s.ReadBit(v);
            break;
        }
    }
    s.Close();
    return 0;
}
