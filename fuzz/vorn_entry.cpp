// Entry decoding on arbitrary bytes: the first byte picks the decoder (zlib, LZO, copy, or
// an unknown kind), the rest is the stored entry with its size prefix.

#include "engine/storage/archive_error.h"
#include "engine/storage/data_view.h"
#include "engine/storage/entry_reader.h"

#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) {
        return 0;
    }
    const int kind = data[0] % 5;
    const auto length = uint32_t(size - 1);
    auto source = std::make_shared<MemoryDataSource>(length);
    DataView fill;
    fill.AttachOrEmpty(source.get(), 0, length, true);
    if (length > 0) {
        std::memcpy(fill.GetData(), data + 1, length);
    }
    try {
        auto reader = std::make_shared<EntryReader>(source, "FUZZ", "", 0, length);
        reader->StartDecoding(kind, false);
        char piece[97];
        while (reader->Read(piece, sizeof piece) > 0) {
        }
        reader->Seek(0, 0);
        auto region = reader->MapRegion(0, -1);
        if (region) {
            region->Release();
        }
    } catch (const ArchiveReadError&) {
    }
    return 0;
}
